#pragma once

// The recording's file: the one CARDREC_FILE names (made anew), or else a new file with the
// date and time in its name in the user's temporary folder.

#include <cstdio>
#include <string>

namespace recorder::win32 {

struct RecordingFile {
  std::FILE* file = nullptr;  // null when it could not be made, with the reason:
  std::wstring path;
  bool named = false;  // by CARDREC_FILE
  std::wstring problem;
};

RecordingFile OpenRecordingFile();

}  // namespace recorder::win32
