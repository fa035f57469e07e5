#pragma once

// Reading a recording's text (recording/Format.h): its header, each call as the event the
// recorder wrote it from, in file order, the recorder's notes, and the first problem. Every line
// is checked whole, so a mistake gives one clear line instead of a replay that quietly differs
// from what the file says. What a replay makes of the calls is sim/files/RecordingModel.h's.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/InputFile.h"
#include "recording/Event.h"

namespace cardsim::replay {

struct RecordingHeader {
  std::string started;  // as written: UTC, 2026-12-21T04:10:00.123Z
  std::string clock;
  std::string talwdm;  // the libraries' paths, UTF-8
  std::string kevra32;
  // Every text field as written, in the format's order: for a person.
  std::vector<std::pair<std::string, std::string>> texts;
};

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

RecordingLines ReadRecordingLines(std::string_view text, std::string_view source,
                                  const CallTaker& take);
// Told after each piece of a file is read: its bytes read so far, and the file's size.
using ReadSoFar = std::function<void(std::uintmax_t read, std::uintmax_t size)>;

// The same from a file, read a piece at a time: its text is never held whole. A problem names
// the file as its source.
RecordingLines ReadRecordingFileLines(const std::string& path, const CallTaker& take,
                                      const ReadSoFar& readSoFar = {});
// The same of a file opened as `path`, from where its reading is.
RecordingLines ReadRecordingFileLines(files::InputFile& file, const std::string& path,
                                      const CallTaker& take, const ReadSoFar& readSoFar = {});

}  // namespace cardsim::replay
