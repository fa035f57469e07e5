#include "cardctl/Ask.h"

#include <windows.h>

#include "sim/control/Protocol.h"

namespace {

constexpr DWORD kBusyWaitMs = 10000;

std::string ErrorLine(const std::string& problem) {
  return std::string(cardsim::control::kErrorPrefix) + problem;
}

std::string ErrorText(DWORD error) { return "error " + std::to_string(error); }

// The answer's lines, once `received` holds them all: up to the empty line that ends them.
// `searched` is how far earlier calls looked, so each byte is looked at once.
bool Complete(const std::string& received, std::size_t& searched, std::vector<std::string>& lines) {
  const std::size_t end =
      received.starts_with('\n') ? 0 : received.find("\n\n", searched == 0 ? 0 : searched - 1);
  if (end == std::string::npos) {
    searched = received.size();
    return false;
  }
  for (std::size_t start = 0; start < end;) {
    const std::size_t stop = received.find('\n', start);
    lines.push_back(received.substr(start, stop - start));
    start = stop + 1;
  }
  return true;
}

}  // namespace

HANDLE OpenChannel(const std::string& name, std::string& problem) {
  const std::string pipeName = std::string(cardsim::control::kPipePrefix) + name;
  const std::wstring pipe(pipeName.begin(), pipeName.end());
  for (;;) {
    // Identification only: whoever answers on the pipe cannot act as this user.
    HANDLE channel =
        CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (channel != INVALID_HANDLE_VALUE) return channel;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      std::string what = "no control channel '" + name;
      what.append("': no program runs with ").append(cardsim::control::kChannelVariable);
      problem = ErrorLine(what.append("=").append(name));
      return INVALID_HANDLE_VALUE;
    }
    // Every instance taken: the bank makes the next one as soon as it has taken a client.
    if (error != ERROR_PIPE_BUSY || !WaitNamedPipeW(pipe.c_str(), kBusyWaitMs)) {
      problem =
          ErrorLine("cannot open the control channel '" + name + "' (" + ErrorText(error) + ")");
      return INVALID_HANDLE_VALUE;
    }
  }
}

Reply Ask(const std::string& name, const std::string& line) {
  std::string problem;
  HANDLE channel = OpenChannel(name, problem);
  if (channel == INVALID_HANDLE_VALUE) return {false, {problem}};

  Reply reply{true, {}};
  const std::string sent = line + "\n";
  DWORD written = 0;
  std::string received;
  bool complete = false;
  // Read even when the line could not go: a refused client's answer waits in the pipe after the
  // bank has closed its end, maybe before the line was written.
  const bool wrote =
      WriteFile(channel, sent.data(), static_cast<DWORD>(sent.size()), &written, nullptr) != 0;
  const DWORD writeError = GetLastError();
  char buffer[1 << 16];
  DWORD got = 0;
  std::size_t searched = 0;
  while (!complete && ReadFile(channel, buffer, sizeof buffer, &got, nullptr)) {
    received.append(buffer, got);
    complete = Complete(received, searched, reply.lines);
  }
  const DWORD error = wrote ? GetLastError() : writeError;
  CloseHandle(channel);
  if (!complete) {
    return {false,
            {ErrorLine("the control channel '" + name + "' closed before it answered (" +
                       ErrorText(error) + ")")}};
  }
  return reply;
}
