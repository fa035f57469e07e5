/*
 * Converts between UTF-8 and UTF-16, reads environment variables and words system errors, with
 * separate bodies for Windows and elsewhere. Under Windows a variable's name goes out through
 * Wide, and values and error texts come back through Utf8.
 */
#include "files/SystemText.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#include <system_error>
#endif

namespace files {

#if defined(_WIN32)

std::wstring Wide(std::string_view utf8) {
  const auto length = static_cast<int>(utf8.size());
  // Called first to measure, then to fill. The length is passed, so no terminator is counted, and
  // empty text gives an empty string.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  const auto length = static_cast<int>(wide.size());
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::optional<std::string> Variable(const char* name) {
  const std::wstring wideName = Wide(name);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;  // not set (an empty value takes 1, its terminator)
  std::wstring value(size, L'\0');
  // The measured size counts the terminator, this call's result does not: for "abc" 4, then 3, so
  // the resize drops it.
  value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), size));
  return Utf8(value);
}

std::string ErrorWords(unsigned long error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0, text, sizeof text / sizeof text[0], nullptr);
  // The width mask turns line breaks into spaces, so "Access is denied. " loses its last two
  // characters here.
  while (length > 0 && (text[length - 1] == L' ' || text[length - 1] == L'.' ||
                        text[length - 1] == L'\r' || text[length - 1] == L'\n')) {
    --length;
  }
  if (length == 0) return "system error " + std::to_string(error);
  return Utf8(std::wstring_view(text, length));
}

#else

std::optional<std::string> Variable(const char* name) {
  // Read where the environment is not changed: nothing in the bank or its callers sets it.
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
  if (value == nullptr) return std::nullopt;
  // Copied, since a later change to the environment may overwrite getenv's storage; a variable set
  // to nothing gives an empty string, not none.
  return std::string(value);
}

std::string ErrorWords(unsigned long error) {
  return std::generic_category().message(static_cast<int>(error));
}

#endif

}  // namespace files
