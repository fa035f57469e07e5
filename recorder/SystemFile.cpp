#include "recorder/SystemFile.h"

#include "recorder/Platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#endif

namespace recorder {

#if defined(_WIN32)
SystemFile::~SystemFile() {
  CloseHandle(file_);
  ReleaseReserve();
}

std::uint32_t SystemFile::Write(const char* bytes, std::size_t size, std::size_t& taken) {
  taken = 0;
  while (taken < size) {
    DWORD written = 0;
    if (WriteFile(file_, bytes + taken, static_cast<DWORD>(size - taken), &written, nullptr) == 0) {
      return GetLastError();
    }
    if (written == 0) return ERROR_DISK_FULL;
    taken += written;
  }
  return 0;
}

std::optional<std::uint64_t> SystemFile::End() {
  LARGE_INTEGER position{};
  if (SetFilePointerEx(file_, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) return std::nullopt;
  return static_cast<std::uint64_t>(position.QuadPart);
}

std::uint32_t SystemFile::CutAt(std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  if (SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file_) == 0) {
    return GetLastError();
  }
  return 0;
}

// The reserve was opened to be deleted when closed.
void SystemFile::ReleaseReserve() {
  if (reserve_ == kNone) return;
  CloseHandle(reserve_);
  reserve_ = kNone;
}

#else
SystemFile::~SystemFile() {
  close(file_);
  ReleaseReserve();
}

std::uint32_t SystemFile::Write(const char* bytes, std::size_t size, std::size_t& taken) {
  taken = 0;
  while (taken < size) {
    const ssize_t written = write(file_, bytes + taken, size - taken);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return static_cast<std::uint32_t>(errno);
    if (written == 0) return ENOSPC;
    taken += static_cast<std::size_t>(written);
  }
  return 0;
}

std::optional<std::uint64_t> SystemFile::End() {
  const off_t position = lseek(file_, 0, SEEK_CUR);
  if (position < 0) return std::nullopt;
  return static_cast<std::uint64_t>(position);
}

std::uint32_t SystemFile::CutAt(std::uint64_t size) {
  const auto at = static_cast<off_t>(size);
  if (ftruncate(file_, at) != 0 || lseek(file_, at, SEEK_SET) < 0) {
    return static_cast<std::uint32_t>(errno);
  }
  return 0;
}

void SystemFile::ReleaseReserve() {
  if (reserve_ == kNone) return;
  close(reserve_);
  reserve_ = kNone;
}

#endif

std::string SystemFile::Describe(std::uint32_t error) { return SystemWords(error); }

}  // namespace recorder
