#include "sim/files/ByteSource.h"

#include <algorithm>
#include <cstring>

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

class File final : public ByteSource {
 public:
  explicit File(files::InputFile& file) : file_(file) {}

  std::size_t Read(char* into, std::size_t most) override {
    const std::optional<std::size_t> got = file_.Read(into, most);
    failed_ = !got;
    return got.value_or(0);
  }
  std::optional<std::uint64_t> Size() const override { return file_.Size(); }
  std::string Problem() const override { return failed_ ? file_.Problem() : std::string(); }

 private:
  files::InputFile& file_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> TextSource(std::string_view text) {
  return std::make_unique<Text>(text);
}

std::unique_ptr<ByteSource> FileSource(files::InputFile& file) {
  return std::make_unique<File>(file);
}

}  // namespace cardsim::replay
