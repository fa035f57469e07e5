#pragma once

// Text as the system takes and gives it: UTF-16 under Windows, where our own text is UTF-8; the
// environment's variables; the system's words for an error.

#include <optional>
#include <string>
#include <string_view>

namespace files {

#if defined(_WIN32)
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);
#endif

// The variable's value in UTF-8 (read as UTF-16 under Windows), or none when it is not set.
std::optional<std::string> Variable(const char* name);

// The system's words for an error code (GetLastError's under Windows, errno's elsewhere), on one
// line, without a full stop: "No such file or directory".
std::string ErrorWords(unsigned long error);

}  // namespace files
