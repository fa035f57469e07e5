// Under Wine, the lossless rate: the highest rate at which one periodic card loses no interrupt
// in the median of three trials of 10 s, while 0, 1, 3 and 8 other cards flood the window with
// interrupts (every wait met at once). Lost is what fell due while the card's worker had taken
// longer than a period to wait again; the rest of what the bank counts as lost (raised with no
// wait pending) is the bank's own lateness, two interrupts raised less than a period apart, and
// is counted apart. Three counters take turns in the same trials, each searching its own rate:
// the panel, selected on the periodic card and counting every card by "Detect Generic IRQs"
// through the real window; and the floor of that design, a bare window whose workers hand each
// interrupt over and are only counted, once through the window layer's hand-off and once
// through SendMessage. The rate is found by halving the step between a rate that lost nothing
// and one that lost some; each trial has a bank, a window and an application of its own.
//
// Prints, for each number of flooding cards, each counter's lossless rate, the panel's against
// the floors' with its goal, the re-arm gaps behind them, timed around the program's own waits
// (a percentile only where ten gaps or more lie beyond it), the panel's 99th percentile against
// the hand-off floor's at the panel's period, and the 99th percentile of each step; then what
// the 20 longest gaps of the panel's lossless trial with the longest gap went to. First, the
// bank alone at rates no window reaches. `lossless_rate_bench SECONDS` shortens the trials.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "IrqPanel/MainUnit.h"
#include "bench/BenchBank.h"
#include "bench/GoalLine.h"
#include "bench/win32/BareCounters.h"
#include "bench/win32/GapBreakdown.h"
#include "bench/win32/Timeline.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "ui/Thread.h"
#include "ui/win32/Application.h"
#include "ui/win32/Session.h"

namespace {

constexpr int kFloods[] = {0, 1, 3, 8};
constexpr int kPeriodicCard = 0;
constexpr std::chrono::milliseconds kSettle{300};  // shown, painted and counting before a trial
constexpr std::chrono::seconds kTrial{10};
constexpr int kTrialsPerRate = 3;
// The search: from this period, by factors of two until a rate loses and one does not, then
// halving the step until the two rates are closer than this factor.
constexpr std::int64_t kFirstPeriodUs = 2000;
constexpr std::int64_t kShortestPeriodUs = 20;
constexpr std::int64_t kLongestPeriodUs = 64000;
constexpr double kCloseEnough = 1.05;
constexpr std::int64_t kBarePeriodsUs[] = {100, 250};
constexpr std::size_t kLongestShown = 20;
// A percentile is printed only where this many gaps lie beyond it.
constexpr double kGapsBeyondQuantile = 10;
// The panel's lossless rate against the floor's, the hand-off's: the panel adds a count and a
// refresh to each report, and keeps 0.8 of the floor's rate.
constexpr double kGoal = 0.8;

enum class Counter { Panel, HandOff, SendMessage };
constexpr std::array kCounters{Counter::Panel, Counter::HandOff, Counter::SendMessage};

const char* NameOf(Counter counter) {
  switch (counter) {
    case Counter::Panel:
      return "panel";
    case Counter::HandOff:
      return "bare window, hand-off";
    case Counter::SendMessage:
      return "bare window, SendMessage";
  }
  return "";
}

struct Trial {
  std::int64_t periodUs = 0;
  // The bank's clock, in milliseconds, just before and just after the bank was loaded: the
  // periodic card's schedule starts in between.
  std::int64_t loadedFromMs = 0;
  std::int64_t loadedToMs = 0;
  double seconds = 0;
  CardsimCardStats stats{};
  bench::GapSpread gaps;
  std::vector<double> gapsUs;
  bench::StepSpread steps;
  bool complete = true;                  // every mark kept: the gaps tell the losses apart
  std::vector<bench::GapSteps> longest;  // the panel's only
  // What the worker lost; when marks were left out, all the bank counted.
  std::uint64_t Lost() const {
    return complete ? std::min<std::uint64_t>(gaps.lostInLongGaps, stats.interruptsLost)
                    : stats.interruptsLost;
  }
  std::uint64_t LostByBank() const { return stats.interruptsLost - Lost(); }
  bool Lossless() const { return Lost() == 0; }
  double Rate() const { return 1e6 / static_cast<double>(periodUs); }
  double Delivered() const { return static_cast<double>(stats.interruptsRaised) / seconds; }
  // From the trial's timeline.
  bench::Schedule Schedule() const {
    return bench::FitSchedule(bench::Timeline::Periodic(), bench::Timeline::TicksPerMicrosecond(),
                              static_cast<double>(periodUs), loadedFromMs, loadedToMs);
  }
};

struct Loaded {
  std::int64_t fromMs;
  std::int64_t toMs;
};

// The periodic card first, then the flooding ones.
std::string Bank(std::int64_t periodUs, int floods) {
  std::string bank =
      "[[card]]\ndevice_id = 0x1234\nbase = 0x280\nname = \"Periodic\"\n"
      "irq_period_us = " +
      std::to_string(periodUs) + "\n";
  for (int card = 1; card <= floods; ++card) {
    bank += "[[card]]\ndevice_id = 0x1234\nbase = " + std::to_string(0x280 + 0x20 * card) +
            "\nirq_storm = true\n";
  }
  return bank;
}

std::optional<Loaded> Load(std::int64_t periodUs, int floods) {
  Loaded loaded{cardsim_now_ms(), 0};
  if (!cardsim::LoadScenarioText(Bank(periodUs, floods)).empty()) return std::nullopt;
  loaded.toMs = cardsim_now_ms();
  return loaded;
}

// Settles, counts from zero over the trial and reads the counts.
Trial Measure(const bench::Pump& pump, std::int64_t periodUs, Loaded loaded,
              std::chrono::milliseconds trialTime) {
  Trial trial;
  trial.periodUs = periodUs;
  trial.loadedFromMs = loaded.fromMs;
  trial.loadedToMs = loaded.toMs;
  pump(kSettle);
  cardsim_reset_stats();
  bench::Timeline::Start();
  const auto start = std::chrono::steady_clock::now();
  pump(trialTime);
  cardsim_card_stats(kPeriodicCard, &trial.stats);
  trial.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  bench::Timeline::Stop();
  trial.complete = !bench::Timeline::Overflowed();
  return trial;
}

// What the window's thread's windows are called in the breakdown.
bench::WindowNames NamesOf(const TMainForm& form) {
  const auto handle = [](const ui::Control& control) {
    return static_cast<std::uint32_t>(
        reinterpret_cast<std::uintptr_t>(ui::win32::WindowOf(control)));
  };
  const std::uint32_t application = static_cast<std::uint32_t>(
      reinterpret_cast<std::uintptr_t>(ui::win32::Session::Current()->Window()));
  const std::uint32_t window = handle(form);
  const std::uint32_t label = handle(form.GenIRQLabel);
  const std::uint32_t log = handle(form.LogMemo);
  return [=](std::uint32_t hwnd) -> std::string {
    if (hwnd == application) return "application window";
    if (hwnd == window) return "window";
    if (hwnd == label) return "count label";
    if (hwnd == log) return "log view";
    if (hwnd == 0) return "thread";
    return "other control";
  };
}

// Every card counted by a worker of its own, the periodic card selected.
Trial RunPanel(std::int64_t periodUs, Loaded loaded, int floods,
               std::chrono::milliseconds trialTime) {
  Trial trial;
  {
    ui::win32::Application app;
    TMainForm form;
    form.Create();
    for (int card = floods; card >= kPeriodicCard; --card) {
      form.CardCombo.UserSelect(card);
      form.GenIRQButton.UserClick();
    }
    app.Show(form);
    trial =
        Measure([&](std::chrono::milliseconds time) { app.RunUntil([] { return false; }, time); },
                periodUs, loaded, trialTime);
    const bench::WindowNames names = NamesOf(form);
    form.UserClose();
    ui::Thread::WaitForAll(std::chrono::milliseconds(bench::kGenerousMs));
    const double perUs = bench::Timeline::TicksPerMicrosecond();
    trial.gaps = bench::SpreadOf(bench::Timeline::Periodic(), perUs, trial.Schedule());
    trial.gapsUs = bench::GapLengthsUs(bench::Timeline::Periodic(), perUs);
    trial.steps =
        bench::StepSpreadOf(bench::Timeline::Periodic(), bench::Timeline::Window(), perUs);
    trial.longest = bench::LongestGaps(bench::Timeline::Periodic(), bench::Timeline::Window(),
                                       perUs, trial.Schedule(), kLongestShown, names);
  }
  return trial;
}

Trial RunBareWindow(Counter counter, std::int64_t periodUs, Loaded loaded, int floods,
                    std::chrono::milliseconds trialTime) {
  Trial trial;
  const bench::Measure measure = [&](const bench::Pump& pump) {
    trial = Measure(pump, periodUs, loaded, trialTime);
  };
  if (counter == Counter::HandOff) {
    bench::CountThroughHandOff(floods + 1, measure);
  } else {
    bench::CountThroughSendMessage(floods + 1, measure);
  }
  const double perUs = bench::Timeline::TicksPerMicrosecond();
  trial.gaps = bench::SpreadOf(bench::Timeline::Periodic(), perUs, trial.Schedule());
  trial.gapsUs = bench::GapLengthsUs(bench::Timeline::Periodic(), perUs);
  trial.steps = bench::StepSpreadOf(bench::Timeline::Periodic(), bench::Timeline::Window(), perUs);
  return trial;
}

// A thread of its own waits on the periodic card again and again, with nothing between a wait's
// return and the next.
Trial RunBare(std::int64_t periodUs, Loaded loaded) {
  std::thread waiter([] {
    while (WaitForIRQ(kPeriodicCard) != 0) {
    }
  });
  Trial trial = Measure([](std::chrono::milliseconds time) { std::this_thread::sleep_for(time); },
                        periodUs, loaded, kTrial);
  // An empty bank ends the pending wait, and the card is gone for the next.
  cardsim::LoadScenarioText("");
  waiter.join();
  trial.gaps = bench::SpreadOf(bench::Timeline::Periodic(), bench::Timeline::TicksPerMicrosecond(),
                               trial.Schedule());
  return trial;
}

std::string Ms(double us) {
  char text[32];
  std::snprintf(text, sizeof text, us < 1000 ? "%.3f" : us < 10000 ? "%.2f" : "%.1f", us / 1000);
  return text;
}

// The trials at one rate, judged by the median of what the worker lost; the median trial stands
// for them, and their gaps are pooled.
struct Rate {
  std::vector<Trial> trials;  // by what the worker lost, the fewest first

  explicit Rate(std::vector<Trial> all) : trials(std::move(all)) {
    std::stable_sort(trials.begin(), trials.end(),
                     [](const Trial& a, const Trial& b) { return a.Lost() < b.Lost(); });
  }
  const Trial& Median() const { return trials[trials.size() / 2]; }
  bool Lossless() const { return Median().Lossless(); }
  std::int64_t PeriodUs() const { return Median().periodUs; }
  double PerSecond() const { return Median().Rate(); }
  std::vector<double> PooledGapsUs() const {
    std::vector<double> us;
    for (const Trial& trial : trials) us.insert(us.end(), trial.gapsUs.begin(), trial.gapsUs.end());
    std::sort(us.begin(), us.end());
    return us;
  }
};

struct Search {
  std::int64_t period = kFirstPeriodUs;  // of the next rate
  bool done = false;
  std::optional<Rate> lossless;  // the highest rate that lost nothing
  std::optional<Rate> lossy;     // the lowest rate that lost some

  void Take(const Rate& rate) {
    (rate.Lossless() ? lossless : lossy) = rate;
    if (lossless && lossy) {
      const double lo = static_cast<double>(lossy->PeriodUs());
      const double hi = static_cast<double>(lossless->PeriodUs());
      done = hi / lo < kCloseEnough;
      period = std::llround(std::sqrt(lo * hi));
    } else if (lossless) {
      done = period / 2 < kShortestPeriodUs;
      period /= 2;
    } else {
      done = period * 2 > kLongestPeriodUs;
      period *= 2;
    }
  }
};

using Searches = std::array<Search, kCounters.size()>;

struct Found {
  int floods = 0;
  Searches searches;
  // The hand-off floor at the panel's lossless period: the gaps of the same work at the same
  // rate.
  std::optional<Rate> handOffAtPanel;
};

std::optional<Trial> RunTrial(Counter counter, std::int64_t periodUs, int floods,
                              std::chrono::milliseconds trialTime) {
  const std::optional<Loaded> loaded = Load(periodUs, floods);
  if (!loaded) return std::nullopt;
  Trial trial = counter == Counter::Panel
                    ? RunPanel(periodUs, *loaded, floods, trialTime)
                    : RunBareWindow(counter, periodUs, *loaded, floods, trialTime);
  std::fprintf(stderr,
               "  %d flooding, %s: every %lld us, %.0f a second: %llu lost by the worker, %llu by "
               "the bank's lateness, %zu gaps longer than the period, worst %s ms\n",
               floods, NameOf(counter), static_cast<long long>(trial.periodUs), trial.Rate(),
               static_cast<unsigned long long>(trial.Lost()),
               static_cast<unsigned long long>(trial.LostByBank()), trial.gaps.longerThanPeriod,
               Ms(trial.gaps.worstUs).c_str());
  return trial;
}

// The counters take turns, each at its own next rate, trial by trial, until every search has
// ended.
std::optional<Found> Find(int floods, std::chrono::milliseconds trialTime) {
  Found found;
  found.floods = floods;
  Searches& searches = found.searches;
  for (bool left = true; left;) {
    std::array<std::vector<Trial>, kCounters.size()> trials;
    for (int round = 0; round < kTrialsPerRate; ++round) {
      for (std::size_t c = 0; c < kCounters.size(); ++c) {
        if (searches[c].done) continue;
        const std::optional<Trial> trial =
            RunTrial(kCounters[c], searches[c].period, floods, trialTime);
        if (!trial) return std::nullopt;
        trials[c].push_back(*trial);
      }
    }
    left = false;
    for (std::size_t c = 0; c < kCounters.size(); ++c) {
      if (searches[c].done) continue;
      searches[c].Take(Rate(std::move(trials[c])));
      left = left || !searches[c].done;
    }
  }
  if (searches[0].lossless) {
    std::vector<Trial> trials;
    for (int round = 0; round < kTrialsPerRate; ++round) {
      const std::optional<Trial> trial =
          RunTrial(Counter::HandOff, searches[0].lossless->PeriodUs(), floods, trialTime);
      if (!trial) return std::nullopt;
      trials.push_back(*trial);
    }
    found.handOffAtPanel = Rate(std::move(trials));
  }
  return found;
}

// The quantile of sorted gaps, or none when fewer than kGapsBeyondQuantile lie beyond it.
std::optional<double> QuantileUs(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty() || static_cast<double>(sorted.size()) * (1 - fraction) < kGapsBeyondQuantile) {
    return std::nullopt;
  }
  return bench::Quantile(sorted, fraction);
}

std::string MsOr(std::optional<double> us) { return us ? Ms(*us) : "–"; }

std::string GapsText(const std::optional<Rate>& rate) {
  if (!rate) return "–";
  const std::vector<double> us = rate->PooledGapsUs();
  if (us.empty()) return "–";
  return MsOr(QuantileUs(us, 0.5)) + " / " + MsOr(QuantileUs(us, 0.99)) + " / " +
         MsOr(QuantileUs(us, 0.999)) + " / " + Ms(us.back()) + " (" + std::to_string(us.size()) +
         " gaps)";
}

void PrintStats(const char* what, const Trial& trial) {
  const CardsimCardStats& stats = trial.stats;
  std::printf(
      "    %s: %.0f a second (every %lld us); the bank raised %.0f a second, %llu taken, %llu "
      "lost by the worker, %llu by the bank's lateness; re-arm gap median / worst %s / %s ms, "
      "%zu longer than the period (the bank's: %lld / %lld / – / %lld us); the wait returned "
      "after its interrupt was due by median / 99th / worst %s / %s / %s ms\n",
      what, trial.Rate(), static_cast<long long>(trial.periodUs), trial.Delivered(),
      static_cast<unsigned long long>(stats.interruptsTaken),
      static_cast<unsigned long long>(trial.Lost()),
      static_cast<unsigned long long>(trial.LostByBank()), Ms(trial.gaps.medianUs).c_str(),
      Ms(trial.gaps.worstUs).c_str(), trial.gaps.longerThanPeriod,
      static_cast<long long>(stats.gapMedianUs), static_cast<long long>(stats.gap99thUs),
      static_cast<long long>(stats.gapWorstUs), Ms(trial.gaps.lateMedianUs).c_str(),
      Ms(trial.gaps.lateP99Us).c_str(), Ms(trial.gaps.lateWorstUs).c_str());
}

void PrintRate(const char* what, const std::optional<Rate>& rate) {
  if (!rate) {
    std::printf("    %s: none in the range searched\n", what);
    return;
  }
  std::printf("    %s, every %lld us: the worker lost", what,
              static_cast<long long>(rate->PeriodUs()));
  for (const Trial& trial : rate->trials)
    std::printf(" %llu", static_cast<unsigned long long>(trial.Lost()));
  std::printf(", the bank's lateness");
  for (const Trial& trial : rate->trials)
    std::printf(" %llu", static_cast<unsigned long long>(trial.LostByBank()));
  std::printf("; gaps median / p99 / p99.9 / worst %s ms\n", GapsText(rate).c_str());
  PrintStats("the median trial", rate->Median());
}

double RateOf(const Search& search) { return search.lossless ? search.lossless->PerSecond() : 0; }

void PrintTable(const std::vector<Found>& found) {
  const auto row = [&](const std::string& title, auto cell) {
    std::printf("| %s |", title.c_str());
    for (const Found& entry : found) std::printf(" %s |", cell(entry).c_str());
    std::printf("\n");
  };
  std::printf("\n| Flooding cards |");
  for (const Found& entry : found) std::printf(" %d |", entry.floods);
  std::printf("\n|---|");
  for (std::size_t i = 0; i < found.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (std::size_t c = 0; c < kCounters.size(); ++c) {
    row(std::string("Lossless a second, ") + NameOf(kCounters[c]),
        [c](const Found& f) { return std::to_string(std::lround(RateOf(f.searches[c]))); });
  }
  for (std::size_t c = 1; c < kCounters.size(); ++c) {
    row(std::string("Panel / ") + NameOf(kCounters[c]), [c](const Found& f) {
      char text[16];
      const double floor = RateOf(f.searches[c]);
      std::snprintf(text, sizeof text, "%.3f", floor > 0 ? RateOf(f.searches[0]) / floor : 0.0);
      return std::string(text);
    });
  }
  for (std::size_t c = 0; c < kCounters.size(); ++c) {
    row(std::string("Lost by the bank's lateness at the lossless rate, ") + NameOf(kCounters[c]),
        [c](const Found& f) {
          const std::optional<Rate>& rate = f.searches[c].lossless;
          return rate ? std::to_string(rate->Median().LostByBank()) : std::string("–");
        });
  }
  for (std::size_t c = 0; c < kCounters.size(); ++c) {
    row(std::string("Re-arm gap ms, median / p99 / p99.9 / worst, ") + NameOf(kCounters[c]),
        [c](const Found& f) { return GapsText(f.searches[c].lossless); });
  }
  row("Re-arm gap ms, bare window, hand-off at the panel's period",
      [](const Found& f) { return GapsText(f.handOffAtPanel); });
  row("p99 gap, panel / bare window, hand-off, at the panel's period", [](const Found& f) {
    const std::optional<Rate>& panel = f.searches[0].lossless;
    if (!panel || !f.handOffAtPanel) return std::string("–");
    const std::optional<double> mine = QuantileUs(panel->PooledGapsUs(), 0.99);
    const std::optional<double> floor = QuantileUs(f.handOffAtPanel->PooledGapsUs(), 0.99);
    if (!mine || !floor || *floor <= 0) return std::string("–");
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", *mine / *floor);
    return std::string(text);
  });
}

// Where the slow gaps of the panel's lossless trial and of the hand-off floor's at the same
// period went, step by step: the counters whose reports go through the window layer's hand-off,
// which marks them.
void PrintSteps(const std::vector<Found>& found) {
  std::printf(
      "\nThe 99th percentile of each step of the re-arm gaps, in the median trial at the panel's "
      "lossless rate, ms: the wait's return to the report queued / queued to started / the "
      "report / finished to the worker released / released to the next wait:\n\n"
      "| Flooding cards |");
  for (const Found& entry : found) std::printf(" %d |", entry.floods);
  std::printf("\n|---|");
  for (std::size_t i = 0; i < found.size(); ++i) std::printf("---|");
  std::printf("\n");
  const auto row = [&](const char* title, auto rate) {
    std::printf("| %s |", title);
    for (const Found& entry : found) {
      const std::optional<Rate>& of = rate(entry);
      if (!of) {
        std::printf(" – |");
        continue;
      }
      const bench::StepSpread& steps = of->Median().steps;
      std::printf(" %s / %s / %s / %s / %s |", Ms(steps.toQueuedUs).c_str(),
                  Ms(steps.toStartedUs).c_str(), Ms(steps.reportUs).c_str(),
                  Ms(steps.toReleasedUs).c_str(), Ms(steps.toNextWaitUs).c_str());
    }
    std::printf("\n");
  };
  row("panel", [](const Found& f) -> const std::optional<Rate>& { return f.searches[0].lossless; });
  row("bare window, hand-off",
      [](const Found& f) -> const std::optional<Rate>& { return f.handOffAtPanel; });
}

// The panel's lossless trial (the median trial of a lossless rate) with the longest gap.
void PrintSlowest(const std::vector<Found>& found) {
  const Trial* slowest = nullptr;
  int floods = 0;
  for (const Found& entry : found) {
    const std::optional<Rate>& rate = entry.searches[0].lossless;
    if (!rate || (slowest != nullptr && rate->Median().gaps.worstUs <= slowest->gaps.worstUs)) {
      continue;
    }
    slowest = &rate->Median();
    floods = entry.floods;
  }
  if (slowest == nullptr) return;
  std::printf(
      "\nThe panel's longest gaps, in its lossless trial with the longest (%d flooding, every %lld "
      "us), ms from the wait's return:\n\n",
      floods, static_cast<long long>(slowest->periodUs));
  std::printf(
      "| Due to return | Gap | Queued | Started | Finished | Worker released | Window's thread "
      "from queued to started |\n|---|---|---|---|---|---|---|\n");
  for (const bench::GapSteps& gap : slowest->longest) {
    const auto at = [](double us) { return us < 0 ? std::string("–") : Ms(us); };
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", at(gap.lateUs).c_str(),
                Ms(gap.gapUs).c_str(), at(gap.queuedUs).c_str(), at(gap.startedUs).c_str(),
                at(gap.finishedUs).c_str(), at(gap.releasedUs).c_str(), gap.windowThread.c_str());
  }
}

void PrintGoals(const std::vector<Found>& found) {
  std::printf("\n");
  for (const Found& entry : found) {
    const double panel = RateOf(entry.searches[0]);
    const double floor = RateOf(entry.searches[1]);
    bench::PrintGoal({"lossless rate with " + std::to_string(entry.floods) + " flooding card" +
                          (entry.floods == 1 ? "" : "s") + ", panel/bare window, hand-off",
                      bench::Amount(panel, "a second"), bench::Amount(floor, "a second"),
                      floor > 0 ? panel / floor : 0, bench::Better::Higher, kGoal});
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::chrono::milliseconds trialTime =
      argc > 1 ? std::chrono::milliseconds(std::atoi(argv[1]) * 1000) : kTrial;
  if (!bench::Timeline::Install(kPeriodicCard)) {
    std::fprintf(stderr, "lossless_rate_bench: no WaitForIRQ import to time\n");
    return EXIT_FAILURE;
  }
  bool complete = true;
  std::printf("the bank alone, a thread waiting again at once:\n");
  for (const std::int64_t periodUs : kBarePeriodsUs) {
    const std::optional<Loaded> loaded = Load(periodUs, 0);
    if (!loaded) {
      std::fprintf(stderr, "lossless_rate_bench: the bank did not load\n");
      return EXIT_FAILURE;
    }
    const Trial trial = RunBare(periodUs, *loaded);
    complete = complete && trial.complete;
    PrintStats("over 10 s", trial);
  }
  std::vector<Found> found;
  for (const int floods : kFloods) {
    const std::optional<Found> entry = Find(floods, trialTime);
    if (!entry) {
      std::fprintf(stderr, "lossless_rate_bench: the bank did not load\n");
      return EXIT_FAILURE;
    }
    std::printf("%d flooding card%s:\n", floods, floods == 1 ? "" : "s");
    for (std::size_t c = 0; c < kCounters.size(); ++c) {
      std::printf("  %s:\n", NameOf(kCounters[c]));
      PrintRate("lossless", entry->searches[c].lossless);
      PrintRate("first rate that lost", entry->searches[c].lossy);
    }
    std::printf("  bare window, hand-off, at the panel's period:\n");
    PrintRate("at the panel's lossless rate", entry->handOffAtPanel);
    for (const Search& search : entry->searches) {
      for (const std::optional<Rate>* rate : {&search.lossless, &search.lossy}) {
        if (!*rate) continue;
        for (const Trial& trial : (*rate)->trials) complete = complete && trial.complete;
      }
    }
    std::fflush(stdout);
    found.push_back(*entry);
  }
  PrintTable(found);
  PrintSteps(found);
  PrintSlowest(found);
  PrintGoals(found);
  if (!complete) {
    std::printf(
        "\n(some trials had more marks than were kept: their losses are all the bank's count)\n");
  }
  return EXIT_SUCCESS;
}
