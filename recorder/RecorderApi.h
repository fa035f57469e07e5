#pragma once

// Linkage of what the recorder's TALWDM.dll and KEVRA32.dll use of the one recording: exported
// from cardrec.dll on Windows, plain elsewhere.
#if defined(_WIN32)
#if defined(CARDREC_BUILD)
#define CARDREC_API __declspec(dllexport)
#else
#define CARDREC_API __declspec(dllimport)
#endif
#else
#define CARDREC_API
#endif
