// A long session through a ring of parts: the disk never holds more than the ring and a part,
// the parts kept hold the session's last calls one after the other, and each reads alone as a
// whole recording. A part that cannot be made or begun ends the recording in the part before,
// in whole lines with its note.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "driver/Operations.h"
#include "recorder/CompressedFile.h"
#include "recorder/EventLine.h"
#include "recorder/Recording.h"
#include "recorder/Ring.h"
#include "sim/files/CompressedText.h"
#include "sim/files/RecordingReader.h"
#include "tests/unit/recorder/TestDisk.h"

namespace {

namespace ops = driver::operations;
using recorder::Recording;
using recorder::Ring;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The parts, each a disk of its own; the most bytes they held at once.
class TestParts final : public recorder::PartFiles {
 public:
  struct Shared {
    std::mutex mutex;
    std::map<std::uint32_t, std::unique_ptr<TestDisk>> disks;
    std::uint32_t failAt = 0;         // the part that cannot be made
    std::uint32_t error = 0;          // with this error
    std::size_t capacity = SIZE_MAX;  // of each part after the first
    bool compressed = false;          // each part after the first
    std::size_t removed = 0;
    std::string keepFails;  // what Keep says, when it cannot move the parts
    std::map<std::string, std::unique_ptr<TestDisk>> kept;  // by name: "kept-1", "kept-1.part2"

    std::uint64_t Held() {
      std::uint64_t held = 0;
      for (const auto& [number, disk] : disks) held += disk->Size();
      for (const auto& [name, disk] : kept) held += disk->Size();
      return held;
    }
  };

  explicit TestParts(Shared& shared) : shared_(shared) {}

  std::unique_ptr<recorder::Output> Make(std::uint32_t number, std::uint32_t& error) override {
    const std::lock_guard lock(shared_.mutex);
    if (number == shared_.failAt) {
      error = shared_.error;
      return nullptr;
    }
    auto& disk = shared_.disks[number];
    disk = std::make_unique<TestDisk>(shared_.capacity);
    if (shared_.compressed) return std::make_unique<recorder::CompressedFile>(disk->File());
    return disk->File();
  }
  void Remove(std::uint32_t number) override {
    const std::lock_guard lock(shared_.mutex);
    shared_.disks.erase(number);
    ++shared_.removed;
  }
  std::string KeptName(std::size_t mark) override { return "kept-" + std::to_string(mark); }
  std::string Keep(std::uint32_t first, std::uint32_t last, const std::string& name) override {
    const std::lock_guard lock(shared_.mutex);
    if (!shared_.keepFails.empty()) return shared_.keepFails;
    for (std::uint32_t number = first; number <= last; ++number) {
      const std::string as =
          number == first ? name : name + ".part" + std::to_string(number - first + 1);
      shared_.kept[as] = std::move(shared_.disks.at(number));
      shared_.disks.erase(number);
    }
    return {};
  }

 private:
  Shared& shared_;
};

recording::Event Call(std::uint32_t port) {
  recording::Event event;
  event.operation = &driver::kDescription<ops::OutPortB>;
  event.thread = 7;
  event.callUs = port;
  event.returnUs = port;
  event.inputs[0].integer = port;
  event.inputs[1].integer = 0;
  return event;
}

recording::Event Discovery() {
  recording::Event event;
  event.operation = &driver::kDescription<ops::GetNumCards>;
  event.result.integer = 1;
  return event;
}

// The time a mark keeps the ring's parts after it: short, for the test.
constexpr std::int64_t kAfterMarkUs = 30'000;

struct Session {
  TestParts::Shared parts;
  std::vector<std::string> told;      // guarded by parts.mutex
  std::vector<std::string> keptTold;  // guarded by parts.mutex

  bool Ended() {
    const std::lock_guard lock(parts.mutex);
    return !told.empty();
  }
  std::uint32_t calls = 0;
  // From the mark on, the fourth part after it cannot be made: a folder that turned read-only,
  // more than the ring after the mark.
  bool failAfterMark = false;
};

// Calls of OutPortB through a ring keeping `keep` bytes, until `bytes` of lines went through,
// never faster than the writer takes them; marked by hand at `markAt` bytes, if any.
void Record(Session& session, std::uint64_t keep, std::uint64_t bytes,
            std::uint64_t markAt = UINT64_MAX, std::int64_t afterMarkUs = kAfterMarkUs) {
  std::unique_ptr<recorder::Output> first;
  {
    const std::lock_guard lock(session.parts.mutex);
    auto& disk = session.parts.disks[1];
    disk = std::make_unique<TestDisk>();
    first = disk->File();
  }
  const auto start = std::chrono::steady_clock::now();
  Recording recording(std::make_unique<Ring>(
                          std::make_unique<TestParts>(session.parts), std::move(first), keep,
                          [start] {
                            return std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - start)
                                .count();
                          },
                          afterMarkUs,
                          [&session](const std::string& text) {
                            const std::lock_guard lock(session.parts.mutex);
                            session.keptTold.push_back(text);
                          }),
                      recorder::HeaderFields{{"TALWDM", "T"}},
                      std::numeric_limits<std::uint32_t>::max(),
                      [&session](const std::string& why) {
                        const std::lock_guard lock(session.parts.mutex);
                        session.told.push_back(why);
                      });
  recording.Add(Discovery());
  std::uint64_t added = 0;
  char line[256];
  while (added < bytes && !session.Ended()) {
    if (added >= markAt) {
      recording.Mark("by hand");
      markAt = UINT64_MAX;
      if (session.failAfterMark) {
        const std::lock_guard lock(session.parts.mutex);
        session.parts.failAt = session.parts.disks.rbegin()->first + 4;
      }
    }
    for (int i = 0; i < 1000; ++i, ++session.calls) {
      const recording::Event event = Call(session.calls);
      added += recorder::EventLine(event, line);
      recording.Add(event);
    }
    // The queue holds 1 MiB: a quarter of it at most waits.
    for (;;) {
      std::uint64_t held = 0;
      std::size_t removed = 0;
      {
        const std::lock_guard lock(session.parts.mutex);
        held = session.parts.Held();
        removed = session.parts.removed;
      }
      if (held + removed * Ring::PartBytes(keep) + (256 << 10) >= added || session.Ended()) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
}

// The ports of a part's calls; its lines read by the bank's reader, which says what is wrong.
struct Part {
  std::vector<std::uint32_t> ports;
  std::vector<std::string> lines;
  recording::Event first;
  cardsim::replay::RecordingLines read;
};

Part ReadPart(const TestDisk& disk) {
  Part part;
  part.lines = disk.Lines();
  bool firstCall = true;
  part.read = cardsim::replay::ReadRecordingLines(
      disk.Text(), "part", [&](const recording::Event& event, std::uint32_t) {
        if (firstCall) part.first = event;
        firstCall = false;
        if (event.operation == &driver::kDescription<ops::OutPortB>)
          part.ports.push_back(static_cast<std::uint32_t>(event.inputs[0].integer));
        return std::string();
      });
  return part;
}

// A part read alone, as the bank reads a whole recording: no error, no warning.
Part ReadWholePart(const TestDisk& disk) {
  Part part = ReadPart(disk);
  EXPECT_EQ(part.read.error, "");
  EXPECT_TRUE(part.read.warnings.empty());
  return part;
}

// 256 MB through the ring; a quarter of it under TSan, which is ten times slower, to keep CI's
// time (still four times round the ring).
#if defined(__SANITIZE_THREAD__)
constexpr std::uint64_t kLongSession = 64 * kMiB;
#else
constexpr std::uint64_t kLongSession = 256 * kMiB;
#endif

TEST(RingTest, ALongSessionKeepsItsLastMegabytesInPartsThatEachReadAlone) {
  constexpr std::uint64_t kKeep = 16 * kMiB;
  Session session;
  std::uint64_t mostHeld = 0;
  std::atomic<bool> done = false;
  std::thread watch([&] {
    while (!done) {
      {
        const std::lock_guard lock(session.parts.mutex);
        mostHeld = std::max(mostHeld, session.parts.Held());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  Record(session, kKeep, kLongSession);
  done = true;
  watch.join();
  EXPECT_TRUE(session.told.empty());

  EXPECT_LE(mostHeld, kKeep + Ring::PartBytes(kKeep) + kMiB / 8) << "the ring and a part";
  ASSERT_GT(session.parts.removed, 20U);
  std::uint64_t kept = 0;
  std::vector<std::uint32_t> ports;
  for (const auto& [number, disk] : session.parts.disks) {
    SCOPED_TRACE("part " + std::to_string(number));
    const Part part = ReadWholePart(*disk);
    ASSERT_GE(part.lines.size(), 4U);
    EXPECT_TRUE(part.lines[0].starts_with(R"({"format":"irqpanel-recording")"));
    EXPECT_EQ(part.first.operation, &driver::kDescription<ops::GetNumCards>) << "the discovery";
    EXPECT_TRUE(part.lines[2].starts_with(R"({"note":"part )" + std::to_string(number) +
                                          R"( of a ring that keeps the last 16 MB)"))
        << part.lines[2];
    kept += disk->Text().size();
    ports.insert(ports.end(), part.ports.begin(), part.ports.end());
  }
  EXPECT_GE(kept, kKeep);
  // The last calls, one after the other, the last one last.
  ASSERT_FALSE(ports.empty());
  for (std::size_t i = 1; i < ports.size(); ++i) ASSERT_EQ(ports[i], ports[i - 1] + 1) << i;
  EXPECT_EQ(ports.back(), session.calls - 1);
}

// Compressed, each part is a gzip stream of its own, ended as the next begins, that reads alone
// as a whole recording.
TEST(RingTest, CompressedEachPartIsAStreamOfItsOwnThatReadsAlone) {
  constexpr std::uint64_t kKeep = 2 * kMiB;
  TestParts::Shared parts;
  parts.compressed = true;
  std::uint32_t calls = 0;
  {
    std::unique_ptr<recorder::Output> first;
    {
      const std::lock_guard lock(parts.mutex);
      auto& disk = parts.disks[1];
      disk = std::make_unique<TestDisk>();
      first = std::make_unique<recorder::CompressedFile>(disk->File());
    }
    Recording recording(std::make_unique<Ring>(
                            std::make_unique<TestParts>(parts), std::move(first), kKeep,
                            [] { return std::int64_t{0}; }, kAfterMarkUs, nullptr),
                        recorder::HeaderFields{{"TALWDM", "T"}},
                        std::numeric_limits<std::uint32_t>::max());
    recording.Add(Discovery());
    // Some 9 MB, at a pace the writer keeps.
    for (int batch = 0; batch < 100; ++batch) {
      for (int i = 0; i < 1000; ++i) recording.Add(Call(calls++));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  ASSERT_GT(parts.removed, 0U);
  std::vector<std::uint32_t> ports;
  for (const auto& [number, disk] : parts.disks) {
    SCOPED_TRACE("part " + std::to_string(number));
    const std::string bytes = disk->Text();
    const auto source =
        cardsim::replay::DecompressedSource(cardsim::replay::TextSource(bytes), "part");
    std::string text;
    char piece[4096];
    for (std::size_t got; (got = source->Read(piece, sizeof piece)) > 0;) text.append(piece, got);
    EXPECT_EQ(source->Problem(), "");
    EXPECT_EQ(source->Warning(), "") << "its stream ended";
    EXPECT_LT(bytes.size() * 8, text.size());
    const cardsim::replay::RecordingLines read = cardsim::replay::ReadRecordingLines(
        text, "part", [&](const recording::Event& event, std::uint32_t) {
          if (event.operation == &driver::kDescription<ops::OutPortB>)
            ports.push_back(static_cast<std::uint32_t>(event.inputs[0].integer));
          return std::string();
        });
    EXPECT_EQ(read.error, "");
  }
  ASSERT_FALSE(ports.empty());
  for (std::size_t i = 1; i < ports.size(); ++i) ASSERT_EQ(ports[i], ports[i - 1] + 1) << i;
  EXPECT_EQ(ports.back(), calls - 1);
}

TEST(RingTest, AMarkKeepsThePartsAroundItUnderNamesOfTheirOwn) {
  constexpr std::uint64_t kKeep = 2 * kMiB;
  Session session;
  Record(session, kKeep, 12 * kMiB, 6 * kMiB);
  EXPECT_TRUE(session.told.empty());
  ASSERT_EQ(session.keptTold.size(), 1U);
  EXPECT_TRUE(session.keptTold[0].starts_with("The minutes around mark 1 are kept, in "))
      << session.keptTold[0];
  EXPECT_TRUE(session.keptTold[0].ends_with(" parts, from\r\nkept-1")) << session.keptTold[0];
  ASSERT_GE(session.parts.kept.size(), 3U) << "the last 2 MB before the mark, and its part";
  // Each reads alone; together, the calls before the mark and after it, one after the other.
  std::vector<std::uint32_t> ports;
  std::uint64_t beforeMark = 0;
  bool marked = false;
  std::vector<std::string> names{"kept-1"};
  for (std::size_t part = 2; part <= session.parts.kept.size(); ++part)
    names.push_back("kept-1.part" + std::to_string(part));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_EQ(session.parts.kept.count(name), 1U);
    const Part part = ReadPart(*session.parts.kept.at(name));
    EXPECT_EQ(part.read.error, "");
    EXPECT_EQ(part.first.operation, &driver::kDescription<ops::GetNumCards>) << "the discovery";
    for (const cardsim::replay::PlacedNote& note : part.read.notes)
      marked = marked || note.note.text == "mark 1: by hand";
    if (!marked) beforeMark += session.parts.kept.at(name)->Size();
    ports.insert(ports.end(), part.ports.begin(), part.ports.end());
  }
  EXPECT_TRUE(marked);
  EXPECT_GE(beforeMark, kKeep - Ring::PartBytes(kKeep));
  for (std::size_t i = 1; i < ports.size(); ++i) ASSERT_EQ(ports[i], ports[i - 1] + 1) << i;
  // The ring went on after them.
  ASSERT_FALSE(session.parts.disks.empty());
  EXPECT_EQ(ReadPart(*session.parts.disks.rbegin()->second).ports.back(), session.calls - 1);
}

// A folder where the kept parts cannot go: the box says so, and the ring goes on with them.
TEST(RingTest, AMarkWhosePartsCannotBeKeptSaysSoAndTheRingGoesOn) {
  constexpr std::uint64_t kKeep = 2 * kMiB;
  Session session;
  session.parts.keepFails = "Access is denied.";
  Record(session, kKeep, 12 * kMiB, 4 * kMiB);
  EXPECT_TRUE(session.told.empty());
  ASSERT_EQ(session.keptTold.size(), 1U);
  EXPECT_EQ(session.keptTold[0],
            "The minutes around mark 1 could not be kept in\r\nkept-1\r\nAccess is denied.");
  EXPECT_TRUE(session.parts.kept.empty());
  EXPECT_LE(session.parts.Held(), kKeep + 2 * Ring::PartBytes(kKeep)) << "parts removed again";
}

// The folder made read-only while a mark's parts wait to be kept: the next part cannot be made,
// so the recording ends in the part before with its note, and no part since the mark is
// removed: each reads alone, the mark among them.
TEST(RingTest, AMarksPartsLeftInAFolderThatTurnedReadOnlyEachReadAlone) {
  constexpr std::uint64_t kKeep = 2 * kMiB;
  Session session;
  session.failAfterMark = true;
  session.parts.error = EACCES;
  // The time after the mark outlasts the session.
  Record(session, kKeep, 12 * kMiB, 4 * kMiB, std::int64_t{60'000'000});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(session.told, std::vector<std::string>{"the file could not be written: error 13"});
  EXPECT_TRUE(session.keptTold.empty());
  EXPECT_TRUE(session.parts.kept.empty());
  bool marked = false;
  std::vector<std::uint32_t> ports;
  for (const auto& [number, disk] : session.parts.disks) {
    SCOPED_TRACE("part " + std::to_string(number));
    const Part part = ReadWholePart(*disk);
    EXPECT_EQ(part.lines.back().back(), '}');
    for (const cardsim::replay::PlacedNote& note : part.read.notes)
      marked = marked || note.note.text == "mark 1: by hand";
    ports.insert(ports.end(), part.ports.begin(), part.ports.end());
  }
  EXPECT_TRUE(marked);
  EXPECT_EQ(session.parts.disks.rbegin()->first + 1, session.parts.failAt);
  EXPECT_EQ(ReadPart(*session.parts.disks.rbegin()->second)
                .lines.back()
                .rfind(R"({"note":"recording ended: the file could not be written: error 13")", 0),
            0U);
  EXPECT_GE(session.parts.Held(), kKeep) << "the last megabytes before the mark, and after it";
  for (std::size_t i = 1; i < ports.size(); ++i) ASSERT_EQ(ports[i], ports[i - 1] + 1) << i;
}

// Where a part fails: not made (a full disk, a folder made read-only), or full before its first
// lines are whole.
struct Failure {
  const char* name;
  std::uint32_t error;
  std::size_t capacity;
  const char* told;
};

class RingFailureTest : public ::testing::TestWithParam<Failure> {};

TEST_P(RingFailureTest, TheRecordingEndsInThePartBeforeInWholeLinesWithItsNote) {
  Session session;
  session.parts.failAt = GetParam().capacity == SIZE_MAX ? 3 : 0;
  session.parts.error = GetParam().error;
  session.parts.capacity = GetParam().capacity;
  Record(session, 2 * kMiB, 16 * kMiB);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(session.told, std::vector<std::string>{GetParam().told});
  const std::uint32_t newest = session.parts.disks.rbegin()->first;
  EXPECT_EQ(newest, GetParam().capacity == SIZE_MAX ? 2U : 1U) << "the part that failed is gone";
  const TestDisk& disk = *session.parts.disks.rbegin()->second;
  const Part part = ReadPart(disk);
  EXPECT_EQ(part.read.error, "");
  EXPECT_TRUE(part.read.warnings.empty());
  ASSERT_EQ(part.read.notes.empty(), false);
  EXPECT_EQ(part.read.notes.back().note.text, std::string("recording ended: ") + GetParam().told);
  EXPECT_EQ(part.lines.back().rfind(R"({"note":"recording ended: )", 0), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RingFailureTest,
    ::testing::Values(Failure{"FullDisk", ENOSPC, SIZE_MAX,
                              "the file could not be written: No space left on device"},
                      Failure{"ReadOnlyFolder", EACCES, SIZE_MAX,
                              "the file could not be written: error 13"},
                      Failure{"FullInItsFirstLines", ENOSPC, 100,
                              "the file could not be written: No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
