#include "sim/files/RecordingCut.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "driver/Operations.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/RecordingReader.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

bool IsDiscovery(const driver::Description& operation) {
  namespace operations = driver::operations;
  return operation.name == operations::GetNumCards::kName ||
         operation.name == operations::QueryCardInfo::kName ||
         operation.name == operations::WDGInit::kName ||
         operation.name == operations::InPortB::kName;
}

}  // namespace

CutRecording CutRecordingFile(const std::string& path, std::int64_t fromUs, std::int64_t toUs,
                              const std::string& out) {
  std::error_code error;
  if (std::filesystem::equivalent(path, out, error))
    return {{}, out + ": is the recording itself; name another file"};

  std::vector<std::uint32_t> kept{1};  // the lines to copy: the header, and those below
  std::uint32_t discoveryEnd = 0;      // the line of the first call after the discovery
  const RecordingLines read =
      ReadRecordingFileLines(path, [&](const recording::Event& event, std::uint32_t line) {
        if (discoveryEnd == 0 && !IsDiscovery(*event.operation)) discoveryEnd = line;
        if (discoveryEnd == 0 || (event.callUs >= fromUs && event.callUs <= toUs))
          kept.push_back(line);
        return std::string();
      });
  if (!read.error.empty()) return {{}, read.error};
  for (const PlacedNote& placed : read.notes) {
    const bool inDiscovery = discoveryEnd == 0 || placed.line < discoveryEnd;
    if (inDiscovery || (placed.note.atUs >= fromUs && placed.note.atUs <= toUs))
      kept.push_back(placed.line);
  }
  std::sort(kept.begin(), kept.end());

  std::ifstream from(path, std::ios::binary);
  std::ofstream to(out, std::ios::binary | std::ios::trunc);
  if (!to) return {{}, out + ": cannot be written"};
  std::string text;
  std::uint32_t line = 0;
  for (const std::uint32_t wanted : kept) {
    while (line < wanted && std::getline(from, text)) ++line;
    to << text << '\n';
  }
  to.close();
  if (!from || !to) return {{}, out + ": cannot be written whole"};

  // What was written is a recording the bank replays.
  const LoadedRecording written = ReadRecordingFile(out);
  if (!written.error.empty()) return {{}, written.error};
  const auto discovery =
      static_cast<std::size_t>(std::count_if(kept.begin() + 1, kept.end(), [&](std::uint32_t line) {
        return discoveryEnd == 0 || line < discoveryEnd;
      }));
  return {out + ": the header, " + Plural(discovery, "line", "lines") + " of the discovery and " +
              std::to_string(kept.size() - 1 - discovery) + " of the calls and notes from " +
              Seconds(fromUs) + " to " + Seconds(toUs),
          {}};
}

}  // namespace cardsim::replay
