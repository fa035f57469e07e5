#pragma once

// Text as the system takes it (UTF-16) from the recorder's own (UTF-8), and the environment.

#include <optional>
#include <string>

namespace recorder::win32 {

std::wstring Wide(const std::string& text);
// The variable's value, or none when it is not set or empty.
std::optional<std::wstring> Environment(const wchar_t* name);

}  // namespace recorder::win32
