// A compressed recording as the disk holds it: zcat reads it; cut at the end of any write, as a
// process killed there leaves it, it decompresses to whole lines; cut at any byte, to a start of
// the text that the bank's reader reads, and the cut is told.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/Operations.h"
#include "recorder/Capture.h"
#include "recorder/CompressedFile.h"
#include "recorder/Recording.h"
#include "sim/CardSimControl.h"
#include "sim/files/CompressedText.h"
#include "sim/files/RecordingReader.h"
#include "tests/support/CardBank.h"
#include "tests/unit/recorder/TestDisk.h"

namespace {

namespace ops = driver::operations;
using recorder::Capture;

// Notes how large the disk's file is after each write the recording makes of it.
class WriteEnds final : public recorder::Output {
 public:
  // The disk and the vector are held by reference and must outlive the recording that owns this
  // output.
  WriteEnds(TestDisk& disk, std::vector<std::size_t>& ends)
      : file_(std::make_unique<recorder::CompressedFile>(disk.File())), disk_(disk), ends_(ends) {}

  std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) override {
    const std::uint32_t error = file_->Write(bytes, size, taken);
    // Noted after the inner write has returned, so each entry is a length the file really had
    // between two writes. A failed write is noted as well, and its error passed on unchanged.
    ends_.push_back(disk_.Size());
    return error;
  }
  std::optional<std::uint64_t> End() override { return file_->End(); }
  std::uint32_t CutAt(std::uint64_t size) override { return file_->CutAt(size); }
  void ReleaseReserve() override {}
  std::string Describe(std::uint32_t error) override { return file_->Describe(error); }

 private:
  std::unique_ptr<recorder::Output> file_;
  TestDisk& disk_;
  std::vector<std::size_t>& ends_;
};

// What came out of a possibly cut stream. In these tests a cut shows as a warning, with the
// problem left empty; a stream that ended whole has neither.
struct Decompressed {
  std::string text;
  std::string problem;
  std::string warning;
};

Decompressed Decompress(const std::string& bytes) {
  const auto source = cardsim::replay::DecompressedSource(cardsim::replay::TextSource(bytes), "T");
  Decompressed out;
  char piece[4096];
  // Read gives 0 at the end. The problem and the warning are asked for only after that, because
  // whether the stream was cut is not known before its last bytes are read.
  for (std::size_t got; (got = source->Read(piece, sizeof piece)) > 0;) out.text.append(piece, got);
  out.problem = source->Problem();
  out.warning = source->Warning();
  return out;
}

class CompressedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(cardsim::LoadScenarioText(kMixedBank), ""); }

  // A session's calls, in many writes, as the recording's writer makes them.
  void Record(std::unique_ptr<recorder::Output> file) {
    // Local, so that the recording has ended and its output is destroyed when Record returns; only
    // then does the disk hold the complete stream.
    recorder::Recording recording(std::move(file), recorder::HeaderFields{{"TALWDM", "T"}});
    Capture<ops::GetNumCards>(recording, &::GetNumCards);
    for (int round = 0; round < 50; ++round) {
      // The bank has no card 9, so these waits fail at once instead of blocking. 50 rounds of 200
      // give 10000 lines that name WaitForIRQ.
      for (int call = 0; call < 200; ++call) Capture<ops::WaitForIRQ>(recording, &::WaitForIRQ, 9);
      // Gives the writer thread time to write between rounds. Without the pauses it could take the
      // calls in a few large writes, too few places to cut at.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST_F(CompressedFileTest, ZcatReadsItAndGrepFindsEveryCall) {
  TestDisk disk;
  Record(std::make_unique<recorder::CompressedFile>(disk.File()));
  // The process id keeps test processes that run at the same time out of each other's file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("compressed-" + std::to_string(getpid()) + ".gz");
  // The stream is a temporary, closed and flushed at the end of this statement, so zcat finds the
  // whole file.
  std::ofstream(path, std::ios::binary) << disk.Text();
  std::FILE* pipe = popen(("zcat " + path.string() + " | grep -c WaitForIRQ").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char count[32] = {};
  ASSERT_NE(std::fgets(count, sizeof count, pipe), nullptr);
  EXPECT_EQ(pclose(pipe), 0) << "zcat found nothing wrong";
  std::filesystem::remove(path);
  // grep counts lines, and fgets keeps the newline. The header and the GetNumCards line do not
  // match, so the count is exactly the 50 times 200 waits.
  EXPECT_EQ(std::string(count), "10000\n");
  const Decompressed text = Decompress(disk.Text());
  EXPECT_EQ(text.problem, "");
  EXPECT_EQ(text.warning, "");
  EXPECT_GE(text.text.size(), 8 * disk.Size()) << "a wait's lines are alike";
}

TEST_F(CompressedFileTest, CutWhereAWriteEndsItHoldsWholeLines) {
  TestDisk disk;
  std::vector<std::size_t> ends;
  Record(std::make_unique<WriteEnds>(disk, ends));
  const std::string bytes = disk.Text();
  const std::string whole = Decompress(bytes).text;
  // Guards the loop below, which would prove little with only a few writes to cut after.
  ASSERT_GT(ends.size(), 10U);
  for (const std::size_t end : ends) {
    const Decompressed cut = Decompress(bytes.substr(0, end));
    EXPECT_EQ(cut.problem, "");
    // Holds for the last noted write too: the bytes that finish the stream are written after it,
    // when the file is closed.
    EXPECT_NE(cut.warning, "") << "cut at " << end;
    // Must stop the test here, as back() on an empty string is undefined.
    ASSERT_FALSE(cut.text.empty());
    EXPECT_EQ(cut.text.back(), '\n') << "cut at " << end;
    EXPECT_TRUE(whole.starts_with(cut.text));
  }
}

TEST_F(CompressedFileTest, CutAnywhereItReadsAsTheRecordingUpToTheCutAndSaysSo) {
  TestDisk disk;
  Record(std::make_unique<recorder::CompressedFile>(disk.File()));
  const std::string bytes = disk.Text();
  const std::string whole = Decompress(bytes).text;
  // Starts far enough in for at least one whole call to be readable, then cuts at 400, 1397, 2394
  // and so on, with no regard to where writes or lines end. The full length is left out, since it
  // is no cut.
  for (std::size_t end = 400; end < bytes.size(); end += 997) {
    const Decompressed cut = Decompress(bytes.substr(0, end));
    ASSERT_TRUE(whole.starts_with(cut.text)) << "cut at " << end;
    EXPECT_EQ(cut.problem, "");
    EXPECT_NE(cut.warning, "");
    std::size_t calls = 0;
    // The text may stop in the middle of a line, and the reader must accept that without an error.
    // The callback only counts the events and returns an empty string to report nothing wrong.
    const cardsim::replay::RecordingLines read = cardsim::replay::ReadRecordingLines(
        cut.text, "T", [&](const recording::Event&, std::uint32_t) {
          ++calls;
          return std::string();
        });
    EXPECT_EQ(read.error, "") << "cut at " << end;
    EXPECT_GT(calls, 0U);
  }
}

// The writer far behind, its queue near full, stores what it writes; the stream reads the same,
// and goes on compressed once it has caught up.
TEST_F(CompressedFileTest, AWriterFarBehindStoresAndTheTextReadsTheSame) {
  TestDisk disk;
  std::string text;
  // At least three queues of text, that is six pieces: four go through the loop below and two or
  // more are left for the last write.
  for (int i = 0; text.size() < 3 * recorder::Recording::kQueueBytes; ++i)
    text += R"({"op":"OutPortB","thread":7,"call_us":)" + std::to_string(i) +
            R"(,"port":1})"
            "\n";
  const std::size_t piece = recorder::Recording::kQueueBytes / 2;
  std::size_t storedEnd = 0;
  {
    recorder::CompressedFile file(disk.File());
    std::size_t taken = 0;
    std::size_t at = 0;
    for (const std::size_t queued : {std::size_t{0}, recorder::Recording::kQueueBytes,
                                     std::size_t{0}, recorder::Recording::kQueueBytes - 1}) {
      // Tells the file how many bytes wait behind this write; it has to come before the Write
      // whose handling it decides. The depths go from empty to full and back twice, so the stream
      // changes over in both directions.
      file.Queued(queued);
      ASSERT_EQ(file.Write(text.data() + at, piece, taken), 0U);
      at += piece;
      // True only for the second write, as the fourth is one byte short of a full queue.
      if (queued == recorder::Recording::kQueueBytes) storedEnd = disk.Size();
    }
    file.Queued(0);
    ASSERT_EQ(file.Write(text.data() + at, text.size() - at, taken), 0U);
  }
  const Decompressed read = Decompress(disk.Text());
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.warning, "");
  EXPECT_EQ(read.text, text);
  // A stored piece takes at least its own size, and the compressed first piece comes before it.
  EXPECT_GT(storedEnd, piece) << "the writer behind stores";
  // At least four pieces of text follow storedEnd: the third, the fourth and the two or more of
  // the last write. Stored throughout they would take more than four pieces, so staying under
  // three shows that some were compressed.
  EXPECT_LT(disk.Size(), storedEnd + 3 * piece) << "and compresses again once caught up";
}

}  // namespace
