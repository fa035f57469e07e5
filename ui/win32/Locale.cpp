#include "ui/Locale.h"

#include <windows.h>

namespace ui {

char DecimalSeparator() {
  constexpr char kFallback = '.';
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) != 2) return kFallback;
  // Only a separator that is one character of the ANSI code page fits the panel's text.
  char narrow[4] = {};
  BOOL lossy = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, 0, separator, 1, narrow, sizeof narrow, nullptr, &lossy);
  return length == 1 && !lossy ? narrow[0] : kFallback;
}

}  // namespace ui
