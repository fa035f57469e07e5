#include "cardctl/RecordingCommands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "cardctl/PrintLine.h"
#include "cardctl/report/ReportPage.h"
#include "files/OutputFile.h"
#include "files/SameFile.h"
#include "sim/files/RecordingCut.h"
#include "sim/files/RecordingMarks.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/SessionReport.h"
#include "sim/files/Words.h"

namespace {

constexpr std::string_view kMarkPlace = "mark:";

// Seconds as written on the command line, as microseconds.
std::optional<std::int64_t> Microseconds(const std::string& seconds) {
  double value = 0;
  const auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
  // The whole text must parse, so "5s" and an empty argument fail; from_chars accepts "inf" and
  // "nan", hence the finite check. The cap of 1e12 seconds gives 1e18 microseconds, which still
  // fits in 64 bits.
  if (error != std::errc() || end != seconds.data() + seconds.size() || !std::isfinite(value) ||
      value < 0 || value > 1e12) {
    return std::nullopt;
  }
  // Rounding keeps a product just under a whole number from losing a microsecond; 2.5 gives
  // 2500000.
  return static_cast<std::int64_t>(std::llround(value * 1e6));
}

// A place beside a mark, as "-60s" or "+10s" (the 's' may be left out): signed microseconds.
std::optional<std::int64_t> Offset(std::string text) {
  if (text.ends_with('s')) text.pop_back();
  const bool negative = text.starts_with('-');
  if (negative || text.starts_with('+')) text.erase(0, 1);
  const std::optional<std::int64_t> us = Microseconds(text);
  if (!us) return std::nullopt;
  return negative ? -*us : *us;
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

bool CutAroundMark(const std::string& path, const std::string& mark, const std::string& before,
                   const std::string& after, const std::string& out) {
  std::size_t number = 0;
  const std::string_view digits =
      std::string_view(mark).substr(std::min(mark.size(), kMarkPlace.size()));
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  const std::optional<std::int64_t> fromUs = Offset(before);
  const std::optional<std::int64_t> toUs = Offset(after);
  if (!mark.starts_with(kMarkPlace) || error != std::errc() ||
      end != digits.data() + digits.size() || !fromUs || !toUs || *toUs < *fromUs) {
    Print(Stream::Error,
          "cut: with a mark, FILE mark:N BEFORE AFTER OUT, such as mark:2 -60s +10s");
    return false;
  }
  const cardsim::replay::RecordingLines read = cardsim::replay::ReadRecordingFileLines(
      path, [](const recording::Event&, std::uint32_t) { return std::string(); });
  if (!read.error.empty()) {
    Print(Stream::Error, read.error);
    return false;
  }
  const std::vector<cardsim::replay::Mark> marks = cardsim::replay::MarksOf(read.notes);
  const auto found =
      std::find_if(marks.begin(), marks.end(),
                   [&](const cardsim::replay::Mark& each) { return each.number == number; });
  if (found == marks.end()) {
    Print(Stream::Error, path + ": holds no mark " + std::to_string(number) +
                             " (cardctl summary lists its marks)");
    return false;
  }
  const cardsim::replay::CutRecording cut = cardsim::replay::CutRecordingFile(
      path, std::max<std::int64_t>(found->atUs + *fromUs, 0), found->atUs + *toUs, out);
  if (!cut.error.empty()) {
    Print(Stream::Error, cut.error);
    return false;
  }
  Print(Stream::Out, cut.said);
  return true;
}

void PrintWarningsAndNotes(const std::string& path, const std::vector<std::string>& warnings,
                           const std::vector<cardsim::replay::PlacedNote>& notes) {
  for (const std::string& warning : warnings) Print(Stream::Out, warning);
  for (const std::string& note : cardsim::replay::NoteLines(path, notes)) Print(Stream::Out, note);
}
