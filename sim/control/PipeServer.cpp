// The control channel on Windows: CARDSIM_CONTROL=NAME opens the named pipe
// \\.\pipe\cardsim-NAME, for the user who runs the program and no one else, on this machine
// only. One thread takes the clients one after another and hands each to a server thread of its
// own, so an irq that waits for a program's wait holds up no other client. The servers are made
// once, when the channel opens, so clients that come and go make no threads. They are the bank's
// threads like its scheduler: the bank's DLL stays loaded, and none keeps the process from ending.
//
// Nothing a client does may end the process or stop the channel: it serves a few clients at
// once and answers the next one with one error line; a client that sends nothing for a while,
// takes too long over a line however it trickles, or stops reading an answer for a while, is
// disconnected, so no thread waits on it for ever and no client holds a place for long without
// using it. An answer is written a part at a time,
// so a long one that the client keeps reading is never cut off.

#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "sim/Platform.h"
#include "sim/control/CommandLines.h"
#include "sim/control/Commands.h"
#include "sim/control/Protocol.h"
#include "sim/files/ReportLine.h"
#include "threading/Detached.h"

namespace cardsim {

namespace {

constexpr auto kPatience = std::chrono::milliseconds(2000);
constexpr DWORD kBufferBytes = 4096;
// Clients served at once; each holds a thread.
constexpr int kMaxClients = 8;
// How long a client may send nothing, take over a line from its first byte, and leave an
// answer's next part unread; how long a refused client has to read its line.
constexpr DWORD kSilenceMs = 5000;
constexpr DWORD kLineMs = 5000;
constexpr DWORD kStallMs = 5000;
constexpr DWORD kRefusalTimeoutMs = 2000;
// An answer's part: what the client must read within kStallMs for the rest to follow.
constexpr std::size_t kPartBytes = 64 * 1024;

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
      pipe.c_str(),
      PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
      PIPE_UNLIMITED_INSTANCES, kBufferBytes, kBufferBytes, 0, &security);
}

// A client's end of the pipe, with the event its operations complete on; closed with it.
class Connection {
 public:
  explicit Connection(HANDLE pipe)
      : pipe_(pipe), done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  // Not disconnected: what the client has not read yet stays for it to read.
  ~Connection() {
    CloseHandle(pipe_);
    if (done_ != nullptr) CloseHandle(done_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Waits for a client; false when none came.
  bool Connect() {
    if (done_ == nullptr) return false;
    OVERLAPPED operation = Operation();
    if (ConnectNamedPipe(pipe_, &operation)) return true;
    switch (GetLastError()) {
      case ERROR_PIPE_CONNECTED:
        return true;
      case ERROR_IO_PENDING:
        return Finish(operation, INFINITE, nullptr);
      default:
        return false;
    }
  }

  // What the client sent next, into `buffer`, within `timeoutMs`; 0 once it is gone.
  DWORD Read(char* buffer, DWORD size, DWORD timeoutMs) {
    OVERLAPPED operation = Operation();
    DWORD got = 0;
    const bool started = ReadFile(pipe_, buffer, size, nullptr, &operation) != 0 ||
                         GetLastError() == ERROR_IO_PENDING;
    return started && Finish(operation, timeoutMs, &got) ? got : 0;
  }

  // All of `bytes` read by the client, or buffered for it, each part of them within
  // `timeoutMs` of the one before.
  bool Write(const std::string& bytes, DWORD timeoutMs) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      OVERLAPPED operation = Operation();
      DWORD written = 0;
      const auto part = static_cast<DWORD>(std::min(bytes.size() - sent, kPartBytes));
      const bool started = WriteFile(pipe_, bytes.data() + sent, part, nullptr, &operation) != 0 ||
                           GetLastError() == ERROR_IO_PENDING;
      if (!started || !Finish(operation, timeoutMs, &written) || written == 0) return false;
      sent += written;
    }
    return true;
  }

 private:
  OVERLAPPED Operation() {
    OVERLAPPED operation{};
    operation.hEvent = done_;
    ResetEvent(done_);
    return operation;
  }

  // The operation's end; one that takes longer than `timeoutMs` is cancelled, and fails.
  bool Finish(OVERLAPPED& operation, DWORD timeoutMs, DWORD* transferred) {
    if (WaitForSingleObject(done_, timeoutMs) != WAIT_OBJECT_0) CancelIo(pipe_);
    DWORD bytes = 0;
    const bool done = GetOverlappedResult(pipe_, &operation, &bytes, TRUE) != 0;
    if (transferred != nullptr) *transferred = bytes;
    return done;
  }

  HANDLE pipe_;
  HANDLE done_;
};

// Answers the client's lines until it closes its end, falls silent, takes too long over a line,
// or leaves an answer unread. A line's time runs from the read that brought its first byte; what
// came meanwhile is still taken once it is up.
void Converse(Connection& client) {
  control::CommandLines reader;
  char buffer[kBufferBytes];
  DWORD lineStart = 0;  // GetTickCount's, whose wrap the subtraction survives
  for (;;) {
    const bool wasInLine = reader.InLine();
    const DWORD spent = GetTickCount() - lineStart;
    const DWORD timeoutMs = !wasInLine ? kSilenceMs : spent < kLineMs ? kLineMs - spent : 0;
    const DWORD got = client.Read(buffer, sizeof buffer, timeoutMs);
    if (got == 0) return;
    const DWORD arrived = GetTickCount();
    const std::vector<control::Line> lines = reader.Add({buffer, got});
    if (reader.InLine() && (!wasInLine || !lines.empty())) lineStart = arrived;
    for (const control::Line& line : lines) {
      const std::string wire = control::WireAnswer(line, kPatience);
      if (!client.Write(wire, kStallMs)) {
        control::Undelivered(line, wire);
        return;
      }
    }
  }
}

// The threads that serve clients, each one at a time. Kept for the process's life, as the
// threads that wait on it are never joined.
class Servers {
 public:
  // Gives `client` to an idle server; false, and `client` left as it is, when none is idle.
  bool Hand(std::unique_ptr<Connection>& client) {
    const std::lock_guard lock(mutex_);
    if (idle_ == waiting_.size()) return false;
    waiting_.push_back(std::move(client));
    handed_.notify_one();
    return true;
  }

  // A server's life: the clients handed to it, one after another.
  void Serve() {
    for (;;) {
      std::unique_ptr<Connection> client;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        handed_.wait(lock, [this] { return !waiting_.empty(); });
        --idle_;
        client = std::move(waiting_.front());
        waiting_.pop_front();
      }
      Converse(*client);
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable handed_;
  std::deque<std::unique_ptr<Connection>> waiting_;
  std::size_t idle_ = 0;
};

// A client beyond those served: one error line, which stays for it to read once its end of the
// pipe is closed.
void Refuse(Connection& client) {
  client.Write(std::string(control::kErrorPrefix) + "the control channel serves " +
                   std::to_string(kMaxClients) +
                   " clients at once; try again when one has gone\n\n",
               kRefusalTimeoutMs);
}

// Waits for each client on `pipe`, an instance not yet connected, and makes the next instance.
void Listen(const std::wstring& name, HANDLE pipe, SECURITY_ATTRIBUTES security, Servers* servers) {
  for (;;) {
    auto client = std::make_unique<Connection>(pipe);
    if (client->Connect() && !servers->Hand(client)) Refuse(*client);
    pipe = NewInstance(name, security, false);
    if (pipe == INVALID_HANDLE_VALUE) {
      ReportLine(Narrow(name) + ": the control channel stops: cannot make a pipe (error " +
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
    ReportLine(variable +
               ": no control channel; a name is 1 to 64 letters, digits, '-', '_' or '.'");
    return;
  }
  PSECURITY_DESCRIPTOR descriptor = OwnerOnly();
  if (descriptor == nullptr) {
    ReportLine(variable + ": no control channel; the user's security descriptor is unknown");
    return;
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  const std::wstring pipe = std::wstring(control::kPipePrefix.begin(), control::kPipePrefix.end()) +
                            std::wstring(name.begin(), name.end());
  // The first instance is made here, so the channel is open once the bank is; a name in use
  // stays with whoever has it.
  HANDLE first = NewInstance(pipe, security, true);
  if (first == INVALID_HANDLE_VALUE) {
    ReportLine(variable + ": no control channel; its pipe cannot be made (error " +
               std::to_string(GetLastError()) + "; is the name in use?)");
    return;
  }
  KeepBankLoaded();
  auto* servers = new Servers;
  // Fewer servers than asked for only serve fewer clients at once.
  for (int server = 0; server < kMaxClients; ++server)
    if (!threading::StartDetached([servers] { servers->Serve(); })) break;
  if (!threading::StartDetached([=] { Listen(pipe, first, security, servers); })) {
    CloseHandle(first);
    ReportLine(variable + ": no control channel; no thread to listen on");
  }
}

}  // namespace cardsim
