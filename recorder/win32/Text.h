#pragma once

// Text as the system gives it (UTF-16) and as the recording holds it (UTF-8).

#include <optional>
#include <string>

namespace recorder::win32 {

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& text);
// The variable's value, or none when it is not set or empty.
std::optional<std::wstring> Environment(const wchar_t* name);
// "system error N"
std::wstring SystemError(unsigned long code);

}  // namespace recorder::win32
