#pragma once

// What a timeline (bench/win32/Timeline.h) says of the periodic card's re-arm gaps: the time
// from a wait's return with an interrupt to the next wait. Their spread, and for the longest the
// steps they went to and what the window's thread did meanwhile.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/win32/Timeline.h"

namespace bench {

struct GapSpread {
  double medianUs = 0;
  double worstUs = 0;
  std::size_t longerThanPeriod = 0;  // each of these may have lost the interrupt after it
  // Interrupts that fell due within a gap longer than the period: lost because the worker took
  // longer than a period to wait again. Any other loss the bank counts is the bank's own: it
  // raised two interrupts less than a period apart.
  std::size_t lostInLongGaps = 0;
  // How long after it fell due each interrupt's wait returned: the bank's and the scheduler's
  // share, which the gap does not hold. Counted modulo the period, so only what stays below it.
  double lateMedianUs = 0;
  double lateP99Us = 0;
  double lateWorstUs = 0;
};

// The card's schedule: an interrupt falls due every period from the origin, in microseconds
// of the bank's clock (the program's steady clock, which counts the same ticks as the marks).
struct Schedule {
  double periodUs = 0;
  double originUs = 0;
};

// One gap, in microseconds from the wait's return: the report queued, started and finished on
// the window's thread, the worker released, the next wait begun (-1: not seen).
struct GapSteps {
  double lateUs = -1;  // the wait's return after its interrupt fell due
  double queuedUs = -1;
  double startedUs = -1;
  double finishedUs = -1;
  double releasedUs = -1;
  double gapUs = 0;
  // What the window's thread did from the report's queueing to its start, the longest first.
  std::string windowThread;
};

// The 99th percentile of each step of the gaps, in microseconds: the steps a slow gap is
// made of, compared between counters whatever the window's thread did.
struct StepSpread {
  double toQueuedUs = 0;    // the wait's return to the report queued
  double toStartedUs = 0;   // queued to started on the window's thread
  double reportUs = 0;      // started to finished
  double toReleasedUs = 0;  // finished to the worker released
  double toNextWaitUs = 0;  // released to the next wait begun
};

// The value at `fraction` of values sorted from the least, by the nearest rank.
double Quantile(const std::vector<double>& sorted, double fraction);

// The name a window's handle is shown by.
using WindowNames = std::function<std::string(std::uint32_t window)>;

// The schedule of a card loaded between two readings of the bank's clock (in milliseconds): of
// the origins it may have, the one that no return comes before, as closely as any does.
Schedule FitSchedule(const std::vector<Mark>& periodic, double ticksPerUs, double periodUs,
                     std::int64_t loadedFromMs, std::int64_t loadedToMs);

GapSpread SpreadOf(const std::vector<Mark>& periodic, double ticksPerUs, const Schedule& schedule);
// Each gap's length, in microseconds.
std::vector<double> GapLengthsUs(const std::vector<Mark>& periodic, double ticksPerUs);
StepSpread StepSpreadOf(const std::vector<Mark>& periodic, const std::vector<Mark>& window,
                        double ticksPerUs);
// The `count` longest gaps, the longest first.
std::vector<GapSteps> LongestGaps(const std::vector<Mark>& periodic,
                                  const std::vector<Mark>& window, double ticksPerUs,
                                  const Schedule& schedule, std::size_t count,
                                  const WindowNames& names);

}  // namespace bench
