// The recorder's operations. TALWDM.dll and KEVRA32.dll are each built from this file and
// export only their own operations (the driver's .def files); both record into cardrec.dll.

#include "driver/Operations.h"
#include "recorder/win32/Forward.h"

#define CARDREC_FORWARD(library, operation, result, call, ...)                                     \
  result DRIVER_CALL operation(DRIVER_PARAMETERS(__VA_ARGS__)) {                                   \
    return recorder::win32::Forward<driver::operations::operation>(DRIVER_ARGUMENTS(__VA_ARGS__)); \
  }
DRIVER_OPERATIONS(CARDREC_FORWARD)
