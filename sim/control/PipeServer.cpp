// The control channel on Windows: CARDSIM_CONTROL=NAME opens the named pipe
// \\.\pipe\cardsim-NAME, for the user who runs the program and no one else, on this machine
// only. One thread takes the clients one after another and gives each a thread of its own, so
// an irq that waits for a program's wait holds up no other client. They are the bank's threads
// like its scheduler: the bank's DLL stays loaded, and none keeps the process from ending.

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim/Platform.h"
#include "sim/control/Commands.h"
#include "sim/control/LineReader.h"
#include "sim/control/Protocol.h"

namespace cardsim {

namespace {

constexpr auto kPatience = std::chrono::milliseconds(2000);
constexpr DWORD kBufferBytes = 4096;

std::string Narrow(const std::wstring& text) { return {text.begin(), text.end()}; }

// "Only the process's own user may open it": that user owns it, and the one entry of its access
// list, protected from inherited ones, grants that user all access. Kept for the process's life.
PSECURITY_DESCRIPTOR OwnerOnly() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::string user(size, '\0');
  const bool known = GetTokenInformation(token, TokenUser, user.data(), size, &size) != 0;
  CloseHandle(token);
  LPWSTR sid = nullptr;
  if (!known || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid))
    return nullptr;
  const std::wstring descriptor = L"O:" + std::wstring(sid) + L"D:P(A;;GA;;;" + sid + L")";
  LocalFree(sid);
  PSECURITY_DESCRIPTOR made = nullptr;
  ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1, &made,
                                                       nullptr);
  return made;
}

HANDLE NewInstance(const std::wstring& pipe, SECURITY_ATTRIBUTES& security, bool first) {
  return CreateNamedPipeW(
      pipe.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, &security);
}

bool WriteAll(HANDLE pipe, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// One client, until it closes its end.
void Serve(HANDLE pipe) {
  control::LineReader reader;
  char buffer[kBufferBytes];
  DWORD got = 0;
  bool open = true;
  while (open && ReadFile(pipe, buffer, sizeof buffer, &got, nullptr)) {
    for (const control::Line& line : reader.Add({buffer, got})) {
      open = open && WriteAll(pipe, control::WireAnswer(line, kPatience));
    }
  }
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
}

// Waits for each client on `pipe`, an instance not yet connected, and makes the next instance.
void Listen(const std::wstring& name, HANDLE pipe, SECURITY_ATTRIBUTES security) {
  for (;;) {
    if (ConnectNamedPipe(pipe, nullptr) || GetLastError() == ERROR_PIPE_CONNECTED) {
      std::thread(Serve, pipe).detach();
    } else {
      CloseHandle(pipe);
    }
    pipe = NewInstance(name, security, false);
    if (pipe == INVALID_HANDLE_VALUE) {
      ReportError(Narrow(name) + ": the control channel stops: cannot make a pipe (error " +
                  std::to_string(GetLastError()) + ")");
      return;
    }
  }
}

}  // namespace

void OpenControlChannel() {
  char value[80] = {};
  const DWORD length = GetEnvironmentVariableA(control::kChannelVariable, value, sizeof value);
  if (length == 0) return;
  // Longer than the buffer, the value is not copied: the length is what it needs.
  const std::string name = length < sizeof value ? value : "";
  const std::string variable = std::string(control::kChannelVariable) + "=" + name;
  if (!control::IsChannelName(name)) {
    ReportError(variable +
                ": no control channel; a name is 1 to 64 letters, digits, '-', '_' or '.'");
    return;
  }
  PSECURITY_DESCRIPTOR descriptor = OwnerOnly();
  if (descriptor == nullptr) {
    ReportError(variable + ": no control channel; the user's security descriptor is unknown");
    return;
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  const std::wstring pipe = std::wstring(control::kPipePrefix.begin(), control::kPipePrefix.end()) +
                            std::wstring(name.begin(), name.end());
  // The first instance is made here, so the channel is open once the bank is; a name in use
  // stays with whoever has it.
  HANDLE first = NewInstance(pipe, security, true);
  if (first == INVALID_HANDLE_VALUE) {
    ReportError(variable + ": no control channel; its pipe cannot be made (error " +
                std::to_string(GetLastError()) + "; is the name in use?)");
    return;
  }
  KeepBankLoaded();
  std::thread(Listen, pipe, first, security).detach();
}

}  // namespace cardsim
