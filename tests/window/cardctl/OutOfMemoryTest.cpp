// The bank of a 32-bit process that runs out of memory while it loads its recording: one line
// naming the file on the process's standard error, an empty bank, and the process goes on.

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
// A flood's recording larger than what is left free. (The bank lets a recording's text go before
// it reads the recording a piece at a time, and what it makes of the recording is smaller than the
// text: a recording whose text fits is read.)
constexpr std::size_t kRecordingBytes = std::size_t{100} << 20;
constexpr std::size_t kLeftFreeBytes = std::size_t{64} << 20;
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

TEST(OutOfMemoryTest, TheBankSaysTheRecordingIsTooLargeAndStartsEmpty) {
  const std::string recording = TempPath("oom", "flood.jsonl");
  std::string text = kHeader;
  for (std::int64_t at = 1000; text.size() < kRecordingBytes; at += 60) {
    text += R"({"op":"WaitForIRQ","thread":10,"call_us":)" + std::to_string(at) +
            R"(,"return_us":)" + std::to_string(at + 40) + R"(,"card":0,"result":1})" + "\n";
  }
  WriteFileText(recording, text);
  text = {};
  // The bank reads its variable, and writes its line, when it is first used.
  _putenv_s("CARDSIM_REPLAY", recording.c_str());
  const std::string errors = TempPath("oom", "stderr.txt");
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, FALSE};
  HANDLE errorFile = CreateFileA(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &security,
                                 CREATE_ALWAYS, 0, nullptr);
  const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  SetStdHandle(STD_ERROR_HANDLE, errorFile);
  std::uint32_t cards = 0;
  {
    const AddressSpaceTaken taken(kLeftFreeBytes);
    cards = GetNumCards();
  }
  SetStdHandle(STD_ERROR_HANDLE, standardError);
  CloseHandle(errorFile);
  EXPECT_EQ(cards, 0U);
  EXPECT_EQ(ReadFileText(errors),
            recording + ": the file is too large: there is not memory enough to load it\n");
  EXPECT_EQ(GetNumCards(), 0U) << "the bank goes on";
  DeleteFileA(errors.c_str());
  DeleteFileA(recording.c_str());
}

}  // namespace
