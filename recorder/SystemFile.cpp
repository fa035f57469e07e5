#include "recorder/SystemFile.h"

#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace recorder {

#if defined(_WIN32)
SystemFile::~SystemFile() { CloseHandle(handle_); }

std::optional<std::string> SystemFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    if (WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
        0) {
      return std::system_category().message(static_cast<int>(GetLastError()));
    }
    bytes.remove_prefix(written);
  }
  return std::nullopt;
}
#else
SystemFile::~SystemFile() { close(handle_); }

std::optional<std::string> SystemFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(handle_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::generic_category().message(errno);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}
#endif

}  // namespace recorder
