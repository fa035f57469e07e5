#pragma once

// One line of the recording (a JSON object and its '\n') written into a buffer the caller
// gives: it allocates nothing, takes no lock and keeps nothing of its own between lines, so that
// the exit may format a line as any caller does.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace recorder {

class LineWriter {
 public:
  // The most a text takes of a line, escaped: a longer one is cut there (at a character's start)
  // and ends in kClipped, so that every line stays one the bank reads.
  static constexpr std::size_t kLongestText = 4096;
  static constexpr std::string_view kClipped = "...(clipped)";

  explicit LineWriter(std::span<char> buffer);

  void Integer(std::string_view name, std::int64_t value);
  // Written so that it reads back exactly; when it is not finite, which JSON cannot hold, as the
  // format's word for it (recording::NonFiniteWord).
  void Real(std::string_view name, double value);
  // UTF-8 text, escaped as JSON needs, clipped at kLongestText.
  void Text(std::string_view name, std::string_view text);
  // Bytes as upper-case hexadecimal digit pairs.
  void Hex(std::string_view name, std::string_view bytes);

  // Closes the object and ends the line; its length, or 0 when it did not fit.
  std::size_t Finish();

 private:
  void Name(std::string_view name);
  void Put(char c);
  void Put(std::string_view text);

  std::span<char> buffer_;
  std::size_t length_ = 0;
  bool fits_ = true;
};

}  // namespace recorder
