#include "files/OutputFile.h"

#include <utility>

#include "files/SystemText.h"

#if defined(_WIN32)
#include <windows.h>

#include <atomic>
#include <vector>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace files {

namespace {}  // namespace

#if defined(_WIN32)

namespace {

const auto kClosed = INVALID_HANDLE_VALUE;

// Read, write, delete and set who may: no running it (which Wine would map to the Unix
// execute bits).
// NOLINTNEXTLINE(misc-redundant-expression): the system's read and write rights share bits
constexpr DWORD kUsersAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE | WRITE_DAC;

// The process's user and a descriptor whose one entry gives that user alone access, inherited
// from no folder. Wine maps the entry to the Unix owner's and group's bits alike, so under Wine
// the file is 0600 where its umask takes the group's (scripts/wine-run).
struct OwnersOnly {
  std::vector<char> user;
  std::vector<char> acl;
  SECURITY_DESCRIPTOR descriptor{};
  bool made = false;

  OwnersOnly() {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user.resize(size);
    const bool known = GetTokenInformation(token, TokenUser, user.data(), size, &size) != 0;
    CloseHandle(token);
    if (!known) return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    auto* list = reinterpret_cast<ACL*>(acl.data());
    made = InitializeAcl(list, static_cast<DWORD>(acl.size()), ACL_REVISION) != 0 &&
           AddAccessAllowedAce(list, ACL_REVISION, kUsersAccess, sid) != 0 &&
           InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) != 0 &&
           SetSecurityDescriptorOwner(&descriptor, sid, FALSE) != 0 &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) != 0 &&
           SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) != 0;
  }
};

// A rename by the handle, which no other account can swap for another file: ntdll's, which every
// Windows since XP has (kernel32's by-handle calls came later). It needs the handle to hold the
// right to delete, which keeps every reader out that does not share it: only a file deleted on
// close, which nobody reads, is renamed so.
struct IoStatus {
  union {
    LONG status;
    void* pointer;
  };
  ULONG_PTR information;
};
struct RenameInformation {
  BOOLEAN replaceIfExists;
  HANDLE rootDirectory;
  ULONG fileNameLength;
  WCHAR fileName[1];
};
constexpr int kFileRenameInformation = 10;
using SetInformation = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
using StatusToError = ULONG(WINAPI*)(LONG);

// The error of the rename; 0 when it was made.
unsigned long RenameByHandle(HANDLE file, const std::wstring& path, bool replace) {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto set = reinterpret_cast<SetInformation>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
  const auto error = reinterpret_cast<StatusToError>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  if (set == nullptr || error == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  full.resize(
      GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
  const std::wstring name = L"\\??\\" + full;
  std::vector<char> buffer(sizeof(RenameInformation) + name.size() * sizeof(WCHAR));
  auto* rename = reinterpret_cast<RenameInformation*>(buffer.data());
  rename->replaceIfExists = replace ? TRUE : FALSE;
  rename->rootDirectory = nullptr;
  rename->fileNameLength = static_cast<ULONG>(name.size()) * ULONG{sizeof(WCHAR)};
  name.copy(rename->fileName, name.size());
  IoStatus io{};
  const LONG status =
      set(file, &io, rename, static_cast<ULONG>(buffer.size()), kFileRenameInformation);
  return status >= 0 ? 0 : error(status);
}

// What is at `path` now, followed through a link: true when it is a device, a folder or a pipe.
bool HoldsNoFile(const std::wstring& path) {
  const HANDLE there = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (there == kClosed) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool noFile = GetFileType(there) != FILE_TYPE_DISK ||
                      GetFileInformationByHandle(there, &information) == 0 ||
                      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(there);
  return noFile;
}

std::atomic<unsigned> made{0};

}  // namespace

OutputFile OutputFile::Create(const std::string& path, Options options) {
  const std::wstring wide = Wide(path);
  if (HoldsNoFile(wide)) {
    OutputFile refused(path, kClosed);
    refused.noFileThere_ = true;
    return refused;
  }
  OwnersOnly owners;
  if (!owners.made) return Failed(path, ERROR_ACCESS_DENIED);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &owners.descriptor, FALSE};
  const DWORD flags = (options.hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL) |
                      (options.deleteOnClose ? FILE_FLAG_DELETE_ON_CLOSE : 0);
  // Others may read it meanwhile (the user looking at a recording); renamed by its name, the
  // file must let that be done while it is open.
  const DWORD access = GENERIC_WRITE | (options.deleteOnClose ? DELETE : 0);
  // A name of this process's own beside the file's: CREATE_NEW never opens what is there.
  for (int attempt = 0;; ++attempt) {
    const std::wstring beside = wide + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                std::to_wstring(made++) + L".new";
    const HANDLE handle = CreateFileW(beside.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      &attributes, CREATE_NEW, flags, nullptr);
    if (handle != kClosed) {
      OutputFile file(path, handle);
      file.madeAs_ = beside;
      file.deleteOnClose_ = options.deleteOnClose;
      return file;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt == 100) return Failed(path, error);
  }
}

OutputFile::~OutputFile() {
  if (handle_ == kClosed) return;
  CloseHandle(handle_);
  // The name this process made a moment ago, unless closing removed it.
  if (!placed_ && !deleteOnClose_) DeleteFileW(madeAs_.c_str());
}

bool OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const bool wrote =
        WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) != 0;
    if (!wrote || written == 0) {
      error_ = wrote ? ERROR_DISK_FULL : GetLastError();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

bool OutputFile::PutInPlace(bool replace) {
  const std::wstring wide = Wide(path_);
  if (deleteOnClose_) {
    error_ = RenameByHandle(handle_, wide, replace);
  } else {
    error_ =
        MoveFileExW(madeAs_.c_str(), wide.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0
            ? 0
            : GetLastError();
  }
  placed_ = error_ == 0;
  return placed_;
}

#else

namespace {
constexpr int kClosed = -1;
}  // namespace

OutputFile OutputFile::Create(const std::string& path, Options) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    OutputFile refused(path, kClosed);
    refused.noFileThere_ = true;
    return refused;
  }
  // mkostemp makes the name anew (O_EXCL: never through a link), 0600 whatever the umask.
  std::string beside = path + ".XXXXXX";
  const int handle = mkostemp(beside.data(), O_CLOEXEC);
  if (handle == kClosed) return Failed(path, static_cast<unsigned long>(errno));
  OutputFile file(path, handle);
  file.madeAs_ = std::move(beside);
  return file;
}

OutputFile::~OutputFile() {
  if (handle_ == kClosed) return;
  if (!placed_) unlink(madeAs_.c_str());
  close(handle_);
}

bool OutputFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(handle_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? static_cast<unsigned long>(errno) : ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::PutInPlace(bool replace) {
  const bool renamed =
      replace ? rename(madeAs_.c_str(), path_.c_str()) == 0
              : link(madeAs_.c_str(), path_.c_str()) == 0 && unlink(madeAs_.c_str()) == 0;
  error_ = renamed ? 0 : static_cast<unsigned long>(errno);
  placed_ = renamed;
  return placed_;
}

#endif

OutputFile::OutputFile(std::string path, Handle handle) : path_(std::move(path)), handle_(handle) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, kClosed)),
      placed_(other.placed_),
      noFileThere_(other.noFileThere_),
      error_(other.error_),
      madeAs_(std::move(other.madeAs_))
#if defined(_WIN32)
      ,
      deleteOnClose_(other.deleteOnClose_)
#endif
{
}

bool OutputFile::IsOpen() const { return handle_ != kClosed; }

OutputFile::Handle OutputFile::Release() { return std::exchange(handle_, kClosed); }

OutputFile OutputFile::Failed(const std::string& path, unsigned long error) {
  OutputFile failed(path, kClosed);
  failed.error_ = error;
  return failed;
}

std::string OutputFile::Problem() const { return path_ + ": " + Why(); }

std::string OutputFile::Why() const {
  if (noFileThere_) return "a device, a folder or a pipe; name a file to write";
  return "cannot be written (" + ErrorWords(error_) + ")";
}

}  // namespace files
