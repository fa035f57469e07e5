#pragma once

// A recording's calls read on from where its reading stands, a piece at a time, each as replay
// needs it: a replay reads its recording as it goes, so the recording's length is bounded by the
// disk and never by the memory of the process that replays it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "files/InputFile.h"
#include "sim/files/ByteSource.h"
#include "sim/files/RecordingReader.h"

namespace cardsim::replay {

struct Call;

class RecordingRest {
 public:
  // Takes each call read, in file order; a problem it returns ends the reading as that line's.
  using CallSink = std::function<std::string(Call call)>;

  // A text in memory, which outlives the reading.
  static std::unique_ptr<RecordingRest> OfText(std::string_view text, std::string sourceName);
  // A file opened and judged by its handle, read from where it stands.
  static std::unique_ptr<RecordingRest> OfFile(files::InputFile file, std::string path);

  // Reads one piece, giving each call in it to `take`; false once the reading has ended, at the
  // text's end or at its first problem.
  bool ReadOn(const CallSink& take);
  bool Ended() const { return ended_; }
  // The header, the notes and warnings, and the problem, of what is read so far.
  const RecordingLines& Lines() const { return stream_.Lines(); }
  std::uint64_t BytesRead() const { return stream_.BytesRead(); }
  std::uint64_t Size() const { return stream_.Size(); }

 private:
  RecordingRest(std::unique_ptr<files::InputFile> file, std::unique_ptr<ByteSource> source,
                std::string sourceName);

  std::unique_ptr<files::InputFile> file_;  // the source reads it: declared before the stream
  RecordingStream stream_;
  bool ended_ = false;
};

}  // namespace cardsim::replay
