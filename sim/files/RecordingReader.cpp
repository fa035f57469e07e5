/*
 * Reads a recording piece by piece, cuts it into lines and checks each one: the first is the
 * header, and each later one is a note, which is collected, or a call, which goes to the caller's
 * taker. An unfinished line stays at the front of the buffer and the next piece is read in behind
 * it. The first problem ends the reading and is kept as a one-line error; a last line cut short
 * only gives a warning. The free functions wrap a text or a file in a stream, read it to its end
 * and take the collected lines.
 */
#include "sim/files/RecordingReader.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "recording/Format.h"
#include "sim/files/CallLine.h"
#include "sim/files/LineFields.h"

namespace cardsim::replay {

namespace {

// A piece at a time, and room for a line beyond the longest, which stops the reading before the
// buffer grows past it.
constexpr std::size_t kPiece = std::size_t{1} << 20;

}  // namespace

// Between two reads at most kLongestLine bytes are held over, so a full piece always fits behind
// them.
RecordingStream::RecordingStream(std::unique_ptr<ByteSource> source, std::string sourceName)
    : input_(std::move(source)),
      source_(std::move(sourceName)),
      buffer_(kPiece + recording::kLongestLine + 1, '\0') {}

// Returns whether to read on. `ended` says whether a '\n' closed the line, which decides if
// unreadable content counts as cut short.
bool RecordingStream::Line(std::string_view content, bool ended, const CallTaker& take) {
  ++line_;
  if (content.size() > recording::kLongestLine) {
    return Fail("the line is longer than " + std::to_string(recording::kLongestLine) + " bytes");
  }
  std::string problem;
  if (content.find_first_not_of(" \t\r") == std::string_view::npos) {
    problem =
        line_ == 1 ? "the file is empty; a recording starts with its header" : "an empty line";
  } else {
    problem = object_.Parse(content);
  }
  // A crash or a full disk may have cut the last line short: the recording ends before it.
  if (!problem.empty() && !ended && line_ > 1) {
    lines_.warnings.push_back(
        At("the last line is cut short; the recording ends at line " + std::to_string(line_ - 1)));
    return false;
  }
  if (problem.empty()) {
    LineFields fields(object_);
    if (line_ == 1) {
      ReadHeader(fields, lines_.header);
    } else if (ReadBodyLine(object_, fields, event_, note_) == LineHolds::Note) {
      if (!fields.Problem()) lines_.notes.push_back({std::move(note_), line_});
    } else if (!fields.Problem()) {
      // The taker sees a call only after all its fields passed, and its refusal is reported like a
      // field problem.
      std::string refused = take(event_, line_);
      if (!refused.empty()) fields.Fail(std::move(refused));
    }
    if (fields.Problem()) problem = *fields.Problem();
  }
  return problem.empty() || Fail(problem);
}

bool RecordingStream::Fail(std::string_view problem) {
  lines_.error = At(problem);
  return false;
}

std::string RecordingStream::At(std::string_view what) const {
  return source_ + ":" + std::to_string(line_) + ": " + std::string(what);
}

bool RecordingStream::ReadPiece(const CallTaker& take) {
  if (ended_) return false;
  // Appends behind the unfinished line, so that its two parts join into one.
  const std::size_t got = input_->Read(buffer_.data() + held_, kPiece);
  read_ += got;
  held_ += got;
  if (got == 0) {
    if (const std::string problem = input_->Problem(); !problem.empty()) {
      lines_.error = problem;
      ended_ = true;
      return false;
    }
  }
  const std::string_view text(buffer_.data(), held_);
  bool going = true;
  std::size_t start = 0;
  // The lines are views into the buffer, so they must be dealt with before the memmove below
  // overwrites them.
  for (std::size_t newline = 0;
       going && (newline = text.find('\n', start)) != std::string_view::npos; start = newline + 1) {
    going = Line(text.substr(start, newline - start), true, take);
  }
  std::memmove(buffer_.data(), buffer_.data() + start, held_ - start);
  held_ -= start;
  // With no '\n' within the longest length, the line is refused now by Line()'s length check,
  // before another read could overrun the buffer.
  if (going && held_ > recording::kLongestLine) going = Line({buffer_.data(), held_}, true, take);
  // At the end (the size the file had when it was opened), the last line may lack its '\n'.
  const std::optional<std::uint64_t> size = input_->Size();
  // With a known size the end is seen as soon as that many bytes are read; without one it takes a
  // read that gives nothing.
  if (going && (got == 0 || (size && read_ >= *size))) {
    if (held_ > 0) {
      // The result is not needed, as the reading ends here either way and an error is already in
      // `lines_`.
      Line({buffer_.data(), held_}, false, take);
    } else if (line_ == 0) {
      // Nothing was read at all: an empty first line brings up the error for an empty file.
      Line({}, true, take);
    }
    if (const std::string warning = input_->Warning(); !warning.empty() && lines_.error.empty())
      lines_.warnings.push_back(At(warning));
    going = false;
  }
  // Once set, further calls return false without touching the source.
  ended_ = !going;
  return going;
}

void RecordingStream::ReadAll(const CallTaker& take, const ReadSoFar& readSoFar) {
  bool going = true;
  while (going) {
    going = ReadPiece(take);
    // Called after the last piece too, including one that ended in an error.
    if (readSoFar) readSoFar(read_, Size());
  }
}

RecordingLines ReadRecordingLines(std::string_view text, std::string_view source,
                                  const CallTaker& take) {
  RecordingStream stream(TextSource(text), std::string(source));
  stream.ReadAll(take);
  return stream.TakeLines();
}

RecordingLines ReadRecordingFileLines(const std::string& path, const CallTaker& take,
                                      const ReadSoFar& readSoFar) {
  std::string problem;
  files::InputFile file = files::InputFile::Open(path, problem);
  if (!file.IsOpen()) {
    RecordingLines refused;
    refused.error = std::move(problem);
    return refused;
  }
  return ReadRecordingFileLines(file, path, take, readSoFar);
}

RecordingLines ReadRecordingFileLines(files::InputFile& file, const std::string& path,
                                      const CallTaker& take, const ReadSoFar& readSoFar) {
  RecordingStream stream(FileSource(file), path);
  stream.ReadAll(take, readSoFar);
  return stream.TakeLines();
}

}  // namespace cardsim::replay
