// Reading recordings, and the scenario keys that replay one.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "files/InputFile.h"
#include "sim/Bank.h"
#include "sim/CardSimControl.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/RecordingTally.h"
#include "sim/files/ReplayScenario.h"
#include "sim/files/Scenario.h"
#include "tests/unit/sim/RecordingText.h"

namespace {

using cardsim::replay::Event;
using cardsim::replay::ParseRecording;

// One line of every kind the recorder writes.
const std::string kEveryOperation = RecordingOf({
    R"({"op":"GetNumCards","thread":1234,"call_us":10,"return_us":12,"result":4})",
    R"({"op":"QueryCardInfo","thread":1234,"call_us":20,"return_us":25,"card":0,"nameSizeIn":256,"result":1,"deviceId":28672,"base":640,"nameSize":13,"name":"47656E65726963204361726400"})",
    R"({"op":"WaitForIRQ","thread":1300,"call_us":900,"return_us":500900,"card":0,"result":1})",
    R"({"op":"WaitForIRQ","thread":1300,"call_us":500950,"return_us":700000,"card":0,"result":0,"lastError":995})",
    R"({"op":"COSWaitForIRQ","thread":1310,"call_us":1000,"return_us":300000,"card":1,"groups":1,"result":1,"data":"123456"})",
    R"({"op":"AbortRequest","thread":1234,"call_us":699990,"return_us":699995,"card":0,"result":1})",
    R"({"op":"WDGInit","thread":1234,"call_us":5,"return_us":6,"card":3,"result":1})",
    R"({"op":"WDGHandleIRQ","thread":1234,"call_us":5,"return_us":6,"card":3,"action":2,"result":1})",
    R"({"op":"WDGSetTimeout","thread":1234,"call_us":5,"return_us":6,"card":3,"time":2000.0,"clockRate":2.08333,"result":2000.0})",
    R"({"op":"WDGSetResetDuration","thread":1234,"call_us":5,"return_us":6,"card":3,"duration":1.0,"clockRate":2.08333,"result":1.0})",
    R"({"op":"WDGStart","thread":1234,"call_us":5,"return_us":6,"card":3,"result":1})",
    R"({"op":"WDGPet","thread":1234,"call_us":5,"return_us":6,"card":3,"result":1})",
    R"({"op":"WDGStop","thread":1234,"call_us":5,"return_us":6,"card":3,"result":1})",
    R"({"op":"WDGReadTemp","thread":1234,"call_us":5,"return_us":6,"card":3,"result":36.5})",
    R"({"op":"WDGReadStatus","thread":1234,"call_us":5,"return_us":6,"card":3,"result":5})",
    R"({"op":"EmergencyReboot","thread":1234,"call_us":5,"return_us":6,"result":1})",
    R"({"op":"InPortB","thread":1234,"call_us":5,"return_us":6,"port":97,"result":0})",
    R"({"op":"OutPortB","thread":1234,"call_us":5,"return_us":6,"port":715,"value":0})",
    R"({"note":"recording ended: the disk is full","at_us":800000})",
});

// The text is parsed once and the result checked from each side: the calls, the cards with their
// waits and events, and the totals. The waits are not among the calls; they are kept under their
// card. So an operation added to kEveryOperation changes the counts here, and the line number of
// the note checked further down.
TEST(RecordingTest, EveryOperationTheRecorderWritesIsRead) {
  const cardsim::replay::LoadedRecording loaded = ParseRecording(kEveryOperation, "rec");
  ASSERT_EQ(loaded.error, "");
  const cardsim::replay::Recording& recording = loaded.recording;
  EXPECT_EQ(recording.header.started, "2026-12-21T04:10:00.123Z");
  // Four cards, as GetNumCards answered 4; card 3 is also the highest number that a line of the
  // text names.
  ASSERT_EQ(recording.cards.size(), 4U);
  // Eighteen operation lines less the three waits (two WaitForIRQ, one COSWaitForIRQ) leave 15.
  // The note at the end is not a call either.
  EXPECT_EQ(recording.calls.size(), 15U) << "every call but the waits";
  // Calls are put in order of 'call_us', not of their lines: WDGInit began at 5 us and comes
  // first, though GetNumCards, at 10 us, stands above it in the text.
  EXPECT_EQ(recording.calls.front().Name(), "WDGInit") << "in the order they were made";
  const auto query = std::find_if(recording.calls.begin(), recording.calls.end(),
                                  [](const auto& call) { return call.Name() == "QueryCardInfo"; });
  ASSERT_NE(query, recording.calls.end());
  EXPECT_EQ(query->query.deviceId, 28672U);
  EXPECT_EQ(query->query.nameSize, 13U);
  // The name is kept as raw bytes, terminator included, which is why the expected string gets an
  // explicit '\0': 12 letters and one zero byte make the 13 of 'nameSize'.
  EXPECT_EQ(std::string(query->query.name.begin(), query->query.name.end()),
            std::string("Generic Card") + '\0');

  // Both waits of card 0 are kept, but an event comes from a wait that ended by itself. The second
  // one failed with 995, the error of an aborted request, so it leaves a wait without an event.
  ASSERT_EQ(recording.cards[0].waits.size(), 2U);
  ASSERT_EQ(recording.cards[0].events.size(), 1U) << "an aborted wait is no event";
  // An event's time is its wait's 'return_us', the moment the interrupt arrived, not the time the
  // wait began.
  EXPECT_EQ(recording.cards[0].events[0].atUs, 500900);
  ASSERT_EQ(recording.cards[1].events.size(), 1U);
  EXPECT_EQ(recording.cards[1].events[0].kind, Event::Kind::Inputs);
  EXPECT_EQ(recording.cards[1].events[0].inputs, (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
  // The one port read in the text answered 0. A port read of 0xAA55 is what sets this flag, as a
  // replay test shows.
  EXPECT_FALSE(recording.portDriverMissing);
  // The length runs to the latest 'return_us' of a call, 700000 here. The note at 800000 does not
  // stretch it.
  EXPECT_EQ(recording.lengthUs, 700000);
}

// One text that must be refused and the whole message expected for it. The recording table and the
// scenario table further down share the type, so the message carries whichever file name was
// passed to the parser.
struct BadCase {
  std::string text;
  std::string error;
};

std::string Header(std::string_view fields) { return "{" + std::string(fields) + "}\n"; }

TEST(RecordingTest, AMistakeNamesItsLineAndWhatIsWrong) {
  // The inside of a wait's line, without braces, 'card' or 'result': each case below adds its own
  // ending, so that one field is what differs from a good line.
  const std::string wait = R"("op":"WaitForIRQ","thread":1,"call_us":1,"return_us":2)";
  const BadCase cases[] = {
      {"", "rec:1: the file is empty; a recording starts with its header"},
      {"port_driver_missing = true\n", "rec:1: not a JSON object"},
      {Header(R"("format":"other","version":1)"),
       "rec:1: the first line must name the format \"irqpanel-recording\""},
      {Header(R"("format":"irqpanel-recording","version":2)"),
       "rec:1: version 1 is the one this bank reads"},
      {Header(R"("format":"irqpanel-recording","version":1,"started":"now","by":"me")"),
       "rec:1: unknown field 'by'"},
      {RecordingOf({"[1, 2]"}), "rec:2: not a JSON object"},
      {RecordingOf({R"({"op":"GetNumCards")"}), "rec:2: not a JSON object"},
      {RecordingOf({CallLine("GetNumCards", 0, 0, R"("result":1)"), ""}), "rec:3: an empty line"},
      {RecordingOf({CallLine("Frob", 0, 0)}), "rec:2: unknown operation 'Frob'"},
      {RecordingOf({"{" + wait + R"(,"result":1})"}), "rec:2: the line needs 'card'"},
      {RecordingOf({"{" + wait + R"(,"card":"0","result":1})"}),
       "rec:2: 'card' must be an integer"},
      {RecordingOf({"{" + wait + R"(,"card":0,"result":1.5})"}),
       "rec:2: 'result' must be an integer"},
      {RecordingOf({"{" + wait + R"(,"card":0,"result":0})"}), "rec:2: the line needs 'lastError'"},
      {RecordingOf({"{" + wait + R"(,"card":0,"result":1,"lastError":5})"}),
       "rec:2: unknown field 'lastError'"},
      {RecordingOf({CallLine("WaitForIRQ", 5, 4, R"("card":0,"result":1)")}),
       "rec:2: 'return_us' comes before 'call_us'"},
      {RecordingOf({CallLine("OutPortB", 0, 0, R"("port":97,"value":256)")}),
       "rec:2: 'value' is outside 0..255"},
      {RecordingOf({CallLine("OutPortB", 0, 0, R"("port":97,"value":1,"result":0)")}),
       "rec:2: unknown field 'result'"},
      {RecordingOf(
           {CallLine("COSWaitForIRQ", 0, 1, R"("card":1,"groups":1,"result":1,"data":"12ab56")")}),
       "rec:2: 'data' must be pairs of upper-case hexadecimal digits"},
      {RecordingOf(
           {CallLine("COSWaitForIRQ", 0, 1, R"("card":1,"groups":2,"result":1,"data":"123456")")}),
       "rec:2: 'data' holds 3 bytes; 'groups' says 6 (3 a group)"},
      {RecordingOf({CallLine(
           "QueryCardInfo", 0, 1,
           R"("card":0,"nameSizeIn":256,"result":1,"deviceId":1,"base":2,"nameSize":8,"name":"414200")")}),
       "rec:2: 'name' holds 3 bytes; the smaller of 'nameSize' and 'nameSizeIn' is 8"},
      {RecordingOf({CallLine("GetNumCards", 0, 0, R"("result":5000)")}),
       "rec:2: GetNumCards answers 5000; the bank replays at most 1024 cards"},
      {RecordingOf({R"({"note":"ok","at_us":1,"more":2})"}), "rec:2: unknown field 'more'"},
      {RecordingOf({CallLine("GetNumCards", 0, 0, "\"result\":1,\"x\\ny\":1")}),
       "rec:2: unknown field 'x?y'"},
      // Each key once, nothing nested, and bounds no count can overflow.
      {RecordingOf({CallLine("GetNumCards", 0, 0, R"("result":1,"result":2)")}),
       "rec:2: 'result' appears twice"},
      {Header(R"("format":"irqpanel-recording","version":1,"version":1)"),
       "rec:1: 'version' appears twice"},
      {RecordingOf({"{" + wait + R"(,"card":[0],"result":1})"}),
       "rec:2: 'card' holds an object or an array; a recording's lines are flat"},
      {RecordingOf({std::string(30000, '[') + std::string(30000, ']')}),
       "rec:2: not a JSON object"},
      {RecordingOf({"{" + wait + R"(,"card":{"a":{"b":1}},"result":1})"}),
       "rec:2: 'card' holds an object or an array; a recording's lines are flat"},
      {RecordingOf({CallLine("COSWaitForIRQ", 0, 1,
                             R"("card":1,"groups":1431655766,"result":1,"data":"1234")")}),
       "rec:2: 'data' holds 2 bytes; 'groups' says 4294967298 (3 a group)"},
      {RecordingOf({CallLine("COSWaitForIRQ", 0, 1,
                             R"("card":1,"groups":5462,"result":1,"data":")" +
                                 std::string(std::size_t{5462} * 6, 'A') + "\"")}),
       "rec:2: 'data' holds more than 16384 bytes"},
      {RecordingOf({CallLine("GetNumCards", 0, 0,
                             R"("result":1,"x":")" + std::string(1 << 16, 'x') + "\"")}),
       "rec:2: the line is longer than 65536 bytes"},
      {RecordingOf({"{" +
                    [] {
                      // Makes f0 to f32, each with its comma, so the "op" added after them is the
                      // 34th field. The bound of 32 is reported rather than the unknown name 'f0'.
                      std::string fields;
                      for (int i = 0; i < 33; ++i) fields += "\"f" + std::to_string(i) + "\":1,";
                      return fields;
                    }() +
                    R"("op":"GetNumCards"})"}),
       "rec:2: more than 32 fields"},
      {RecordingOf({"{" + wait + R"(,"card":01,"result":1})"}), "rec:2: not a JSON object"},
      {RecordingOf({"{" + wait + R"(,"card":99999999999999999999,"result":1})"}),
       "rec:2: 'card' is outside -2147483648..2147483647"},
      {RecordingOf({CallLine("WDGReadTemp", 0, 0, R"("card":3,"result":null)")}),
       "rec:2: 'result' must be a number, or \"NaN\", \"Infinity\" or \"-Infinity\""},
      {RecordingOf({CallLine("WDGReadTemp", 0, 0, R"("card":3,"result":"nan")")}),
       "rec:2: 'result' must be a number, or \"NaN\", \"Infinity\" or \"-Infinity\""},
      {RecordingOf({R"({"note":"\xC0\xAF","at_us":1})"}), "rec:2: not a JSON object"},
      {RecordingOf({R"({"note":"\uDC00","at_us":1})"}), "rec:2: not a JSON object"},
  };
  // The whole message is compared, line number included, so rewording an error in the parser means
  // changing its row here. The trace prints the failing text, which is very long for the rows that
  // test a size.
  for (const BadCase& each : cases) {
    SCOPED_TRACE(each.text);
    EXPECT_EQ(ParseRecording(each.text, "rec").error, each.error);
  }
}

// A crash or a full disk cuts the last line short: the recording ends before it, and says so.
TEST(RecordingTest, ALastLineCutShortEndsTheRecordingWithAWarning) {
  const std::string whole = RecordingOf({CallLine("GetNumCards", 0, 0, R"("result":1)"),
                                         CallLine("WaitForIRQ", 1, 2, R"("card":0,"result":1)")});
  // Each tail lacks both its closing brace and its newline. They stop at different places: right
  // after the opening brace, inside a string, and after a complete value.
  for (const std::string cut : {R"({)", R"({"op":"WaitFo)", R"({"op":"WaitForIRQ","card":0)",
                                "{\"note\":\"recording ended\",\"at_us\":12\0\0"}) {
    SCOPED_TRACE(cut);
    const cardsim::replay::LoadedRecording loaded = ParseRecording(whole + cut, "rec");
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.recording.warnings,
              std::vector<std::string>{
                  "rec:4: the last line is cut short; the recording ends at line 3"});
    ASSERT_EQ(loaded.recording.cards.size(), 1U);
    EXPECT_EQ(loaded.recording.cards[0].events.size(), 1U);
  }
  // The replay says so too.
  cardsim::Bank::Get().Load(cardsim::ParseReplay(whole + "{", "rec", {}));
  // DescribeReplay takes no argument: it describes the replay that the load just above put into
  // the bank. The warning must come through unchanged among its lines.
  const std::vector<std::string> described = cardsim::DescribeReplay();
  EXPECT_NE(std::find(described.begin(), described.end(),
                      "rec:4: the last line is cut short; the recording ends at line 3"),
            described.end());

  // A whole line that lost only its end is whole.
  const cardsim::replay::LoadedRecording unended =
      ParseRecording(whole + CallLine("WaitForIRQ", 3, 4, R"("card":0,"result":1)"), "rec");
  // What decides is whether the last line parses, not whether it ends in a newline. This one is a
  // complete object, so it counts as the second event and no warning is given.
  EXPECT_EQ(unended.error, "");
  EXPECT_TRUE(unended.recording.warnings.empty());
  EXPECT_EQ(unended.recording.cards[0].events.size(), 2U);
  // An ended line is never taken as cut, nor a header.
  EXPECT_EQ(ParseRecording(whole + "{\n", "rec").error, "rec:4: not a JSON object");
  // Twenty characters of the header make a cut first line, but with no header there is nothing to
  // replay, so it is an error where a later line would give a warning.
  EXPECT_EQ(ParseRecording(kHeader.substr(0, 20), "rec").error, "rec:1: not a JSON object");
}

// A file is read a piece at a time: lines across the pieces read as the same text does.
TEST(RecordingTest, AFileReadsAsItsTextDoes) {
  // Card 0 gets one-millisecond waits until the text passes 3.5 million bytes, enough for the
  // reading to take several pieces, with some lines lying across the borders between them.
  std::string text = RecordingOf({CallLine("GetNumCards", 0, 0, R"("result":1)")});
  for (int i = 0; text.size() < 3'500'000; ++i)
    text += CallLine("WaitForIRQ", i, i + 1, R"("card":0,"result":1)") + "\n";
  // The tail is cut on purpose, so that the file reader must also tell an unfinished last line
  // from a line that merely goes on in the next piece.
  const std::string cut = text + R"({"op":"WaitForIRQ","thread":1,"ca)";
  const TextFile file("long.jsonl", cut);
  const cardsim::replay::LoadedRecording fromFile = cardsim::replay::ReadRecordingFile(file.Path());
  // The text is parsed under the file's path, because messages begin with that name and the two
  // lists of warnings are compared as they are.
  const cardsim::replay::LoadedRecording fromText = ParseRecording(cut, file.Path());
  ASSERT_EQ(fromFile.error, "");
  EXPECT_EQ(fromFile.recording.warnings, fromText.recording.warnings);
  // Two empty lists would also be equal; asking for exactly one warning shows that the cut was
  // noticed in both.
  ASSERT_EQ(fromFile.recording.warnings.size(), 1U);
  ASSERT_EQ(fromFile.recording.cards.size(), 1U);
  EXPECT_EQ(fromFile.recording.cards[0].events.size(), fromText.recording.cards[0].events.size());
  EXPECT_EQ(fromFile.recording.lengthUs, fromText.recording.lengthUs);

  // How far the reading is, after every piece, up to the whole file.
  std::vector<std::pair<std::uintmax_t, std::uintmax_t>> told;
  // Keeps each report as a pair, bytes read so far and size of the file, so that the order of the
  // reports can be checked after the reading.
  const auto readSoFar = [&](std::uintmax_t read, std::uintmax_t size) {
    told.emplace_back(read, size);
  };
  ASSERT_EQ(cardsim::replay::ReadRecordingFile(file.Path(), readSoFar).error, "");
  // With fewer than three pieces the test would hardly cross a border. A larger piece size in the
  // reader means a longer text here.
  ASSERT_GE(told.size(), 3U);
  for (std::size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].second, cut.size());
    if (i > 0) {
      // Strictly greater: a report that repeats the last position would show progress standing
      // still.
      EXPECT_GT(told[i].first, told[i - 1].first);
    }
  }
  EXPECT_EQ(told.back().first, cut.size());

  // A line that never ends stops the reading at its bound, in a file as in a text.
  const TextFile endless("endless.jsonl", kHeader + "\n{\"note\":\"" + std::string(3 << 20, 'x'));
  EXPECT_EQ(cardsim::replay::ReadRecordingFile(endless.Path()).error,
            endless.Path() + ":2: the line is longer than 65536 bytes");
  const TextFile empty("empty.jsonl", "");
  EXPECT_EQ(cardsim::replay::ReadRecordingFile(empty.Path()).error,
            empty.Path() + ":1: the file is empty; a recording starts with its header");
}

// A replay reads a first part and the rest as it goes; counted through, the rest gives what the
// whole gives, and a mistake far into the file is still found.
TEST(RecordingTest, TheRestCountsAsTheWholeAndItsMistakesAreFound) {
  // One card with 100,000 waits and a temperature read beside every third of them, 33,334 in all,
  // so that both events and calls go on far beyond the first part.
  std::string text = RecordingOf({CallLine("GetNumCards", 0, 0, R"("result":1)")});
  for (int i = 0; i < 100'000; ++i) {
    text += CallLine("WaitForIRQ", i, i + 1, R"("card":0,"result":1)") + "\n";
    if (i % 3 == 0) text += CallLine("WDGReadTemp", i, i, R"("card":0,"result":1.5)") + "\n";
  }
  const TextFile file("rest.jsonl", text);
  // Opens the file and asks for its first part alone. The recording that comes back carries in
  // 'rest' what has not been read yet.
  const auto firstPart = [](const std::string& path) {
    std::string problem;
    return cardsim::replay::ReadRecordingFile(files::InputFile::Open(path, problem), path, {},
                                              cardsim::replay::Reading::FirstPart);
  };
  const cardsim::replay::LoadedRecording part = firstPart(file.Path());
  ASSERT_EQ(part.error, "");
  // A non-null 'rest' and fewer events than the file holds prove that the reading really stopped
  // early. Without these checks the comparison below could pass on a file read whole.
  ASSERT_NE(part.recording.rest, nullptr);
  EXPECT_LT(part.recording.cards[0].events.size(), 100'000U);
  // The tally takes the part already read and counts on through the rest, so its numbers are for
  // the whole file and must equal those of a full reading.
  const cardsim::replay::RecordingTally tally = cardsim::replay::TallyRecording(part.recording);
  const cardsim::replay::LoadedRecording whole = cardsim::replay::ReadRecordingFile(file.Path());
  // A full reading leaves nothing to continue with, so 'rest' is null.
  EXPECT_EQ(whole.recording.rest, nullptr);
  EXPECT_EQ(tally.error, "");
  EXPECT_EQ(tally.cards, 1U);
  EXPECT_EQ(tally.events, whole.recording.cards[0].events.size());
  EXPECT_EQ(tally.calls, whole.recording.calls.size());
  EXPECT_EQ(tally.lengthUs, whole.recording.lengthUs);

  // Each line ends in one newline, so this count is the number of good lines and the bad line
  // added after them has the number lines + 1.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // The bad line has its newline and another line after it, so it cannot pass for a cut last line.
  const TextFile bad("bad-rest.jsonl", text + "{\n" + CallLine("GetNumCards", 0, 0, "") + "\n");
  const cardsim::replay::LoadedRecording badPart = firstPart(bad.Path());
  // The first part ends long before the mistake and loads without error. It comes to light in the
  // tally, which names the file and the line as a full reading would.
  ASSERT_EQ(badPart.error, "");
  EXPECT_EQ(cardsim::replay::TallyRecording(badPart.recording).error,
            bad.Path() + ":" + std::to_string(lines + 1) + ": not a JSON object");
}

TEST(RecordingTest, TheRecordersNotesAreKeptWithTheirLines) {
  const cardsim::replay::LoadedRecording loaded = ParseRecording(kEveryOperation, "rec");
  ASSERT_EQ(loaded.recording.notes.size(), 1U);
  EXPECT_EQ(loaded.recording.notes[0].note.text, "recording ended: the disk is full");
  EXPECT_EQ(loaded.recording.notes[0].note.atUs, 800000);
  EXPECT_EQ(loaded.recording.notes[0].line, 20U);
}

// The test is a light one: an opening brace after optional spaces is enough, even with nothing
// behind it. Whether the line is a good header is left to the parser.
TEST(RecordingTest, ARecordingIsToldFromAScenarioByItsFirstLine) {
  EXPECT_TRUE(cardsim::replay::IsRecordingLine(kHeader));
  EXPECT_TRUE(cardsim::replay::IsRecordingLine("  {"));
  EXPECT_FALSE(cardsim::replay::IsRecordingLine("# a scenario"));
  EXPECT_FALSE(cardsim::replay::IsRecordingLine("[[card]]"));
  EXPECT_FALSE(cardsim::replay::IsRecordingLine(""));
}

TEST(RecordingTest, AScenarioReplaysARecordingFromItsOwnFolder) {
  const TextFile recording("recorded.jsonl",
                           RecordingOf({QueryLine(0, 0x7A20, 0x2C0, "Two"),
                                        CallLine("GetNumCards", 0, 0, R"("result":2)")}));
  // The scenario gets the bare file name. Both files lie in the temporary folder, so the name is
  // found if it is looked up beside the scenario and not in the working directory.
  const std::string name = std::filesystem::path(recording.Path()).filename().string();
  const TextFile scenario("replay.toml",
                          "replay = '" + name + "'\nreplay_speed = 0\nreplay_loop = true\n");
  const cardsim::LoadedScenario loaded = cardsim::ReadScenarioFile(scenario.Path());
  ASSERT_EQ(loaded.error, "");
  // GetNumCards answered 2, so there are two cards, though the recording queries card 0 alone. The
  // other one must still exist, with a query that fails.
  ASSERT_EQ(loaded.scenario.cards.size(), 2U);
  EXPECT_EQ(loaded.scenario.cards[0].name, "Two");
  // No wait in this recording tells the number of groups; it follows from the device ID 0x7A20.
  EXPECT_EQ(loaded.scenario.cards[0].cosGroups, 2U);
  EXPECT_TRUE(loaded.scenario.cards[1].queryFails) << "a card no query of the recording names";
  EXPECT_EQ(loaded.scenario.replay.speed, 0.0);
  EXPECT_TRUE(loaded.scenario.replay.loop);
  EXPECT_EQ(loaded.scenario.replay.timing, cardsim::ReplayTiming::Calls) << "the default";

  const TextFile bad("bad.jsonl", RecordingOf({CallLine("Frob", 0, 0)}));
  const std::string badName = std::filesystem::path(bad.Path()).filename().string();
  const TextFile badScenario("bad.toml", "replay = '" + badName + "'\n");
  EXPECT_EQ(cardsim::ReadScenarioFile(badScenario.Path()).error,
            bad.Path() + ":2: unknown operation 'Frob'");
}

TEST(RecordingTest, TheReplayKeysGoAlone) {
  const BadCase cases[] = {
      {"replay_speed = 2\n", "s.toml:1: 'replay_speed' needs a 'replay'"},
      {"replay_loop = true\n", "s.toml:1: 'replay_loop' needs a 'replay'"},
      {"replay = ''\n", "s.toml:1: 'replay' must name a recording's file"},
      {"replay = 3\n", "s.toml:1: 'replay' must name a recording's file"},
      {"replay = 'r'\nreplay_speed = -1\n", "s.toml:2: 'replay_speed' must be a number in 0..1000"},
      {"replay = 'r'\nreplay_speed = 'fast'\n",
       "s.toml:2: 'replay_speed' must be a number in 0..1000"},
      {"replay = 'r'\nreplay_loop = 1\n", "s.toml:2: 'replay_loop' must be true or false"},
      {"replay = 'r'\nreplay_timing = 'wall'\n",
       "s.toml:2: 'replay_timing' must be \"calls\" or \"clock\""},
      {"replay = 'r'\nreplay_timing = 'clock'\nreplay_speed = 0\n",
       "s.toml:3: 'replay_speed' 0 goes with \"calls\" timing only"},
      {"replay = 'r'\nport_driver_missing = true\n",
       "s.toml:2: 'port_driver_missing' does not go with 'replay': the recording holds the bank"},
      {"replay = 'r'\n[[card]]\ndevice_id = 1\nbase = 2\n",
       "s.toml:2: 'card' does not go with 'replay': the recording holds the bank"},
      {"replay_sped = 2\n", "s.toml:1: unknown key 'replay_sped'"},
      {"replay = 'no-such-recording.jsonl'\n",
       "no-such-recording.jsonl: cannot read the file (No such file or directory)"},
  };
  for (const BadCase& each : cases) {
    SCOPED_TRACE(each.text);
    EXPECT_EQ(cardsim::ParseScenario(each.text, "s.toml").error, each.error);
  }
}

}  // namespace
