// cardctl's summary of a recording and its cut of a time range, on a session written by hand:
// the discovery of four cards, then counting, change-of-state bytes, aborts, a failed wait, the
// watchdog and its port, and the recorder's notes.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/TALWDM.h"
#include "sim/Bank.h"
#include "sim/CardSimControl.h"
#include "sim/files/HeaderWords.h"
#include "sim/files/RecordingCut.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/ReplayScenario.h"
#include "sim/files/Scenario.h"
#include "tests/support/Query.h"
#include "tests/unit/sim/RecordingText.h"

namespace {

const std::vector<std::string> kDiscovery = {
    CallLine("GetNumCards", 10, 11, R"("result":4)"),
    QueryLine(0, 0x7000, 0x280, "Generic Card", 12),
    QueryLine(1, 0x7A10, 0x2A0, "COS Card", 13),
    CallLine(
        "QueryCardInfo", 14, 14,
        R"("card":2,"nameSizeIn":256,"result":0,"deviceId":0,"base":704,"nameSize":0,"name":"")"),
    QueryLine(3, 0x7B00, 0x300, "Watchdog Card", 15),
    R"({"note":"TALWDM.dll: version 2.1","at_us":15600})",
    CallLine("WDGInit", 16, 16, R"("card":3,"result":1)"),
};

// Lines 9 to 18: the session, three of its calls from 1.0 s to 2.0 s.
const std::vector<std::string> kSession = {
    CallLine("WaitForIRQ", 100, 400, R"("card":0,"result":1)"),
    CallLine("WaitForIRQ", 400, 900, R"("card":0,"result":1)"),
    CallLine("COSWaitForIRQ", 950, 990, R"("card":1,"groups":1,"result":1,"data":"123456")"),
    CallLine("AbortRequest", 1500, 1500, R"("card":0,"result":1)"),
    CallLine("WaitForIRQ", 1000, 1500, R"("card":0,"result":0,"lastError":995)"),
    CallLine("COSWaitForIRQ", 1200, 1300, R"("card":1,"groups":1,"result":0,"lastError":31)"),
    CallLine("InPortB", 2500, 2500, R"("port":772,"result":1)"),
    CallLine("OutPortB", 2600, 2600, R"("port":772,"value":0)"),
    R"({"note":"calls not recorded: 12","at_us":2700000})",
    CallLine("WDGReadTemp", 3000, 3000, R"("card":3,"result":36.5)"),
};

std::string Session() {
  std::vector<std::string> lines = kDiscovery;
  lines.insert(lines.end(), kSession.begin(), kSession.end());
  std::string text = kHeader + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Opened as binary so that the bytes are compared as they were written. getline drops the newline
// and does not tell whether the last line had one; a file that cannot be opened gives no lines.
std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// A library missing, one without a version and one of a recorder that wrote no versions are
// each told apart.
TEST(SummaryTest, TheHeaderSaysWhatMachineTheRecordingWasMadeOn) {
  cardsim::replay::RecordingHeader header;
  // The version's text carries the state: \"missing\" means there is no such file, an empty text a
  // file without a version. A key that is not there at all reads as not recorded, as the summary
  // of the session below shows.
  header.texts = {{"panel", "C:\\IrqPanel\\record\\IrqPanel.exe"},
                  {"panelVersion", "1.4.0.0"},
                  {"recorderVersion", "1.4.0.0"},
                  {"windows", "6.1.7601"},
                  {"TALWDM", "C:\\windows\\system32\\TALWDM.dll"},
                  {"TALWDMVersion", "missing"},
                  {"KEVRA32", "C:\\IrqPanel\\KEVRA32.dll"},
                  {"KEVRA32Version", ""}};
  EXPECT_EQ(cardsim::replay::HeaderLines("r", header),
            (std::vector<std::string>{
                "r: made by the panel C:\\IrqPanel\\record\\IrqPanel.exe (version 1.4.0.0) "
                "through the recorder (version 1.4.0.0) on Windows 6.1.7601",
                "r: TALWDM C:\\windows\\system32\\TALWDM.dll: no such file",
                "r: KEVRA32 C:\\IrqPanel\\KEVRA32.dll, a file without a version"}));
  // Index 5 is TALWDMVersion, so the order of the pairs above matters to this line.
  header.texts[5].second = "3.1.0.7";
  EXPECT_EQ(cardsim::replay::HeaderLines("r", header)[1],
            "r: TALWDM C:\\windows\\system32\\TALWDM.dll, version 3.1.0.7");
}

TEST(SummaryTest, TheRecordersMarksAreListedWithTheirTimesAndLines) {
  const TextFile file(
      "marked.jsonl",
      RecordingOf(
          {CallLine("GetNumCards", 10, 11, R"("result":1)"),
           CallLine("WaitForIRQ", 20, 30, R"("card":0,"result":0,"lastError":31)"),
           R"({"note":"mark 1: the first wait to fail with error 31, of card 0","at_us":30100})",
           R"({"note":"marked by hand","at_us":40000})",
           R"({"note":"mark 2: kept in the box","at_us":52000})"}));
  const cardsim::replay::RecordingSummary summary =
      cardsim::replay::SummarizeRecordingFile(file.Path());
  ASSERT_EQ(summary.error, "");
  // Taking end() - 2 of a shorter vector is undefined, so the test has to stop here first.
  ASSERT_GE(summary.lines.size(), 2U);
  EXPECT_EQ(std::vector<std::string>(summary.lines.end() - 2, summary.lines.end()),
            (std::vector<std::string>{
                "mark 1 at 0.030 s (line 4): the first wait to fail with error 31, of card 0",
                "mark 2 at 0.052 s (line 6): kept in the box"}));
}

// The expected figures follow from the session: 17 lines less 2 notes are 15 calls, and 3.000 s
// less 0.010 s is 2.990 s. Card 0 waited three times and one wait failed, which leaves 2
// interrupts. Card 1's data \"123456\" is hex, two digits a byte, so 3 bytes. The port calls count
// as calls of no card, although 772 is 0x304 and card 3's base is 0x300.
TEST(SummaryTest, PerCardItsKindCallsInterruptsBytesAndFailedWaits) {
  const TextFile file("session.jsonl", Session() + R"({"op":"WaitForIRQ","thr)");
  const cardsim::replay::RecordingSummary summary =
      cardsim::replay::SummarizeRecordingFile(file.Path());
  ASSERT_EQ(summary.error, "");
  const std::string path = file.Path();
  // Each line is one literal, split for width.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  const std::vector<std::string> expected = {
      path +
          ": made by the panel (path not recorded) (its version not recorded) through the "
          "recorder (its version not recorded) on Windows (version not recorded)",
      path + ": TALWDM C:\\windows\\system32\\TALWDM.dll, its version not recorded",
      path + ": KEVRA32 C:\\windows\\system32\\KEVRA32.dll, its version not recorded",
      path +
          ": started 2026-12-21T04:10:00.123Z; 2.990 s from the first call to the last "
          "return (0.010 s to 3.000 s); 15 calls, 2 notes",
      "GetNumCards answered 4",
      "card 0, generic (device ID 0x7000, \"Generic Card\"): 2 interrupts; failed waits: 1 with "
      "error 995 (aborted)",
      "  calls: QueryCardInfo 1, WaitForIRQ 3, AbortRequest 1",
      "card 1, change of state, 1 group (device ID 0x7A10, \"COS Card\"): 1 interrupt, 3 bytes "
      "of inputs; failed waits: 1 with error 31 (the card does not answer)",
      "  calls: QueryCardInfo 1, COSWaitForIRQ 2",
      "card 2, of no kind (no query answered): 0 interrupts; no failed wait",
      "  calls: QueryCardInfo 1",
      "card 3, watchdog (device ID 0x7B00, \"Watchdog Card\"): 0 interrupts; no failed wait",
      "  calls: QueryCardInfo 1, WDGInit 1, WDGReadTemp 1",
      "calls of no card: GetNumCards 1, InPortB 1, OutPortB 1",
      path + ":19: the last line is cut short; the recording ends at line 18",
  };
  // NOLINTEND(bugprone-suspicious-missing-comma)
  EXPECT_EQ(summary.lines, expected);
  // Unlike the fragment above, this line is whole and ends in a newline, so its unknown operation
  // refuses the entire recording.
  const TextFile bad("bad.jsonl", kHeader + "\n{\"op\":\"Frob\"}\n");
  EXPECT_EQ(cardsim::replay::SummarizeRecordingFile(bad.Path()).error,
            bad.Path() + ":2: unknown operation 'Frob'");
  // What the bank refuses to read, a summary refuses too, before it opens it.
  EXPECT_EQ(cardsim::replay::SummarizeRecordingFile("/dev/zero").error,
            "/dev/zero: not a regular file; a scenario or a recording is a file, never a device, "
            "a folder or a pipe");
}

// The name passed in only heads the lines, so it need not be the file's path. The time is rounded
// to the millisecond: 15600 µs gives 0.016 s.
TEST(SummaryTest, TheRecordersNotesAreLinesWithTheirLineAndTime) {
  const TextFile file("session.jsonl", Session());
  const cardsim::replay::LoadedRecording loaded = cardsim::replay::ReadRecordingFile(file.Path());
  ASSERT_EQ(loaded.error, "");
  EXPECT_EQ(cardsim::replay::NoteLines("s.jsonl", loaded.recording.notes),
            (std::vector<std::string>{"s.jsonl:7: note at 0.016 s: TALWDM.dll: version 2.1",
                                      "s.jsonl:17: note at 2.700 s: calls not recorded: 12"}));
}

TEST(SummaryTest, OnlyTheFirstNotesAreListedAndTheRestCounted) {
  struct Case {
    std::size_t notes;
    // At most 21: the first 20 notes and one line that counts the rest. With 21 notes that line
    // says \"1 more note\", with 100000 it says 99980 and takes the plural.
    std::size_t lines;
    std::string last;
  };
  const std::vector<Case> cases = {
      {20, 20, "s.jsonl:21: note at 0.019 s: full"},
      {21, 21, "s.jsonl: and 1 more note"},
      {100000, 21, "s.jsonl: and 99980 more notes"},
  };
  for (const Case& each : cases) {
    std::string text = kHeader + "\n";
    for (std::size_t note = 0; note < each.notes; ++note)
      text += R"({"note":"full","at_us":)" + std::to_string(note * 1000) + "}\n";
    const TextFile file("notes.jsonl", text);
    const cardsim::replay::LoadedRecording loaded = cardsim::replay::ReadRecordingFile(file.Path());
    ASSERT_EQ(loaded.error, "");
    const std::vector<std::string> lines =
        cardsim::replay::NoteLines("s.jsonl", loaded.recording.notes);
    // Asserted before front() and back(), which are undefined on an empty vector.
    ASSERT_EQ(lines.size(), each.lines) << each.notes;
    EXPECT_EQ(lines.front(), "s.jsonl:2: note at 0.000 s: full");
    EXPECT_EQ(lines.back(), each.last) << each.notes;
  }
}

// The time of the call decides, not that of the return, and the start of the range belongs to it:
// the wait called at exactly 1.0 s is kept, while the one from 950 to 990 ms is not.
TEST(CutTest, ARangeKeepsTheHeaderTheDiscoveryAndTheCallsMadeWithin) {
  const TextFile file("session.jsonl", Session());
  const TextFile out("cut.jsonl", "");
  const cardsim::replay::CutRecording cut =
      cardsim::replay::CutRecordingFile(file.Path(), 1'000'000, 2'000'000, out.Path());
  ASSERT_EQ(cut.error, "");
  EXPECT_EQ(cut.said, out.Path() +
                          ": the header, 7 lines of the discovery and 3 of the calls and notes "
                          "from 1.000 s to 2.000 s");
  // Lines are copied as they stand and in the file's order. The abort called at 1.5 s therefore
  // precedes the wait called at 1.0 s, which returned because of it.
  std::vector<std::string> expected = {kHeader};
  expected.insert(expected.end(), kDiscovery.begin(), kDiscovery.end());
  // Made within the range: the abort and the two waits it and the card ended.
  expected.insert(expected.end(), {kSession[3], kSession[4], kSession[5]});
  EXPECT_EQ(LinesOf(out.Path()), expected);

  // The cut replays: the bank's cards are the recording's, their queries answered as recorded.
  cardsim::Bank::Get().Load(cardsim::ReadReplayFile(out.Path(), {}));
  // Four, although card 2's query failed: the count is the recorded answer of GetNumCards, not the
  // number of queries that succeeded. The bank has to be loaded before these calls, as it answers
  // them.
  EXPECT_EQ(GetNumCards(), 4U);
  const CardInfo generic = QueryCardInfoOf(0);
  EXPECT_TRUE(generic.answered);
  EXPECT_EQ(generic.name, "Generic Card");
  EXPECT_EQ(generic.deviceId, 0x7000U);
  EXPECT_EQ(QueryCardInfoOf(3).name, "Watchdog Card");

  // A range after the last call keeps the discovery and the note written then.
  const cardsim::replay::CutRecording late =
      cardsim::replay::CutRecordingFile(file.Path(), 2'700'000, 2'800'000, out.Path());
  ASSERT_EQ(late.error, "");
  // The note stands at exactly 2.7 s, the start of the range. This second cut goes to the same
  // file and replaces the first: 9 lines are the header, 7 of the discovery and the note.
  EXPECT_EQ(LinesOf(out.Path()).back(), kSession[8]);
  EXPECT_EQ(LinesOf(out.Path()).size(), 9U);
}

TEST(CutTest, ACutNeverOverwritesItsRecordingNorTakesABadOne) {
  const TextFile file("session.jsonl", Session());
  EXPECT_EQ(cardsim::replay::CutRecordingFile(file.Path(), 0, 1, file.Path()).error,
            file.Path() + ": is the recording itself; name another file");
  // Still 18 lines: the refusal comes before the file is opened for writing, which would have
  // emptied the recording.
  EXPECT_EQ(LinesOf(file.Path()).size(), 18U);
  const TextFile bad("bad.jsonl", kHeader + "\n{\"op\":\"Frob\"}\n");
  const TextFile out("cut.jsonl", "kept");
  EXPECT_EQ(cardsim::replay::CutRecordingFile(bad.Path(), 0, 1, out.Path()).error,
            bad.Path() + ":2: unknown operation 'Frob'");
  // The output keeps its old text because the recording is read and judged before anything is
  // written. A cut that opened its output first would lose the file that was there.
  EXPECT_EQ(LinesOf(out.Path()), std::vector<std::string>{"kept"});
}

}  // namespace
