#include "sim/files/CompressedText.h"

#include <zlib.h>

#include <utility>
#include <vector>

namespace cardsim::replay {

namespace {

constexpr std::size_t kPiece = std::size_t{256} << 10;
// Inflate's window bits for a gzip stream alone.
constexpr int kGzipOnly = MAX_WBITS + 16;

class Decompressed final : public ByteSource {
 public:
  Decompressed(std::unique_ptr<ByteSource> compressed, std::string name)
      : compressed_(std::move(compressed)), name_(std::move(name)), in_(kPiece) {
    if (inflateInit2(&stream_, kGzipOnly) != Z_OK) problem_ = name_ + ": out of memory";
  }
  ~Decompressed() override { inflateEnd(&stream_); }
  Decompressed(const Decompressed&) = delete;
  Decompressed& operator=(const Decompressed&) = delete;

  std::size_t Read(char* into, std::size_t most) override {
    while (!ended_ && problem_.empty()) {
      if (stream_.avail_in == 0 && !Refill()) break;
      stream_.next_out = reinterpret_cast<Bytef*>(into);
      stream_.avail_out = static_cast<uInt>(most);
      const int result = inflate(&stream_, Z_NO_FLUSH);
      const std::size_t got = most - stream_.avail_out;
      if (result == Z_STREAM_END) {
        // Another member may follow, as the text's next part.
        inMember_ = false;
        inflateReset(&stream_);
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        problem_ = name_ + ": the compressed text is damaged (" +
                   (stream_.msg != nullptr ? stream_.msg : "zlib error " + std::to_string(result)) +
                   ")";
      } else {
        inMember_ = true;
      }
      if (got > 0) return got;
    }
    return 0;
  }
  std::optional<std::uint64_t> Size() const override { return std::nullopt; }
  std::string Problem() const override {
    return !problem_.empty() ? problem_ : compressed_->Problem();
  }
  std::string Warning() const override {
    return cut_ ? "the compressed file ends before its stream does: it was cut short" : "";
  }

 private:
  // The next compressed piece; false at the end, where a member left open was cut.
  bool Refill() {
    const std::size_t got = compressed_->Read(in_.data(), in_.size());
    stream_.next_in = reinterpret_cast<Bytef*>(in_.data());
    stream_.avail_in = static_cast<uInt>(got);
    if (got > 0) return true;
    cut_ = inMember_ && compressed_->Problem().empty();
    ended_ = true;
    return false;
  }

  std::unique_ptr<ByteSource> compressed_;
  std::string name_;
  std::vector<char> in_;
  z_stream stream_{};
  bool inMember_ = false;
  bool cut_ = false;
  bool ended_ = false;
  std::string problem_;
};

}  // namespace

bool IsCompressed(std::string_view start) { return start.starts_with("\x1F\x8B"); }

std::unique_ptr<ByteSource> DecompressedSource(std::unique_ptr<ByteSource> compressed,
                                               std::string name) {
  return std::make_unique<Decompressed>(std::move(compressed), std::move(name));
}

}  // namespace cardsim::replay
