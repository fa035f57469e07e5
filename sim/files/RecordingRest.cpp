/*
 * Hands a recording's calls on piece by piece, turning each event the stream reads into a Call
 * before the taker sees it, over a source made from a text or an owned file.
 */
#include "sim/files/RecordingRest.h"

#include <utility>

#include "sim/files/RecordingModel.h"

namespace cardsim::replay {

RecordingRest::RecordingRest(std::unique_ptr<files::InputFile> file,
                             std::unique_ptr<ByteSource> source, std::string sourceName)
    : file_(std::move(file)), stream_(std::move(source), std::move(sourceName)) {}

std::unique_ptr<RecordingRest> RecordingRest::OfText(std::string_view text,
                                                     std::string sourceName) {
  return std::unique_ptr<RecordingRest>(
      new RecordingRest(nullptr, TextSource(text), std::move(sourceName)));
}

std::unique_ptr<RecordingRest> RecordingRest::OfFile(files::InputFile file, std::string path) {
  // On the heap the file keeps its address, so the source reading it stays valid when ownership
  // moves.
  auto owned = std::make_unique<files::InputFile>(std::move(file));
  std::unique_ptr<ByteSource> source = FileSource(*owned);
  return std::unique_ptr<RecordingRest>(
      new RecordingRest(std::move(owned), std::move(source), std::move(path)));
}

bool RecordingRest::ReadOn(const CallSink& take) {
  // An ended reading stays ended: later calls read nothing.
  if (ended_) return false;
  ended_ = !stream_.ReadPiece(
      [&](const recording::Event& event, std::uint32_t line) { return take(CallOf(event, line)); });
  return !ended_;
}

}  // namespace cardsim::replay
