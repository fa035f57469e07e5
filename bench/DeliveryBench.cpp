// The cost of delivering a simulated interrupt against the platform's wake-up floor. Both loops
// have one shape: one thread marks a wait pending, tells the other and sleeps until the wait is
// completed; the other sleeps until a wait is pending, then completes it. A round is two
// cross-thread wake-ups in each. The floor does them as cheaply as a mutex and a condition
// variable allow, notifying after unlocking, so what the simulated round costs beyond it is
// the bank's own doing.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "bench/BenchBank.h"
#include "bench/SwitchCount.h"
#include "bench/WaitingThread.h"
#include "sim/CardSimControl.h"

namespace {

class PingPong {
 public:
  // The waiting side, on a thread of its own: waits again and again until stopped.
  void Wait() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
      pending_ = true;
      lock.unlock();
      pendingChanged_.notify_one();
      lock.lock();
      completed_.wait(lock, [&] { return !pending_; });
    }
  }

  // The raising side: completes one wait, the last one when `stop`.
  void Complete(bool stop = false) {
    std::unique_lock lock(mutex_);
    pendingChanged_.wait(lock, [&] { return pending_; });
    pending_ = false;
    stopped_ = stop;
    lock.unlock();
    completed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable pendingChanged_;
  std::condition_variable completed_;
  bool pending_ = false;  // guarded by mutex_
  bool stopped_ = false;  // guarded by mutex_
};

void FloorPingPong(benchmark::State& state) {
  PingPong pingPong;
  std::thread waiter([&] { pingPong.Wait(); });
  const bench::SwitchCount switches(state);
  for (auto _ : state) pingPong.Complete();
  pingPong.Complete(true);
  waiter.join();
}

void SimulatedDelivery(benchmark::State& state) {
  if (!cardsim::LoadScenarioText(bench::kGenericCard).empty()) {
    state.SkipWithError("the bank did not load");
    return;
  }
  const bench::WaitingThread waiter;
  const bench::SwitchCount switches(state);
  for (auto _ : state) {
    if (!bench::RaiseWhenPending(0)) {
      state.SkipWithError("no wait took the interrupt in time");
      break;
    }
  }
}

}  // namespace

BENCHMARK(FloorPingPong)->UseRealTime();
BENCHMARK(SimulatedDelivery)->UseRealTime();
