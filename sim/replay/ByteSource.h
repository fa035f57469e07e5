#pragma once

// Where a reader's text comes from: an open file, read by its handle, or a text in memory. Read
// forward a piece at a time, and started over from the beginning on request.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace cardsim::replay {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `most` bytes into `into`; 0 at the end, or when reading failed (Problem() says why).
  virtual std::size_t Read(char* into, std::size_t most) = 0;
  // Back to the first byte; false when the source cannot go back.
  virtual bool Rewind() = 0;
  // The whole text's size, when it is known.
  virtual std::optional<std::uint64_t> Size() const = 0;
  // Why the last read failed; empty when it did not.
  virtual std::string Problem() const = 0;
};

// A text in memory, the source's own copy.
std::unique_ptr<ByteSource> TextSource(std::string text);

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

// An open file, read from where it stands; `size` as its handle told it.
std::unique_ptr<ByteSource> FileSource(OpenFile file, std::optional<std::uint64_t> size);

}  // namespace cardsim::replay
