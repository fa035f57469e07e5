// The bank of a 32-bit process with little memory left: a recording larger than what is free
// replays, as the bank reads it as it goes; one whose first part does not fit gives one line naming
// the file on the process's standard error, an empty bank, and the process goes on.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "driver/TALWDM.h"
#include "tests/window/TextFiles.h"

namespace {

constexpr const char* kHeader =
    R"({"format":"irqpanel-recording","version":1,"started":"2026-12-21T04:10:00.123Z",)"
    R"("clock":"us since start, monotonic high-resolution","TALWDM":"T","KEVRA32":"K"})"
    "\n"
    R"({"op":"GetNumCards","thread":9,"call_us":10,"return_us":12,"result":1})"
    "\n"
    R"({"op":"QueryCardInfo","thread":9,"call_us":20,"return_us":25,"card":0,"nameSizeIn":256,)"
    R"("result":1,"deviceId":4660,"base":640,"nameSize":8,"name":"47656E6572696300"})"
    "\n";
// A flood's recording larger than what is left free; too little left for its first part.
constexpr std::size_t kRecordingBytes = std::size_t{100} << 20;
constexpr std::size_t kLeftFreeBytes = std::size_t{64} << 20;
constexpr std::size_t kTooLittleBytes = std::size_t{2} << 20;
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

// The process's address space taken, but for the last `free` bytes given back, while this lives.
class AddressSpaceTaken {
 public:
  explicit AddressSpaceTaken(std::size_t free) {
    for (void* block = nullptr;
         (block = VirtualAlloc(nullptr, kBlockBytes, MEM_RESERVE, PAGE_NOACCESS)) != nullptr;) {
      blocks_.push_back(block);
    }
    for (std::size_t given = 0; given < free && !blocks_.empty(); given += kBlockBytes) {
      VirtualFree(blocks_.back(), 0, MEM_RELEASE);
      blocks_.pop_back();
    }
  }
  ~AddressSpaceTaken() {
    for (void* block : blocks_) VirtualFree(block, 0, MEM_RELEASE);
  }
  AddressSpaceTaken(const AddressSpaceTaken&) = delete;
  AddressSpaceTaken& operator=(const AddressSpaceTaken&) = delete;

 private:
  std::vector<void*> blocks_;
};

// The flood's recording, named to the bank; the bank's first use with `free` bytes left free,
// and what that use wrote on standard error.
struct FirstUse {
  std::uint32_t cards = 0;
  std::string errors;
};

class FloodRecording {
 public:
  FloodRecording() {
    std::string text = kHeader;
    for (std::int64_t at = 1000; text.size() < kRecordingBytes; at += 60) {
      text += R"({"op":"WaitForIRQ","thread":10,"call_us":)" + std::to_string(at) +
              R"(,"return_us":)" + std::to_string(at + 40) + R"(,"card":0,"result":1})" + "\n";
    }
    WriteFileText(path_, text);
    // The bank reads its variable, and writes its line, when it is first used.
    _putenv_s("CARDSIM_REPLAY", path_.c_str());
  }
  ~FloodRecording() { DeleteFileA(path_.c_str()); }
  FloodRecording(const FloodRecording&) = delete;
  FloodRecording& operator=(const FloodRecording&) = delete;

  const std::string& Path() const { return path_; }

  static FirstUse Use(std::size_t free) {
    const std::string errors = TempPath("oom", "stderr.txt");
    SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
    HANDLE errorFile = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                                   CREATE_ALWAYS, 0, nullptr);
    const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, errorFile);
    FirstUse use;
    {
      const AddressSpaceTaken taken(free);
      use.cards = GetNumCards();
    }
    SetStdHandle(STD_ERROR_HANDLE, standardError);
    CloseHandle(errorFile);
    use.errors = ReadFileText(errors);
    DeleteFileA(errors.c_str());
    return use;
  }

 private:
  std::string path_ = TempPath("oom", "flood.jsonl");
};

TEST(OutOfMemoryTest, TheBankReplaysARecordingLargerThanWhatIsFree) {
  const FloodRecording recording;
  const FirstUse use = FloodRecording::Use(kLeftFreeBytes);
  EXPECT_EQ(use.cards, 1U);
  EXPECT_EQ(use.errors, "");
}

TEST(OutOfMemoryTest, TheBankSaysTheRecordingIsTooLargeAndStartsEmpty) {
  const FloodRecording recording;
  const FirstUse use = FloodRecording::Use(kTooLittleBytes);
  EXPECT_EQ(use.cards, 0U);
  EXPECT_EQ(use.errors,
            recording.Path() + ": the file is too large: there is not memory enough to load it\n");
  EXPECT_EQ(GetNumCards(), 0U) << "the bank goes on";
}

}  // namespace
