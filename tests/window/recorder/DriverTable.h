#pragma once

// Every operation of one pair of driver libraries, loaded by full path: the simulated bank's, or
// the recorder's in front of it.

#include <windows.h>

#include <string>

#include "driver/Operations.h"

struct DriverTable {
#define DRIVER_TABLE_FIELD(library, operation, ...) \
  driver::operations::operation::Function operation = nullptr;
  DRIVER_OPERATIONS(DRIVER_TABLE_FIELD)
#undef DRIVER_TABLE_FIELD

  // From `folder` (ending in '\'); false when a library or an operation is missing.
  bool Load(const std::wstring& folder) {
    // Each with its own dependencies found beside it, as the recorder's cardrec.dll.
    const HMODULE modules[] = {
        LoadLibraryExW((folder + L"TALWDM.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH),
        LoadLibraryExW((folder + L"KEVRA32.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)};
    bool complete = true;
#define DRIVER_TABLE_LOAD(library, operation, ...)                                            \
  operation =                                                                                 \
      reinterpret_cast<driver::operations::operation::Function>(reinterpret_cast<void (*)()>( \
          GetProcAddress(modules[static_cast<int>(driver::Library::library)], #operation)));  \
  complete = complete && operation != nullptr;
    DRIVER_OPERATIONS(DRIVER_TABLE_LOAD)
#undef DRIVER_TABLE_LOAD
    return complete;
  }
};
