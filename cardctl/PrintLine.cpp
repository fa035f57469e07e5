#include "cardctl/PrintLine.h"

#include <windows.h>

#include "files/SystemText.h"

namespace {

constexpr std::size_t kPiece = std::size_t{1} << 16;

std::string gathered[2];  // of standard output and standard error, on cardctl's one thread

void Flush(Stream to) {
  std::string& text = gathered[static_cast<int>(to)];
  const HANDLE stream = GetStdHandle(to == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE || text.empty()) {
    text.clear();
    return;
  }
  if (GetConsoleMode(stream, &mode) != 0) {
    const std::wstring wide = files::Wide(text);
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    for (std::size_t at = 0; at < text.size(); at += written) {
      if (WriteFile(stream, text.data() + at, static_cast<DWORD>(text.size() - at), &written,
                    nullptr) == 0 ||
          written == 0)
        break;
    }
  }
  text.clear();
}

}  // namespace

void Print(Stream to, const std::string& line) {
  std::string& text = gathered[static_cast<int>(to)];
  // Lines end in '\n' alone, for the scripts that read them.
  text += line;
  text += '\n';
  if (text.size() >= kPiece) Flush(to);
}

void FlushPrinted() {
  Flush(Stream::Out);
  Flush(Stream::Error);
}
