#include "recording/win32/PrivateFile.h"

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <vector>

namespace recording::win32 {

namespace {

// Read, write, delete and set who may: no running it (which Wine would map to the Unix
// execute bits).
constexpr DWORD kUsersAccess =
    FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC;

// The process's user and a DACL giving that user alone full access.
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

}  // namespace

void* CreatePrivateFile(const std::wstring& path, unsigned long disposition, unsigned long flags) {
  OwnersOnly owners;
  if (!owners.made) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &owners.descriptor, FALSE};
  // The descriptor counts only for a file the call creates: an old one goes first.
  if (disposition == CREATE_ALWAYS) DeleteFileW(path.c_str());
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes,
                     disposition == CREATE_ALWAYS ? CREATE_NEW : disposition, flags, nullptr);
}

}  // namespace recording::win32
