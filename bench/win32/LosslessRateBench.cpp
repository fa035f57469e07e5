// Under Wine, the lossless rate: the highest rate at which one periodic card, selected and
// counted through the real window by "Detect Generic IRQs", loses no interrupt over 10 s, while
// 0, 1, 3 and 8 other cards flood the window with interrupts (every wait met at once). Lost is
// what the bank counts: an interrupt raised while the card had no wait pending. The rate is
// found by halving the step between a rate that lost nothing and one that lost some; each trial
// has a panel and an application of its own (a window's close ends its application's hand-off).
// Prints, for each number of flooding cards, the lossless rate, what the bank delivered, and the
// re-arm gaps behind it, then the first rate that lost. First, the bank alone at rates no
// window reaches: what it delivers, and the gaps of a thread that waits again at once.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "IrqPanel/MainUnit.h"
#include "bench/BenchBank.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "ui/Thread.h"
#include "ui/win32/Application.h"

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

struct Trial {
  std::int64_t periodUs = 0;
  double seconds = 0;
  CardsimCardStats stats{};
  bool Lossless() const { return stats.interruptsLost == 0; }
  double Rate() const { return 1e6 / static_cast<double>(periodUs); }
  double Delivered() const { return static_cast<double>(stats.interruptsRaised) / seconds; }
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

// Every card counted by a worker of its own, the periodic card selected. None if the bank did
// not load.
std::optional<Trial> Run(std::int64_t periodUs, int floods) {
  if (!cardsim::LoadScenarioText(Bank(periodUs, floods)).empty()) return std::nullopt;
  Trial trial;
  trial.periodUs = periodUs;
  {
    ui::win32::Application app;
    TMainForm form;
    form.Create();
    for (int card = floods; card >= kPeriodicCard; --card) {
      form.CardCombo.UserSelect(card);
      form.GenIRQButton.UserClick();
    }
    app.Show(form);
    app.RunUntil([] { return false; }, kSettle);
    cardsim_reset_stats();
    const auto start = std::chrono::steady_clock::now();
    app.RunUntil([] { return false; }, kTrial);
    cardsim_card_stats(kPeriodicCard, &trial.stats);
    trial.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    form.UserClose();
    ui::Thread::WaitForAll(std::chrono::milliseconds(bench::kGenerousMs));
  }
  return trial;
}

// A thread of its own waits on the periodic card again and again, with nothing between a wait's
// return and the next.
std::optional<Trial> RunBare(std::int64_t periodUs) {
  if (!cardsim::LoadScenarioText(Bank(periodUs, 0)).empty()) return std::nullopt;
  std::thread waiter([] {
    while (WaitForIRQ(kPeriodicCard) != 0) {
    }
  });
  std::this_thread::sleep_for(kSettle);
  cardsim_reset_stats();
  Trial trial;
  trial.periodUs = periodUs;
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kTrial);
  cardsim_card_stats(kPeriodicCard, &trial.stats);
  trial.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // An empty bank ends the pending wait, and the card is gone for the next.
  cardsim::LoadScenarioText("");
  waiter.join();
  return trial;
}

struct Search {
  std::optional<Trial> lossless;  // the highest rate that lost nothing
  std::optional<Trial> lossy;     // the lowest rate that lost some
};

std::optional<Search> Find(int floods) {
  Search search;
  std::int64_t period = kFirstPeriodUs;
  for (;;) {
    std::optional<Trial> trial = Run(period, floods);
    if (!trial) return std::nullopt;
    std::fprintf(stderr, "  %d flooding: every %lld us, %.0f a second: %llu lost\n", floods,
                 static_cast<long long>(period), trial->Rate(),
                 static_cast<unsigned long long>(trial->stats.interruptsLost));
    (trial->Lossless() ? search.lossless : search.lossy) = *trial;
    if (search.lossless && search.lossy) {
      const double lo = static_cast<double>(search.lossy->periodUs);
      const double hi = static_cast<double>(search.lossless->periodUs);
      if (hi / lo < kCloseEnough) return search;
      period = std::llround(std::sqrt(lo * hi));
    } else if (search.lossless) {
      if (period / 2 < kShortestPeriodUs) return search;
      period /= 2;
    } else {
      if (period * 2 > kLongestPeriodUs) return search;
      period *= 2;
    }
  }
}

void PrintTrial(const char* what, const std::optional<Trial>& trial) {
  if (!trial) {
    std::printf("  %s: none in the range searched\n", what);
    return;
  }
  const CardsimCardStats& stats = trial->stats;
  std::printf(
      "  %s: %.0f a second (every %lld us); the bank raised %.0f a second, %llu taken, %llu "
      "lost; re-arm gap median %lld us, 99th percentile %lld us, worst %lld us\n",
      what, trial->Rate(), static_cast<long long>(trial->periodUs), trial->Delivered(),
      static_cast<unsigned long long>(stats.interruptsTaken),
      static_cast<unsigned long long>(stats.interruptsLost),
      static_cast<long long>(stats.gapMedianUs), static_cast<long long>(stats.gap99thUs),
      static_cast<long long>(stats.gapWorstUs));
}

}  // namespace

int main() {
  std::printf("the bank alone, a thread waiting again at once:\n");
  for (const std::int64_t periodUs : kBarePeriodsUs) {
    const std::optional<Trial> trial = RunBare(periodUs);
    if (!trial) {
      std::fprintf(stderr, "lossless_rate_bench: the bank did not load\n");
      return EXIT_FAILURE;
    }
    PrintTrial("over 10 s", trial);
  }
  for (const int floods : kFloods) {
    const std::optional<Search> search = Find(floods);
    if (!search) {
      std::fprintf(stderr, "lossless_rate_bench: the bank did not load\n");
      return EXIT_FAILURE;
    }
    std::printf("%d flooding card%s:\n", floods, floods == 1 ? "" : "s");
    PrintTrial("lossless over 10 s", search->lossless);
    PrintTrial("first rate that lost", search->lossy);
    std::fflush(stdout);
  }
  return EXIT_SUCCESS;
}
