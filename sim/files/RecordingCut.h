#pragma once

// A time range of a recording as a recording of its own, to send instead of a long one: the
// header, the panel's discovery (the recording's first calls while they are GetNumCards,
// QueryCardInfo, WDGInit and the port probe's InPortB, with the notes among them), then every
// call made and every note written within the range. Each line is copied as it stands, times
// included, so the cut's times are the session's.

#include <cstdint>
#include <string>

namespace cardsim::replay {

struct CutRecording {
  std::string said;   // for a person: what the cut holds
  std::string error;  // the one-line problem, when no cut was written
};

CutRecording CutRecordingFile(const std::string& path, std::int64_t fromUs, std::int64_t toUs,
                              const std::string& out);

}  // namespace cardsim::replay
