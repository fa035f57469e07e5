#pragma once

// What an engineer reads of a machine to act on a recording: file versions and the system's.

#include <string>

namespace recorder::win32 {

// The file's version from its version resource, as 1.2.3.4; empty when it has none, and
// recording::header::kMissing when there is no such file.
std::string FileVersion(const std::wstring& path);
// The Windows version as the system reports it, such as "10.0.19045", with Wine's version
// after it when Wine runs the program.
std::string WindowsVersion();
// The full path of the module this code is in (the recorder's cardrec.dll), and of the program.
std::wstring RecorderPath();
std::wstring ProgramPath();

}  // namespace recorder::win32
