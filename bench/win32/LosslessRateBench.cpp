// Under Wine, the lossless rate: the highest rate at which one periodic card loses no interrupt
// over 10 s, while 0, 1, 3 and 8 other cards flood the window with interrupts (every wait met at
// once). Lost is what the bank counts: an interrupt raised while the card had no wait pending.
// Three counters take turns in the same trials, each searching its own rate: the panel,
// selected on the periodic card and counting every card by "Detect Generic IRQs" through the
// real window; and the floor of that design, a bare window whose workers hand each interrupt
// over and are only counted, once through the window layer's hand-off and once through
// SendMessage. The rate is found by halving the step between a rate that lost nothing and one
// that lost some; each trial has a bank, a window and an application of its own.
//
// Prints, for each number of flooding cards, each counter's lossless rate, the panel's against
// the floors', the re-arm gaps behind them, timed around the program's own waits, and the 99th
// percentile of each of their steps; then what the 20 longest gaps of the panel's trial with the
// longest gap went to. First, the bank alone
// at rates no window reaches. `lossless_rate_bench SECONDS` shortens the trials.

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
// The search: from this period, by factors of two until a rate loses and one does not, then
// halving the step until the two rates are closer than this factor.
constexpr std::int64_t kFirstPeriodUs = 2000;
constexpr std::int64_t kShortestPeriodUs = 20;
constexpr std::int64_t kLongestPeriodUs = 64000;
constexpr double kCloseEnough = 1.05;
constexpr std::int64_t kBarePeriodsUs[] = {100, 250};
constexpr std::size_t kLongestShown = 20;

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
  bench::StepSpread steps;
  bool Lossless() const { return stats.interruptsLost == 0; }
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

// The panel's trial with the longest gap of the run, and its longest gaps.
struct Slowest {
  double worstUs = 0;
  int floods = 0;
  std::int64_t periodUs = 0;
  std::vector<bench::GapSteps> gaps;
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
               std::chrono::milliseconds trialTime, Slowest& slowest) {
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
    trial.steps =
        bench::StepSpreadOf(bench::Timeline::Periodic(), bench::Timeline::Window(), perUs);
    if (trial.gaps.worstUs > slowest.worstUs) {
      slowest = {trial.gaps.worstUs, floods, periodUs,
                 bench::LongestGaps(bench::Timeline::Periodic(), bench::Timeline::Window(), perUs,
                                    trial.Schedule(), kLongestShown, names)};
    }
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
  trial.gaps = bench::SpreadOf(bench::Timeline::Periodic(), bench::Timeline::TicksPerMicrosecond(),
                               trial.Schedule());
  trial.steps = bench::StepSpreadOf(bench::Timeline::Periodic(), bench::Timeline::Window(),
                                    bench::Timeline::TicksPerMicrosecond());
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

struct Search {
  std::int64_t period = kFirstPeriodUs;  // of the next trial
  bool done = false;
  std::optional<Trial> lossless;  // the highest rate that lost nothing
  std::optional<Trial> lossy;     // the lowest rate that lost some

  void Take(const Trial& trial) {
    (trial.Lossless() ? lossless : lossy) = trial;
    if (lossless && lossy) {
      const double lo = static_cast<double>(lossy->periodUs);
      const double hi = static_cast<double>(lossless->periodUs);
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

// The counters take turns, each at its own next rate, until every search has ended.
std::optional<Searches> Find(int floods, std::chrono::milliseconds trialTime, Slowest& slowest) {
  Searches searches;
  for (bool left = true; left;) {
    left = false;
    for (std::size_t c = 0; c < kCounters.size(); ++c) {
      Search& search = searches[c];
      if (search.done) continue;
      const std::optional<Loaded> loaded = Load(search.period, floods);
      if (!loaded) return std::nullopt;
      const Trial trial =
          kCounters[c] == Counter::Panel
              ? RunPanel(search.period, *loaded, floods, trialTime, slowest)
              : RunBareWindow(kCounters[c], search.period, *loaded, floods, trialTime);
      std::fprintf(
          stderr,
          "  %d flooding, %s: every %lld us, %.0f a second: %llu lost, %zu gaps longer than the "
          "period, worst %s ms\n",
          floods, NameOf(kCounters[c]), static_cast<long long>(trial.periodUs), trial.Rate(),
          static_cast<unsigned long long>(trial.stats.interruptsLost), trial.gaps.longerThanPeriod,
          Ms(trial.gaps.worstUs).c_str());
      search.Take(trial);
      left = left || !search.done;
    }
  }
  return searches;
}

std::string GapsText(const std::optional<Trial>& trial) {
  if (!trial) return "–";
  const bench::GapSpread& gaps = trial->gaps;
  return Ms(gaps.medianUs) + " / " + Ms(gaps.p99Us) + " / " + Ms(gaps.p999Us) + " / " +
         Ms(gaps.worstUs);
}

void PrintTrial(const char* what, const std::optional<Trial>& trial) {
  if (!trial) {
    std::printf("    %s: none in the range searched\n", what);
    return;
  }
  const CardsimCardStats& stats = trial->stats;
  std::printf(
      "    %s: %.0f a second (every %lld us); the bank raised %.0f a second, %llu taken, %llu "
      "lost; re-arm gap median / 99th / 99.9th percentile / worst %s ms, %zu longer than the "
      "period (the bank's: %lld / %lld / – / %lld us); the wait returned after its interrupt was "
      "due by median / 99th / worst %s / %s / %s ms\n",
      what, trial->Rate(), static_cast<long long>(trial->periodUs), trial->Delivered(),
      static_cast<unsigned long long>(stats.interruptsTaken),
      static_cast<unsigned long long>(stats.interruptsLost), GapsText(trial).c_str(),
      trial->gaps.longerThanPeriod, static_cast<long long>(stats.gapMedianUs),
      static_cast<long long>(stats.gap99thUs), static_cast<long long>(stats.gapWorstUs),
      Ms(trial->gaps.lateMedianUs).c_str(), Ms(trial->gaps.lateP99Us).c_str(),
      Ms(trial->gaps.lateWorstUs).c_str());
}

double RateOf(const Search& search) { return search.lossless ? search.lossless->Rate() : 0; }

void PrintTable(const std::vector<std::pair<int, Searches>>& found) {
  const auto row = [&](const char* title, auto cell) {
    std::printf("| %s |", title);
    for (const auto& [floods, searches] : found) std::printf(" %s |", cell(searches).c_str());
    std::printf("\n");
  };
  std::printf("\n| Flooding cards |");
  for (const auto& entry : found) std::printf(" %d |", entry.first);
  std::printf("\n|---|");
  for (std::size_t i = 0; i < found.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (std::size_t c = 0; c < kCounters.size(); ++c) {
    const std::string title = std::string("Lossless a second, ") + NameOf(kCounters[c]);
    row(title.c_str(),
        [c](const Searches& s) { return std::to_string(std::lround(RateOf(s[c]))); });
  }
  for (std::size_t c = 1; c < kCounters.size(); ++c) {
    const std::string title = std::string("Panel / ") + NameOf(kCounters[c]);
    row(title.c_str(), [c](const Searches& s) {
      char text[16];
      std::snprintf(text, sizeof text, "%.3f",
                    RateOf(s[c]) > 0 ? RateOf(s[0]) / RateOf(s[c]) : 0.0);
      return std::string(text);
    });
  }
  for (std::size_t c = 0; c < kCounters.size(); ++c) {
    const std::string title =
        std::string("Re-arm gap ms, median / p99 / p99.9 / worst, ") + NameOf(kCounters[c]);
    row(title.c_str(), [c](const Searches& s) { return GapsText(s[c].lossless); });
  }
  for (std::size_t c = 1; c < kCounters.size(); ++c) {
    const std::string title = std::string("p99 gap, panel / ") + NameOf(kCounters[c]);
    row(title.c_str(), [c](const Searches& s) {
      if (!s[0].lossless || !s[c].lossless || s[c].lossless->gaps.p99Us <= 0)
        return std::string("–");
      char text[16];
      std::snprintf(text, sizeof text, "%.2f",
                    s[0].lossless->gaps.p99Us / s[c].lossless->gaps.p99Us);
      return std::string(text);
    });
  }
}

// Where the slow gaps of each counter's lossless trial went, step by step: the counters whose
// reports go through the window layer's hand-off, which marks them.
void PrintSteps(const std::vector<std::pair<int, Searches>>& found) {
  std::printf(
      "\nThe 99th percentile of each step of the re-arm gaps, at the lossless rate, ms: the wait's "
      "return to the report queued / queued to started / the report / finished to the worker "
      "released / released to the next wait:\n\n| Flooding cards |");
  for (const auto& entry : found) std::printf(" %d |", entry.first);
  std::printf("\n|---|");
  for (std::size_t i = 0; i < found.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (std::size_t c = 0; c < kCounters.size(); ++c) {
    if (kCounters[c] == Counter::SendMessage) continue;
    std::printf("| %s |", NameOf(kCounters[c]));
    for (const auto& [floods, searches] : found) {
      const std::optional<Trial>& trial = searches[c].lossless;
      if (!trial) {
        std::printf(" – |");
        continue;
      }
      const bench::StepSpread& steps = trial->steps;
      std::printf(" %s / %s / %s / %s / %s |", Ms(steps.toQueuedUs).c_str(),
                  Ms(steps.toStartedUs).c_str(), Ms(steps.reportUs).c_str(),
                  Ms(steps.toReleasedUs).c_str(), Ms(steps.toNextWaitUs).c_str());
    }
    std::printf("\n");
  }
}

void PrintSlowest(const Slowest& slowest) {
  std::printf(
      "\nThe panel's longest gaps, in its trial with the longest (%d flooding, every %lld us), ms "
      "from the wait's return:\n\n",
      slowest.floods, static_cast<long long>(slowest.periodUs));
  std::printf(
      "| Due to return | Gap | Queued | Started | Finished | Worker released | Window's thread "
      "from queued to started |\n|---|---|---|---|---|---|---|\n");
  for (const bench::GapSteps& gap : slowest.gaps) {
    const auto at = [](double us) { return us < 0 ? std::string("–") : Ms(us); };
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", at(gap.lateUs).c_str(),
                Ms(gap.gapUs).c_str(), at(gap.queuedUs).c_str(), at(gap.startedUs).c_str(),
                at(gap.finishedUs).c_str(), at(gap.releasedUs).c_str(), gap.windowThread.c_str());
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
  std::printf("the bank alone, a thread waiting again at once:\n");
  for (const std::int64_t periodUs : kBarePeriodsUs) {
    const std::optional<Loaded> loaded = Load(periodUs, 0);
    if (!loaded) {
      std::fprintf(stderr, "lossless_rate_bench: the bank did not load\n");
      return EXIT_FAILURE;
    }
    PrintTrial("over 10 s", RunBare(periodUs, *loaded));
  }
  Slowest slowest;
  std::vector<std::pair<int, Searches>> found;
  for (const int floods : kFloods) {
    const std::optional<Searches> searches = Find(floods, trialTime, slowest);
    if (!searches) {
      std::fprintf(stderr, "lossless_rate_bench: the bank did not load\n");
      return EXIT_FAILURE;
    }
    std::printf("%d flooding card%s:\n", floods, floods == 1 ? "" : "s");
    for (std::size_t c = 0; c < kCounters.size(); ++c) {
      std::printf("  %s:\n", NameOf(kCounters[c]));
      PrintTrial("lossless", (*searches)[c].lossless);
      PrintTrial("first rate that lost", (*searches)[c].lossy);
    }
    std::fflush(stdout);
    found.emplace_back(floods, *searches);
  }
  PrintTable(found);
  PrintSteps(found);
  PrintSlowest(slowest);
  if (bench::Timeline::Overflowed()) std::printf("\n(some trials had more marks than were kept)\n");
  return EXIT_SUCCESS;
}
