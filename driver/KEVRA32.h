#pragma once

// The port-I/O library KEVRA32.dll (kernel driver DADAZAV.SYS).

#include <cstdint>

#include "driver/DriverCall.h"

extern "C" {

// 0xAA55 on every port when DADAZAV.SYS is not loaded.
std::uint16_t DRIVER_CALL InPortB(std::uint32_t port);
void DRIVER_CALL OutPortB(std::uint32_t port, std::uint8_t value);

}  // extern "C"

// What InPortB answers when the port driver is missing.
inline constexpr std::uint16_t kPortDriverMissing = 0xAA55;
