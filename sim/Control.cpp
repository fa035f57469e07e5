// The control API for tests, benchmarks and the demo.

#include <algorithm>
#include <cstring>
#include <string>

#include "sim/Bank.h"
#include "sim/CardSimControl.h"
#include "sim/DemoBank.h"

using cardsim::Bank;

namespace {

// Hands the scenario to the bank first, with or without a problem in it, so a failed load reaches
// the bank too; only then is the problem copied out for the caller. Gives 1 when there is no
// problem, else 0.
int Load(const cardsim::LoadedScenario& loaded, char* error, std::size_t errorSize) {
  Bank::Get().Load(loaded);
  // Without room or without a buffer the message is dropped and the return value alone tells of
  // the failure. The size test also keeps errorSize - 1 below from wrapping round at 0.
  if (errorSize > 0 && error != nullptr) {
    // Cuts a long message to leave a byte for the terminator: with errorSize 8 and a message of 20
    // bytes, 7 are copied and error[7] is the NUL. After a good load the buffer holds an empty
    // string.
    const std::size_t copied = std::min(loaded.error.size(), errorSize - 1);
    std::memcpy(error, loaded.error.data(), copied);
    error[copied] = '\0';
  }
  return loaded.error.empty() ? 1 : 0;
}

}  // namespace

// The text is taken by its length and needs no terminator. A null sourceName becomes "scenario",
// since a string_view can't be made from a null pointer.
int cardsim_load_scenario_text(const char* text, std::size_t length, const char* sourceName,
                               char* error, std::size_t errorSize) {
  const std::string_view source = sourceName != nullptr ? sourceName : "scenario";
  return Load(cardsim::ParseScenario(std::string_view(text, length), source), error, errorSize);
}

int cardsim_load_scenario_file(const char* path, char* error, std::size_t errorSize) {
  return Load(cardsim::ReadScenarioFile(path), error, errorSize);
}

void cardsim_load_demo_bank(void) { Bank::Get().Load({cardsim::DemoScenario(), {}}); }

void cardsim_use_manual_clock(void) { Bank::Get().UseManualClock(); }

void cardsim_advance_clock_to(std::int64_t nowMs) { Bank::Get().AdvanceClockTo(nowMs); }

std::int64_t cardsim_now_ms(void) { return Bank::Get().NowMs(); }

// Passes a timeout of 0, so both ways to raise an interrupt share one path into the bank.
int cardsim_raise_interrupt(int card) { return cardsim_raise_interrupt_within(card, 0); }

int cardsim_set_inputs(int card, const std::uint8_t* bytes, std::size_t length) {
  return cardsim_set_inputs_within(card, bytes, length, 0);
}

int cardsim_raise_interrupt_within(int card, int timeoutMs) {
  return Bank::Get().RaiseInterrupt(card, timeoutMs) ? 1 : 0;
}

int cardsim_set_inputs_within(int card, const std::uint8_t* bytes, std::size_t length,
                              int timeoutMs) {
  return Bank::Get().SetInputs(card, {bytes, length}, timeoutMs) ? 1 : 0;
}

int cardsim_wait_until_pending(int card, int timeoutMs) {
  return Bank::Get().WaitUntilPending(card, timeoutMs) ? 1 : 0;
}

int cardsim_has_pending(int card) { return Bank::Get().HasPending(card) ? 1 : 0; }

int cardsim_fail_wait(int card, std::uint32_t nth, std::uint32_t error) {
  return Bank::Get().FailWait(card, nth, error) ? 1 : 0;
}

int cardsim_set_wait_delay(int card, std::int64_t ms) {
  return Bank::Get().SetWaitDelay(card, ms) ? 1 : 0;
}

int cardsim_set_storm(int card, int on) { return Bank::Get().SetStorm(card, on != 0) ? 1 : 0; }

int cardsim_set_irq_period(int card, std::int64_t ms) {
  return Bank::Get().SetIrqPeriod(card, ms) ? 1 : 0;
}

int cardsim_set_input_period(int card, std::int64_t ms) {
  return Bank::Get().SetInputPeriod(card, ms) ? 1 : 0;
}

int cardsim_set_temperature(int card, double value) {
  return Bank::Get().SetTemperature(card, value) ? 1 : 0;
}

int cardsim_set_status(int card, std::uint32_t value) {
  return Bank::Get().SetStatus(card, value) ? 1 : 0;
}

void cardsim_set_reboot_succeeds(int succeeds) { Bank::Get().SetRebootSucceeds(succeeds != 0); }

int cardsim_expire_watchdog(int card) { return Bank::Get().ExpireWatchdog(card) ? 1 : 0; }

void cardsim_set_port(std::uint32_t port, std::uint8_t value) { Bank::Get().SetPort(port, value); }

void cardsim_start_trace(void) { Bank::Get().StartTrace(); }

std::size_t cardsim_take_trace(char* buffer, std::size_t size) {
  return Bank::Get().TakeTrace(buffer, size);
}

void cardsim_give_back_trace(const char* taken, std::size_t length) {
  Bank::Get().GiveBackTrace(std::string_view(taken, length));
}

void cardsim_stop_trace(void) { Bank::Get().StopTrace(); }

// Returns the bytes the whole text needs and copies only when all of it fits, so a caller can ask
// with a null buffer, make room and ask again. Two lines of 10 and 5 characters need 17 bytes with
// their newlines: with size 16 nothing is copied and 17 comes back. No terminator is written.
std::size_t cardsim_describe_replay(char* buffer, std::size_t size) {
  std::string text;
  for (const std::string& line : Bank::Get().DescribeReplay()) text.append(line).append("\n");
  if (text.size() <= size && buffer != nullptr) std::copy(text.begin(), text.end(), buffer);
  return text.size();
}

int cardsim_reboot_requests(void) { return Bank::Get().RebootRequests(); }

int cardsim_last_watchdog_action(int card) { return Bank::Get().LastWatchdogAction(card); }

int cardsim_card_count(void) { return Bank::Get().CardCount(); }

// A null state gives 0 before the bank is asked, because the pointer is dereferenced for the call.
int cardsim_card_state(int card, CardsimCardState* state) {
  return state != nullptr && Bank::Get().DescribeCard(card, *state) ? 1 : 0;
}

int cardsim_card_stats(int card, CardsimCardStats* stats) {
  return stats != nullptr && Bank::Get().DescribeStats(card, *stats) ? 1 : 0;
}

void cardsim_reset_stats(void) { Bank::Get().ResetStats(); }
