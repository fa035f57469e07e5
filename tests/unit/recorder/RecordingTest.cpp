// The recording's file when it fails, fills, reaches its limit, falls behind or is left by an
// exit: it always ends in whole lines, every call before its end is there once and in order, and
// its end is one note saying why; compressed, the same of the text it holds, and its stream ends
// whole. The calls go on either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/Operations.h"
#include "recorder/Capture.h"
#include "recorder/CompressedFile.h"
#include "recorder/EventLine.h"
#include "recorder/Recording.h"
#include "recording/Format.h"
#include "sim/CardSimControl.h"
#include "sim/files/CompressedText.h"
#include "sim/files/RecordingReader.h"
#include "tests/support/CardBank.h"
#include "tests/unit/recorder/TestDisk.h"

namespace {

namespace ops = driver::operations;
using recorder::Capture;
using recorder::Recording;

constexpr std::uint64_t kOneMegabyte = std::uint64_t{1} << 20;

constexpr std::string_view kLimitNote =
    R"({"note":"recording ended: the file reached its limit of 1 MB","at_us":)";
constexpr std::string_view kFullNote =
    R"({"note":"recording ended: the file could not be written: No space left on device",)"
    R"("at_us":)";

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), ""); }
};

std::unique_ptr<recorder::Output> FileOn(TestDisk& disk, bool compressed) {
  if (!compressed) return disk.File();
  return std::make_unique<recorder::CompressedFile>(disk.File());
}

std::unique_ptr<Recording> Start(TestDisk& disk, std::vector<std::string>* told = nullptr,
                                 std::uint32_t maxMegabytes = Recording::kNoLimit,
                                 bool compressed = false) {
  return std::make_unique<Recording>(FileOn(disk, compressed),
                                     recorder::HeaderFields{{"TALWDM", "T"}}, maxMegabytes,
                                     [told](const std::string& why) {
                                       if (told != nullptr) told->push_back(why);
                                     });
}

// Writes ports 0 to n-1, one call each.
void WritePorts(Recording& recording, std::uint32_t from, std::uint32_t to) {
  for (std::uint32_t port = from; port < to; ++port) {
    Capture<ops::OutPortB>(recording, &::OutPortB, port, std::uint8_t{0});
  }
}

// The ports of the lines after the header, which must each be a whole call of OutPortB; the
// notes apart.
struct Read {
  std::vector<std::uint32_t> ports;
  std::vector<std::string> notes;
  bool whole = true;
};

// The text the disk holds, decompressed when it is; whether its stream ended whole.
struct Held {
  std::string text;
  bool streamEnded = true;
};

Held HeldOn(const TestDisk& disk, bool compressed) {
  const std::string bytes = disk.Text();
  if (!compressed) return {bytes};
  const auto source = cardsim::replay::DecompressedSource(cardsim::replay::TextSource(bytes), "");
  Held held;
  char piece[4096];
  for (std::size_t got; (got = source->Read(piece, sizeof piece)) > 0;)
    held.text.append(piece, got);
  EXPECT_EQ(source->Problem(), "");
  held.streamEnded = source->Warning().empty();
  return held;
}

Read ReadBack(const std::string& text) {
  Read read;
  read.whole = !text.empty() && text.back() == '\n';
  const std::vector<std::string> lines = LinesOf(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(R"({"note":)", 0) == 0) {
      read.notes.push_back(line);
      continue;
    }
    const std::size_t port = line.find(R"("port":)");
    EXPECT_EQ(line.rfind(R"({"op":"OutPortB",)", 0), 0U) << line;
    EXPECT_TRUE(line.ends_with(R"(,"value":0})")) << line;
    if (port != std::string::npos) read.ports.push_back(std::stoul(line.substr(port + 7)));
  }
  return read;
}

std::vector<std::uint32_t> Ports(std::uint32_t count) {
  std::vector<std::uint32_t> ports(count);
  for (std::uint32_t i = 0; i < count; ++i) ports[i] = i;
  return ports;
}

// Disks that fill at different bytes of a line, with the reserve for the note and without.
struct FullDisk {
  std::size_t capacity;
  std::size_t reserve;
  bool compressed = false;
};

class FullDiskTest : public RecordingTest, public ::testing::WithParamInterface<FullDisk> {};

TEST_P(FullDiskTest, TheFileEndsInWholeLinesAndItsNoteWhereTheReserveHoldsIt) {
  TestDisk disk(GetParam().capacity, GetParam().reserve);
  std::vector<std::string> told;
  {
    const auto recording = Start(disk, &told, Recording::kNoLimit, GetParam().compressed);
    for (std::uint32_t round = 0; round < 40; ++round) {
      WritePorts(*recording, round * 100, round * 100 + 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  const Held held = HeldOn(disk, GetParam().compressed);
  const Read read = ReadBack(held.text);
  EXPECT_TRUE(read.whole) << held.text.substr(held.text.size() - 200);
  ASSERT_FALSE(read.ports.empty());
  EXPECT_EQ(read.ports, Ports(static_cast<std::uint32_t>(read.ports.size())));
  EXPECT_LT(read.ports.size(), 4000U);
  if (GetParam().reserve > 0) {
    ASSERT_EQ(read.notes.size(), 1U);
    EXPECT_EQ(read.notes[0].rfind(kFullNote, 0), 0U) << read.notes[0];
    EXPECT_EQ(LinesOf(held.text).back(), read.notes[0]) << "the note is the last line";
    EXPECT_TRUE(held.streamEnded) << "the reserve holds the stream's end too";
  }
  ASSERT_EQ(told.size(), 1U);
  EXPECT_EQ(told[0], "the file could not be written: No space left on device");
}

INSTANTIATE_TEST_SUITE_P(Capacities, FullDiskTest,
                         ::testing::Values(FullDisk{20000, 4096}, FullDisk{20001, 4096},
                                           FullDisk{20037, 4096}, FullDisk{65536, 4096},
                                           FullDisk{65536, 0}, FullDisk{20037, 0},
                                           FullDisk{8000, 4096, true}, FullDisk{8001, 4096, true},
                                           FullDisk{8037, 4096, true}, FullDisk{12000, 4096, true},
                                           FullDisk{4037, 0, true}, FullDisk{8000, 0, true}),
                         [](const auto& info) {
                           return "Of" + std::to_string(info.param.capacity) + "Bytes" +
                                  (info.param.reserve > 0 ? "WithAReserve" : "WithNone") +
                                  (info.param.compressed ? "Compressed" : "");
                         });

TEST_F(RecordingTest, TheLimitEndsTheRecordingWithItsNoteAndTellsOnce) {
  TestDisk disk;
  std::vector<std::string> told;
  {
    const auto recording = Start(disk, &told, 1);
    for (std::uint32_t round = 0; round < 30; ++round) {
      WritePorts(*recording, round * 1000, round * 1000 + 1000);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  const Read read = ReadBack(disk.Text());
  EXPECT_TRUE(read.whole);
  EXPECT_EQ(read.ports, Ports(static_cast<std::uint32_t>(read.ports.size())));
  ASSERT_EQ(read.notes.size(), 1U);
  EXPECT_EQ(read.notes[0].rfind(kLimitNote, 0), 0U) << read.notes[0];
  const std::size_t noteStart = disk.Text().size() - read.notes[0].size() - 1;
  EXPECT_GE(noteStart, recording::StopBefore(kOneMegabyte));
  EXPECT_LT(noteStart, recording::StopBefore(kOneMegabyte) + 200)
      << "only the line that crossed the stop";
  EXPECT_LE(disk.Text().size(), kOneMegabyte);
  EXPECT_EQ(told, std::vector<std::string>{"the file reached its limit of 1 MB"});
}

// The first failed wait of each error, but an abort's, is marked with a note after its line.
TEST_F(RecordingTest, TheFirstWaitToFailWithEachErrorIsMarked) {
  TestDisk disk;
  {
    const auto recording = Start(disk);
    for (const std::uint32_t error : {995U, 31U, 31U, 995U, 1U, 31U, 87U}) {
      recording::Event wait;
      wait.operation = &driver::kDescription<ops::WaitForIRQ>;
      wait.inputs[0].integer = 2;
      wait.lastError = error;
      recording->Add(wait);
    }
  }
  std::vector<std::string> marks;
  std::size_t waits = 0;
  for (const std::string& line : disk.Lines()) {
    waits += line.starts_with(R"({"op":"WaitForIRQ")") ? 1 : 0;
    if (line.starts_with(R"({"note":"mark )"))
      marks.push_back(line.substr(0, line.find(",\"at_us")));
  }
  EXPECT_EQ(waits, 7U);
  EXPECT_EQ(marks, (std::vector<std::string>{
                       R"({"note":"mark 1: the first wait to fail with error 31, of card 2")",
                       R"({"note":"mark 2: the driver first refused a wait, of card 2, for a )"
                       R"(request pending")",
                       R"({"note":"mark 3: the first wait to fail with error 87, of card 2")"}));
  EXPECT_TRUE(disk.Lines()[3].starts_with(R"({"note":"mark 1)")) << "right after its wait";
}

// The limit's last line, set to begin `before` bytes before where the recording stops and to be
// `length` bytes long with its '\n'; one line follows it.
struct LastLine {
  const char* what;
  std::uint64_t before;
  std::size_t length;
};

class LimitTest : public RecordingTest, public ::testing::WithParamInterface<LastLine> {};

std::size_t LineLength(const recording::Event& event) {
  std::string line(recorder::LineBound(event), '\0');
  return recorder::EventLine(event, line);
}

// A line of exactly `length` bytes, its '\n' counted: a name of as many bytes as it takes (at most
// the longest buffer a line holds), and a thread of one digit or two.
recording::Event LineOf(std::size_t length) {
  recording::Event event;
  event.operation = &driver::kDescription<ops::QueryCardInfo>;
  event.result.integer = 1;
  event.bytes.emplace();
  event.thread = (length - LineLength(event)) % 2 == 0 ? 1 : 10;
  event.bytes->assign((length - LineLength(event)) / 2, 'n');
  return event;
}

// Lines from `at` to `to`, none too long for the queue.
void FillTo(Recording& recording, std::uint64_t at, std::uint64_t to) {
  constexpr std::uint64_t kPiece = 30000;
  while (at < to) {
    const std::uint64_t left = to - at;
    const std::uint64_t piece = left <= kPiece ? left : left < 2 * kPiece ? left / 2 : kPiece;
    recording.Add(LineOf(static_cast<std::size_t>(piece)));
    at += piece;
  }
}

// The file's size once it holds at least `bytes`, or after two seconds.
std::size_t AwaitBytes(const TestDisk& disk, std::size_t bytes) {
  for (int attempt = 0; attempt < 2000 && disk.Text().size() < bytes; ++attempt)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return disk.Text().size();
}

TEST_P(LimitTest, TheLineThatBeginsBeforeTheStopGoesWholeAndTheFileStaysWithinItsLimit) {
  TestDisk disk;
  std::vector<std::string> told;
  const std::uint64_t begins = recording::StopBefore(kOneMegabyte) - GetParam().before;
  const recording::Event last = LineOf(GetParam().length);
  {
    const auto recording = Start(disk, &told, 1);
    FillTo(*recording, AwaitBytes(disk, 1), begins);  // from the header's end
    ASSERT_EQ(AwaitBytes(disk, static_cast<std::size_t>(begins)), begins);
    recording->Add(last);
    WritePorts(*recording, 12345, 12346);
  }
  const std::vector<std::string> lines = disk.Lines();
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(disk.Text().size() - lines.back().size() - 1, begins + GetParam().length)
      << "the last line whole, then the note";
  EXPECT_EQ(lines.back().rfind(kLimitNote, 0), 0U) << lines.back();
  EXPECT_EQ(disk.Text().back(), '\n');
  EXPECT_LE(disk.Text().size(), kOneMegabyte);
  EXPECT_EQ(disk.Text().find(R"("port":12345)"), std::string::npos) << "nothing after the stop";
  EXPECT_EQ(told, std::vector<std::string>{"the file reached its limit of 1 MB"});
}

INSTANTIATE_TEST_SUITE_P(Lines, LimitTest,
                         ::testing::Values(LastLine{"EndingAtTheStop", 200, 200},
                                           LastLine{"CrossingItByOneByte", 199, 200},
                                           LastLine{"OfTheLongestNameFromTheByteBefore", 1,
                                                    2 * recording::kLongestBuffer + 64}),
                         [](const auto& info) { return std::string(info.param.what); });

// Whatever a caller passes, every line is one the bank reads: a buffer longer than a line holds
// is left out with a note after its line, a text too long is clipped.
TEST_F(RecordingTest, NoLineIsLongerThanTheReaderTakes) {
  TestDisk disk;
  const std::string longPath = "C:\\" + std::string(40000, 'p') + "\\TALWDM.dll";
  recording::Event groups;
  groups.operation = &driver::kDescription<ops::COSWaitForIRQ>;
  groups.inputs[0].integer = 1;
  groups.inputs[1].integer = 100000;
  groups.result.integer = 1;
  groups.bytes.emplace(300000, '\x5A');
  // A card's name of `length` bytes, in a buffer of as many.
  const auto named = [](std::size_t length) {
    recording::Event query;
    query.operation = &driver::kDescription<ops::QueryCardInfo>;
    query.result.integer = 1;
    query.inputs[3].integer = static_cast<std::int64_t>(length);
    query.outputs[1] = query.outputs[2] = 0;
    query.outputs[3] = static_cast<std::int64_t>(length);
    query.bytes.emplace(length, 'n');
    return query;
  };
  const recording::Event longName = named(recording::kLongestBuffer + 2000);
  const recording::Event longestName = named(recording::kLongestBuffer);
  {
    Recording recording(disk.File(), recorder::HeaderFields{{"TALWDM", longPath}});
    recording.Add(groups);
    recording.Add(longName);
    recording.Add(longestName);
    recording.AddNote(std::string(100000, '\x01'));
  }
  const std::vector<std::string> lines = disk.Lines();
  for (const std::string& line : lines) EXPECT_LE(line.size(), recording::kLongestLine);
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_NE(lines[0].find(R"x(pppp...(clipped)"})x"), std::string::npos) << "the path";
  EXPECT_EQ(lines[1].find(R"("data")"), std::string::npos) << lines[1];
  EXPECT_EQ(
      lines[2].rfind(
          R"x({"note":"the COSWaitForIRQ call's 'data' of 300000 bytes is longer than a line )x"
          R"x(holds (16384): the line before leaves it out","at_us":)x",
          0),
      0U)
      << lines[2];
  EXPECT_EQ(lines[3].find(R"("name")"), std::string::npos);
  EXPECT_NE(lines[4].find("'name' of 18384 bytes"), std::string::npos) << lines[4];
  EXPECT_NE(lines[5].find(R"("name")"), std::string::npos) << "the longest buffer is kept";
  EXPECT_NE(lines[6].find(R"x(\u0001...(clipped)","at_us":)x"), std::string::npos);
  const cardsim::replay::RecordingLines read = cardsim::replay::ReadRecordingLines(
      disk.Text(), "T", [](const recording::Event&, std::uint32_t) { return std::string(); });
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.notes.size(), 3U);
}

TEST_F(RecordingTest, AQueueThatIsFullDropsCallsAndSaysHowMany) {
  TestDisk disk;
  constexpr std::uint32_t kCalls = 20000;  // more lines than the queue's bytes hold
  {
    const auto recording = Start(disk);
    Capture<ops::GetNumCards>(*recording, &::GetNumCards);
    disk.HoldAt(0);
    disk.WaitUntilHeld();  // the writer holds the header and the first call; the queue is empty
    WritePorts(*recording, 0, kCalls);
    disk.Release();
    // Once the writer has drained the queue, the note comes before the next call's line.
    for (std::size_t size = 0; size == 0 || size != disk.Text().size();) {
      size = disk.Text().size();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    WritePorts(*recording, kCalls, kCalls + 1);
  }
  const std::vector<std::string> lines = disk.Lines();
  ASSERT_GE(lines.size(), 5U);
  const std::string& note = lines[lines.size() - 2];
  const std::size_t recorded = lines.size() - 4;  // the header, GetNumCards, the note, the last
  const std::string expected =
      std::to_string(kCalls - recorded) + R"( calls not recorded: the queue was full","at_us":)";
  EXPECT_EQ(note.find(expected), 9U) << note;
  EXPECT_GT(kCalls - recorded, 5000U);
  EXPECT_NE(lines.back().find(R"("port":20000,)"), std::string::npos) << lines.back();
}

// The exit, in the process of a test: the writer held where the system ended it, never to go
// on; then WriteAtExit as the exit makes it. Left as they are: the writer thread stays blocked.
struct LeftAtExit {
  explicit LeftAtExit(bool compressed)
      : recording(Start(disk, nullptr, Recording::kNoLimit, compressed)) {}
  TestDisk disk;
  std::unique_ptr<Recording> recording;
};
LeftAtExit* left[16];
int leftCount = 0;

constexpr std::size_t kAfterItsWrite = SIZE_MAX;

struct ExitCut {
  const char* where;
  std::size_t heldAt;  // the file's byte at which the writer was ended
  bool compressed = false;
};

class ExitTest : public RecordingTest, public ::testing::WithParamInterface<ExitCut> {};

TEST_P(ExitTest, EveryCallHandedOverIsInTheFileOnceAndInOrder) {
  auto* scene = new LeftAtExit(GetParam().compressed);
  left[leftCount++] = scene;
  constexpr std::uint32_t kCalls = 3000;
  if (GetParam().heldAt == kAfterItsWrite) {
    scene->disk.HoldAfterNextWrite();
  } else {
    scene->disk.HoldAt(GetParam().heldAt);
  }
  WritePorts(*scene->recording, 0, kCalls / 2);
  scene->disk.WaitUntilHeld();
  WritePorts(*scene->recording, kCalls / 2, kCalls);
  scene->disk.Exit();
  scene->recording->WriteAtExit();
  const Held held = HeldOn(scene->disk, GetParam().compressed);
  const Read read = ReadBack(held.text);
  EXPECT_TRUE(read.whole);
  EXPECT_TRUE(read.notes.empty());
  EXPECT_EQ(read.ports, Ports(kCalls));
  EXPECT_TRUE(held.streamEnded);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ExitTest,
                         ::testing::Values(ExitCut{"BeforeItsFirstByte", 0},
                                           ExitCut{"InTheHeader", 20}, ExitCut{"InALine", 300},
                                           ExitCut{"AfterItsWrite", kAfterItsWrite},
                                           ExitCut{"FarIn", 40000},
                                           ExitCut{"CompressedBeforeItsFirstByte", 0, true},
                                           ExitCut{"CompressedInTheHeader", 5, true},
                                           ExitCut{"CompressedInABlock", 300, true},
                                           ExitCut{"CompressedAfterItsWrite", kAfterItsWrite, true},
                                           ExitCut{"CompressedFarIn", 3000, true}),
                         [](const auto& info) { return std::string(info.param.where); });

}  // namespace
