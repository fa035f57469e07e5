#include "sim/files/RecordingCut.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "driver/Operations.h"
#include "files/InputFile.h"
#include "files/OutputFile.h"
#include "files/SameFile.h"
#include "sim/files/ByteSource.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/RecordingReader.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/Words.h"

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

// Copies the lines `kept` of `from`, read from its start, to `to`; the problem, or empty.
std::string CopyLines(files::InputFile& from, const KeptLines& kept, files::OutputFile& to) {
  if (!from.Rewind()) return from.Problem();
  // A compressed recording's lines are copied as text.
  const std::unique_ptr<ByteSource> source = FileSource(from);
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<char> piece(kPiece);
  std::string copied;
  std::uint32_t line = 1;
  const auto& runs = kept.Runs();
  auto run = runs.begin();
  while (run != runs.end()) {
    const std::size_t got = source->Read(piece.data(), piece.size());
    if (got == 0) {
      if (std::string problem = source->Problem(); !problem.empty()) return problem;
      break;
    }
    for (std::size_t at = 0; at < got && run != runs.end();) {
      const auto begin = piece.begin() + static_cast<std::ptrdiff_t>(at);
      const auto end = std::find(begin, piece.begin() + static_cast<std::ptrdiff_t>(got), '\n');
      const bool wanted = line >= run->first;
      if (wanted) copied.append(begin, end);
      at = static_cast<std::size_t>(end - piece.begin());
      if (at == got) break;  // the line goes on in the next piece
      if (wanted) copied += '\n';
      if (line == run->second) ++run;
      ++line;
      ++at;
    }
    if (copied.size() >= kPiece) {
      if (!to.Write(copied)) return to.Problem();
      copied.clear();
    }
  }
  // The file's last line may lack its '\n'; the cut's never does.
  if (run != runs.end() && line >= run->first) copied += '\n';
  if (!to.Write(copied)) return to.Problem();
  return {};
}

}  // namespace

CutRecording CutRecordingFile(const std::string& path, std::int64_t fromUs, std::int64_t toUs,
                              const std::string& out) {
  if (files::IsSameFile(path, out))
    return {{}, out + ": is the recording itself; name another file"};

  std::string problem;
  files::InputFile file = files::InputFile::Open(path, problem);
  if (!file.IsOpen()) return {{}, problem};
  KeptLines kept;
  kept.Add(1);                     // the header
  std::uint32_t discoveryEnd = 0;  // the line of the first call after the discovery
  std::size_t discovery = 0;
  const RecordingLines read =
      ReadRecordingFileLines(file, path, [&](const recording::Event& event, std::uint32_t line) {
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

  files::OutputFile to = files::OutputFile::Create(out);
  if (!to.IsOpen()) return {{}, to.Problem()};
  problem = CopyLines(file, kept, to);
  if (!problem.empty()) return {{}, problem};
  if (!to.PutInPlace()) return {{}, to.Problem()};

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
