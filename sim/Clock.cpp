#include "sim/Clock.h"

#include <algorithm>

namespace cardsim {

namespace {
std::int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::int64_t Clock::NowMs() const { return manual_ ? manualNowMs_ : SteadyNowMs(); }

void Clock::UseManual() {
  if (manual_) return;
  manualNowMs_ = SteadyNowMs();
  manual_ = true;
}

void Clock::AdvanceTo(std::int64_t nowMs) { manualNowMs_ = std::max(manualNowMs_, nowMs); }

std::chrono::steady_clock::time_point Clock::RealTimePoint(std::int64_t ms) {
  return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ms));
}

}  // namespace cardsim
