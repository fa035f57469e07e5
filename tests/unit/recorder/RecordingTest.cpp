// The recording's file when it fails or falls behind: a disk that stops taking lines ends the
// recording with one note, and a writer held up drops what its queue cannot hold, saying so.
// The calls go on either way.

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/Operations.h"
#include "recorder/Capture.h"
#include "recorder/Output.h"
#include "recorder/Recording.h"
#include "sim/CardSimControl.h"
#include "tests/support/CardBank.h"

namespace {

namespace ops = driver::operations;
using recorder::Capture;
using recorder::Recording;

// A file whose writes the test controls: it keeps what it takes, refuses the next write as a
// full disk does when told to, and holds writes back while held.
class TestDisk {
 public:
  // The file the recording writes, on this disk.
  std::unique_ptr<recorder::Output> File() { return std::make_unique<OnDisk>(*this); }

  void FailNextWrite() {
    const std::lock_guard lock(mutex_);
    failNext_ = true;
  }
  void Hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void WaitUntilAWriteIsHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return writesHeld_ > 0; });
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text_.find('\n'); end != std::string::npos;
         start = end + 1, end = text_.find('\n', start)) {
      lines.push_back(text_.substr(start, end - start));
    }
    return lines;
  }

 private:
  class OnDisk final : public recorder::Output {
   public:
    explicit OnDisk(TestDisk& disk) : disk_(disk) {}
    std::optional<std::string> Write(std::string_view bytes) override { return disk_.Write(bytes); }

   private:
    TestDisk& disk_;
  };

  std::optional<std::string> Write(std::string_view bytes) {
    std::unique_lock lock(mutex_);
    ++writesHeld_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    --writesHeld_;
    if (std::exchange(failNext_, false)) return "No space left on device";
    text_.append(bytes);
    return std::nullopt;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool failNext_ = false;
  bool held_ = false;
  int writesHeld_ = 0;
  std::string text_;  // written only before the recording ends, read only after
};

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), ""); }

  static std::uint32_t CountCards(Recording& recording) {
    return Capture<ops::GetNumCards>(recording, &::GetNumCards);
  }
};

TEST_F(RecordingTest, AFullDiskEndsTheRecordingWithOneNoteAndTheCallsGoOn) {
  TestDisk disk;
  {
    Recording recording(disk.File(), "T", "K");
    disk.Hold();
    EXPECT_EQ(CountCards(recording), 4U);
    disk.WaitUntilAWriteIsHeld();
    disk.FailNextWrite();  // the held one; the note after it finds room
    disk.Release();
    for (int i = 0; i < 100; ++i) EXPECT_EQ(CountCards(recording), 4U);
  }
  const std::vector<std::string> lines = disk.Lines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines.back().rfind(R"x({"note":"recording ended: the file could not be written )x"
                               R"x((No space left on device)","at_us":)x",
                               0),
            0U)
      << lines.back();
}

TEST_F(RecordingTest, AQueueThatIsFullDropsCallsAndSaysHowMany) {
  TestDisk disk;
  constexpr std::size_t kDropped = 10;
  {
    Recording recording(disk.File(), "T", "K");
    disk.Hold();
    CountCards(recording);
    disk.WaitUntilAWriteIsHeld();  // the writer holds the first call; the queue is empty
    for (std::size_t i = 0; i < Recording::kCapacity + kDropped; ++i) {
      EXPECT_EQ(CountCards(recording), 4U);
    }
    disk.Release();
  }
  const std::vector<std::string> lines = disk.Lines();
  ASSERT_EQ(lines.size(), 1 + 1 + Recording::kCapacity + 1);
  EXPECT_EQ(
      lines.back().rfind(R"({"note":"10 calls not recorded: the queue was full","at_us":)", 0), 0U)
      << lines.back();
}

}  // namespace
