#pragma once

// A recording reduced to what a page of plots shows of it: per card its interrupts over the
// session's time, its re-arm gaps (a wait's return with an interrupt to the card's next wait's
// call) over time and as a distribution, and the moments worth marking: the person's calls, the
// failed waits, the watchdog's pets and time-outs; the recorder's notes, for every card. Bounded
// whatever the recording's length: time is cut into buckets (sim/files/TimeBuckets.h) and each
// card keeps at most kMostMarks marks, counting the rest.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "recording/Event.h"
#include "sim/files/GapHistogram.h"
#include "sim/files/RecordingReader.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/TimeBuckets.h"

namespace cardsim::replay {

struct AxisMark {
  enum class Kind { Call, FailedWait, Pet, TimeOut, Note };
  Kind kind = Kind::Call;
  std::int64_t atUs = 0;
  std::string text;  // printable: "AbortRequest(0)", "WaitForIRQ(0) failed: 995 (aborted)"
};

struct CardReport {
  std::int32_t card = 0;
  std::uint64_t interrupts = 0;
  TimeBuckets interruptTimes{1'000'000};  // each interrupt at its wait's return, a second finest
  TimeBuckets rearmGaps{1};               // each gap at the next wait's call, valued as itself
  GapHistogram gaps;
  std::vector<AxisMark> marks;  // in file order
  std::size_t marksLeftOut = 0;
};

struct SessionReport {
  RecordingHeader header;
  std::vector<SummaryRow> summary;
  std::vector<std::string> summaryLines;  // as `cardctl summary` prints them
  std::int64_t endUs = 0;                 // the last return, or note
  std::vector<CardReport> cards;          // by card index
  std::vector<AxisMark> notes;            // the recorder's, and the calls of no card
  std::size_t notesLeftOut = 0;
};

// Takes a recording's calls in file order and makes its report.
class SessionReportMaker {
 public:
  static constexpr std::size_t kMostMarks = 5000;

  void Take(const recording::Event& event);
  SessionReport Finish(const std::string& path, const RecordingLines& read);

 private:
  struct CardState {
    CardReport report;
    std::optional<std::int64_t> interruptReturnUs;  // of the card's last wait, if it had one
    std::optional<std::uint32_t> runningFlagPort;   // a watchdog card's
    bool seenRunning = false;
  };
  struct ThreadState {
    bool ended = true;  // no call yet, or its last was a wait that failed: a worker ends there
  };

  CardState& CardOf(std::int32_t card);
  void TakeWait(CardState& card, const recording::Event& event, std::int32_t index);
  void TakePortRead(const recording::Event& event);
  static void AddMark(std::vector<AxisMark>& marks, std::size_t& leftOut, AxisMark mark);

  SummaryCounter counter_;
  std::map<std::int32_t, CardState> cards_;
  std::unordered_map<std::uint32_t, ThreadState> threads_;
  std::optional<std::uint32_t> windowThread_;  // the first call's
  std::vector<AxisMark> notes_;
  std::size_t notesLeftOut_ = 0;
  std::int64_t endUs_ = 0;
};

struct ReadReport {
  SessionReport report;
  std::string error;  // the reader's one-line problem
};

// A recording's file read a piece at a time into its report: the one place the report reads.
ReadReport ReadSessionReport(const std::string& path);

}  // namespace cardsim::replay
