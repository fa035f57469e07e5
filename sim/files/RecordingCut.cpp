#include "sim/files/RecordingCut.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "driver/Operations.h"
#include "files/InputFile.h"
#include "files/OutputFile.h"
#include "files/SameFile.h"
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

// Copies the lines `kept` (ascending, from 1) of `from`, read from its start, to `to`; the
// problem, or empty.
std::string CopyLines(files::InputFile& from, const std::vector<std::uint32_t>& kept,
                      files::OutputFile& to) {
  if (!from.Rewind()) return from.Problem();
  constexpr std::size_t kPiece = std::size_t{1} << 20;
  std::vector<char> piece(kPiece);
  std::string copied;
  std::uint32_t line = 1;
  auto wanted = kept.begin();
  while (wanted != kept.end()) {
    const std::optional<std::size_t> got = from.Read(piece.data(), piece.size());
    if (!got) return from.Problem();
    if (*got == 0) break;
    for (std::size_t at = 0; at < *got && wanted != kept.end();) {
      const auto begin = piece.begin() + static_cast<std::ptrdiff_t>(at);
      const auto end = std::find(begin, piece.begin() + static_cast<std::ptrdiff_t>(*got), '\n');
      if (line == *wanted) copied.append(begin, end);
      at = static_cast<std::size_t>(end - piece.begin());
      if (at == *got) break;  // the line goes on in the next piece
      if (line == *wanted) {
        copied += '\n';
        ++wanted;
      }
      ++line;
      ++at;
    }
    if (copied.size() >= kPiece) {
      if (!to.Write(copied)) return to.Problem();
      copied.clear();
    }
  }
  // The file's last line may lack its '\n'; the cut's never does.
  if (wanted != kept.end() && line == *wanted) copied += '\n';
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
  std::vector<std::uint32_t> kept{1};  // the lines to copy: the header, and those below
  std::uint32_t discoveryEnd = 0;      // the line of the first call after the discovery
  const RecordingLines read =
      ReadRecordingFileLines(file, path, [&](const recording::Event& event, std::uint32_t line) {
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

  files::OutputFile to = files::OutputFile::Create(out);
  if (!to.IsOpen()) return {{}, to.Problem()};
  problem = CopyLines(file, kept, to);
  if (!problem.empty()) return {{}, problem};
  if (!to.PutInPlace()) return {{}, to.Problem()};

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
