#pragma once

// Reading a recording's text (recording/Format.h) as a stream: its header, each call as the
// event the recorder wrote it from, in file order, the recorder's notes, and the first problem.
// Every line is checked whole, so a mistake gives one clear line instead of a replay that
// quietly differs from what the file says. The text is read a piece at a time and never held
// whole, so a recording's length is bounded by the disk alone. What a replay makes of the calls
// is sim/files/RecordingModel.h's.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recording/Event.h"
#include "sim/files/ByteSource.h"
#include "sim/files/FlatObject.h"
#include "sim/files/HeaderLine.h"

namespace cardsim::replay {

struct PlacedNote {
  recording::Note note;
  std::uint32_t line = 0;
};

// What reading gave besides the calls.
struct RecordingLines {
  RecordingHeader header;
  std::vector<PlacedNote> notes;
  std::vector<std::string> warnings;  // "source:LINE: what", of a text that still reads
  std::string error;                  // "source:LINE: problem"; empty when the text reads
};

// Takes each call, in file order, with its line. A problem it returns (a call the taker cannot
// take) ends the reading as that line's problem; an empty one goes on.
using CallTaker = std::function<std::string(const recording::Event& event, std::uint32_t line)>;

// Told after each piece is read: its bytes read so far, and the text's size.
using ReadSoFar = std::function<void(std::uint64_t read, std::uint64_t size)>;

// A recording read a piece at a time from its source.
class RecordingStream {
 public:
  RecordingStream(std::unique_ptr<ByteSource> source, std::string sourceName);

  // Reads to the end, giving each call to `take`, and tells how far it is after each piece.
  void ReadAll(const CallTaker& take, const ReadSoFar& readSoFar = {});
  // Reads the next piece of the text; false once the reading has ended, at the text's end or at
  // its first problem.
  bool ReadPiece(const CallTaker& take);
  // The header, the notes and warnings, the problem, of what is read so far.
  const RecordingLines& Lines() const { return lines_; }
  RecordingLines TakeLines() { return std::move(lines_); }
  std::uint64_t BytesRead() const { return read_; }
  std::uint64_t Size() const { return std::max(input_->Size().value_or(read_), read_); }

 private:
  // One line, without its '\n'; `ended` when the '\n' followed. False once the reading ends.
  bool Line(std::string_view content, bool ended, const CallTaker& take);
  bool Fail(std::string_view problem);
  std::string At(std::string_view what) const;

  std::unique_ptr<ByteSource> input_;
  std::string source_;
  std::string buffer_;
  std::size_t held_ = 0;  // bytes of the buffer not yet read as lines
  std::uint64_t read_ = 0;
  std::uint32_t line_ = 0;
  bool ended_ = false;
  RecordingLines lines_;
  FlatObject object_;
  recording::Event event_;
  recording::Note note_;
};

// A whole text, or a whole file, read through; a problem of the file names it as its source.
RecordingLines ReadRecordingLines(std::string_view text, std::string_view source,
                                  const CallTaker& take);
RecordingLines ReadRecordingFileLines(const std::string& path, const CallTaker& take,
                                      const ReadSoFar& readSoFar = {});
// The same of a file opened as `path`, from where its reading is.
RecordingLines ReadRecordingFileLines(files::InputFile& file, const std::string& path,
                                      const CallTaker& take, const ReadSoFar& readSoFar = {});

}  // namespace cardsim::replay
