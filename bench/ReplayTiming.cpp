// A timed run of clock timing: the bank replays a recording of a periodic card at speed 1, each
// interrupt at its recorded time from the start, while a thread waits on the card as the panel's
// worker does, and the gaps between the interrupts it takes are set against the recorded gaps.
// Prints the median and worst error, and how many were lost; then, for the machine's load at the
// time, how late a thread that waits until a moment wakes. Natively and under Wine, about 7 s.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/PrivateFolder.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kInterrupts = 500;
constexpr std::int64_t kPeriodUs = 10000;
constexpr std::int64_t kFirstUs = 20000;

// The card's k-th interrupt: every period, a little late by an amount that changes from one to
// the next, as a card's interrupt latency does; the fraction of a millisecond varies throughout.
std::int64_t RecordedUs(int k) { return kFirstUs + k * kPeriodUs + (k * 7919) % 900; }

std::string Recording() {
  std::string text =
      R"({"format":"irqpanel-recording","version":1,"started":"2026-12-21T04:10:00.000Z"})"
      "\n"
      R"({"op":"GetNumCards","thread":1,"call_us":10,"return_us":12,"result":1})"
      "\n"
      R"({"op":"QueryCardInfo","thread":1,"call_us":20,"return_us":25,"card":0,"nameSizeIn":256,)"
      R"("result":1,"deviceId":4660,"base":640,"nameSize":9,"name":"506572696F64696300"})"
      "\n";
  std::int64_t callUs = 100;
  for (int k = 0; k < kInterrupts; ++k) {
    text += R"({"op":"WaitForIRQ","thread":2,"call_us":)" + std::to_string(callUs) +
            R"(,"return_us":)" + std::to_string(RecordedUs(k)) +
            R"(,"card":0,"result":1})"
            "\n";
    callUs = RecordedUs(k) + 40;
  }
  return text;
}

struct Spread {
  double median;
  double worst;
};

Spread SpreadOf(std::vector<double> errors) {
  std::sort(errors.begin(), errors.end());
  return {errors[errors.size() / 2], errors.back()};
}

// How late a thread wakes that waits on a condition until a moment (on Linux its timer slack at
// 1 us, as the bank's scheduler's), one wait every period: the machine's own wake-up latency
// under its load now.
Spread WakeUpLatency() {
#ifdef __linux__
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
  std::mutex mutex;
  std::condition_variable never;
  std::unique_lock<std::mutex> lock(mutex);
  std::vector<double> lateUs;
  for (int k = 0; k < kInterrupts / 2; ++k) {
    const Clock::time_point due = Clock::now() + std::chrono::microseconds(kPeriodUs);
    while (never.wait_until(lock, due) != std::cv_status::timeout) {
    }
    lateUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - due).count());
  }
  return SpreadOf(lateUs);
}

}  // namespace

int main() {
  const bench::PrivateFolder folder;
  const std::filesystem::path file = folder.File("periodic.jsonl");
  std::ofstream(file, std::ios::binary) << Recording();
  const std::string loaded =
      cardsim::LoadScenarioText("replay = '" + file.string() + "'\nreplay_timing = 'clock'\n");
  const Clock::time_point start = Clock::now();
  if (!loaded.empty()) {
    std::fprintf(stderr, "%s\n", loaded.c_str());
    return 1;
  }

  // The panel's worker: waits until the bank is emptied after the recording's end.
  std::vector<double> takenUs;
  std::thread worker([&] {
    while (WaitForIRQ(0) != 0) {
      takenUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  });
  std::this_thread::sleep_until(start + std::chrono::microseconds(RecordedUs(kInterrupts)));
  cardsim::LoadScenarioText("");
  worker.join();

  // Each interrupt taken against the recorded one it is nearest to, so one lost shifts nothing.
  std::vector<double> gapErrors;
  std::vector<double> placeErrors;
  int previous = -1;
  double previousUs = 0;
  for (const double taken : takenUs) {
    const int k = std::clamp(static_cast<int>(std::lround((taken - kFirstUs) / kPeriodUs)), 0,
                             kInterrupts - 1);
    placeErrors.push_back(std::abs(taken - static_cast<double>(RecordedUs(k))));
    if (k > 0 && previous == k - 1) {
      const auto recordedGap = static_cast<double>(RecordedUs(k) - RecordedUs(k - 1));
      gapErrors.push_back(std::abs(taken - previousUs - recordedGap));
    }
    previous = k;
    previousUs = taken;
  }
  if (gapErrors.empty()) {
    std::fprintf(stderr, "no two interrupts in a row were taken\n");
    return 1;
  }
  const Spread gap = SpreadOf(gapErrors);
  const Spread place = SpreadOf(placeErrors);
  const Spread wakeUp = WakeUpLatency();
  std::printf(
      "replayed %d interrupts of a card every %lld ms at speed 1: %zu taken, %zu lost\n"
      "gap between two interrupts taken, against the recorded gap: median error %.0f us, "
      "worst %.0f us\n"
      "time from the replay's start, against the recorded time: median error %.0f us, "
      "worst %.0f us\n"
      "the machine's wake-up latency, %d waits until a moment: median %.0f us, worst %.0f us\n",
      kInterrupts, static_cast<long long>(kPeriodUs / 1000), takenUs.size(),
      kInterrupts - takenUs.size(), gap.median, gap.worst, place.median, place.worst,
      kInterrupts / 2, wakeUp.median, wakeUp.worst);
  return 0;
}
