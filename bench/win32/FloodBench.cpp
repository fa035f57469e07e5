// Under Wine, the real window while 0, 1, 3 and 8 of its cards are flooded with interrupts, the
// watchdog card selected (and flooding itself, when any card floods):
// - clicks on "Read Temp" sent through SendInput: from each click's sending until its handler
//   has set the temperature label;
// - the watchdog timing test: the four ticks of its pet phase, each against 1000 ms after the
//   one before (the first against the start);
// - meanwhile, the count label's paints that showed a new count, and the interrupts counted,
//   summed over the cards.
// Prints the figures, then one line a goal.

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
#include "bench/GoalDigits.h"
#include "bench/win32/Clicks.h"
#include "bench/win32/MessageWatch.h"
#include "bench/win32/SendMessageRounds.h"
#include "ui/win32/Application.h"
#include "ui/win32/Session.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int kFloods[] = {0, 1, 3, 8};
constexpr int kClicks = 50;
constexpr int kSendMessageRounds = 2000;
// The window shown and painted, and the floods under way, before anything is measured.
constexpr std::chrono::milliseconds kSettle{300};
constexpr std::chrono::milliseconds kGenerous{bench::kGenerousMs};
constexpr std::size_t kPetPhaseTicks = 4;
constexpr double kPetIntervalMs = 1000;

// Goals.
constexpr double kClickFactor = 3;
constexpr double kFrameMs = 16;
constexpr double kRepaintsGoal = 30;
constexpr double kTickAllowanceMs = 20;
constexpr double kCountingFactor = 0.8;
// One flooding card's counting rate against the rate of SendMessage round trips when reports
// still came before the window's messages: the median of five runs of this program built then,
// on the machine in docs/performance.md.
constexpr double kCountingBefore = 0.77;

struct Figures {
  std::vector<double> clicksMs;  // sorted
  std::vector<double> tickLatenessMs;
  double repaintsPerSecond = 0;
  double countedPerSecond = 0;
};

std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The timing test on the selected watchdog card, with the count label's paints and the counted
// interrupts meanwhile. False if a tick did not come in time.
bool MeasureTimingTest(ui::win32::Application& app, bench::FloodedPanel& panel, Figures& figures) {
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
  // The application's window runs the timers; a tick of the pet phase moves the pet count.
  const TCardData& card = form.Cards[bench::FloodedPanel::kWatchdogCard];
  std::vector<Clock::time_point> ticks;
  const bench::MessageWatch timers(ui::win32::Session::Current()->Window(),
                                   [&](UINT message, WPARAM, LPARAM) {
                                     if (message == WM_TIMER && card.PetCount > ticks.size()) {
                                       ticks.push_back(Clock::now());
                                     }
                                   });

  const std::uint64_t countedBefore = panel.Counted();
  const Clock::time_point clicked = Clock::now();
  form.GoWDGButton.UserClick();
  // Its timer starts as the handler ends.
  const Clock::time_point start = Clock::now();
  const bool ticked = app.RunUntil([&] { return ticks.size() == kPetPhaseTicks; }, kGenerous);
  const double seconds = std::chrono::duration<double>(Clock::now() - clicked).count();
  form.CancelWDGButton.UserClick();
  if (!ticked) return false;

  Clock::time_point previous = start;
  for (const Clock::time_point tick : ticks) {
    figures.tickLatenessMs.push_back(Milliseconds(tick - previous).count() - kPetIntervalMs);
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
  std::sort(figures.clicksMs.begin(), figures.clicksMs.end());
  if (figures.clicksMs.empty() || !MeasureTimingTest(app, panel, figures)) return std::nullopt;
  return figures;
}

double Median(const std::vector<double>& sorted) { return sorted[sorted.size() / 2]; }
double Worst(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}
const char* Met(bool met) { return met ? "met" : "MISSED"; }

const char* Plural(int count) { return count == 1 ? "" : "s"; }

struct Row {
  const char* name;
  double (*figure)(const Figures&);
  bool idleToo;  // shown without flooding cards too
};

const Row kRows[] = {
    {"click to handler, median (ms)", [](const Figures& f) { return Median(f.clicksMs); }, true},
    {"click to handler, worst (ms)", [](const Figures& f) { return Worst(f.clicksMs); }, true},
    {"tick lateness, worst (ms)", [](const Figures& f) { return Worst(f.tickLatenessMs); }, true},
    {"count label repaints a second", [](const Figures& f) { return f.repaintsPerSecond; }, false},
    {"interrupts counted a second", [](const Figures& f) { return f.countedPerSecond; }, false},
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

// The runs in the order of kFloods: the first without flooding cards, the second with one.
void PrintGoals(const std::vector<Figures>& runs, double sendMessageUs) {
  const Figures& idle = runs[0];
  const double clickBound = kClickFactor * Median(idle.clicksMs) + kFrameMs;
  const double tickBound = Worst(idle.tickLatenessMs) + kTickAllowanceMs;
  const double oneCard = runs[1].countedPerSecond;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const double worst = Worst(runs[i].clicksMs);
    std::printf(
        "click to handler, worst with %d flooding card%s: %.1f ms (goal <= 3 x idle median "
        "%.1f ms + 16 ms = %.1f ms: %s)\n",
        kFloods[i], Plural(kFloods[i]), worst, Median(idle.clicksMs), clickBound,
        Met(worst <= clickBound));
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    std::printf("count label repaints a second with %d flooding card%s: %.0f (goal >= %.0f: %s)\n",
                kFloods[i], Plural(kFloods[i]), runs[i].repaintsPerSecond, kRepaintsGoal,
                Met(runs[i].repaintsPerSecond >= kRepaintsGoal));
  }
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const double worst = Worst(runs[i].tickLatenessMs);
    std::printf(
        "tick lateness, worst with %d flooding card%s: %.1f ms (goal <= idle worst %.1f ms + "
        "20 ms = %.1f ms: %s)\n",
        kFloods[i], Plural(kFloods[i]), worst, Worst(idle.tickLatenessMs), tickBound,
        Met(worst <= tickBound));
  }
  // A rate against the SendMessage rate of the same run, so that runs of two builds compare.
  const double oneCardRatio = oneCard * sendMessageUs / 1e6;
  const double countingBound = kCountingFactor * kCountingBefore;
  const int decimals = bench::GoalDecimals(oneCardRatio, countingBound);
  std::printf(
      "interrupts counted a second with 1 flooding card: %.0f, %.*f x the SendMessage round "
      "trips' rate (goal >= 0.8 x %.2f before = %.*f: %s)\n",
      oneCard, decimals, oneCardRatio, kCountingBefore, decimals, countingBound,
      Met(oneCardRatio >= countingBound));
  for (std::size_t i = 2; i < runs.size(); ++i) {
    std::printf(
        "interrupts counted a second with %d flooding cards: %.0f (goal >= 1 card's %.0f: %s)\n",
        kFloods[i], runs[i].countedPerSecond, oneCard, Met(runs[i].countedPerSecond >= oneCard));
  }
}

}  // namespace

int main() {
  const std::optional<double> sendMessage = bench::MicrosecondsPerSendMessage(kSendMessageRounds);
  std::vector<Figures> runs;
  for (const int floods : kFloods) {
    std::optional<Figures> figures = Measure(floods);
    if (!figures) {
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
