/*
 * Pairs each wait that returned with a nonzero id with the next wait begun, and turns those
 * stretches into spreads, step percentiles and a list of the longest. GapsOf does the pairing for
 * the gap functions; StepsOf then follows a gap's report by its id from the periodic marks into
 * the window marks. For the longest gaps, WindowThreadBetween also accounts for the time between
 * the report's queueing and its start. The window marks must be in tick order, because they are
 * searched by halving. Lateness depends on a Schedule, so that is fitted first.
 */
#include "bench/win32/GapBreakdown.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace bench {

namespace {

using ui::LoopEvent;

// The indexes hold only for the vector of marks the gap was made from.
struct Gap {
  std::size_t returned;  // index of the wait's return in the periodic marks
  std::size_t begun;     // index of the next wait's start
  double us;
};

bool Is(const Mark& mark, LoopEvent event) {
  return mark.step == Step::Loop && mark.event == event;
}

// A return with id 0 opens no gap, and neither does one with no later wait in the marks, such as
// the last before the timeline stopped. With 10 ticks per microsecond, a return at tick 5000 and a
// wait begun at 6200 make a gap of 120 us.
std::vector<Gap> GapsOf(const std::vector<Mark>& periodic, double ticksPerUs) {
  std::vector<Gap> gaps;
  for (std::size_t i = 0; i < periodic.size(); ++i) {
    if (periodic[i].step != Step::WaitReturned || periodic[i].id == 0) continue;
    for (std::size_t j = i + 1; j < periodic.size(); ++j) {
      if (periodic[j].step != Step::WaitBegun) continue;
      gaps.push_back(
          {i, j, static_cast<double>(periodic[j].ticks - periodic[i].ticks) / ticksPerUs});
      break;
    }
  }
  return gaps;
}

// With a period of 2000 us and the origin at 1000 us, a return at 7150 us is 6150 us in, so 150 us
// late. One that came 2150 us late reads as 150 too. fmod keeps the dividend's sign, so a return
// before the origin never gives a positive value.
double LateUs(const Mark& returned, double ticksPerUs, const Schedule& schedule) {
  const double us = static_cast<double>(returned.ticks) / ticksPerUs - schedule.originUs;
  return std::fmod(us, schedule.periodUs);
}

std::string MessageName(std::uint32_t message) {
  switch (message) {
    case WM_PAINT:
      return "WM_PAINT";
    case WM_TIMER:
      return "WM_TIMER";
    case 0x0118:
      return "WM_SYSTIMER";
    case WM_MOUSEMOVE:
      return "WM_MOUSEMOVE";
    case WM_NCPAINT:
      return "WM_NCPAINT";
    case WM_ERASEBKGND:
      return "WM_ERASEBKGND";
    default: {
      // Eight hex digits at most, the prefix and the terminator take 11 bytes.
      char name[16];
      std::snprintf(name, sizeof name, "0x%04X", static_cast<unsigned>(message));
      return name;
    }
  }
}

// Time the window's thread spent on each kind of thing from `from` to `to` (ticks), from the
// state the marks before `from` leave it in.
std::string WindowThreadBetween(const std::vector<Mark>& window, std::int64_t from, std::int64_t to,
                                std::uint32_t ownReport, double ticksPerUs,
                                const WindowNames& names) {
  std::map<std::string, std::pair<double, int>> spent;  // what: microseconds, times begun
  const auto first =
      std::lower_bound(window.begin(), window.end(), from,
                       [](const Mark& mark, std::int64_t t) { return mark.ticks < t; });
  // What the thread was doing at `from`: the last mark before it says.
  std::string doing = "in the loop";
  // A finish mark, or no mark at all, leaves the default.
  if (first != window.begin()) {
    const Mark& last = *(first - 1);
    if (Is(last, LoopEvent::WaitStarted)) doing = "asleep";
    if (Is(last, LoopEvent::MessageStarted)) {
      doing = MessageName(last.id) + " to the " + names(last.detail);
    }
    if (Is(last, LoopEvent::ReportStarted)) doing = "another card's report";
    if (Is(last, LoopEvent::PaintsStarted)) doing = "the paints owed a frame";
  }
  std::int64_t since = from;
  // Closes the running stretch at `until` and opens the next: the time goes to what was being
  // done, the count to what begins. Asleep since before `from`, with a message starting 300 us
  // after it, gives asleep 300 us and no count, and the message a count of one.
  const auto account = [&](std::int64_t until, const std::string& next, bool begins) {
    auto& entry = spent[doing];
    entry.first += static_cast<double>(until - since) / ticksPerUs;
    since = until;
    doing = next;
    if (begins) ++spent[next].second;
  };
  for (auto at = first; at != window.end() && at->ticks < to; ++at) {
    if (Is(*at, LoopEvent::WaitStarted)) account(at->ticks, "asleep", true);
    if (Is(*at, LoopEvent::WaitFinished)) account(at->ticks, "in the loop", false);
    if (Is(*at, LoopEvent::MessageStarted)) {
      account(at->ticks, MessageName(at->id) + " to the " + names(at->detail), true);
    }
    if (Is(*at, LoopEvent::MessageFinished)) account(at->ticks, "in the loop", false);
    if (Is(*at, LoopEvent::ReportStarted) && at->id != ownReport) {
      account(at->ticks, "another card's report", true);
    }
    if (Is(*at, LoopEvent::ReportFinished)) account(at->ticks, "in the loop", false);
    if (Is(*at, LoopEvent::PaintsStarted)) account(at->ticks, "the paints owed a frame", true);
    if (Is(*at, LoopEvent::PaintsFinished)) account(at->ticks, "in the loop", false);
  }
  // Books the time from the last mark to `to`, which no mark closes.
  account(to, doing, false);
  std::vector<std::pair<double, std::string>> parts;
  for (const auto& [what, time] : spent) {
    if (time.first < 1) continue;
    char part[160];
    // The count is shown only from two up: two paints that took 1500 us together end in "×2 1.50
    // ms". A long window name is cut at the buffer's end.
    if (time.second > 1) {
      std::snprintf(part, sizeof part, "%s ×%d %.2f ms", what.c_str(), time.second,
                    time.first / 1000);
    } else {
      std::snprintf(part, sizeof part, "%s %.2f ms", what.c_str(), time.first / 1000);
    }
    parts.emplace_back(time.first, part);
  }
  std::sort(parts.begin(), parts.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string text;
  for (const auto& part : parts) text += (text.empty() ? "" : "; ") + part.second;
  return text;
}

// A gap's steps, without what the window's thread did, and its report's marks (0: not seen).
struct Traced {
  GapSteps steps;
  std::uint32_t report = 0;
  std::int64_t queued = 0;
  std::int64_t started = 0;
};

// A step with no mark keeps its -1, and `started` its 0, which callers test for.
Traced StepsOf(const Gap& gap, const std::vector<Mark>& periodic, const std::vector<Mark>& window,
               double ticksPerUs) {
  Traced traced;
  GapSteps& steps = traced.steps;
  steps.gapUs = gap.us;
  const std::int64_t returned = periodic[gap.returned].ticks;
  const auto since = [&](std::int64_t ticks) {
    return static_cast<double>(ticks - returned) / ticksPerUs;
  };
  for (std::size_t i = gap.returned + 1; i < gap.begun; ++i) {
    if (Is(periodic[i], LoopEvent::ReportQueued)) {
      traced.report = periodic[i].id;
      traced.queued = periodic[i].ticks;
      steps.queuedUs = since(traced.queued);
    }
    if (Is(periodic[i], LoopEvent::ReportReleased)) steps.releasedUs = since(periodic[i].ticks);
  }
  // Without a queued report there is no id to look for in the window's marks.
  if (steps.queuedUs < 0) return traced;
  // Starting at the queueing keeps an earlier report with the same id from matching.
  const auto from =
      std::lower_bound(window.begin(), window.end(), traced.queued,
                       [](const Mark& mark, std::int64_t t) { return mark.ticks < t; });
  for (auto at = from; at != window.end(); ++at) {
    // Message marks hold the message's number in the same field, so a matching id alone is not
    // enough and the event is checked as well.
    if (at->id != traced.report) continue;
    if (Is(*at, LoopEvent::ReportStarted)) {
      traced.started = at->ticks;
      steps.startedUs = since(traced.started);
    }
    if (Is(*at, LoopEvent::ReportFinished)) {
      steps.finishedUs = since(at->ticks);
      break;
    }
  }
  return traced;
}

}  // namespace

// Tries every whole millisecond as the origin and keeps the one whose least late return is least
// late. With a period of 2000 us and returns at 5100 and 7300 us, origin 0 gives 1100 and 1300,
// origin 1000 gives 100 and 300, so 1000 wins. On a tie the earlier origin stays, and with no
// returns `loadedFromMs` does.
Schedule FitSchedule(const std::vector<Mark>& periodic, double ticksPerUs, double periodUs,
                     std::int64_t loadedFromMs, std::int64_t loadedToMs) {
  Schedule best{periodUs, static_cast<double>(loadedFromMs) * 1000};
  double bestEarliest = periodUs;
  for (std::int64_t ms = loadedFromMs; ms <= loadedToMs; ++ms) {
    const Schedule schedule{periodUs, static_cast<double>(ms) * 1000};
    double earliest = periodUs;
    for (const Mark& mark : periodic) {
      if (mark.step == Step::WaitReturned && mark.id != 0) {
        earliest = std::min(earliest, LateUs(mark, ticksPerUs, schedule));
      }
    }
    if (earliest < bestEarliest) {
      best = schedule;
      bestEarliest = earliest;
    }
  }
  return best;
}

GapSpread SpreadOf(const std::vector<Mark>& periodic, double ticksPerUs, const Schedule& schedule) {
  std::vector<double> us;
  std::vector<double> late;
  GapSpread spread;
  // The number of whole periods from the origin to a mark.
  const auto due = [&](std::size_t mark) {
    const double since = static_cast<double>(periodic[mark].ticks) / ticksPerUs - schedule.originUs;
    return std::floor(since / schedule.periodUs);
  };
  for (const Gap& gap : GapsOf(periodic, ticksPerUs)) {
    us.push_back(gap.us);
    late.push_back(LateUs(periodic[gap.returned], ticksPerUs, schedule));
    // With a period of 2000 us and the origin at 0, a return at 6150 us and the next wait at 10100
    // us lie in periods 3 and 5: the two interrupts due at 8000 and 10000 are counted. A shorter
    // gap counts none, even across a due time.
    if (gap.us > schedule.periodUs) {
      spread.lostInLongGaps += static_cast<std::size_t>(due(gap.begun) - due(gap.returned));
    }
  }
  // Quantile and back() need at least one value.
  if (us.empty()) return spread;
  spread.longerThanPeriod = static_cast<std::size_t>(
      std::count_if(us.begin(), us.end(), [&](double gap) { return gap > schedule.periodUs; }));
  std::sort(late.begin(), late.end());
  spread.lateMedianUs = Quantile(late, 0.5);
  spread.lateP99Us = Quantile(late, 0.99);
  spread.lateWorstUs = late.back();
  std::sort(us.begin(), us.end());
  spread.medianUs = Quantile(us, 0.5);
  spread.worstUs = us.back();
  return spread;
}

// In the order of the returns, not sorted as Quantile needs them.
std::vector<double> GapLengthsUs(const std::vector<Mark>& periodic, double ticksPerUs) {
  std::vector<double> us;
  for (const Gap& gap : GapsOf(periodic, ticksPerUs)) us.push_back(gap.us);
  return us;
}

StepSpread StepSpreadOf(const std::vector<Mark>& periodic, const std::vector<Mark>& window,
                        double ticksPerUs) {
  std::vector<double> toQueued, toStarted, report, toReleased, toNextWait;
  for (const Gap& gap : GapsOf(periodic, ticksPerUs)) {
    const GapSteps steps = StepsOf(gap, periodic, window, ticksPerUs).steps;
    // A -1 would otherwise enter the differences as if it were a time.
    if (steps.queuedUs < 0 || steps.finishedUs < 0 || steps.releasedUs < 0) continue;
    toQueued.push_back(steps.queuedUs);
    toStarted.push_back(steps.startedUs - steps.queuedUs);
    report.push_back(steps.finishedUs - steps.startedUs);
    toReleased.push_back(steps.releasedUs - steps.finishedUs);
    toNextWait.push_back(steps.gapUs - steps.releasedUs);
  }
  // Sorts the list it is given in place. Each step has its own percentile, so the five may come
  // from different gaps and need not add up to one.
  const auto p99 = [](std::vector<double>& us) {
    if (us.empty()) return 0.0;
    std::sort(us.begin(), us.end());
    return Quantile(us, 0.99);
  };
  // The order must match StepSpread's fields: all are doubles, so a swap would still compile.
  return {p99(toQueued), p99(toStarted), p99(report), p99(toReleased), p99(toNextWait)};
}

std::vector<GapSteps> LongestGaps(const std::vector<Mark>& periodic,
                                  const std::vector<Mark>& window, double ticksPerUs,
                                  const Schedule& schedule, std::size_t count,
                                  const WindowNames& names) {
  std::vector<Gap> gaps = GapsOf(periodic, ticksPerUs);
  std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.us > b.us; });
  // Without the minimum, a larger `count` would pad the list with zeroed gaps.
  gaps.resize(std::min(count, gaps.size()));
  std::vector<GapSteps> longest;
  for (const Gap& gap : gaps) {
    Traced traced = StepsOf(gap, periodic, window, ticksPerUs);
    traced.steps.lateUs = LateUs(periodic[gap.returned], ticksPerUs, schedule);
    // When the report's start was not seen, the stretch has no end and `windowThread` stays empty.
    if (traced.started != 0) {
      traced.steps.windowThread = WindowThreadBetween(window, traced.queued, traced.started,
                                                      traced.report, ticksPerUs, names);
    }
    longest.push_back(traced.steps);
  }
  return longest;
}

// The values must be sorted and not empty, since size() - 1 would wrap around at zero. For 200
// values, 0.99 gives 197.01 and so index 197; for four, 0.5 gives 1.5, which rounds up to index 2.
double Quantile(const std::vector<double>& sorted, double fraction) {
  const auto at =
      static_cast<std::size_t>(std::lround(fraction * static_cast<double>(sorted.size() - 1)));
  return sorted[std::min(at, sorted.size() - 1)];
}

}  // namespace bench
