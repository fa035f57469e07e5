#include "cardctl/PrintLine.h"

#include <windows.h>

#include "files/SystemText.h"

void Print(Stream to, const std::string& line) {
  const HANDLE stream = GetStdHandle(to == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  // Lines end in '\n' alone, for the scripts that read them.
  const std::string text = line + "\n";
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(stream, &mode) != 0) {
    const std::wstring wide = files::Wide(text);
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  for (std::size_t at = 0; at < text.size(); at += written) {
    if (WriteFile(stream, text.data() + at, static_cast<DWORD>(text.size() - at), &written,
                  nullptr) == 0 ||
        written == 0)
      return;
  }
}
