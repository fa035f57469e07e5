// A recording gzip compressed, as the recorder keeps one or gzip makes one, is read as its text:
// judged by its first bytes, never its name; members one after another read as one text; one
// cut short reads up to its cut and says so; a damaged one is refused; a cut of one is plain.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "sim/files/BankFile.h"
#include "sim/files/RecordingCut.h"
#include "sim/files/RecordingModel.h"
#include "tests/unit/sim/RecordingText.h"

namespace {

std::string Gzip(const std::string& text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, text.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string Session() {
  std::string text = RecordingOf(
      {QueryLine(0, 0x7A20, 0x2C0, "Generic"), CallLine("GetNumCards", 0, 0, R"("result":1)")});
  for (int i = 1; text.size() < 2'000'000; ++i)
    text += CallLine("WaitForIRQ", i, i + 1, R"("card":0,"result":1)") + "\n";
  return text;
}

std::size_t Events(const cardsim::replay::LoadedRecording& loaded) {
  return loaded.recording.cards.empty() ? 0 : loaded.recording.cards[0].events.size();
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CompressedRecordingTest, ReadsAsItsTextWhateverItsName) {
  const std::string text = Session();
  const TextFile plain("plain.jsonl", text);
  const std::size_t half = text.find('\n', text.size() / 2) + 1;
  const TextFile compressed("compressed.jsonl", Gzip(text));
  const TextFile members("members.jsonl.gz", Gzip(text.substr(0, half)) + Gzip(text.substr(half)));
  const cardsim::replay::LoadedRecording expected =
      cardsim::replay::ReadRecordingFile(plain.Path());
  ASSERT_EQ(expected.error, "");
  ASSERT_GT(Events(expected), 10000U);
  for (const TextFile* file : {&compressed, &members}) {
    SCOPED_TRACE(file->Path());
    const cardsim::replay::LoadedRecording loaded =
        cardsim::replay::ReadRecordingFile(file->Path());
    EXPECT_EQ(loaded.error, "");
    EXPECT_TRUE(loaded.recording.warnings.empty());
    EXPECT_EQ(Events(loaded), Events(expected));
    EXPECT_EQ(loaded.recording.lengthUs, expected.recording.lengthUs);
    // The bank and cardctl's check judge it a recording by its text.
    const cardsim::LoadedFile judged = cardsim::LoadBankFile(file->Path(), std::nullopt);
    EXPECT_EQ(judged.kind, cardsim::FileKind::Recording);
    EXPECT_EQ(judged.loaded.error, "");
  }
}

TEST(CompressedRecordingTest, CutShortItReadsToTheCutAndSaysSoDamagedItIsRefused) {
  const std::string text = Session();
  const std::string bytes = Gzip(text);
  const TextFile cut("cut.jsonl.gz", bytes.substr(0, bytes.size() / 2));
  const cardsim::replay::LoadedRecording loaded = cardsim::replay::ReadRecordingFile(cut.Path());
  ASSERT_EQ(loaded.error, "");
  EXPECT_GT(Events(loaded), 1000U);
  ASSERT_FALSE(loaded.recording.warnings.empty());
  const std::string& said = loaded.recording.warnings.back();
  EXPECT_EQ(said.find(cut.Path() + ":"), 0U) << said;
  EXPECT_NE(said.find(": the compressed file ends before its stream does: it was cut short"),
            std::string::npos)
      << said;

  // Damaged within, its text goes wrong before the stream does; at its end, its check fails.
  std::string damaged = bytes;
  for (std::size_t at = damaged.size() / 3; at < damaged.size() / 3 + 64; ++at) damaged[at] ^= 0x5A;
  std::string unchecked = bytes;
  unchecked[unchecked.size() - 6] ^= 0x01;
  const TextFile broken("broken.jsonl.gz", damaged);
  const TextFile wrongCheck("check.jsonl.gz", unchecked);
  EXPECT_EQ(cardsim::replay::ReadRecordingFile(broken.Path()).error.find(broken.Path() + ":"), 0U);
  EXPECT_EQ(cardsim::replay::ReadRecordingFile(wrongCheck.Path()).error,
            wrongCheck.Path() + ": the compressed text is damaged (incorrect data check)");
  // A file of one byte like gzip's first is text.
  const TextFile one("one.jsonl", "\x1F");
  EXPECT_EQ(cardsim::replay::ReadRecordingFile(one.Path()).error,
            one.Path() + ":1: not a JSON object");
}

TEST(CompressedRecordingTest, ACutOfOneIsPlainText) {
  const std::string text = Session();
  const TextFile plain("plain.jsonl", text);
  const TextFile compressed("compressed.jsonl.gz", Gzip(text));
  const std::string fromPlain = plain.Path() + ".cut.jsonl";
  const std::string fromCompressed = compressed.Path() + ".cut.jsonl";
  ASSERT_EQ(cardsim::replay::CutRecordingFile(plain.Path(), 5000, 9000, fromPlain).error, "");
  ASSERT_EQ(cardsim::replay::CutRecordingFile(compressed.Path(), 5000, 9000, fromCompressed).error,
            "");
  const std::string cutText = FileText(fromCompressed);
  EXPECT_EQ(cutText, FileText(fromPlain));
  EXPECT_EQ(cutText.find(kHeader), 0U);
  std::filesystem::remove(fromPlain);
  std::filesystem::remove(fromCompressed);
}

}  // namespace
