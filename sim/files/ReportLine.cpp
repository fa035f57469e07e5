#include "sim/files/ReportLine.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdio>
#endif

namespace cardsim {

void ReportLine(const std::string& line) {
  const std::string text = line + "\n";
#if defined(_WIN32)
  // The process's own standard error, whatever it is: a console, a file or a pipe. The C
  // runtime's stream of a windowed program is tied to none of them.
  const HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (standardError != nullptr && standardError != INVALID_HANDLE_VALUE)
    WriteFile(standardError, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  OutputDebugStringA(text.c_str());
#else
  std::fputs(text.c_str(), stderr);
#endif
}

}  // namespace cardsim
