#include "recorder/Ring.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "recorder/EventLine.h"
#include "recording/Format.h"

namespace recorder {

namespace {

// A part's size: an eighth of what is kept, so that the disk holds at most an eighth more, and
// at most 128 MiB, so that a part is soon whole and a mark's kept file soon made.
constexpr std::uint64_t kPartsInTheRing = 8;
constexpr std::uint64_t kLeastPartBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kMostPartBytes = std::uint64_t{128} << 20;

// The lines a part begins with, as the recorder writes them: the discovery's calls and notes.
bool InDiscovery(std::string_view line) {
  for (const std::string_view start : {R"({"op":"GetNumCards")", R"({"op":"QueryCardInfo")",
                                       R"({"op":"WDGInit")", R"({"op":"InPortB")", R"({"note":)"}) {
    if (line.starts_with(start)) return true;
  }
  return false;
}

}  // namespace

Ring::Ring(std::unique_ptr<PartFiles> parts, std::unique_ptr<Output> first, std::uint64_t keepBytes,
           std::function<std::int64_t()> nowUs, std::int64_t afterMarkUs, Told told)
    : parts_(std::move(parts)),
      keepBytes_(keepBytes),
      partBytes_(PartBytes(keepBytes)),
      nowUs_(std::move(nowUs)),
      afterMarkUs_(afterMarkUs),
      told_(std::move(told)),
      part_(std::move(first)) {
  prelude_.reserve(kMostPrelude);
}

std::uint64_t Ring::PartBytes(std::uint64_t keepBytes) {
  return std::clamp(keepBytes / kPartsInTheRing, kLeastPartBytes, kMostPartBytes);
}

void Ring::Capture(const char* bytes, std::size_t size) {
  for (std::size_t at = 0; capturing_ && at < size;) {
    const void* found = std::memchr(bytes + at, '\n', size - at);
    const std::size_t end =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes) + 1
                         : size;
    if (prelude_.size() + (end - at) > kMostPrelude) {
      prelude_.resize(lineStart_);
      capturing_ = false;
      return;
    }
    prelude_.append(bytes + at, end - at);
    at = end;
    if (found == nullptr) return;
    const std::string_view line = std::string_view(prelude_).substr(lineStart_);
    if (lineStart_ > 0 && !InDiscovery(line)) {
      prelude_.resize(lineStart_);
      capturing_ = false;
      return;
    }
    lineStart_ = prelude_.size();
  }
}

std::uint32_t Ring::Write(const char* bytes, std::size_t size, std::size_t& taken) {
  taken = 0;
  while (taken < size) {
    const std::uint64_t inPart = written_ - partStart_;
    // The time after a mark ends its part.
    const bool keeping = keepFrom_ && nowUs_() >= keepUntilUs_;
    if (!lastPart_ && atLineStart_ && (inPart >= partBytes_ || keeping)) {
      if (const std::uint32_t error = BeginPart(); error != 0) return error;
      if (keeping) KeepMarked();
      continue;
    }
    std::size_t piece = size - taken;
    // A part ends with the line that passes its size.
    if (!lastPart_ && inPart + piece > partBytes_) {
      const std::size_t from =
          static_cast<std::size_t>(partBytes_ > inPart ? partBytes_ - inPart : 0);
      const void* end =
          from < piece ? std::memchr(bytes + taken + from, '\n', piece - from) : nullptr;
      if (end != nullptr)
        piece = static_cast<std::size_t>(static_cast<const char*>(end) - (bytes + taken)) + 1;
    }
    if (capturing_) Capture(bytes + taken, piece);
    std::size_t wrote = 0;
    const std::uint32_t error = part_->Write(bytes + taken, piece, wrote);
    if (wrote > 0) atLineStart_ = bytes[taken + wrote - 1] == '\n';
    written_ += wrote;
    taken += wrote;
    if (error != 0) return error;
    if (!lastPart_) DropOldest();
  }
  return 0;
}

void Ring::Marked(std::int64_t atUs, std::size_t number) {
  if (lastPart_) return;
  if (!keepFrom_) {
    keepFrom_ = oldest_;
    keptMark_ = number;
    keptName_ = parts_->KeptName(number);
  }
  // A mark meanwhile keeps the time after it too.
  keepUntilUs_ = atUs + afterMarkUs_;
}

void Ring::KeepMarked() {
  const std::uint32_t last = number_ - 1;
  const std::string problem = parts_->Keep(*keepFrom_, last, keptName_);
  const std::string parts = std::to_string(last - *keepFrom_ + 1);
  if (told_) {
    told_(problem.empty() ? "The minutes around mark " + std::to_string(keptMark_) +
                                " are kept, in " + parts + " parts, from\r\n" + keptName_
                          : "The minutes around mark " + std::to_string(keptMark_) +
                                " could not be kept in\r\n" + keptName_ + "\r\n" + problem);
  }
  // Kept, they are out of the ring; if not, the ring goes on with them as its own.
  if (problem.empty()) {
    oldest_ = number_;
    sizes_.clear();
    keptBefore_ = 0;
  }
  keepFrom_.reset();
}

void Ring::DropOldest() {
  if (keepFrom_) return;  // a mark's parts stay until they are kept
  // The oldest goes while the parts after it hold what is kept.
  const std::uint64_t newest = written_ - partStart_;
  while (!sizes_.empty() && keptBefore_ - sizes_.front() + newest >= keepBytes_) {
    keptBefore_ -= sizes_.front();
    sizes_.erase(sizes_.begin());

    parts_->Remove(oldest_++);
  }
}

std::uint32_t Ring::BeginPart() {
  std::uint32_t error = 0;
  std::unique_ptr<Output> next = parts_->Make(number_ + 1, error);
  // The recording ends with a failed part, and its note goes to the part before.
  lastPart_ = next == nullptr;
  if (next == nullptr) return error;
  char note[256];
  const std::string text = "part " + std::to_string(number_ + 1) +
                           " of a ring that keeps the last " + std::to_string(keepBytes_ >> 20) +
                           " MB: the session from here on";
  const std::size_t noteLength = NoteLine(text, nowUs_(), note);
  std::size_t wrote = 0;
  error = next->Write(prelude_.data(), prelude_.size(), wrote);
  if (error == 0) error = next->Write(note, noteLength, wrote);
  if (error != 0) {
    // The newest part stays the one that ends in whole lines.
    lastPart_ = true;
    next.reset();
    parts_->Remove(number_ + 1);
    return error;
  }
  // The part before ends here, at a line's end.
  sizes_.push_back(preludeBytes_ + (written_ - partStart_));

  keptBefore_ += sizes_.back();
  part_ = std::move(next);
  ++number_;
  partStart_ = written_;
  preludeBytes_ = prelude_.size() + noteLength;
  DropOldest();
  return 0;
}

std::optional<std::uint64_t> Ring::End() {
  const std::optional<std::uint64_t> end = part_->End();
  if (!end) return std::nullopt;
  return partStart_ + (*end > preludeBytes_ ? *end - preludeBytes_ : 0);
}

std::uint32_t Ring::CutAt(std::uint64_t size) {
  return part_->CutAt(preludeBytes_ + (size > partStart_ ? size - partStart_ : 0));
}

}  // namespace recorder
