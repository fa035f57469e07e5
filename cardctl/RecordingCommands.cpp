#include "cardctl/RecordingCommands.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

#include "cardctl/PrintLine.h"
#include "sim/replay/RecordingCut.h"
#include "sim/replay/RecordingSummary.h"

namespace {

// Seconds as written on the command line, as microseconds.
std::optional<std::int64_t> Microseconds(const std::string& seconds) {
  double value = 0;
  const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
  if (error != std::errc() || end != seconds.data() + seconds.size() || !std::isfinite(value) ||
      value < 0 || value > 1e12) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(std::llround(value * 1e6));
}

}  // namespace

bool Summarize(const std::string& path) {
  const cardsim::replay::RecordingSummary summary = cardsim::replay::SummarizeRecordingFile(path);
  if (!summary.error.empty()) {
    Print(stderr, summary.error);
    return false;
  }
  for (const std::string& line : summary.lines) Print(stdout, line);
  return true;
}

bool Cut(const std::string& path, const std::string& from, const std::string& to,
         const std::string& out) {
  const std::optional<std::int64_t> fromUs = Microseconds(from);
  const std::optional<std::int64_t> toUs = Microseconds(to);
  if (!fromUs || !toUs || *toUs < *fromUs) {
    Print(stderr, "cut: FROM and TO are seconds from the recording's start, FROM no later than TO");
    return false;
  }
  const cardsim::replay::CutRecording cut =
      cardsim::replay::CutRecordingFile(path, *fromUs, *toUs, out);
  if (!cut.error.empty()) {
    Print(stderr, cut.error);
    return false;
  }
  Print(stdout, cut.said);
  return true;
}

void PrintWarningsAndNotes(const std::string& path, const cardsim::replay::RecordingLines& read) {
  for (const std::string& warning : read.warnings) Print(stdout, warning);
  for (const std::string& note : cardsim::replay::NoteLines(path, read.notes)) Print(stdout, note);
}
