#include "recorder/win32/DriverLibrary.h"

#include <windows.h>

#include <optional>

#include "recorder/Platform.h"
#include "recorder/win32/Text.h"
#include "recorder/win32/Versions.h"

namespace recorder::win32 {

namespace {

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(path.c_str(), size, full.data(), nullptr));
  return full;
}

// The file's identity, whatever name, link or short name reaches it; none if it cannot be
// opened.
std::optional<BY_HANDLE_FILE_INFORMATION> Identity(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(file, &information) != 0;
  CloseHandle(file);
  if (!known) return std::nullopt;
  return information;
}

bool SameFile(const std::wstring& first, const std::wstring& second) {
  const auto a = Identity(first);
  const auto b = Identity(second);
  return a && b && a->dwVolumeSerialNumber == b->dwVolumeSerialNumber &&
         a->nFileIndexHigh == b->nFileIndexHigh && a->nFileIndexLow == b->nFileIndexLow;
}

std::wstring SystemFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size())));
  return folder;
}

}  // namespace

std::wstring DriverLibraryPath(const std::wstring& fileName) {
  const std::wstring folder = Environment(L"CARDREC_DRIVER_DIR").value_or(SystemFolder());
  const bool separated = folder.back() == L'\\' || folder.back() == L'/';
  return FullPath(folder + (separated ? L"" : L"\\") + fileName);
}

LoadedLibrary LoadDriverLibrary(const std::wstring& path, const std::wstring& fileName) {
  const std::wstring recorder = RecorderPath();
  const std::wstring ownFolder = recorder.substr(0, recorder.find_last_of(L"\\/") + 1);
  const std::string name = Utf8(fileName);
  const std::string where = Utf8(path);
  if (SameFile(path, ownFolder + fileName)) {
    return {nullptr,
            "refused " + where + ": it is the recorder itself. Set CARDREC_DRIVER_DIR to the " +
                "folder of the maker's " + name + ".",
            "IrqPanel's recorder refused the maker's " + name + " at\r\n" + where +
                "\r\nbecause it is the recorder itself. Set CARDREC_DRIVER_DIR to the folder of "
                "the maker's " +
                name + "."};
  }
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    const std::string words = SystemWords(GetLastError());
    return {nullptr, name + " could not be loaded from " + where + ": " + words,
            "IrqPanel's recorder could not load the maker's " + name + " from\r\n" + where +
                "\r\n" + words};
  }
  return {module, {}, {}};
}

}  // namespace recorder::win32
