// Hostile files named to cardctl's check and to the panel's bank: each is one line naming the
// file and its problem (cardctl: on standard error, exit code 1; the panel: on its standard
// error, here a file, and its no-card view), and nothing crashes.

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/window/cardctl/CardctlRun.h"
#include "tests/window/panel/WindowQuery.h"

namespace {

// Builds a table of bad input files, each paired with the exact text expected after its path, and
// runs it through two programs: cardctl's check and the panel started as a child process. A third
// test gives each program valid files in the wrong role. Results are compared as whole strings, so
// an extra line of output fails as surely as a missing one. The environment variables that name
// the bank's file belong to the whole test process and pass to its children, so every use ends by
// clearing them.
constexpr DWORD kPatienceMs = 30000;
// A header line and one call that found 0 cards; the last test's summary ("0 cards, 1 call ... 0
// events") is counted from this text.
constexpr const char* kRecording =
    R"({"format":"irqpanel-recording","version":1,"started":"2026-12-21T04:10:00.123Z",)"
    R"("clock":"us since start, monotonic high-resolution","TALWDM":"T","KEVRA32":"K"})"
    "\n"
    R"({"op":"GetNumCards","thread":9,"call_us":10,"return_us":12,"result":0})"
    "\n";
constexpr const char* kNotAFile =
    ": not a regular file; a scenario or a recording is a file, never a device, a folder or a "
    "pipe";

// GetTempPathA ends its result with a backslash, so file names are appended directly, and the
// result alone serves as the folder case.
std::string TempFolder() {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  return folder;
}

// A file of this test process alone, removed with it; `size` beyond the text makes it sparse.
class TestFile {
 public:
  // The process id keeps test processes running side by side off each other's files. Within one
  // process the same name gives the same path, and CREATE_ALWAYS empties what was there.
  TestFile(const std::string& name, const std::string& text, LONGLONG size = 0)
      : path_(TempFolder() + "hostile-" + std::to_string(GetCurrentProcessId()) + "-" + name) {
    HANDLE file = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (size > 0) {
      LARGE_INTEGER end{};
      end.QuadPart = size;
      // The offset counts from the file's start, so `size` is the whole length, text included; a
      // size below the text's length would cut the text.
      SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
      SetEndOfFile(file);
    }
    CloseHandle(file);
  }
  ~TestFile() { DeleteFileA(path_.c_str()); }
  // A copy would delete the file while the other object still names it.
  TestFile(const TestFile&) = delete;
  TestFile& operator=(const TestFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string Repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// The files, and what each is.
struct Hostile {
  std::string path;
  std::string problem;  // after the path
};

// Owns the files its cases name: they exist only while this object lives, so a test keeps it until
// its last run is done.
class HostileFiles {
 public:
  HostileFiles() {
    cases_ = {
        {"Z:\\dev\\zero", kNotAFile},
        {TempFolder(), kNotAFile},
        // A link to a device, made by the build (tests/window/cardctl/CMakeLists.txt).
        {HOSTILE_DEVICE_LINK, kNotAFile},
        {Made("large.jsonl", "", (LONGLONG{5} << 30)).Path(),
         ": the file is too large: 5368709120 bytes; a scenario holds at most 256 "
         "MiB"},
        {Made("line.toml", "", 300'000'000).Path(),
         ": the file is too large: 300000000 bytes; a scenario holds at most 256 "
         "MiB"},
        {Made("long.toml", "# x\n" + std::string(70000, 'x') + "\n").Path(),
         ":2: the line is longer than 65536 bytes"},
        {Made("dotted.toml", Repeated("a.", 100000) + "a = 1\n").Path(),
         ":1: the line is longer than 65536 bytes"},
        {Made("dotted-short.toml", Repeated("a.", 20000) + "a = 1\n").Path(),
         ":1: a key or a table's name has more than 65 parts"},
        {Made("arrays.toml", "a = " + Repeated("[\n", 100000)).Path(),
         ":257: arrays or { } tables nest more than 256 deep"},
        {Made("twice.toml", "[[card]]\ndevice_id = 0x1234\nbase = 0x280\nbase = 0x2A0\n").Path(),
         ":4: 'base' is set twice"},
    };
  }
  const std::vector<Hostile>& Cases() const { return cases_; }

 private:
  // The reference stays good as files_ grows, because the vector moves only the pointers, not the
  // files they own.
  const TestFile& Made(const std::string& name, const std::string& text, LONGLONG size = 0) {
    files_.push_back(std::make_unique<TestFile>(name, text, size));
    return *files_.back();
  }

  std::vector<std::unique_ptr<TestFile>> files_;
  std::vector<Hostile> cases_;
};

TEST(HostileFileTest, CardctlCheckSaysOneLineAndExitsWithOne) {
  const HostileFiles files;
  for (const Hostile& each : files.Cases()) {
    SCOPED_TRACE(each.path);
    const Outcome run = Cardctl("check " + each.path);
    EXPECT_EQ(run.exitCode, 1U);
    EXPECT_EQ(run.err, each.path + each.problem + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// The panel, started with these variables and its standard error in a file; the log view of
// its window and the file's text.
struct PanelRun {
  // Stays empty if the panel does not start, is not idle in time or shows no such window, so a
  // check for its opening words then fails.
  std::string log;
  std::string standardError;
};

// A null argument removes that variable, so the panel sees exactly the ones given. Both are
// removed again before returning.
PanelRun RunPanel(const char* scenario, const char* recording) {
  SetEnvironmentVariableA("CARDSIM_SCENARIO", scenario);
  SetEnvironmentVariableA("CARDSIM_REPLAY", recording);
  const TestFile errors("panel-stderr.txt", "");
  // The TRUE makes the handle inheritable; without it the panel could not write to this file as
  // its standard error.
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE errorFile = CreateFileA(errors.Path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                 CREATE_ALWAYS, 0, nullptr);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine(self);
  // Swaps this program's file name for the panel's in the same folder, quoted because the path may
  // hold spaces.
  commandLine =
      L"\"" + commandLine.substr(0, commandLine.find_last_of(L"\\/") + 1) + L"IrqPanel.exe\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = errorFile;
  PROCESS_INFORMATION process{};
  PanelRun run;
  if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                     &startup, &process)) {
    if (WaitForInputIdle(process.hProcess, kPatienceMs) == 0) {
      for (HWND window : TopWindowsOf(process.dwProcessId)) {
        if (TextOf(window) != "TALWDM Sample") continue;
        for (HWND child : ChildrenOf(window)) {
          if (_stricmp(ClassOf(child).c_str(), "Edit") == 0) run.log = TextOf(child);
        }
      }
    }
    // Termination only begins here; the wait lets the panel's own handle to the error file close,
    // which reading the full text and deleting the file rely on.
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, kPatienceMs);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(errorFile);
  SetEnvironmentVariableA("CARDSIM_SCENARIO", nullptr);
  SetEnvironmentVariableA("CARDSIM_REPLAY", nullptr);
  HANDLE file = CreateFileA(errors.Path().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  char buffer[4096];
  DWORD got = 0;
  // At the end of the file ReadFile succeeds with 0 bytes, hence the second condition.
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    run.standardError.append(buffer, got);
  CloseHandle(file);
  return run;
}

constexpr const char* kNoCards = "No cards found.";

TEST(HostileFileTest, ThePanelShowsNoCardsAndItsStandardErrorHoldsTheLine) {
  const HostileFiles files;
  for (const Hostile& each : files.Cases()) {
    for (const bool asRecording : {false, true}) {
      // Each of these files is a scenario by its first line, and its problems come only when it
      // is read as one; named as a recording, it is refused as a scenario.
      if (asRecording && each.problem != kNotAFile) continue;
      SCOPED_TRACE(each.path + (asRecording ? " as CARDSIM_REPLAY" : " as CARDSIM_SCENARIO"));
      const PanelRun run =
          asRecording ? RunPanel(nullptr, each.path.c_str()) : RunPanel(each.path.c_str(), nullptr);
      EXPECT_TRUE(run.log.starts_with(kNoCards)) << run.log;
      EXPECT_EQ(run.standardError, each.path + each.problem + "\n");
    }
  }
}

TEST(HostileFileTest, AFileOfTheOtherKindOrBothVariablesAreRefusedWithOneLine) {
  // The extensions are crossed on purpose: a recording named .toml and a scenario named .jsonl, so
  // only the content can explain the lines expected below.
  const TestFile recording("kind.toml", kRecording);
  const TestFile scenario("kind.jsonl", "[[card]]\ndevice_id = 0x1234\nbase = 0x280\n");
  const std::string recordingLine =
      recording.Path() + ": a recording, not a scenario; name it in CARDSIM_REPLAY\n";
  const std::string scenarioLine =
      scenario.Path() + ": a scenario, not a recording; name it in CARDSIM_SCENARIO\n";
  const std::string both =
      "CARDSIM_SCENARIO and CARDSIM_REPLAY are both set; a bank takes one of them\n";

  PanelRun run = RunPanel(recording.Path().c_str(), nullptr);
  EXPECT_TRUE(run.log.starts_with(kNoCards)) << run.log;
  EXPECT_EQ(run.standardError, recordingLine);
  run = RunPanel(nullptr, scenario.Path().c_str());
  EXPECT_TRUE(run.log.starts_with(kNoCards)) << run.log;
  EXPECT_EQ(run.standardError, scenarioLine);
  run = RunPanel(scenario.Path().c_str(), recording.Path().c_str());
  EXPECT_TRUE(run.log.starts_with(kNoCards)) << run.log;
  EXPECT_EQ(run.standardError, both);

  // cardctl: by what the file holds, or as the variables name it.
  Outcome checked = Cardctl("check " + recording.Path());
  EXPECT_EQ(checked.exitCode, 0U) << checked.err;
  // The header's machine first: this one's header names only the libraries' paths.
  const std::string path = recording.Path();
  EXPECT_EQ(checked.out, path +
                             ": made by the panel (path not recorded) (its version not recorded) "
                             "through the recorder (its version not recorded) on Windows "
                             "(version not recorded)\n" +
                             path + ": TALWDM T, its version not recorded\n" + path +
                             ": KEVRA32 K, its version not recorded\n" + path +
                             ": a recording of 0 cards, 1 call of the window and 0 events of the "
                             "cards over 0.000 s, for CARDSIM_REPLAY\n");
  checked = Cardctl("check " + scenario.Path());
  EXPECT_EQ(checked.out, scenario.Path() + ": a scenario of 1 card, for CARDSIM_SCENARIO\n");
  // With no path, check judges the file by the variable naming it: the recording that passed above
  // is refused here as a scenario. The steps below go on from this state: both set, then
  // CARDSIM_REPLAY alone, then neither.
  SetEnvironmentVariableA("CARDSIM_SCENARIO", recording.Path().c_str());
  checked = Cardctl("check");
  EXPECT_EQ(checked.exitCode, 1U);
  EXPECT_EQ(checked.err, recordingLine);
  SetEnvironmentVariableA("CARDSIM_REPLAY", scenario.Path().c_str());
  checked = Cardctl("check");
  EXPECT_EQ(checked.exitCode, 1U);
  EXPECT_EQ(checked.err, both);
  SetEnvironmentVariableA("CARDSIM_SCENARIO", nullptr);
  checked = Cardctl("check");
  EXPECT_EQ(checked.exitCode, 1U);
  EXPECT_EQ(checked.err, scenarioLine);
  SetEnvironmentVariableA("CARDSIM_REPLAY", nullptr);
  checked = Cardctl("check");
  EXPECT_EQ(checked.exitCode, 0U);
  EXPECT_EQ(checked.out,
            "neither CARDSIM_SCENARIO nor CARDSIM_REPLAY is set: the bank is the built-in demo\n");
}

}  // namespace
