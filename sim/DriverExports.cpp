// The driver's operations on the simulated bank, each passed to the bank's method of its name.
// Natively they are part of cardsim. On Windows TALWDM.dll and KEVRA32.dll are each built from
// this file and export only their own operations (their .def files); both call into the bank in
// cardsim.dll.

#include "driver/Operations.h"
#include "sim/Bank.h"

#define CARDSIM_EXPORT(library, operation, result, call, ...)             \
  result DRIVER_CALL operation(DRIVER_PARAMETERS(__VA_ARGS__)) {          \
    return cardsim::Bank::Get().operation(DRIVER_ARGUMENTS(__VA_ARGS__)); \
  }
DRIVER_OPERATIONS(CARDSIM_EXPORT)
