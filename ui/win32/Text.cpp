/*
 * Converts between ANSI code page and UTF-16 strings in two passes, one call to measure and one to
 * fill, and finds a UTF-16 offset by measuring the text before it.
 */
#include "ui/win32/Text.h"

#include <windows.h>

#include <climits>

namespace ui::win32 {

namespace {

bool SingleByteCodePage() {
  static const bool singleByte = [] {
    CPINFO info{};
    // A failed query counts as multi-byte, so WideOffset measures instead of assuming one unit per
    // byte.
    return GetCPInfo(CP_ACP, &info) != 0 && info.MaxCharSize == 1;
  }();
  return singleByte;
}

// The conversion calls take int lengths; longer text is cut at INT_MAX rather than wrapping
// negative.
int Clamped(std::size_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

}  // namespace

std::wstring Widen(std::string_view text) {
  if (text.empty()) return {};
  const int length = Clamped(text.size());
  const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wideLength);
  return wide;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int length = Clamped(text.size());
  const int narrowLength =
      WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(narrowLength), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), length, narrow.data(), narrowLength, nullptr,
                      nullptr);
  return narrow;
}

std::size_t WideOffset(std::string_view text, std::size_t offset) {
  // One byte a character: the common case costs nothing, however long the log.
  if (SingleByteCodePage()) return offset;
  // Only bytes within the text are measured: for two double-byte characters, offset 6 gives 2
  // units plus 2 past the end, so 4.
  const std::size_t inside = offset < text.size() ? offset : text.size();
  const int length = Clamped(inside);
  const int wideLength =
      inside == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  return static_cast<std::size_t>(wideLength) + (offset - inside);
}

}  // namespace ui::win32
