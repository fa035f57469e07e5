#pragma once

// The maker's libraries, found by full path.

#include <string>

namespace recorder::win32 {

// Where the maker's `fileName` lies: in the folder CARDREC_DRIVER_DIR names, or the system
// folder; a full path.
std::wstring DriverLibraryPath(const std::wstring& fileName);

struct LoadedLibrary {
  void* module = nullptr;  // null when refused or not loaded, with the reason in UTF-8:
  std::string note;        // on one line, for the recording
  std::string box;         // in lines, the path on one of its own
};

// Loads the library at `path`, whose own dependencies are found beside it; refuses it when it
// is the recorder's own library of that name, which would pass every call to itself.
LoadedLibrary LoadDriverLibrary(const std::wstring& path, const std::wstring& fileName);

}  // namespace recorder::win32
