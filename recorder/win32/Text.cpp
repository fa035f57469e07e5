/*
 * Converts text for the system and reads environment variables.
 */
#include "recorder/win32/Text.h"

#include <windows.h>

#include "files/SystemText.h"

namespace recorder::win32 {

std::wstring Wide(const std::string& text) { return files::Wide(text); }

std::optional<std::wstring> Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  // The size counts the ending null: 0 is unset, 1 is empty.
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  // This call returns the length without the null, which trims it.
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

}  // namespace recorder::win32
