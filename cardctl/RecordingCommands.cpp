#include "cardctl/RecordingCommands.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "cardctl/PrintLine.h"
#include "cardctl/report/ReportPage.h"
#include "files/OutputFile.h"
#include "files/SameFile.h"
#include "sim/files/RecordingCut.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/SessionReport.h"
#include "sim/files/Words.h"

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
    Print(Stream::Error, summary.error);
    return false;
  }
  for (const std::string& line : summary.lines) Print(Stream::Out, line);
  return true;
}

bool Cut(const std::string& path, const std::string& from, const std::string& to,
         const std::string& out) {
  const std::optional<std::int64_t> fromUs = Microseconds(from);
  const std::optional<std::int64_t> toUs = Microseconds(to);
  if (!fromUs || !toUs || *toUs < *fromUs) {
    Print(Stream::Error,
          "cut: FROM and TO are seconds from the recording's start, FROM no later than TO");
    return false;
  }
  const cardsim::replay::CutRecording cut =
      cardsim::replay::CutRecordingFile(path, *fromUs, *toUs, out);
  if (!cut.error.empty()) {
    Print(Stream::Error, cut.error);
    return false;
  }
  Print(Stream::Out, cut.said);
  return true;
}

bool WriteReport(const std::string& path, const std::string& out) {
  if (files::IsSameFile(path, out)) {
    Print(Stream::Error, out + ": is the recording itself; name another file");
    return false;
  }
  const cardsim::replay::ReadReport read = cardsim::replay::ReadSessionReport(path);
  if (!read.error.empty()) {
    Print(Stream::Error, read.error);
    return false;
  }
  const std::string page = ReportPage(path, read.report);
  files::OutputFile file = files::OutputFile::Create(out);
  if (!file.IsOpen() || !file.Write(page) || !file.PutInPlace()) {
    Print(Stream::Error, file.Problem());
    return false;
  }
  Print(Stream::Out, out + ": the report of " +
                         cardsim::Plural(read.report.cards.size(), "card", "cards") + " over " +
                         cardsim::replay::Seconds(read.report.endUs) + ", " +
                         std::to_string(page.size() / 1024) + " KiB");
  return true;
}

void PrintWarningsAndNotes(const std::string& path, const cardsim::replay::Recording& recording) {
  for (const std::string& warning : recording.warnings) Print(Stream::Out, warning);
  for (const std::string& note : cardsim::replay::NoteLines(path, recording.notes))
    Print(Stream::Out, note);
}
