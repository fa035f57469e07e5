// The timer's rules, each as a sequence of calls on the manual clock and the ticks it yields.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/Timer.h"
#include "ui/headless/Application.h"

namespace {

// One tick as a handler saw it: its letter and the manual clock's time, so `{'A', 1500}` means
// handler A ran at 1500 ms.
struct Tick {
  char handler;
  std::int64_t atMs;
  friend bool operator==(const Tick&, const Tick&) = default;
};

// Lets a failed comparison print ticks as `A@1000` rather than as raw bytes; googletest finds it
// through the argument's namespace.
void PrintTo(const Tick& tick, std::ostream* out) { *out << tick.handler << '@' << tick.atMs; }

// Declared ahead because Step's action takes the fixture, while the fixture's base class needs
// Sequence, which holds Steps.
class TimerRules;

struct Step {
  std::int64_t atMs;
  std::function<void(TimerRules&)> action;
};

// One test case: the steps in order of time, the moment the clock stops, and every tick expected
// by then. A tick due exactly at `untilMs` still counts, as A@3000 does with 3000.
struct Sequence {
  std::string name;
  std::vector<Step> steps;
  std::int64_t untilMs;
  std::vector<Tick> ticks;
};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class TimerRules : public ::testing::TestWithParam<Sequence> {
 public:
  static constexpr int kTag = 7;

  // Records each tick under `name`.
  std::function<void()> Record(char name) {
    // The tag is checked inside the handler, so a case also fails if the timer's Tag has changed
    // by the time it ticks.
    return [this, name] {
      EXPECT_EQ(timer.Tag, kTag);
      ticks.push_back({name, app.NowMs()});
    };
  }
  // Records as 'S'; its second tick hands over to `next` at `intervalMs`, as the watchdog
  // test's pet phase hands over to its wait phase.
  std::function<void()> SwitchOnSecondTick(char next, unsigned intervalMs) {
    // The count lives in the closure, hence `mutable`. The first tick leaves it at 1 and returns;
    // the second makes it 2 and switches, handler first and interval second, both from within the
    // running tick.
    return [this, next, intervalMs, count = 0]() mutable {
      ticks.push_back({'S', app.NowMs()});
      if (++count < 2) return;
      timer.SetOnTimer(Record(next));
      timer.SetInterval(intervalMs);
    };
  }
  // Records as 'D' and disables the timer.
  std::function<void()> DisableOnTick() {
    return [this] {
      ticks.push_back({'D', app.NowMs()});
      timer.SetEnabled(false);
    };
  }

  // Declared before the timer, so that the application is there when the timer is made and goes
  // only after it.
  ui::headless::Application app;
  ui::Timer timer;
  std::vector<Tick> ticks;
};

TEST_P(TimerRules, TicksAsTheRulesSay) {
  const Sequence& sequence = GetParam();
  timer.Tag = kTag;
  for (const Step& step : sequence.steps) {
    // Steps carry absolute times and the clock takes differences: steps at 500 and 600 advance it
    // by 500 and then 100. Ticks due on the way are recorded before the step acts.
    app.AdvanceBy(step.atMs - app.NowMs());
    step.action(*this);
  }
  app.AdvanceBy(sequence.untilMs - app.NowMs());
  // Compares the whole list, so an extra, missing, late or misordered tick fails the case.
  EXPECT_EQ(ticks, sequence.ticks);
}

Step At(std::int64_t atMs, std::function<void(TimerRules&)> action) {
  return {atMs, std::move(action)};
}

// Handler A, interval 1000, enabled.
void StartA(TimerRules& t) {
  // Sets no interval, so the 1000 ms is the one the timer starts with, and an interval set
  // beforehand stays in force.
  t.timer.SetOnTimer(t.Record('A'));
  t.timer.SetEnabled(true);
}

// Expected times count from the last restart. A handler set at 500 gives 500 + 1000 = 1500, and an
// interval of 300 set at 500 gives 800, 1100 and 1400. Setting what already holds leaves the first
// tick at 1000. The names become test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Sequences, TimerRules,
    ::testing::Values(
        Sequence{"FirstTickOnePeriodAfterEnabling",
                 {At(0, StartA)},
                 3000,
                 {{'A', 1000}, {'A', 2000}, {'A', 3000}}},
        Sequence{"HandlerSetWhileEnabledRestartsThePeriod",
                 {At(0, StartA), At(500, [](TimerRules& t) { t.timer.SetOnTimer(t.Record('A')); })},
                 2500,
                 {{'A', 1500}, {'A', 2500}}},
        Sequence{"DisabledNeverTicks",
                 {At(0,
                     [](TimerRules& t) {
                       // Never enabled: 3000 ms would hold ten periods of 300.
                       t.timer.SetOnTimer(t.Record('A'));
                       t.timer.SetInterval(300);
                     })},
                 3000,
                 {}},
        Sequence{"SameIntervalKeepsThePeriod",
                 {At(0, StartA), At(500, [](TimerRules& t) { t.timer.SetInterval(1000); })},
                 2000,
                 {{'A', 1000}, {'A', 2000}}},
        Sequence{"DifferentIntervalRestartsThePeriod",
                 {At(0, StartA), At(500, [](TimerRules& t) { t.timer.SetInterval(300); })},
                 1400,
                 {{'A', 800}, {'A', 1100}, {'A', 1400}}},
        Sequence{"EnablingTwiceKeepsThePeriod",
                 {At(0, StartA), At(500, [](TimerRules& t) { t.timer.SetEnabled(true); })},
                 2000,
                 {{'A', 1000}, {'A', 2000}}},
        Sequence{"DisablingThenEnablingRestartsThePeriod",
                 {At(0, StartA), At(500, [](TimerRules& t) { t.timer.SetEnabled(false); }),
                  At(600, [](TimerRules& t) { t.timer.SetEnabled(true); })},
                 2600,
                 {{'A', 1600}, {'A', 2600}}},
        Sequence{"TickSwitchingHandlerAndIntervalStartsTheNewPeriodAtOnce",
                 {At(0,
                     [](TimerRules& t) {
                       // The switch happens in the tick at 2000, so B first ticks at 2000 + 100 =
                       // 2100.
                       t.timer.SetOnTimer(t.SwitchOnSecondTick('B', 100));
                       t.timer.SetEnabled(true);
                     })},
                 2300,
                 {{'S', 1000}, {'S', 2000}, {'B', 2100}, {'B', 2200}, {'B', 2300}}},
        Sequence{"TickSwitchingOnlyTheHandlerKeepsOnePeriod",
                 {At(0,
                     [](TimerRules& t) {
                       // The interval is the one already in force; B follows at 3000, with no
                       // period lost or doubled.
                       t.timer.SetOnTimer(t.SwitchOnSecondTick('B', 1000));
                       t.timer.SetEnabled(true);
                     })},
                 4000,
                 {{'S', 1000}, {'S', 2000}, {'B', 3000}, {'B', 4000}}},
        Sequence{"TickDisablingTheTimerEndsIt",
                 {At(0,
                     [](TimerRules& t) {
                       t.timer.SetOnTimer(t.DisableOnTick());
                       t.timer.SetEnabled(true);
                     })},
                 5000,
                 {{'D', 1000}}},
        Sequence{"IntervalZeroNeverTicks",
                 {At(0,
                     [](TimerRules& t) {
                       // Zero is set before enabling, so the timer is enabled and has a handler,
                       // yet yields nothing.
                       t.timer.SetInterval(0);
                       StartA(t);
                     })},
                 5000,
                 {}}),
    [](const ::testing::TestParamInfo<Sequence>& info) { return info.param.name; });

}  // namespace
