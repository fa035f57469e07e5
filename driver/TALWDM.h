#pragma once

// The card driver library TALWDM.dll (kernel driver TALWDM.sys). Bound at load time through
// the import library made from TALWDM.def; every name is exported undecorated.

#include <cstdint>

#include "driver/DriverCall.h"

extern "C" {

std::uint32_t DRIVER_CALL GetNumCards(void);

// nameSize: the buffer size in, the name length with its terminator out.
std::uint32_t DRIVER_CALL QueryCardInfo(std::int32_t card, std::uint32_t* deviceId,
                                        std::uint32_t* base, std::uint32_t* nameSize, char* name);

// Blocks until the card interrupts (nonzero); zero with the thread's last error set otherwise.
std::uint32_t DRIVER_CALL WaitForIRQ(std::int32_t card);
std::uint32_t DRIVER_CALL COSWaitForIRQ(std::int32_t card, std::uint32_t groups,
                                        std::uint8_t* data);
std::uint32_t DRIVER_CALL AbortRequest(std::int32_t card);

std::uint32_t DRIVER_CALL WDGInit(std::int32_t card);
std::uint32_t DRIVER_CALL WDGHandleIRQ(std::int32_t card, std::uint32_t action);
double DRIVER_CALL WDGSetTimeout(std::int32_t card, double time, double clockRate);
double DRIVER_CALL WDGSetResetDuration(std::int32_t card, double duration, double clockRate);
std::uint32_t DRIVER_CALL WDGStart(std::int32_t card);
std::uint32_t DRIVER_CALL WDGStop(std::int32_t card);
std::uint32_t DRIVER_CALL WDGPet(std::int32_t card);
double DRIVER_CALL WDGReadTemp(std::int32_t card);
std::uint32_t DRIVER_CALL WDGReadStatus(std::int32_t card);

std::uint32_t DRIVER_CALL EmergencyReboot(void);

}  // extern "C"
