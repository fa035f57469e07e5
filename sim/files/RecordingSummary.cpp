/*
 * Turns a recording into lines of text in two stages. SummaryCounter::Add takes each call as the
 * reader gives it and keeps counts under the card it names, or apart when its operation takes no
 * card; the words are made from those counts afterwards, so Lines and Rows belong after the last
 * Add. SummarizeRecordingFile runs both stages and puts the header's lines first and the reader's
 * warnings last. NoteLines needs just the notes and shares no state with the counter.
 */
#include "sim/files/RecordingSummary.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <map>
#include <optional>

#include "driver/DeviceKinds.h"
#include "driver/Errors.h"
#include "driver/Operations.h"
#include "sim/files/HeaderWords.h"
#include "sim/files/RecordingMarks.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

// The first parameter of that role, as a position that indexes an event's inputs and outputs
// alike; nullopt when the operation has none, as with a call of no card.
std::optional<std::size_t> ParameterOf(const driver::Description& operation, driver::Role role) {
  for (std::size_t i = 0; i < operation.parameters.size(); ++i)
    if (operation.parameters[i].role == role) return i;
  return std::nullopt;
}

}  // namespace

// The errors the driver documents, in words.
std::string ErrorWords(std::uint32_t error) {
  switch (error) {
    case driver::kAborted:
      return "995 (aborted)";
    case driver::kAlreadyPending:
      return "1 (a request was pending)";
    case driver::kNoSuchCard:
      return "20 (no such card)";
    case driver::kCardFailed:
      return "31 (the card does not answer)";
    case driver::kBadArgument:
      return "87 (a bad argument)";
    case driver::kMissingOperation:
      return "127 (the library lacks the operation)";
    default:
      return std::to_string(error);
  }
}

void SummaryCounter::Add(const recording::Event& event) {
  const driver::Description& operation = *event.operation;
  // Minimum and maximum, so the span holds whatever order the calls come in: one from 2 s to 3 s
  // and one from 1 s to 9 s give 1 s to 9 s either way round. The optional tells a first call at 0
  // from no call.
  firstUs_ = std::min(firstUs_.value_or(event.callUs), event.callUs);
  lastUs_ = std::max(lastUs_, event.returnUs);
  ++calls_;
  const std::optional<std::size_t> cardParameter = ParameterOf(operation, driver::Role::Card);
  if (!cardParameter) {
    ++cardless_[driver::IndexOf(operation)];
    if (operation.name == driver::operations::GetNumCards::kName && !cardCount_)
      cardCount_ = static_cast<std::uint32_t>(event.result.integer);
    return;
  }
  // Makes the entry on a card's first call, so an index that no card answers to still gets its
  // row.
  CardCounts& card = cards_[static_cast<std::int32_t>(event.inputs[*cardParameter].integer)];
  ++card.calls[driver::IndexOf(operation)];
  // A nonzero result is success. The first such query settles the ID and name; later ones are just
  // counted.
  if (operation.name == driver::operations::QueryCardInfo::kName && event.result.integer != 0 &&
      !card.deviceId) {
    card.deviceId = static_cast<std::uint32_t>(
        event.outputs[*ParameterOf(operation, driver::Role::Out)].value_or(0));
    const std::string& bytes = event.bytes.value_or(std::string());
    // The name ends at its first NUL; without one, find gives npos and the whole is kept.
    card.name = Printable(bytes.substr(0, bytes.find('\0')));
  }
  if (operation.call == driver::Call::Waits) {
    // A wait's zero result is a failure, filed under its error; others are interrupts, with or
    // without bytes.
    if (event.result.integer == 0) {
      ++card.failures[event.lastError];
    } else {
      ++card.interrupts;
      card.bytes += event.bytes ? event.bytes->size() : 0;
    }
  }
}

std::vector<std::string> SummaryCounter::Lines(const std::string& path,
                                               const RecordingLines& read) const {
  std::vector<std::string> lines;
  lines.push_back(
      path + ": started " + Printable(read.header.started) + "; " +
      (firstUs_ ? Seconds(lastUs_ - *firstUs_) + " from the first call to the last return (" +
                      Seconds(*firstUs_) + " to " + Seconds(lastUs_) + ")"
                : std::string("no call")) +
      "; " + Plural(calls_, "call", "calls") + ", " + Plural(read.notes.size(), "note", "notes"));
  lines.push_back(cardCount_ ? "GetNumCards answered " + std::to_string(*cardCount_)
                             : std::string("GetNumCards was not asked"));
  for (const SummaryRow& row : Rows()) {
    lines.push_back("card " + std::to_string(row.card) + ", " + row.kind + ": " + row.received +
                    "; " + row.failures);
    lines.push_back("  calls: " + row.calls);
  }
  if (std::any_of(cardless_.begin(), cardless_.end(), [](std::size_t n) { return n > 0; }))
    lines.push_back("calls of no card: " + CallsOf(cardless_));
  for (const Mark& mark : MarksOf(read.notes)) {
    lines.push_back("mark " + std::to_string(mark.number) + " at " + Seconds(mark.atUs) +
                    " (line " + std::to_string(mark.line) + "): " + Printable(mark.what));
  }
  return lines;
}

std::vector<SummaryRow> SummaryCounter::Rows() const {
  std::vector<SummaryRow> rows;
  rows.reserve(cards_.size());
  for (const auto& [index, card] : cards_)
    rows.push_back({index, KindOf(card), Received(card), Failures(card), CallsOf(card.calls)});
  return rows;
}

std::string SummaryCounter::KindOf(const CardCounts& card) {
  if (!card.deviceId) return "of no kind (no query answered)";
  const driver::DeviceKind kind = driver::KindOfDevice(*card.deviceId);
  // Holds at most "0xFFFFFFFF" and its NUL, 11 characters; a short ID is padded, 0x12 to 0x0012.
  char id[16];
  std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(*card.deviceId));
  const std::string what = kind.isWatchdog ? std::string("watchdog")
                           : kind.cosGroups > 0
                               ? "change of state, " + Plural(kind.cosGroups, "group", "groups")
                               : std::string("generic");
  return what + " (device ID " + id + ", \"" + card.name + "\")";
}

std::string SummaryCounter::Received(const CardCounts& card) {
  std::string words = Plural(card.interrupts, "interrupt", "interrupts");
  if (card.bytes > 0)
    words +=
        ", " + std::to_string(card.bytes) + (card.bytes == 1 ? " byte" : " bytes") + " of inputs";
  return words;
}

std::string SummaryCounter::Failures(const CardCounts& card) {
  // Needed before the pop_back below, which must find a comma to drop. The map sorts by error: two
  // 31s and one 995 read "failed waits: 2 with error 31 (the card does not answer), 1 with error
  // 995 (aborted)".
  if (card.failures.empty()) return "no failed wait";
  std::string words = "failed waits:";
  // Built up in place: GCC 12 sees a false overlap in " " + number (-Wrestrict).
  for (const auto& [error, count] : card.failures) {
    words += ' ';
    words += std::to_string(count);
    words += " with error ";
    words += ErrorWords(error);
    words += ',';
  }
  words.pop_back();
  return words;
}

std::string SummaryCounter::CallsOf(const std::array<std::size_t, kOperationCount>& calls) {
  std::string words;
  // Add counts at driver::IndexOf, and the same position names the operation here.
  for (std::size_t i = 0; i < kOperationCount; ++i) {
    if (calls[i] == 0) continue;
    if (!words.empty()) words += ", ";
    words += std::string(driver::kOperations[i].name) + " " + std::to_string(calls[i]);
  }
  return words.empty() ? "none" : words;
}

std::string Seconds(std::int64_t us) {
  char text[32];
  // Rounded to the millisecond: 12345678 becomes "12.346 s".
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(us) / 1e6);
  return text;
}

RecordingSummary SummarizeRecordingFile(const std::string& path) {
  SummaryCounter counter;
  const RecordingLines read =
      ReadRecordingFileLines(path, [&](const recording::Event& event, std::uint32_t) {
        counter.Add(event);
        // An empty answer lets the reading go on.
        return std::string();
      });
  // After a problem the counts cover part of the file, so they are dropped.
  if (!read.error.empty()) return {{}, read.error};
  RecordingSummary summary{HeaderLines(path, read.header), {}};
  const std::vector<std::string> counted = counter.Lines(path, read);
  summary.lines.insert(summary.lines.end(), counted.begin(), counted.end());
  summary.lines.insert(summary.lines.end(), read.warnings.begin(), read.warnings.end());
  return summary;
}

std::vector<std::string> NoteLines(const std::string& path, const std::vector<PlacedNote>& notes) {
  const std::size_t listed = std::min(notes.size(), kNotesListed);
  std::vector<std::string> lines;
  lines.reserve(listed + 1);
  for (std::size_t i = 0; i < listed; ++i) {
    const PlacedNote& placed = notes[i];
    lines.push_back(path + ":" + std::to_string(placed.line) + ": note at " +
                    Seconds(placed.note.atUs) + ": " + Printable(placed.note.text));
  }
  // 23 notes give 20 lines and one for the other 3.
  if (notes.size() > listed)
    lines.push_back(path + ": and " + Plural(notes.size() - listed, "more note", "more notes"));
  return lines;
}

}  // namespace cardsim::replay
