#include "sim/replay/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace cardsim::replay {

namespace {

class Text final : public ByteSource {
 public:
  explicit Text(std::string text) : text_(std::move(text)) {}

  std::size_t Read(char* into, std::size_t most) override {
    const std::size_t got = std::min(most, text_.size() - at_);
    std::memcpy(into, text_.data() + at_, got);
    at_ += got;
    return got;
  }
  bool Rewind() override {
    at_ = 0;
    return true;
  }
  std::optional<std::uint64_t> Size() const override { return text_.size(); }
  std::string Problem() const override { return {}; }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

class File final : public ByteSource {
 public:
  File(OpenFile file, std::optional<std::uint64_t> size) : file_(std::move(file)), size_(size) {}

  std::size_t Read(char* into, std::size_t most) override {
    const std::size_t got = std::fread(into, 1, most, file_.get());
    if (got == 0 && std::ferror(file_.get()) != 0) error_ = errno != 0 ? errno : EIO;
    return got;
  }
  bool Rewind() override {
    error_ = 0;
    return std::fseek(file_.get(), 0, SEEK_SET) == 0;
  }
  std::optional<std::uint64_t> Size() const override { return size_; }
  std::string Problem() const override {
    if (error_ == 0) return {};
    return "cannot read the file (" + std::error_code(error_, std::generic_category()).message() +
           ")";
  }

 private:
  OpenFile file_;
  std::optional<std::uint64_t> size_;
  int error_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> TextSource(std::string text) {
  return std::make_unique<Text>(std::move(text));
}

std::unique_ptr<ByteSource> FileSource(OpenFile file, std::optional<std::uint64_t> size) {
  return std::make_unique<File>(std::move(file), size);
}

}  // namespace cardsim::replay
