#include "sim/files/ByteSource.h"

#include <algorithm>
#include <cstring>

#include "sim/files/CompressedText.h"

namespace cardsim::replay {

namespace {

class Text final : public ByteSource {
 public:
  explicit Text(std::string_view text) : text_(text) {}

  std::size_t Read(char* into, std::size_t most) override {
    const std::size_t got = std::min(most, text_.size() - at_);
    std::memcpy(into, text_.data() + at_, got);
    at_ += got;
    return got;
  }
  std::optional<std::uint64_t> Size() const override { return text_.size(); }
  std::string Problem() const override { return {}; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The file's first bytes, read to judge it, come first.
class File final : public ByteSource {
 public:
  File(files::InputFile& file, std::string first) : file_(file), first_(std::move(first)) {}

  std::size_t Read(char* into, std::size_t most) override {
    if (!first_.empty()) {
      const std::size_t given = first_.copy(into, most);
      first_.erase(0, given);
      return given;
    }
    const std::optional<std::size_t> got = file_.Read(into, most);
    failed_ = !got;
    return got.value_or(0);
  }
  std::optional<std::uint64_t> Size() const override { return file_.Size(); }
  std::string Problem() const override { return failed_ ? file_.Problem() : std::string(); }

 private:
  files::InputFile& file_;
  std::string first_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> TextSource(std::string_view text) {
  return std::make_unique<Text>(text);
}

std::unique_ptr<ByteSource> FileSource(files::InputFile& file) {
  // A regular file gives what it holds of them in one read; a failed one fails again next.
  std::string first(2, '\0');
  first.resize(file.Read(first.data(), first.size()).value_or(0));
  const bool compressed = IsCompressed(first);
  auto source = std::make_unique<File>(file, std::move(first));
  if (!compressed) return source;
  return DecompressedSource(std::move(source), file.Path());
}

}  // namespace cardsim::replay
