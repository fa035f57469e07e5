#pragma once

// Linkage of the control API: exported from cardsim.dll on Windows, plain functions elsewhere.
#if defined(_WIN32)
#if defined(CARDSIM_BUILD)
#define CARDSIM_API __declspec(dllexport)
#else
#define CARDSIM_API __declspec(dllimport)
#endif
#else
#define CARDSIM_API
#endif
