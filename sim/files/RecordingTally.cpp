/*
 * Counts the first part from the recording's own lists, then runs its rest to the end through a
 * callback that adds to the same tally.
 */
#include "sim/files/RecordingTally.h"

#include <algorithm>

#include "driver/Errors.h"

namespace cardsim::replay {

RecordingTally TallyRecording(const Recording& recording, const ReadSoFar& readSoFar) {
  RecordingTally tally;
  tally.cards = recording.cards.size();
  tally.calls = recording.calls.size();
  for (const RecordedCard& card : recording.cards) tally.events += card.events.size();
  tally.lengthUs = recording.lengthUs;
  tally.warnings = recording.warnings;
  tally.notes = recording.notes;
  if (!recording.rest) return tally;
  RecordingRest& rest = *recording.rest;
  const auto count = [&](const Call& call) {
    tally.lengthUs = std::max(tally.lengthUs, call.returnUs);
    // A wait on card 5 of 2 adds nothing, nor does one aborted or already pending; a failure with
    // 31 adds one.
    if (!call.IsWait()) {
      ++tally.calls;
    } else if (call.on >= 0 && static_cast<std::size_t>(call.on) < tally.cards &&
               (call.result != 0 || (call.lastError != driver::kAborted &&
                                     call.lastError != driver::kAlreadyPending))) {
      ++tally.events;
    }
    return std::string();
  };
  while (rest.ReadOn(count)) {
    if (readSoFar) readSoFar(rest.BytesRead(), rest.Size());
  }
  const RecordingLines& lines = rest.Lines();
  // The stream's lines cover all it has read, so they replace the first part's.
  tally.warnings = lines.warnings;
  tally.notes = lines.notes;
  tally.error = lines.error;
  return tally;
}

}  // namespace cardsim::replay
