#pragma once

// Files only their user may open: an explicit security descriptor whose one entry gives the
// user of the process's token full access, inherited from no folder. Under Wine that leaves the
// Unix file no access for other accounts.

#include <string>

namespace recording::win32 {

// CreateFileW's, for writing, with the others able to read it meanwhile (the user looking at
// the recording); made anew when it exists. INVALID_HANDLE_VALUE when it could not be made, with
// the last error set.
void* CreatePrivateFile(const std::wstring& path, unsigned long disposition, unsigned long flags);

}  // namespace recording::win32
