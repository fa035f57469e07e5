/*
 * Reads time in microseconds from the steady clock or from a stored value, as one flag decides.
 */
#include "sim/Clock.h"

#include <algorithm>

namespace cardsim {

namespace {
std::int64_t SteadyNowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

std::int64_t Clock::NowUs() const { return manual_ ? manualNowUs_ : SteadyNowUs(); }

void Clock::UseManual() {
  if (manual_) return;
  // The division cuts to a whole millisecond: 1234567 becomes 1234000. The early return above
  // keeps a second call from moving manual time.
  manualNowUs_ = SteadyNowUs() / 1000 * 1000;
  manual_ = true;
}

void Clock::AdvanceTo(std::int64_t nowMs) { manualNowUs_ = std::max(manualNowUs_, nowMs * 1000); }

std::chrono::steady_clock::time_point Clock::RealTimePoint(std::int64_t us) {
  return std::chrono::steady_clock::time_point(std::chrono::microseconds(us));
}

}  // namespace cardsim
