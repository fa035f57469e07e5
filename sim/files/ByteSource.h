#pragma once

// Where a reader's text comes from: an open file, read by its handle, or a text in memory, read
// forward a piece at a time. A file that gzip compressed is read as the text it holds, known by
// its first bytes, whatever its name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/InputFile.h"

namespace cardsim::replay {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `most` bytes into `into`; 0 at the end, or when reading failed (Problem() says why).
  virtual std::size_t Read(char* into, std::size_t most) = 0;
  // The whole text's size, when it is known.
  virtual std::optional<std::uint64_t> Size() const = 0;
  // Why the last read failed, as a whole line ("SOURCE: ..."); empty when it did not.
  virtual std::string Problem() const = 0;
  // What a reader should say of a text that still reads, once it has ended: a compressed file
  // cut short; empty mostly.
  virtual std::string Warning() const { return {}; }
};

// A text in memory, which outlives the source.
std::unique_ptr<ByteSource> TextSource(std::string_view text);

// A file opened and judged by its handle, read from where it stands, decompressed when it begins
// as gzip's files do; it outlives the source.
std::unique_ptr<ByteSource> FileSource(files::InputFile& file);

}  // namespace cardsim::replay
