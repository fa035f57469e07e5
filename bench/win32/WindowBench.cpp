// Under Wine, side by side in one process: bare cross-thread SendMessage round trips, and
// interrupts counted by the panel through the real window (wait, hand-off woken by an event,
// CountIRQ, refresh of the real controls, wait again) on a storming card. Prints both and their
// ratio; then the count with each interrupt raised on demand by the window's thread, and the
// parts of a count measured alone: the delivery, the window's bare hand-off, and the refresh;
// then the goal, the panel's count against the bare hand-off's.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "bench/BenchBank.h"
#include "bench/EchoWorker.h"
#include "bench/GoalLine.h"
#include "bench/WaitingPanel.h"
#include "bench/WaitingThread.h"
#include "bench/win32/SendMessageRounds.h"
#include "ui/Thread.h"
#include "ui/win32/Application.h"

namespace {

constexpr int kRounds = 2000;
constexpr int kWarmUpRounds = 100;
// The panel counts at least 0.7 of the rate of the same hand-off with nothing but a count behind
// it, as natively.
constexpr double kGoal = 0.7;

using Seconds = std::chrono::duration<double>;

// Microseconds a round of `once`, after a few unmeasured rounds; none if a round failed.
template <class Once>
std::optional<double> MicrosecondsPerRound(Once once) {
  for (int i = 0; i < kWarmUpRounds; ++i) {
    if (!once()) return std::nullopt;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    if (!once()) return std::nullopt;
  }
  return Seconds(std::chrono::steady_clock::now() - start).count() * 1e6 / kRounds;
}

// The panel's window over a generic card, shown: a counted interrupt, and a refresh alone.
struct PanelTimes {
  std::optional<double> counted;
  std::optional<double> refresh;
};

// Microseconds an interrupt counted, after a few unmeasured: one pass of the message loop may
// count more than one.
template <class Panel>
std::optional<double> MicrosecondsPerCount(Panel& panel) {
  if (!panel.CountInterrupts(kWarmUpRounds)) return std::nullopt;
  const std::uint32_t before = panel.Form().Cards[0].IRQCount;
  const auto start = std::chrono::steady_clock::now();
  if (!panel.CountInterrupts(kRounds)) return std::nullopt;
  return Seconds(std::chrono::steady_clock::now() - start).count() * 1e6 /
         (panel.Form().Cards[0].IRQCount - before);
}

PanelTimes TimePanel(bench::PanelCard card) {
  ui::win32::Application application;
  bench::WaitingPanel panel(application, card);
  if (!panel.Ready()) return {};
  application.Show(panel.Form());
  PanelTimes times;
  times.counted = MicrosecondsPerCount(panel);
  // What a count does on the window's thread, without a worker or a wait.
  times.refresh = MicrosecondsPerRound([&] {
    panel.Form().CountIRQ(0);
    return true;
  });
  return times;
}

std::optional<double> TimeDelivery() {
  if (!cardsim::LoadScenarioText(bench::kGenericCard).empty()) return std::nullopt;
  const bench::WaitingThread waiter;
  return MicrosecondsPerRound([] { return bench::RaiseWhenPending(0); });
}

// The reports run back to back, as fast as worker and window pass them.
std::optional<double> TimeBareHandOff() {
  std::uint64_t ran = 0;
  std::optional<double> time;
  {
    ui::win32::Application application;
    (new bench::EchoWorker(ran))->Start();
    if (bench::RunReports(application, ran, kWarmUpRounds)) {
      const std::uint64_t before = ran;
      const auto start = std::chrono::steady_clock::now();
      if (bench::RunReports(application, ran, kRounds)) {
        time = Seconds(std::chrono::steady_clock::now() - start).count() * 1e6 /
               static_cast<double>(ran - before);
      }
    }
  }
  ui::Thread::WaitForAll(std::chrono::milliseconds(bench::kGenerousMs));
  return time;
}

}  // namespace

int main() {
  const std::optional<double> sendMessage = bench::MicrosecondsPerSendMessage(kRounds);
  const PanelTimes panel = TimePanel(bench::PanelCard::Storming);
  const PanelTimes onDemand = TimePanel(bench::PanelCard::RaisedOnDemand);
  const std::optional<double> delivery = TimeDelivery();
  const std::optional<double> handOff = TimeBareHandOff();
  if (!sendMessage || !panel.counted || !panel.refresh || !onDemand.counted || !delivery ||
      !handOff) {
    std::fprintf(stderr, "window_bench: an event did not arrive in time\n");
    return EXIT_FAILURE;
  }
  const double ratio = *sendMessage / *panel.counted;
  std::printf("SendMessage round trip: %.0f us\n", *sendMessage);
  std::printf("interrupt counted through the window, storming card: %.0f us\n", *panel.counted);
  std::printf("interrupt counted through the window, raised on demand: %.0f us\n",
              *onDemand.counted);
  std::printf("  measured alone: delivery %.0f us, bare hand-off %.0f us, refresh %.0f us\n",
              *delivery, *handOff, *panel.refresh);
  std::printf("interrupts counted through the window, rate panel/SendMessage: %.2f\n", ratio);
  bench::PrintGoal({"interrupts counted through the window, rate panel/bare hand-off",
                    bench::Amount(1e6 / *panel.counted, "a second"),
                    "the bare hand-off's " + bench::Amount(1e6 / *handOff, "a second"),
                    *handOff / *panel.counted, bench::Better::Higher, kGoal});
  return EXIT_SUCCESS;
}
