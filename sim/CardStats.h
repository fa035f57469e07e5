#pragma once

// What one card counts of the interrupts it raised and the waits it met, since its load or the
// last reset: the figures that show whether a panel keeps up with the card. Nothing here
// allocates, so it may sit on every wait's path. Guarded by the bank's mutex, as the card is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/files/GapHistogram.h"

namespace cardsim {

class CardStats {
 public:
  enum class WaitEnd { Interrupt, Aborted, Failed, Refused };
  static constexpr std::size_t kWaitEnds = 4;

  void InterruptTaken() {
    ++raised_;
    ++taken_;
  }
  // By an armed watchdog handler, not a wait.
  void InterruptHandled() {
    ++raised_;
    ++handled_;
  }
  void InterruptLost() { ++raised_; }

  // A wait begins: its re-arm gap counts when the card's wait before returned with an interrupt.
  void WaitBegun(std::int64_t nowUs) {
    ++waitsBegun_;
    if (returnedUs_) gaps_.Add(nowUs - *returnedUs_);
    returnedUs_.reset();
  }
  // A wait returns to its caller: with an interrupt, or having ended some other way.
  void WaitInterrupted(std::int64_t nowUs) {
    ++waitEnds_[static_cast<std::size_t>(WaitEnd::Interrupt)];
    returnedUs_ = nowUs;
  }
  void WaitEnded(WaitEnd end) { ++waitEnds_[static_cast<std::size_t>(end)]; }

  // Starts counting again; the waits under way count as begun, so no more waits end than began.
  void Reset() {
    const std::uint64_t underWay = WaitsUnderWay();
    *this = CardStats();
    waitsBegun_ = underWay;
  }

  std::uint64_t Raised() const { return raised_; }
  std::uint64_t Taken() const { return taken_; }
  std::uint64_t Handled() const { return handled_; }
  std::uint64_t WaitsBegun() const { return waitsBegun_; }
  std::uint64_t WaitsEnded(WaitEnd end) const { return waitEnds_[static_cast<std::size_t>(end)]; }
  // Begun and not returned yet: pending, completing late, or being woken.
  std::uint64_t WaitsUnderWay() const {
    std::uint64_t ended = 0;
    for (const std::uint64_t count : waitEnds_) ended += count;
    return waitsBegun_ - ended;
  }
  const GapHistogram& RearmGaps() const { return gaps_; }

 private:
  std::uint64_t raised_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t handled_ = 0;
  std::uint64_t waitsBegun_ = 0;
  std::array<std::uint64_t, kWaitEnds> waitEnds_{};
  std::optional<std::int64_t> returnedUs_;  // the last wait's return, when an interrupt ended it
  GapHistogram gaps_;
};

}  // namespace cardsim
