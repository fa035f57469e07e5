// The recording's file when it fails or falls behind: a disk that stops taking lines ends the
// recording with one note, and a writer held up drops what its queue cannot hold, saying so.
// The calls go on either way.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "driver/Operations.h"
#include "recorder/Capture.h"
#include "recorder/Recording.h"
#include "sim/CardSimControl.h"
#include "tests/support/CardBank.h"

namespace {

namespace ops = driver::operations;
using recorder::Capture;
using recorder::Recording;

// A file whose writes the test controls: it keeps what it takes, refuses the next write with
// ENOSPC when told to, and holds writes back while held.
class TestDisk {
 public:
  TestDisk() {
    const cookie_io_functions_t functions{nullptr, &TestDisk::Write, nullptr, nullptr};
    file_ = fopencookie(this, "w", functions);
  }

  std::FILE* File() const { return file_; }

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
  static ssize_t Write(void* cookie, const char* bytes, std::size_t size) {
    auto& disk = *static_cast<TestDisk*>(cookie);
    std::unique_lock lock(disk.mutex_);
    ++disk.writesHeld_;
    disk.changed_.notify_all();
    disk.changed_.wait(lock, [&] { return !disk.held_; });
    --disk.writesHeld_;
    if (std::exchange(disk.failNext_, false)) {
      errno = ENOSPC;
      return -1;
    }
    disk.text_.append(bytes, size);
    return static_cast<ssize_t>(size);
  }

  std::FILE* file_;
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
  ASSERT_GE(lines.size(), 2U);
  // The stream may still hand on the line it failed to write, before the note.
  EXPECT_LE(lines.size(), 3U);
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
