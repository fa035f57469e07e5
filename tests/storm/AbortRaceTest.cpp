// An abort and an interrupt released at the same moment on a card with a pending wait, over and
// over, straight against the bank: the wait ends exactly one way, and AbortRequest says which.

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/LastError.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "tests/support/CardBank.h"
#include "tests/support/Waits.h"

namespace {

constexpr int kRaces = 100000;
constexpr int kCard = 0;

// How far another thread has got, for this one to wait on.
class Progress {
 public:
  void Advance() {
    {
      const std::lock_guard lock(mutex_);
      ++done_;
    }
    changed_.notify_all();
  }
  bool WaitFor(int done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kGenerous, [&] { return done_ >= done; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int done_ = 0;  // guarded by mutex_
};

struct Race {
  std::uint32_t waited = 0;     // what WaitForIRQ returned
  std::uint32_t lastError = 0;  // and left behind
  int interrupted = 0;          // what cardsim_raise_interrupt returned
  std::uint32_t aborted = 0;    // what AbortRequest returned
};

TEST(AbortRaceTest, AnAbortAndAnInterruptAtOnceEndAWaitExactlyOneWay) {
  ASSERT_EQ(cardsim::LoadScenarioText(Card(0x1234, 0x280, "Generic")), "");
  std::vector<Race> races(kRaces);
  std::atomic<bool> stop{false};
  // The test's thread releases the two racers together; both are blocked until then, so
  // neither starts ahead.
  std::barrier release(3);
  Progress waited;
  Progress raised;
  Progress aborted;
  Progress settled;  // races whose abort and interrupt have both been made
  std::jthread waiter([&] {
    for (int i = 0; i < kRaces; ++i) {
      // A wait begun earlier could take the interrupt meant for the race before.
      if (!settled.WaitFor(i) || stop) return;
      Race& race = races[static_cast<std::size_t>(i)];
      SetLastError(0);
      race.waited = WaitForIRQ(kCard);
      race.lastError = static_cast<std::uint32_t>(GetLastError());
      waited.Advance();
    }
  });
  std::jthread raiser([&] {
    for (Race& race : races) {
      release.arrive_and_wait();
      if (stop) return;
      race.interrupted = cardsim_raise_interrupt(kCard);
      raised.Advance();
    }
  });
  std::jthread aborter([&] {
    for (Race& race : races) {
      release.arrive_and_wait();
      if (stop) return;
      race.aborted = AbortRequest(kCard);
      aborted.Advance();
    }
  });

  int run = 0;
  for (; run < kRaces; ++run) {
    if (!WaitUntilPending(kCard)) {
      ADD_FAILURE() << "the wait of race " << run << " never began";
      break;
    }
    release.arrive_and_wait();
    if (!waited.WaitFor(run + 1) || !raised.WaitFor(run + 1) || !aborted.WaitFor(run + 1)) {
      ADD_FAILURE() << "race " << run << " never ended";
      break;
    }
    settled.Advance();
  }
  if (run < kRaces) {
    // Free the threads; an empty bank ends a wait still pending.
    stop = true;
    settled.Advance();
    release.arrive_and_drop();
    cardsim::LoadScenarioText("");
    return;
  }

  int abortWon = 0;
  int interruptWon = 0;
  int wrong = 0;
  for (int i = 0; i < kRaces; ++i) {
    const Race& race = races[static_cast<std::size_t>(i)];
    const bool byInterrupt = race.interrupted == 1 && race.aborted == 0 && race.waited == 1;
    const bool byAbort =
        race.interrupted == 0 && race.aborted == 1 && race.waited == 0 && race.lastError == 995;
    abortWon += byAbort;
    interruptWon += byInterrupt;
    if (!byInterrupt && !byAbort && wrong++ == 0) {
      ADD_FAILURE() << "race " << i << ": interrupt " << race.interrupted << ", abort "
                    << race.aborted << ", wait " << race.waited << " (error " << race.lastError
                    << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
  std::printf("abort race: %d races, the abort won %d, the interrupt won %d\n", kRaces, abortWon,
              interruptWon);
}

}  // namespace
