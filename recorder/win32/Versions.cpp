/*
 * Reads the paths of the running modules, the version in a file's resource and the system's
 * version, all as plain strings. What can't be read comes back empty, so a caller needs no error
 * handling; a file that isn't there gets a word of its own.
 */
#include "recorder/win32/Versions.h"

#include <windows.h>

#include <string>
#include <vector>

#include "recording/Format.h"

namespace recorder::win32 {

namespace {

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer's size means the path was cut, so the buffer doubles, 260 to
    // 520 and on. A failure returns 0 and ends as an empty path.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::string FileVersion(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Other errors don't prove the file absent, so the version is still tried.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return std::string(recording::header::kMissing);
  }
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> data(size);
  if (GetFileVersionInfoW(path.c_str(), 0, size, data.data()) == 0) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  // On success info points into data, which must outlive its use.
  if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) == 0 ||
      length < sizeof *info) {
    return {};
  }
  // Each 32-bit half packs two numbers: 0x000A0001 gives "10.1".
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

std::string WindowsVersion() {
  // RtlGetVersion tells the truth where GetVersionEx answers by the program's manifest.
  using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
  using WineVersion = const char*(CDECL*)();
  // ntdll is loaded in every Windows process, so its handle needs no load or release.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  OSVERSIONINFOW info{};
  // The call needs the structure's size set beforehand; it returns 0 on success.
  info.dwOSVersionInfoSize = sizeof info;
  const auto getVersion = reinterpret_cast<GetVersion>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (getVersion == nullptr || getVersion(&info) != 0) return {};
  std::string version = std::to_string(info.dwMajorVersion) + "." +
                        std::to_string(info.dwMinorVersion) + "." +
                        std::to_string(info.dwBuildNumber);
  // Only Wine's ntdll exports this name, so a null pointer means no suffix.
  const auto wine = reinterpret_cast<WineVersion>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
  if (wine != nullptr) version += std::string(" (Wine ") + wine() + ")";
  return version;
}

std::wstring RecorderPath() {
  static const char kInThisModule = 0;
  HMODULE module = nullptr;
  // The address of a static in this module finds the module whatever its file is called; the count
  // is left unchanged, so nothing has to be released.
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&kInThisModule), &module);
  return ModulePath(module);
}

// A null module stands for the program's own executable.
std::wstring ProgramPath() { return ModulePath(nullptr); }

}  // namespace recorder::win32
