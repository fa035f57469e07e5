#pragma once

// A scenario's file, read whole, or the one-line problem that says why not (a recording is read
// as a stream, sim/replay/RecordingReader.h, from a file opened here).
// Only a regular file is read (never a device, a folder or a pipe: the check is of what was
// opened, so a link to a device is refused too), only up to kMostFileBytes, and only while each
// line stays within kMostLineBytes; running out of memory is a problem of the file, never an
// exception.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "recording/Format.h"
#include "sim/replay/ByteSource.h"

namespace cardsim {

// The most a file read whole, a scenario, holds: far more than any scenario needs. A recording
// is read as a stream, and its length is bounded by the disk.
inline constexpr std::size_t kMostFileBytes = std::size_t{256} << 20;
// A scenario's longest line, 255 change-of-state groups of inputs on one line, is under 5 kB;
// a recording's lines are under 1 kB.
inline constexpr std::size_t kMostLineBytes = std::size_t{64} << 10;

struct FileText {
  std::optional<std::string> text;
  std::string problem;  // "PATH: ..." or "PATH:LINE: ..." when there is no text
};

// A file opened to be read, if it is a regular one: its handle and its size.
struct OpenedFile {
  replay::OpenFile file;
  std::uint64_t size = 0;
  std::string problem;  // "PATH: ..." when there is no handle
};

OpenedFile OpenRegularFile(const std::string& path);

FileText ReadFileText(const std::string& path);
// The same from a file opened, from where it stands.
FileText ReadFileText(OpenedFile& opened, const std::string& path);

// The problem of a file whose reading ran out of memory.
std::string OutOfMemory(const std::string& path);

}  // namespace cardsim
