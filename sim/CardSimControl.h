#pragma once

// The simulated card bank's control API, for tests, benchmarks and the demo: load a scenario,
// drive interrupts, inputs and time, and read back what reached the bank.
//
// The exported part is plain C so that it crosses the DLL boundary on Windows (cardsim.dll);
// natively it is linked in with the bank. The inline C++ helpers below wrap it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/CardSimApi.h"

extern "C" {

// Replaces the whole bank. Pending requests of the old bank end with error 995. Returns 1 on
// success; 0 with the one-line error copied into `error` (truncated to errorSize, always
// terminated when errorSize > 0) and an empty bank. `sourceName` names the text in errors.
CARDSIM_API int cardsim_load_scenario_text(const char* text, std::size_t length,
                                           const char* sourceName, char* error,
                                           std::size_t errorSize);
CARDSIM_API int cardsim_load_scenario_file(const char* path, char* error, std::size_t errorSize);
CARDSIM_API void cardsim_load_demo_bank(void);

// Time. The bank starts on the real steady clock. The manual clock starts where the real one
// stands at the switch (so what is scheduled keeps its distance) and stands still until advanced;
// advancing runs every generator tick and watchdog time-out that falls due, in time order, on
// the calling thread. Time never goes back; there is no way back to the real clock.
CARDSIM_API void cardsim_use_manual_clock(void);
CARDSIM_API void cardsim_advance_clock_to(std::int64_t nowMs);
CARDSIM_API std::int64_t cardsim_now_ms(void);

// Events. An interrupt completes the card's pending WaitForIRQ (returns 1 when a wait took it;
// an interrupt with no wait pending is lost, as on the card). New inputs on a change-of-state
// card (groups × 3 bytes) raise a change-of-state interrupt, even when they equal the old ones;
// it completes a pending COSWaitForIRQ or WaitForIRQ (returns 1 when a wait took it). Inputs of
// another length, or on another kind of card, are not taken (returns 0).
CARDSIM_API int cardsim_raise_interrupt(int card);
CARDSIM_API int cardsim_set_inputs(int card, const std::uint8_t* bytes, std::size_t length);
// The same for the card's next request when none is pending: each waits up to `timeoutMs` (real
// time) for one and acts on it in the same step, so callers at once never count on one wait.
// The inputs become the card's either way.
CARDSIM_API int cardsim_raise_interrupt_within(int card, int timeoutMs);
CARDSIM_API int cardsim_set_inputs_within(int card, const std::uint8_t* bytes, std::size_t length,
                                          int timeoutMs);
// Blocks until the card has a pending request or the timeout passes (real time); 1 if pending.
CARDSIM_API int cardsim_wait_until_pending(int card, int timeoutMs);
CARDSIM_API int cardsim_has_pending(int card);

// Faults; each returns 1 when taken, 0 for a card that does not exist or a value out of range.
// The card's wait `nth` from now (1: the next; WaitForIRQ and COSWaitForIRQ calls on the card
// count alike) fails at once with last error `error` (nonzero), before any other check; nth 0
// clears it. Only that one wait fails. The scenario's fail_wait_nth counts from the load.
CARDSIM_API int cardsim_fail_wait(int card, std::uint32_t nth, std::uint32_t error);
// From now on a wait on the card that takes an interrupt returns `ms` (0 or more) later on the
// bank's clock, with what the interrupt gave it; the manual clock must be advanced past it.
// Meanwhile the request is no longer pending: AbortRequest answers 0, another wait may start,
// and loading a scenario completes it at once. The scenario's wait_delay_ms sets it at the load.
CARDSIM_API int cardsim_set_wait_delay(int card, std::int64_t ms);

// Live settings; each returns 1 when taken, 0 for a card that does not exist or of the wrong
// kind, or a value out of range. A storming card meets every wait at once, from now on; one
// pending when the storm starts is met at once too. A period of 0 turns its generator off;
// another one's first event falls due a period from now. Input periods, change-of-state cards
// only; temperature and status, watchdog cards only.
CARDSIM_API int cardsim_set_storm(int card, int on);
CARDSIM_API int cardsim_set_irq_period(int card, std::int64_t ms);
CARDSIM_API int cardsim_set_input_period(int card, std::int64_t ms);
CARDSIM_API int cardsim_set_temperature(int card, double value);
CARDSIM_API int cardsim_set_status(int card, std::uint32_t value);
CARDSIM_API void cardsim_set_reboot_succeeds(int succeeds);
// The card's watchdog times out now, as at its deadline (an armed handler takes its action and a
// pending wait its interrupt); 0 unless it is a watchdog card started and not timed out yet.
CARDSIM_API int cardsim_expire_watchdog(int card);

// Ports: the value a read of `port` answers (a watchdog card's base + 4 answers its running
// flag in bit 0 whatever is set here).
CARDSIM_API void cardsim_set_port(std::uint32_t port, std::uint8_t value);

// Observation.
// The call trace: off until started; every driver operation while on, one line each, in order,
// the newest 32 MiB of them (with a first line "(N earlier lines dropped: ...)" when there were
// more):
//   GetNumCards()                      QueryCardInfo(1, 256)   (card, name size given)
//   WaitForIRQ(0)                      COSWaitForIRQ(1, 2)     (card, groups)
//   AbortRequest(0)                    WDGInit(3)              WDGHandleIRQ(3, 5)
//   WDGSetTimeout(3, 2000, 2.08333)    WDGSetResetDuration(3, 1, 2.08333)   (doubles as %g)
//   WDGStart(3)  WDGStop(3)  WDGPet(3)  WDGReadTemp(3)  WDGReadStatus(3)  EmergencyReboot()
//   InPortB(0x61)                      OutPortB(0x2CB, 0x00)   (ports and bytes in upper-case hex)
CARDSIM_API void cardsim_start_trace(void);
// When the trace so far fits in `size`, copies it as lines ending in '\n', clears it and
// returns its length; otherwise copies and clears nothing and returns the length it needs.
// The trace keeps running.
CARDSIM_API std::size_t cardsim_take_trace(char* buffer, std::size_t size);
// Puts back lines a take gave (a take that never reached whoever asked), before the lines added
// since, within the trace's bound; nothing once the trace is stopped.
CARDSIM_API void cardsim_give_back_trace(const char* taken, std::size_t length);
// Stops the trace and drops what was not taken.
CARDSIM_API void cardsim_stop_trace(void);

// The bank as a tool shows it, without a driver call (so nothing reaches the trace).
enum CardsimPending {
  kCardsimNothingPending,
  kCardsimWaitPending,     // WaitForIRQ
  kCardsimCosWaitPending,  // COSWaitForIRQ
  kCardsimHandlerArmed,    // WDGHandleIRQ, until the next time-out
};
struct CardsimCardState {
  std::uint32_t deviceId;
  std::uint32_t base;
  char name[256];  // at most 255 characters, terminated, as the panel shows them
  std::uint32_t cosGroups;
  int watchdog;
  int queryFails;
  int pending;                // a CardsimPending
  std::uint32_t armedAction;  // with kCardsimHandlerArmed
  // A watchdog card's watchdog: started (and not stopped since), its timeout, the time left to
  // its time-out (-1 when none is due) and the running flag.
  int watchdogStarted;
  std::int64_t timeoutMs;
  std::int64_t timeLeftMs;
  int runningFlag;
};
CARDSIM_API int cardsim_card_count(void);
// 1 with `state` filled; 0 for a card that does not exist.
CARDSIM_API int cardsim_card_state(int card, CardsimCardState* state);

// The replay of a recording (CARDSIM_REPLAY, or a scenario's `replay`), as lines for a person
// ending in '\n': the replay; for each card how many of its recorded calls have been answered,
// the wait pending and what it waits for, and the next call; a total line; and every divergence
// so far, or as the last line "no divergence" ("no divergence so far, N recorded calls still to
// come" while some are). Copies them when they fit in `size` and returns their length;
// otherwise copies nothing and returns the length they need.
CARDSIM_API std::size_t cardsim_describe_replay(char* buffer, std::size_t size);

// What a card counted since the bank was loaded or its counts were last reset: whether a panel
// keeps up with it. Every interrupt raised was taken by a wait, handled by an armed watchdog
// handler, or lost (no wait that takes it was pending). Every wait begun (WaitForIRQ and
// COSWaitForIRQ alike) returned with an interrupt, was aborted, failed with an error (a fault,
// an argument the card refuses), was refused because a request was pending (error 1), or is
// still under way (pending, completing late, or returning); a reset counts the waits under way
// as begun. The re-arm gap is the time from a wait's return with an interrupt to the card's next
// wait, in microseconds of the bank's clock, at most 1/32 above the true figure (-1: none yet).
struct CardsimCardStats {
  std::uint64_t interruptsRaised;
  std::uint64_t interruptsTaken;
  std::uint64_t interruptsHandled;
  std::uint64_t interruptsLost;
  std::uint64_t waitsBegun;
  std::uint64_t waitsInterrupted;
  std::uint64_t waitsAborted;
  std::uint64_t waitsFailed;
  std::uint64_t waitsRefused;
  std::uint64_t waitsUnderWay;
  std::uint64_t gaps;
  std::int64_t gapMedianUs;
  std::int64_t gap99thUs;
  std::int64_t gapWorstUs;
};
// 1 with `stats` filled; 0 for a card that does not exist.
CARDSIM_API int cardsim_card_stats(int card, CardsimCardStats* stats);
// Every card starts counting again from now.
CARDSIM_API void cardsim_reset_stats(void);

// How many EmergencyReboot calls the bank has recorded (it never reboots anything).
CARDSIM_API int cardsim_reboot_requests(void);
// The action bits of the last WDGHandleIRQ that a watchdog time-out consumed, or -1.
CARDSIM_API int cardsim_last_watchdog_action(int card);

}  // extern "C"

namespace cardsim {

// Empty on success, otherwise the one-line error.
inline std::string LoadScenarioText(std::string_view text,
                                    std::string_view sourceName = "scenario") {
  char error[512];
  const std::string name(sourceName);
  return cardsim_load_scenario_text(text.data(), text.size(), name.c_str(), error, sizeof error)
             ? std::string()
             : std::string(error);
}

inline std::string LoadScenarioFile(const std::string& path) {
  char error[512];
  return cardsim_load_scenario_file(path.c_str(), error, sizeof error) ? std::string()
                                                                       : std::string(error);
}

// The lines of a call that copies them when they fit, and says how much room they need.
template <typename Copy>
std::vector<std::string> TakeLines(Copy copy) {
  std::string text;
  for (std::size_t needed = copy(nullptr, 0); needed > text.size();) {
    text.resize(needed + 4096);  // room for what other threads add meanwhile
    needed = copy(text.data(), text.size());
    if (needed <= text.size()) text.resize(needed);
  }
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return lines;
}

// The trace lines since the last take.
inline std::vector<std::string> TakeTrace() { return TakeLines(cardsim_take_trace); }

inline std::vector<std::string> DescribeReplay() { return TakeLines(cardsim_describe_replay); }

}  // namespace cardsim
