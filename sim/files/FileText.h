#pragma once

// A scenario's or a recording's file, read whole, or the one-line problem that says why not.
// Only a regular file is read, through the one handle it was opened with (files/InputFile.h),
// only up to kMostFileBytes, and only while each line stays within kMostLineBytes; running out
// of memory is a problem of the file, never an exception.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/InputFile.h"
#include "recording/Format.h"

namespace cardsim {

// A scenario, read whole, is far smaller than this; a recording is read as a stream and bounded
// by the disk alone.
inline constexpr std::size_t kMostFileBytes = std::size_t{256} << 20;
// A recording's longest line; a scenario's, 255 change-of-state groups of inputs on one line, is
// under 5 kB.
inline constexpr std::size_t kMostLineBytes = recording::kLongestLine;

struct FileText {
  std::optional<std::string> text;
  std::string problem;  // "PATH: ..." or "PATH:LINE: ..." when there is no text
};

FileText ReadFileText(const std::string& path);
// The same of a file opened as `path`, from where its reading is.
FileText ReadFileText(files::InputFile& file, const std::string& path);

// The problem of a file larger than kMostFileBytes: of `bytes`, or of more when not known.
std::string TooLarge(const std::string& path, std::optional<std::uint64_t> bytes = {});

// The problem of a file whose reading ran out of memory.
std::string OutOfMemory(const std::string& path);

}  // namespace cardsim
