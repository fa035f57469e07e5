/*
 * Converts names between UTF-8 and the ANSI code page. On Windows both directions share one helper
 * that goes through UTF-16 with the two code pages swapped; elsewhere both functions return a
 * plain copy.
 */
#include "sim/AnsiText.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace cardsim {

#if defined(_WIN32)

namespace {

// `text` in the code page `from`, in the code page `to`, through UTF-16.
std::string Recoded(std::string_view text, UINT from, UINT to) {
  // The Windows conversion calls fail on a length of 0.
  if (text.empty()) return {};
  const auto length = static_cast<int>(text.size());
  // With no buffer the call only measures: "é" is 2 bytes of UTF-8 and 1 UTF-16 unit.
  const int wideLength = MultiByteToWideChar(from, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(from, 0, text.data(), length, wide.data(), wideLength);
  const int recodedLength =
      WideCharToMultiByte(to, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string recoded(static_cast<std::size_t>(recodedLength), '\0');
  WideCharToMultiByte(to, 0, wide.data(), wideLength, recoded.data(), recodedLength, nullptr,
                      nullptr);
  return recoded;
}

}  // namespace

std::string AnsiFromUtf8(std::string_view utf8) { return Recoded(utf8, CP_UTF8, CP_ACP); }

std::string Utf8FromAnsi(std::string_view ansi) { return Recoded(ansi, CP_ACP, CP_UTF8); }

#else

std::string AnsiFromUtf8(std::string_view utf8) { return std::string(utf8); }
std::string Utf8FromAnsi(std::string_view ansi) { return std::string(ansi); }

#endif

}  // namespace cardsim
