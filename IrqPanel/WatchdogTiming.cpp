/*
 * Runs the watchdog timing test as two phases of ticks on one shared timer. Start programs the
 * card, zeroes its pet count and arms the pet tick; after the last pet, that tick swaps the
 * timer's handler and interval for the wait tick, which polls the card's running flag until it
 * clears. The card travels between ticks in the timer's Tag, so each tick looks up its record
 * again.
 */
#include "IrqPanel/WatchdogTiming.h"

#include <cstdint>
#include <string>
#include <utility>

#include "driver/CardPorts.h"
#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"

namespace {

constexpr double kWDGClockRate = 2.08333;
constexpr unsigned kPetIntervalMs = 1000;
constexpr unsigned kWaitIntervalMs = 100;
constexpr std::uint32_t kPetPhaseTicks = 4;  // three pets, then the tick that starts waiting

bool WatchdogRunning(const TCardData& record) {
  return (InPortB(record.Base + driver::kWatchdogFlagOffset) & 1) != 0;
}

}  // namespace

TWatchdogTiming::TWatchdogTiming(ui::Timer& timer, std::vector<TCardData>& cards, Log log)
    : timer_(timer), cards_(cards), log_(std::move(log)) {
  timer_.SetInterval(kWaitIntervalMs);
  timer_.SetOnTimer([this] { WDGPetTimer(); });
}

void TWatchdogTiming::Start(int card) {
  TCardData* record = CardIn(cards_, card);
  if (record == nullptr) return;
  WDGSetTimeout(card, 2000.0, kWDGClockRate);
  WDGSetResetDuration(card, 1.0, kWDGClockRate);
  WDGStart(card);
  log_(card, "Watchdog timing started...");
  record->PetCount = 0;
  timer_.Tag = card;
  // The timer's rules make this restart the sequence from its beginning in every state.
  timer_.SetOnTimer([this] { WDGPetTimer(); });
  timer_.SetInterval(kPetIntervalMs);
  timer_.SetEnabled(true);
}

void TWatchdogTiming::Cancel(int card) {
  WDGStop(card);
  timer_.SetEnabled(false);
  log_(card, "Watchdog timing cancelled.");
}

void TWatchdogTiming::WDGPetTimer() {
  const int index = timer_.Tag;
  TCardData* record = CardIn(cards_, index);
  if (record == nullptr) return;
  // Checked before the pet, so a watchdog that has already lapsed ends the test here instead of
  // being petted.
  if (!WatchdogRunning(*record)) {
    log_(index, "Watchdog timed out early!");
    timer_.SetEnabled(false);
    return;
  }
  ++record->PetCount;
  // The count reads 1, 2 and 3 at the pets; at 4 no pet is sent and the wait phase takes over.
  if (record->PetCount < kPetPhaseTicks) {
    WDGPet(index);
    log_(index, "Petting watchdog, pet " + std::to_string(record->PetCount) + " of 3...");
  } else {
    log_(index, "Waiting for timeout...");
    timer_.SetOnTimer([this] { WDGWaitTimer(); });
    timer_.SetInterval(kWaitIntervalMs);
  }
}

void TWatchdogTiming::WDGWaitTimer() {
  const int index = timer_.Tag;
  const TCardData* record = CardIn(cards_, index);
  // While the flag is set the timer stays enabled, so the next look comes one interval later.
  if (record == nullptr || WatchdogRunning(*record)) return;
  log_(index, "Watchdog timed out.");
  timer_.SetEnabled(false);
}
