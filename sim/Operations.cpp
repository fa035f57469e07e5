// The driver's operations on the simulated bank. Natively they are part of cardsim. On Windows
// TALWDM.dll and KEVRA32.dll are each built from this file and export only their own operations
// (their .def files); both call into the bank in cardsim.dll.

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/Bank.h"

using cardsim::Bank;

// Like the operations below, passes its arguments to the bank's method of the same name and keeps
// no state of its own, so a change of behaviour belongs in Bank and a change of signature in both.
std::uint32_t DRIVER_CALL GetNumCards(void) { return Bank::Get().GetNumCards(); }

// The pointers go on as given, null ones included; nothing is read or written through them here.
std::uint32_t DRIVER_CALL QueryCardInfo(std::int32_t card, std::uint32_t* deviceId,
                                        std::uint32_t* base, std::uint32_t* nameSize, char* name) {
  return Bank::Get().QueryCardInfo(card, deviceId, base, nameSize, name);
}

std::uint32_t DRIVER_CALL WaitForIRQ(std::int32_t card) { return Bank::Get().WaitForIRQ(card); }

// No length travels with data: groups is the only measure of it the bank gets, so the two must
// agree.
std::uint32_t DRIVER_CALL COSWaitForIRQ(std::int32_t card, std::uint32_t groups,
                                        std::uint8_t* data) {
  return Bank::Get().COSWaitForIRQ(card, groups, data);
}

std::uint32_t DRIVER_CALL AbortRequest(std::int32_t card) { return Bank::Get().AbortRequest(card); }

std::uint32_t DRIVER_CALL WDGInit(std::int32_t card) { return Bank::Get().WDGInit(card); }

std::uint32_t DRIVER_CALL WDGHandleIRQ(std::int32_t card, std::uint32_t action) {
  return Bank::Get().WDGHandleIRQ(card, action);
}

// Both times and rates are doubles, so swapping time and clockRate would still compile; keep their
// order the same here and in the bank.
double DRIVER_CALL WDGSetTimeout(std::int32_t card, double time, double clockRate) {
  return Bank::Get().WDGSetTimeout(card, time, clockRate);
}

double DRIVER_CALL WDGSetResetDuration(std::int32_t card, double duration, double clockRate) {
  return Bank::Get().WDGSetResetDuration(card, duration, clockRate);
}

std::uint32_t DRIVER_CALL WDGStart(std::int32_t card) { return Bank::Get().WDGStart(card); }

std::uint32_t DRIVER_CALL WDGStop(std::int32_t card) { return Bank::Get().WDGStop(card); }

std::uint32_t DRIVER_CALL WDGPet(std::int32_t card) { return Bank::Get().WDGPet(card); }

double DRIVER_CALL WDGReadTemp(std::int32_t card) { return Bank::Get().WDGReadTemp(card); }

std::uint32_t DRIVER_CALL WDGReadStatus(std::int32_t card) {
  return Bank::Get().WDGReadStatus(card);
}

std::uint32_t DRIVER_CALL EmergencyReboot(void) { return Bank::Get().EmergencyReboot(); }

// The result is 16 bits wide although OutPortB writes 8; narrowing it here would lose the upper
// byte the bank may return.
std::uint16_t DRIVER_CALL InPortB(std::uint32_t port) { return Bank::Get().InPortB(port); }

void DRIVER_CALL OutPortB(std::uint32_t port, std::uint8_t value) {
  Bank::Get().OutPortB(port, value);
}
