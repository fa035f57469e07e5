#pragma once

// What a recording holds, for a person: the machine it was made on, per card its kind, its calls
// per operation, the interrupts and change-of-state bytes its waits received and the errors its
// failed waits left; the session's span; the recorder's notes. Read a piece at a time, so any
// length will do.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "driver/Operations.h"
#include "recording/Event.h"
#include "sim/files/RecordingReader.h"

namespace cardsim::replay {

// A card's part of the summary, in words.
struct SummaryRow {
  std::int32_t card = 0;
  std::string kind;      // generic (device ID 0x7000, "Generic Card")
  std::string received;  // 24 interrupts, 21 bytes of inputs
  std::string failures;  // failed waits: 1 with error 995 (aborted)
  std::string calls;     // QueryCardInfo 1, WaitForIRQ 25, AbortRequest 2
};

// Counts the calls of a recording as they are read, for its summary.
class SummaryCounter {
 public:
  void Add(const recording::Event& event);

  std::vector<SummaryRow> Rows() const;
  // The summary's lines but the reader's warnings.
  std::vector<std::string> Lines(const std::string& path, const RecordingLines& read) const;

 private:
  static constexpr std::size_t kOperationCount = std::size(driver::kOperations);

  struct CardCounts {
    std::optional<std::uint32_t> deviceId;  // its first query's that succeeded
    std::string name;
    std::array<std::size_t, kOperationCount> calls{};
    std::size_t interrupts = 0;
    std::uint64_t bytes = 0;
    std::map<std::uint32_t, std::size_t> failures;  // error: waits
  };

  static std::string KindOf(const CardCounts& card);
  static std::string Received(const CardCounts& card);
  static std::string Failures(const CardCounts& card);
  static std::string CallsOf(const std::array<std::size_t, kOperationCount>& calls);

  std::map<std::int32_t, CardCounts> cards_;
  std::array<std::size_t, kOperationCount> cardless_{};
  std::optional<std::uint32_t> cardCount_;
  std::optional<std::int64_t> firstUs_;
  std::int64_t lastUs_ = 0;
  std::size_t calls_ = 0;
};

struct RecordingSummary {
  std::vector<std::string> lines;
  std::string error;  // the reader's one-line problem, with no lines
};

RecordingSummary SummarizeRecordingFile(const std::string& path);

// The recorder's first notes, a line each: "PATH:LINE: note at 12.345 s: TEXT"; then, of a
// recording with more, a line that counts the rest, so that a check stays quick whatever the
// recording holds.
inline constexpr std::size_t kNotesListed = 20;
std::vector<std::string> NoteLines(const std::string& path, const std::vector<PlacedNote>& notes);

// What a failed wait's error says: "995 (aborted)".
std::string ErrorWords(std::uint32_t error);

// Microseconds as seconds for a person: "12.345 s".
std::string Seconds(std::int64_t us);

}  // namespace cardsim::replay
