#pragma once

// The watchdog timing test: sets a watchdog card's timeout and reset duration, starts it, pets
// it three times a second apart, then watches the card until the watchdog says it timed out.
// One test runs at a time, driven by the form's one timer, whose Tag is the test's card; a start
// during a test abandons it without a message. Everything here runs on the window's thread.

#include <functional>
#include <string_view>
#include <vector>

#include "IrqPanel/CardData.h"
#include "ui/Timer.h"

class TWatchdogTiming {
 public:
  using Log = std::function<void(int card, std::string_view message)>;

  // `cards` is the form's card table; `log` adds a message to a card's log. Leaves the timer
  // disabled, at the wait phase's interval, with the pet tick as its handler.
  TWatchdogTiming(ui::Timer& timer, std::vector<TCardData>& cards, Log log);
  TWatchdogTiming(const TWatchdogTiming&) = delete;
  TWatchdogTiming& operator=(const TWatchdogTiming&) = delete;

  // "Test Watchdog Timing" and "Cancel Watchdog Timing" for the selected card.
  void Start(int card);
  void Cancel(int card);

 private:
  // The timer's ticks: the pet phase, then the wait phase.
  void WDGPetTimer();
  void WDGWaitTimer();

  ui::Timer& timer_;
  std::vector<TCardData>& cards_;
  Log log_;
};
