// Closing the window at random points while workers wait, hand reports over and get interrupts
// from another thread.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "driver/TALWDM.h"
#include "tests/storm/InterruptStorm.h"
#include "tests/storm/Pick.h"
#include "tests/storm/StormBank.h"
#include "tests/support/PanelFixture.h"
#include "tests/support/Waits.h"

namespace storm {
namespace {

constexpr std::uint32_t kSeed = 20240612;
constexpr int kCycles = 200;
// How often the look for workers left waiting in the driver comes round (real time).
constexpr std::chrono::milliseconds kLookEvery{10};

// What reports can change, and the view.
struct Snapshot {
  std::vector<std::string> logs;
  std::vector<std::uint32_t> irqCounts;
  std::vector<TCOSData> cosData;
  std::string view;
  bool operator==(const Snapshot&) const = default;
};

class CloseStormTest : public PanelTest {
 protected:
  Snapshot Take() const {
    Snapshot snapshot;
    for (const TCardData& card : form->Cards) {
      snapshot.logs.push_back(card.Log);
      snapshot.irqCounts.push_back(card.IRQCount);
      snapshot.cosData.push_back(card.COSData);
    }
    snapshot.view = form->LogMemo.Text();
    return snapshot;
  }
};

TEST_F(CloseStormTest, EveryCloseCompletesNoReportRunsAfterItAndEveryWorkerEnds) {
  std::mt19937 random(kSeed);
  int closesWithWorkersBetweenWaits = 0;
  int workersBetweenWaits = 0;
  std::vector<std::string> leftWaiting;  // "cycle N, card C"
  const auto began = std::chrono::steady_clock::now();
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    Open(StormBank());
    InterruptStorm interrupts(kStormCOSGroups, kSeed + static_cast<std::uint32_t>(cycle));
    for (int card = 0; card < CardCount(); ++card) {
      Select(card);
      (CardAt(card).COSGroups != 0 ? form->COSIRQButton : form->GenIRQButton).UserClick();
      if (Pick(random, 2) == 0) app->ProcessReports();
    }
    for (int runs = Pick(random, 4); runs > 0; --runs) app->ProcessReports();
    int betweenWaits = 0;
    for (int card = 0; card < CardCount(); ++card) betweenWaits += cardsim_has_pending(card) == 0;
    closesWithWorkersBetweenWaits += betweenWaits > 0;
    workersBetweenWaits += betweenWaits;

    ASSERT_TRUE(form->UserClose());
    const Snapshot closed = Take();
    interrupts.Stop();
    app->ProcessReports();
    EXPECT_TRUE(Take() == closed) << "a report ran after the close";
    // The window goes, as at the program's end.
    form.reset();

    // Nothing raises any more and the close aborted every card, so a request pending from now
    // on was made after its card's abort: nothing would ever end it.
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (!ui::Thread::WaitForAll(kLookEvery)) {
      for (int card = 0; card < static_cast<int>(kStormCards.size()); ++card) {
        if (cardsim_has_pending(card) != 0 && AbortRequest(card) != 0) {
          leftWaiting.push_back("cycle " + std::to_string(cycle) + ", card " +
                                std::to_string(card));
        }
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "a worker never ended after the close";
        break;
      }
    }
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;

  std::printf(
      "close storm: %d closes in %.1f s; %d of them with workers between waits (%d in all); "
      "%zu workers left waiting in the driver after the close\n",
      kCycles, took.count(), closesWithWorkersBetweenWaits, workersBetweenWaits,
      leftWaiting.size());
  std::string where;
  for (const std::string& one : leftWaiting) where += "\n  " + one;
  EXPECT_TRUE(leftWaiting.empty())
      << "workers whose wait began after the close had aborted their card:" << where;
}

}  // namespace
}  // namespace storm
