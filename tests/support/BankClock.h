#pragma once

// The simulated bank on its manual clock, counted from the moment this was made: the bank's time
// stands still until a test moves it.

#include <cstdint>

#include "sim/CardSimControl.h"

class BankClock {
 public:
  BankClock() : startMs_(Start()) {}

  // To `ms` after this was made; the clock never goes back.
  void AdvanceTo(std::int64_t ms) const { cardsim_advance_clock_to(startMs_ + ms); }

 private:
  static std::int64_t Start() {
    cardsim_use_manual_clock();
    return cardsim_now_ms();
  }

  std::int64_t startMs_;
};
