#pragma once

// The maker's libraries use the Windows API calling convention on their 32-bit target;
// elsewhere the simulated bank provides the same names with the default convention.
#if defined(_WIN32)
#define DRIVER_CALL __stdcall
#else
#define DRIVER_CALL
#endif
