#include "sim/replay/RecordingCut.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "driver/Operations.h"
#include "sim/Words.h"
#include "sim/replay/Recording.h"
#include "sim/replay/RecordingReader.h"
#include "sim/replay/RecordingSummary.h"

namespace cardsim::replay {

namespace {

// The lines to copy, as runs of lines one after the other: a time range of a recording is mostly
// one run, so the cut of a long one holds few.
class KeptLines {
 public:
  void Add(std::uint32_t line) {
    ++count_;
    if (!runs_.empty() && runs_.back().second + 1 == line) {
      runs_.back().second = line;
    } else {
      runs_.emplace_back(line, line);
    }
  }
  // In the file's order; Add() gave them in it but for the notes, read apart.
  void Sort() { std::sort(runs_.begin(), runs_.end()); }
  std::size_t Count() const { return count_; }
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& Runs() const { return runs_; }

 private:
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs_;  // first and last line
  std::size_t count_ = 0;
};

}  // namespace

CutRecording CutRecordingFile(const std::string& path, std::int64_t fromUs, std::int64_t toUs,
                              const std::string& out) {
  std::error_code error;
  if (std::filesystem::equivalent(path, out, error))
    return {{}, out + ": is the recording itself; name another file"};

  KeptLines kept;
  kept.Add(1);                     // the header
  std::uint32_t discoveryEnd = 0;  // the line of the first call after the discovery
  std::size_t discovery = 0;
  const RecordingLines read =
      ReadRecordingFileLines(path, [&](const recording::Event& event, std::uint32_t line) {
        if (discoveryEnd == 0 && !IsDiscovery(*event.operation)) discoveryEnd = line;
        if (discoveryEnd == 0) {
          ++discovery;
          kept.Add(line);
        } else if (event.callUs >= fromUs && event.callUs <= toUs) {
          kept.Add(line);
        }
        return std::string();
      });
  if (!read.error.empty()) return {{}, read.error};
  for (const PlacedNote& placed : read.notes) {
    const bool inDiscovery = discoveryEnd == 0 || placed.line < discoveryEnd;
    discovery += inDiscovery ? 1 : 0;
    if (inDiscovery || (placed.note.atUs >= fromUs && placed.note.atUs <= toUs))
      kept.Add(placed.line);
  }
  kept.Sort();

  std::ifstream from(path, std::ios::binary);
  std::ofstream to(out, std::ios::binary | std::ios::trunc);
  if (!to) return {{}, out + ": cannot be written"};
  std::string text;
  std::uint32_t line = 0;
  for (const auto& [first, last] : kept.Runs()) {
    while (line < last && std::getline(from, text)) {
      if (++line >= first) to << text << '\n';
    }
  }
  to.close();
  if (!from || !to) return {{}, out + ": cannot be written whole"};

  // What was written is a recording the bank replays.
  const RecordingLines written = ReadRecordingFileLines(
      out, [](const recording::Event&, std::uint32_t) { return std::string(); });
  if (!written.error.empty()) return {{}, written.error};
  return {out + ": the header, " + Plural(discovery, "line", "lines") + " of the discovery and " +
              std::to_string(kept.Count() - 1 - discovery) + " of the calls and notes from " +
              Seconds(fromUs) + " to " + Seconds(toUs),
          {}};
}

}  // namespace cardsim::replay
