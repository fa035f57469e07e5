// A shift through record\IrqPanel.exe with a small ring: eight cards flood the panel until the
// ring has turned over many times, and the disk never holds more than the ring and a part. Then
// a wait the driver fails marks the moment on its own and the box's button, clicked, marks it
// too; the parts around the marks are kept under names of their own, cardctl finds both marks
// and cuts around each, and the kept part of the marks and the ring's last part each replay in
// the real window with the clicks made there, their logs and labels as the recorded session's.
// The parts are kept a minute after the marks, which the test waits out: some 70 s in all. (The
// ring's bound over 256 MB of a flood is RingTest's, natively.) And the panel killed as a part
// begins leaves parts that each read.

#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/cardctl/CardctlRun.h"
#include "tests/window/panel/Program.h"
#include "tests/window/panel/WindowQuery.h"
#include "tests/window/recorder/RecordedPanel.h"
#include "tests/window/recorder/RecorderBox.h"
#include "tests/window/replay/ReplayedPanel.h"

namespace {

constexpr int kFloods = 8;
constexpr int kQuiet = 8;     // the card whose wait the driver fails
constexpr int kWatchdog = 9;  // the card whose read-outs are clicked around the marks
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kKeep = 2 * kMiB;
constexpr std::uint64_t kPart = kMiB;  // the least a part is
// The parts the flood goes through: the ring turned over eight times.
constexpr std::uint32_t kFloodParts = 2 + 8 * (kKeep / kPart);
// Each part's first lines, and its room for the last note.
constexpr std::uint64_t kPerPart = 32 << 10;
// How long the ring keeps on with its parts after a mark.
constexpr DWORD kAfterMarkMs = 60000;
constexpr DWORD kExitMs = 30000;

std::string Bank() {
  std::string bank;
  for (int card = 0; card < kFloods; ++card) {
    bank += "[[card]]\ndevice_id = 0x1234\nbase = " + std::to_string(0x200 + 0x10 * card) +
            "\nname = \"Flood " + std::to_string(card) + "\"\nirq_storm = true\n\n";
  }
  return bank +
         "[[card]]\ndevice_id = 0x1234\nbase = 0x300\nname = \"Quiet\"\n\n"
         "[[card]]\ndevice_id = 0x7B00\nbase = 0x320\nname = \"Watchdog\"\n"
         "temperature = 36.5\nstatus = 0x1A3\n";
}

std::string Narrow(const std::wstring& text) { return std::filesystem::path(text).string(); }

// The files of a folder, by name, with their sizes.
std::vector<std::pair<std::wstring, std::uint64_t>> FilesIn(const std::wstring& folder) {
  std::vector<std::pair<std::wstring, std::uint64_t>> files;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    files.emplace_back(found.cFileName,
                       (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return files;
}

bool IsKept(const std::wstring& name) { return name.find(L"-mark") != std::wstring::npos; }

// The bytes of the ring's own files: its parts and their room for a note.
std::uint64_t RingBytes(const std::wstring& folder) {
  std::uint64_t bytes = 0;
  for (const auto& [name, size] : FilesIn(folder)) bytes += IsKept(name) ? 0 : size;
  return bytes;
}

// What the window shows of the cards clicked around the marks: its labels as the last click left
// them, then each card's log.
struct Shown {
  std::string labels;
  std::string logs[2];
};

void ExpectAsRecorded(const Shown& replayed, const Shown& recorded) {
  EXPECT_EQ(replayed.labels, recorded.labels);
  for (int which = 0; which < 2; ++which) EXPECT_EQ(replayed.logs[which], recorded.logs[which]);
}

Shown Look(const ReplayedPanel& window) {
  Shown shown;
  shown.labels = window.Labels();
  for (int which = 0; which < 2; ++which) {
    window.Choose(kQuiet + which);
    shown.logs[which] = window.Log();
  }
  return shown;
}

// What a card does, told by cardctl in the recorded session; a replay's bank has it recorded.
void Make(bool recorded, const std::string& command) {
  if (recorded) {
    EXPECT_EQ(Cardctl(command).exitCode, 0U) << command;
  }
}

// The clicks around the marks, and those of the ring's last part; in the recorded session
// cardctl makes what the cards do, and the box's button is clicked.
void AroundTheMarks(const ReplayedPanel& window, bool recorded, HWND box) {
  window.Choose(kQuiet);
  Make(recorded, "fail " + std::to_string(kQuiet) + " 31");
  window.Click("Detect Generic IRQs");
  window.AwaitLogEnd("Some error occurred in the driver. IRQ request aborted.\r\n\r\n");
  window.Choose(kWatchdog);
  window.Click("Read Temp");
  window.AwaitLabel("36.5");
  if (recorded) {
    ASSERT_TRUE(SendClick(GetDlgItem(box, recorder::win32::kBoxKeepId)));
    EXPECT_TRUE(Eventually([&] {
      return BoxText(box).find(L"Marked: mark 2, ") != std::wstring::npos;
    })) << Narrow(BoxText(box));
  }
  window.Click("Read Status");
  window.AwaitLabel("1A3");
}

void InTheLastPart(const ReplayedPanel& window, bool recorded) {
  window.Choose(kWatchdog);
  Make(recorded, "temp " + std::to_string(kWatchdog) + " 41.5");
  window.Click("Read Temp");
  window.AwaitLabel("41.5");
  window.Choose(kQuiet);
  window.Click("Detect Generic IRQs");
  Make(recorded, "irq " + std::to_string(kQuiet) + " 3");
  window.AwaitLabel("3 IRQ(s) detected");
  window.Click("Abort IRQ Detect");
  window.AwaitLogEnd("IRQ request aborted.\r\n\r\n");
  window.Choose(kWatchdog);
  Make(recorded, "status " + std::to_string(kWatchdog) + " 692");
  window.Click("Read Status");
  window.AwaitLabel("2B4");
}

// The recorded panel, clicked as a person would, and its flood.
struct FloodedPanel : RecordedPanel {
  ReplayedPanel window{main};

  // Every flooding card's wait begun: each wait is met at once. Each click is seen to land
  // before the next card is chosen: the choice is a sent message, taken before a click still in
  // the input queue, which would then start a second worker on the next card, whose wait the
  // driver refuses and the recorder marks.
  void Flood() const {
    for (int card = 0; card < kFloods; ++card) {
      window.Choose(card);
      window.Click("Detect Generic IRQs");
      window.AwaitLogEnd(
          "Detecting generic IRQs; generate IRQs to see this sample count them. Press \"Abort IRQ "
          "Detect\" to cancel when done.\r\n\r\n");
    }
  }
};

class RecorderShift : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(folder_.c_str(), nullptr);
    SetEnvironmentVariableA("CARDSIM_CONTROL", channel_.c_str());
  }
  void TearDown() override {
    for (const wchar_t* name : {L"CARDSIM_CONTROL", L"CARDSIM_SCENARIO", L"CARDSIM_REPLAY",
                                L"CARDREC_DRIVER_DIR", L"CARDREC_FILE", L"CARDREC_KEEP_MB"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
    for (const auto& [name, size] : FilesIn(folder_)) DeleteFileW((folder_ + name).c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  // The recorder's variables for a ring of `keepMegabytes` from first_, on the test's bank.
  void RecordInARing(const wchar_t* keepMegabytes) {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", Wide(bank_.Path()).c_str());
    SetEnvironmentVariableW(L"CARDREC_DRIVER_DIR", (ProgramFolder() + L"sim").c_str());
    SetEnvironmentVariableW(L"CARDREC_FILE", first_.c_str());
    SetEnvironmentVariableW(L"CARDREC_KEEP_MB", keepMegabytes);
  }

  // The file replayed in IrqPanel.exe with `clicks`, as an engineer replays it; what it showed.
  Shown Replay(const std::wstring& file, void (*clicks)(const ReplayedPanel&)) {
    SetEnvironmentVariableW(L"CARDSIM_SCENARIO", nullptr);
    SetEnvironmentVariableW(L"CARDSIM_REPLAY", file.c_str());
    Program panel(L"IrqPanel.exe", L"");
    const ReplayedPanel window(panel.AwaitWindow("TALWDM Sample"));
    Shown shown;
    if (!window.Shown()) {
      ADD_FAILURE() << "no window replaying " << Narrow(file);
      return shown;
    }
    clicks(window);
    shown = Look(window);
    window.Close();
    DWORD exitCode = 1;
    EXPECT_TRUE(panel.AwaitExit(kExitMs, exitCode));
    return shown;
  }

  std::string channel_ = "shift-" + std::to_string(GetCurrentProcessId());
  std::wstring folder_ =
      ProgramFolder() + L"shift-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  std::wstring first_ = folder_ + L"shift.jsonl";
  TempFile bank_{Unique(L"shift.toml"), Bank()};
};

TEST_F(RecorderShift, AFloodTurnsTheRingOverAndBothMarksAreKeptFoundCutAndReplayed) {
  RecordInARing(std::to_wstring(kKeep / kMiB).c_str());

  Shown atStart;
  Shown atTheMarks;
  Shown atTheEnd;
  std::uint64_t mostOnDisk = 0;
  std::wstring keptFirst;
  std::uint32_t keptParts = 0;
  {
    FloodedPanel recorded;
    const ReplayedPanel& window = recorded.window;
    const HWND box = recorded.box;
    ASSERT_TRUE(window.Shown());
    ASSERT_NE(box, nullptr);
    EXPECT_NE(BoxText(box).find(L"keeping only its last 2 MB (CARDREC_KEEP_MB) in parts"),
              std::wstring::npos);
    atStart = Look(window);

    std::atomic<bool> recording = true;
    std::thread watch([&] {
      while (recording) {
        mostOnDisk = std::max(mostOnDisk, RingBytes(folder_));
        Sleep(20);
      }
    });
    recorded.Flood();
    const std::wstring lastFloodPart =
        folder_ + L"shift.part" + std::to_wstring(kFloodParts) + L".jsonl";
    const DWORD floodStart = GetTickCount();
    EXPECT_TRUE(Eventually([&] {
      return GetFileAttributesW(lastFloodPart.c_str()) != INVALID_FILE_ATTRIBUTES ||
             GetTickCount() - floodStart > 25000;
    }));
    std::printf("%u parts of the ring begun in %.1f s of flood\n", kFloodParts,
                (GetTickCount() - floodStart) / 1000.0);
    EXPECT_NE(GetFileAttributesW(lastFloodPart.c_str()), INVALID_FILE_ATTRIBUTES)
        << "the flood wrote too little";
    for (int card = 0; card < kFloods; ++card)
      EXPECT_EQ(Cardctl("storm " + std::to_string(card) + " off").exitCode, 0U);

    AroundTheMarks(window, true, box);
    const DWORD marked = GetTickCount();
    atTheMarks = Look(window);

    // The next call after the minute ends the part, and the parts around the marks are kept.
    Sleep(kAfterMarkMs + 500 - std::min<DWORD>(GetTickCount() - marked, kAfterMarkMs));
    InTheLastPart(window, true);
    atTheEnd = Look(window);
    std::wstring told;
    EXPECT_TRUE(Eventually([&] {
      told = BoxText(box);
      return told.find(L"The minutes around mark 1 ") != std::wstring::npos;
    }));
    std::wsmatch kept;
    ASSERT_TRUE(std::regex_search(
        told, kept,
        std::wregex(L"The minutes around mark 1 are kept, in (\\d+) parts, from\r\n(.*)")))
        << Narrow(told);
    keptParts = static_cast<std::uint32_t>(std::stoul(kept[1].str()));
    keptFirst = kept[2].str();
    window.Close();
    DWORD exitCode = 1;
    EXPECT_TRUE(recorded.panel.AwaitExit(kExitMs, exitCode));
    EXPECT_EQ(exitCode, 0U);
    recording = false;
    watch.join();
  }
  std::printf("at most %llu bytes of the ring on the disk\n",
              static_cast<unsigned long long>(mostOnDisk));
  EXPECT_LE(mostOnDisk, kKeep + kPart + 4 * kPerPart) << "the ring and a part";
  EXPECT_GE(mostOnDisk, kKeep) << "the ring filled";
  EXPECT_EQ(GetFileAttributesW(first_.c_str()), INVALID_FILE_ATTRIBUTES) << "part 1 removed";

  // The kept parts, each a whole recording; the one of the marks is the last.
  ASSERT_GE(keptParts, 2U);
  ASSERT_EQ(keptFirst.rfind(folder_ + L"shift-mark1-", 0), 0U) << Narrow(keptFirst);
  std::wstring marks;
  std::string everyMark;  // of every kept part, to tell an unlooked-for mark by
  for (std::uint32_t part = 1; part <= keptParts; ++part) {
    const std::wstring name = part == 1 ? keptFirst
                                        : keptFirst.substr(0, keptFirst.size() - 6) + L".part" +
                                              std::to_wstring(part) + L".jsonl";
    const Outcome check = Cardctl("check \"" + Narrow(name) + "\"");
    EXPECT_EQ(check.exitCode, 0U) << check.out << check.err;
    if (part == keptParts) marks = name;
    const std::string listed = Cardctl("summary \"" + Narrow(name) + "\"").out;
    for (std::size_t at = listed.find("\nmark "); at != std::string::npos;
         at = listed.find("\nmark ", at + 1))
      everyMark += "part " + std::to_string(part) + ": " +
                   listed.substr(at + 1, listed.find('\n', at + 1) - at);
  }
  const Outcome summary = Cardctl("summary \"" + Narrow(marks) + "\"");
  EXPECT_EQ(summary.exitCode, 0U) << summary.err;
  EXPECT_TRUE(std::regex_search(summary.out,
                                std::regex("\nmark 1 at [0-9.]+ s \\(line [0-9]+\\): the first "
                                           "wait to fail with error 31, of card 8\n")))
      << summary.out << "the kept parts' marks:\n"
      << everyMark;
  EXPECT_TRUE(std::regex_search(
      summary.out,
      std::regex("\nmark 2 at [0-9.]+ s \\(line [0-9]+\\): made in the recorder's box\n")))
      << summary.out;
  for (const char* mark : {"mark:1", "mark:2"}) {
    SCOPED_TRACE(mark);
    const std::string cut = Narrow(folder_) + "cut.jsonl";
    const Outcome made =
        Cardctl("cut \"" + Narrow(marks) + "\" " + mark + " -5s +5s \"" + cut + "\"");
    EXPECT_EQ(made.exitCode, 0U) << made.out << made.err;
    const Outcome check = Cardctl("summary \"" + cut + "\"");
    EXPECT_NE(check.out.find("failed waits: 1 with error 31"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("\nmark 1 at "), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("\nmark 2 at "), std::string::npos) << check.out;
  }

  // The ring's last part begins after the marks' parts.
  std::wstring lastPart;
  std::uint32_t newest = 0;
  for (const auto& [name, size] : FilesIn(folder_)) {
    std::wsmatch number;
    if (std::regex_match(name, number, std::wregex(L"shift\\.part(\\d+)\\.jsonl")) &&
        std::stoul(number[1].str()) > newest) {
      newest = static_cast<std::uint32_t>(std::stoul(number[1].str()));
      lastPart = folder_ + name;
    }
  }
  ASSERT_FALSE(lastPart.empty());
  EXPECT_EQ(Cardctl("check \"" + Narrow(lastPart) + "\"").exitCode, 0U);

  // Replayed, each shows what the recorded session showed of its clicks, from a panel's start.
  const Shown marksReplayed =
      Replay(marks, [](const ReplayedPanel& window) { AroundTheMarks(window, false, nullptr); });
  ExpectAsRecorded(marksReplayed, atTheMarks);
  Shown lastExpected = atTheEnd;
  for (int which = 0; which < 2; ++which) {
    lastExpected.logs[which] =
        atStart.logs[which] + atTheEnd.logs[which].substr(atTheMarks.logs[which].size());
  }
  const Shown lastReplayed =
      Replay(lastPart, [](const ReplayedPanel& window) { InTheLastPart(window, false); });
  ExpectAsRecorded(lastReplayed, lastExpected);
}

// Killed as a part begins, the way a crash or the task manager ends it: no exit work runs. Every
// part left reads as a recording, in whole lines but the last, which the check names.
TEST_F(RecorderShift, APanelKilledAsAPartBeginsLeavesPartsThatRead) {
  RecordInARing(L"1");
  for (std::uint32_t killedAt = 3; killedAt <= 5; ++killedAt) {
    SCOPED_TRACE("killed as part " + std::to_string(killedAt) + " begins");
    {
      FloodedPanel recorded;
      ASSERT_NE(recorded.box, nullptr);
      const HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, recorded.process);
      ASSERT_NE(process, nullptr);
      recorded.Flood();
      const std::wstring part = folder_ + L"shift.part" + std::to_wstring(killedAt) + L".jsonl";
      // Looked for each millisecond, so that the kill comes as the part's first lines go in.
      const DWORD start = GetTickCount();
      while (GetFileAttributesW(part.c_str()) == INVALID_FILE_ATTRIBUTES &&
             GetTickCount() - start < kExitMs) {
        Sleep(1);
      }
      TerminateProcess(process, 9);
      EXPECT_EQ(WaitForSingleObject(process, kExitMs), WAIT_OBJECT_0);
      CloseHandle(process);
    }
    std::size_t parts = 0;
    for (const auto& [name, size] : FilesIn(folder_)) {
      SCOPED_TRACE(Narrow(name));
      const std::string path = Narrow(folder_ + name);
      if (!name.ends_with(L".jsonl")) {
        ADD_FAILURE() << "left beside the parts";
      } else {
        ++parts;
        const Outcome check = Cardctl("check \"" + path + "\"");
        EXPECT_EQ(check.exitCode, 0U) << check.out << check.err;
      }
      DeleteFileW((folder_ + name).c_str());
    }
    EXPECT_GE(parts, 2U);
  }
}

}  // namespace
