/*
 * Builds a session report by feeding a recording's calls to a maker while the file is read, then
 * finishing it with what the reader collected.
 */
#include "sim/files/RecordingReader.h"
#include "sim/files/SessionReport.h"

namespace cardsim::replay {

ReadReport ReadSessionReport(const std::string& path) {
  SessionReportMaker maker;
  const RecordingLines read =
      ReadRecordingFileLines(path, [&](const recording::Event& event, std::uint32_t) {
        maker.Take(event);
        // An empty string accepts the call; other text would stop the reading.
        return std::string();
      });
  if (!read.error.empty()) return {{}, read.error};
  return {maker.Finish(path, read), {}};
}

}  // namespace cardsim::replay
