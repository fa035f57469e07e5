/*
 * Runs a console program with its standard output and error on two pipes, reads both to their ends
 * and then takes its exit code. Cardctl only works out where its program lies, beside the running
 * executable, and leaves the rest to RunConsoleProgram. Reading comes before waiting, since a
 * child blocks on a full pipe until it is read.
 */
#include "tests/window/cardctl/CardctlRun.h"

namespace {

constexpr DWORD kPatienceMs = 30000;

std::string ReadAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return text;
}

}  // namespace

Outcome Cardctl(const std::string& arguments) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  // Keeps the last separator: `C:\t\x.exe` becomes `C:\t\`.
  folder.resize(folder.find_last_of(L"\\/") + 1);
  return RunConsoleProgram(folder + L"sim\\cardctl.exe", arguments);
}

Outcome RunConsoleProgram(const std::wstring& path, const std::string& arguments) {
  std::wstring commandLine = L"\"" + path + L"\" " + Wide(arguments);

  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE outRead = nullptr;
  HANDLE outWrite = nullptr;
  HANDLE errRead = nullptr;
  HANDLE errWrite = nullptr;
  CreatePipe(&outRead, &outWrite, &inherited, 1 << 16);
  CreatePipe(&errRead, &errWrite, &inherited, 1 << 16);
  // The child must not inherit the read ends; it gets only the ends it writes to.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  // The exit code starts with all bits set, so a program that never started is not taken for a
  // success.
  Outcome run{~DWORD{0}, {}, {}};
  // CreateProcessW may write to the command line, so it gets the string's own buffer.
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  // While this process held a write end, ReadAll would never see the pipe end.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (started) {
    run.out = ReadAll(outRead);
    run.err = ReadAll(errRead);
    WaitForSingleObject(process.hProcess, kPatienceMs);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  return run;
}

std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }
