// Under Wine, the real window while 0, 1, 3 and 8 of its cards are flooded with interrupts, the
// watchdog card selected (and flooding itself, when any card floods):
// - clicks on "Read Temp" sent through SendInput: from each click's sending until its handler
//   has set the temperature label;
// - a timer's ticks, 100 of them, each against one period after the one before (the first
//   against the start);
// - meanwhile, the count label's paints that showed a new count, and the interrupts counted,
//   summed over the cards.
// Beside them, the floor of counting: the same number of flooding cards counted by a bare window
// through the window layer's hand-off (bench/win32/BareCounters.h).
// Prints the figures, then one line a goal, each against a reference of this run: a click and a
// tick (their medians) against the idle median and SendMessage round trips, counting against
// the floor's.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchBank.h"
#include "bench/FloodedPanel.h"
#include "bench/GoalLine.h"
#include "bench/Median.h"
#include "bench/win32/BareCounters.h"
#include "bench/win32/Clicks.h"
#include "bench/win32/MessageWatch.h"
#include "bench/win32/SendMessageRounds.h"
#include "sim/CardSimControl.h"
#include "ui/Timer.h"
#include "ui/win32/Application.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kFloods[] = {0, 1, 3, 8};
constexpr int kClicks = 50;
constexpr int kSendMessageRounds = 2000;
// The window shown and painted, and the floods under way, before anything is measured.
constexpr std::chrono::milliseconds kSettle{300};
constexpr std::chrono::milliseconds kGenerous{bench::kGenerousMs};
constexpr std::size_t kTicks = 100;
constexpr unsigned kTickIntervalMs = 30;

// Goals. With flooding cards, a click waits at most for one batch of reports, one a flooding
// card, before its handler runs, and a due tick likewise: the median's bound is the idle median
// and a SendMessage round trip for each flooding card and one more.
// The label is painted at most once a frame; it must show a new count at least every other.
constexpr double kFramesPerSecond = 1000.0 / 16;
constexpr double kRepaintsGoal = 0.48;
// Each card's counts against a card's of the bare window with as many flooding cards.
constexpr double kCountingGoal = 0.8;
constexpr std::chrono::milliseconds kFloorTime{2000};

struct Figures {
  std::vector<double> clicksMs;
  std::vector<double> tickLatenessMs;
  double repaintsPerSecond = 0;
  double countedPerSecond = 0;
  double floorPerSecond = 0;  // the bare window's, with as many flooding cards
};

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A timer's ticks, with the count label's paints and the counted interrupts meanwhile. False if
// a tick did not come in time.
bool MeasureTicks(ui::win32::Application& app, bench::FloodedPanel& panel, Figures& figures) {
  TMainForm& form = panel.Form();
  HWND label = ui::win32::WindowOf(form.GenIRQLabel);
  int repaints = 0;
  std::wstring painted = WindowText(label);
  const bench::MessageWatch paints(GetParent(label), [&](UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_DRAWITEM ||
        reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem != label) {
      return;
    }
    std::wstring text = WindowText(label);
    if (text == painted) return;
    ++repaints;
    painted = std::move(text);
  });
  std::vector<Clock::time_point> ticks;
  ui::Timer timer;
  timer.SetInterval(kTickIntervalMs);
  timer.SetOnTimer([&] { ticks.push_back(Clock::now()); });

  const std::uint64_t countedBefore = panel.Counted();
  const Clock::time_point start = Clock::now();
  timer.SetEnabled(true);
  const bool ticked = app.RunUntil([&] { return ticks.size() >= kTicks; }, kGenerous);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  timer.SetEnabled(false);
  if (!ticked) return false;

  Clock::time_point previous = start;
  for (const Clock::time_point tick : ticks) {
    figures.tickLatenessMs.push_back(Milliseconds(tick - previous).count() - kTickIntervalMs);
    previous = tick;
  }
  figures.repaintsPerSecond = repaints / seconds;
  figures.countedPerSecond = static_cast<double>(panel.Counted() - countedBefore) / seconds;
  return true;
}

// A window's close ends its application's hand-off: each panel gets an application of its own.
std::optional<Figures> Measure(int floods) {
  ui::win32::Application app;
  bench::FloodedPanel panel(floods);
  if (!panel.Ready()) return std::nullopt;
  app.Show(panel.Form());
  app.RunUntil([] { return false; }, kSettle);
  Figures figures;
  figures.clicksMs =
      bench::ClickLatenciesMs(app, ui::win32::WindowOf(panel.Form().TempButton), kClicks);
  if (figures.clicksMs.empty() || !MeasureTicks(app, panel, figures)) return std::nullopt;
  return figures;
}

// The bare window's counting rate, summed over `floods` flooding cards; none if the bank did not
// load.
std::optional<double> FloorRate(int floods) {
  std::string bank;
  for (int card = 0; card < floods; ++card) {
    bank += "[[card]]\ndevice_id = 0x1234\nbase = " + std::to_string(0x400 + 0x20 * card) +
            "\nirq_storm = true\n";
  }
  if (!cardsim::LoadScenarioText(bank).empty()) return std::nullopt;
  double counted = 0;
  double seconds = 0;
  bench::CountThroughHandOff(floods, [&](const bench::Pump& pump) {
    pump(kSettle);
    cardsim_reset_stats();
    const Clock::time_point start = Clock::now();
    pump(kFloorTime);
    for (int card = 0; card < floods; ++card) {
      CardsimCardStats stats{};
      cardsim_card_stats(card, &stats);
      counted += static_cast<double>(stats.interruptsTaken);
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  });
  cardsim::LoadScenarioText("");
  if (seconds <= 0) return std::nullopt;
  return counted / seconds;
}

double Worst(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

const char* Plural(int count) { return count == 1 ? "" : "s"; }

struct Row {
  const char* name;
  double (*figure)(const Figures&);
  bool idleToo;  // shown without flooding cards too
};

const Row kRows[] = {
    {"click to handler, median (ms)", [](const Figures& f) { return bench::Median(f.clicksMs); },
     true},
    {"click to handler, worst (ms)", [](const Figures& f) { return Worst(f.clicksMs); }, true},
    {"tick lateness, median (ms)", [](const Figures& f) { return bench::Median(f.tickLatenessMs); },
     true},
    {"tick lateness, worst (ms)", [](const Figures& f) { return Worst(f.tickLatenessMs); }, true},
    {"count label repaints a second", [](const Figures& f) { return f.repaintsPerSecond; }, false},
    {"interrupts counted a second", [](const Figures& f) { return f.countedPerSecond; }, false},
    {"  bare window, hand-off", [](const Figures& f) { return f.floorPerSecond; }, false},
};

void PrintFigures(const std::vector<Figures>& runs) {
  std::printf("%-34s", "flooding cards");
  for (const int floods : kFloods) std::printf("%9d", floods);
  std::printf("\n");
  for (const Row& row : kRows) {
    std::printf("%-34s", row.name);
    for (std::size_t i = 0; i < runs.size(); ++i) {
      if (kFloods[i] == 0 && !row.idleToo) {
        std::printf("%9s", "-");
      } else {
        std::printf("%9.1f", row.figure(runs[i]));
      }
    }
    std::printf("\n");
  }
}

std::string Cards(int floods) { return std::to_string(floods) + " flooding card" + Plural(floods); }

// The median with each number of flooding cards against its bound (the worst beside it).
void PrintBoundedMedian(const std::vector<Figures>& runs, const char* what,
                        const std::vector<double> Figures::*samples, double roundTripMs) {
  const double idle = bench::Median(runs[0].*samples);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const double bound = idle + (kFloods[i] + 1) * roundTripMs;
    char reference[160];
    std::snprintf(reference, sizeof reference,
                  "idle median %.2f ms + %d round trips of %.3f ms = %.2f ms", idle, kFloods[i] + 1,
                  roundTripMs, bound);
    const double median = bench::Median(runs[i].*samples);
    bench::PrintGoal({std::string(what) + ", median with " + Cards(kFloods[i]) + " (worst " +
                          bench::Amount(Worst(runs[i].*samples), "ms") + ")",
                      bench::Amount(median, "ms"), reference, median / bound, bench::Better::Lower,
                      1});
  }
}

// The runs in the order of kFloods: the first without flooding cards.
void PrintGoals(const std::vector<Figures>& runs, double sendMessageUs) {
  PrintBoundedMedian(runs, "click to handler", &Figures::clicksMs, sendMessageUs / 1000);
  PrintBoundedMedian(runs, "tick lateness", &Figures::tickLatenessMs, sendMessageUs / 1000);
  for (std::size_t i = 1; i < runs.size(); ++i) {
    bench::PrintGoal({"count label repaints with " + Cards(kFloods[i]),
                      bench::Amount(runs[i].repaintsPerSecond, "a second"),
                      "a frame's " + bench::Amount(kFramesPerSecond, "a second"),
                      runs[i].repaintsPerSecond / kFramesPerSecond, bench::Better::Higher,
                      kRepaintsGoal});
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const double perCard = runs[i].countedPerSecond / kFloods[i];
    const double floor = runs[i].floorPerSecond / kFloods[i];
    bench::PrintGoal({"interrupts counted a card with " + Cards(kFloods[i]),
                      bench::Amount(perCard, "a second"),
                      "a bare window's card " + bench::Amount(floor, "a second"), perCard / floor,
                      bench::Better::Higher, kCountingGoal});
  }
}

}  // namespace

int main() {
  const std::optional<double> sendMessage = bench::MicrosecondsPerSendMessage(kSendMessageRounds);
  std::vector<Figures> runs;
  for (const int floods : kFloods) {
    std::optional<Figures> figures = Measure(floods);
    const std::optional<double> floor = floods > 0 ? FloorRate(floods) : 0.0;
    if (figures && floor) figures->floorPerSecond = *floor;
    if (!figures || !floor) {
      std::fprintf(stderr, "flood_bench: with %d flooding cards, an event did not arrive in time\n",
                   floods);
      return EXIT_FAILURE;
    }
    runs.push_back(std::move(*figures));
  }
  if (!sendMessage) {
    std::fprintf(stderr, "flood_bench: the SendMessage window could not be made\n");
    return EXIT_FAILURE;
  }
  std::printf("SendMessage round trip: %.0f us\n", *sendMessage);
  PrintFigures(runs);
  PrintGoals(runs, *sendMessage);
  return EXIT_SUCCESS;
}
