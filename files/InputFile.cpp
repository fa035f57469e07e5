#include "files/InputFile.h"

#include <utility>

#include "files/SystemText.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace files {

namespace {

std::string CannotRead(const std::string& path, unsigned long error) {
  return path + ": cannot read the file (" + ErrorWords(error) + ")";
}

std::string NotAFile(const std::string& path) {
  return path + ": not a regular file; a scenario or a recording is a file, never a device, a " +
         "folder or a pipe";
}

}  // namespace

#if defined(_WIN32)

namespace {
const auto kClosed = INVALID_HANDLE_VALUE;
}  // namespace

InputFile InputFile::Open(const std::string& path, std::string& problem) {
  // A folder opens too (backup semantics), to be refused as one; the writer of a recording
  // still being made keeps writing.
  const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == kClosed) {
    problem = CannotRead(path, GetLastError());
    return {path, kClosed, 0};
  }
  InputFile file(path, handle, 0);
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      GetFileInformationByHandle(handle, &information) == 0 ||
      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    problem = NotAFile(path);
    return {path, kClosed, 0};
  }
  file.size_ = std::uint64_t{information.nFileSizeHigh} << 32 | information.nFileSizeLow;
  return file;
}

InputFile::~InputFile() {
  if (handle_ != kClosed) CloseHandle(handle_);
}

std::optional<std::size_t> InputFile::Read(char* into, std::size_t size) {
  DWORD got = 0;
  if (ReadFile(handle_, into, static_cast<DWORD>(size), &got, nullptr) == 0) {
    error_ = GetLastError();
    return std::nullopt;
  }
  return got;
}

bool InputFile::Rewind() {
  if (SetFilePointerEx(handle_, LARGE_INTEGER{}, nullptr, FILE_BEGIN) != 0) return true;
  error_ = GetLastError();
  return false;
}

#else

namespace {
constexpr int kClosed = -1;
}  // namespace

InputFile InputFile::Open(const std::string& path, std::string& problem) {
  // Opening a pipe without O_NONBLOCK would wait for a writer; reading a file never waits.
  const int handle = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle == kClosed) {
    problem = CannotRead(path, static_cast<unsigned long>(errno));
    return {path, kClosed, 0};
  }
  InputFile file(path, handle, 0);
  struct stat status {};
  if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = NotAFile(path);
    return {path, kClosed, 0};
  }
  file.size_ = static_cast<std::uint64_t>(status.st_size);
  return file;
}

InputFile::~InputFile() {
  if (handle_ != kClosed) close(handle_);
}

std::optional<std::size_t> InputFile::Read(char* into, std::size_t size) {
  for (;;) {
    const ssize_t got = read(handle_, into, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    error_ = static_cast<unsigned long>(errno);
    return std::nullopt;
  }
}

bool InputFile::Rewind() {
  if (lseek(handle_, 0, SEEK_SET) == 0) return true;
  error_ = static_cast<unsigned long>(errno);
  return false;
}

#endif

InputFile::InputFile(std::string path, Handle handle, std::uint64_t size)
    : path_(std::move(path)), handle_(handle), size_(size) {}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, kClosed)),
      size_(other.size_),
      error_(other.error_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    InputFile old(std::move(*this));
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, kClosed);
    size_ = other.size_;
    error_ = other.error_;
  }
  return *this;
}

bool InputFile::IsOpen() const { return handle_ != kClosed; }

std::string InputFile::Problem() const { return CannotRead(path_, error_); }

}  // namespace files
