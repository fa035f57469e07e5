#pragma once

// The recording's file: the one CARDREC_FILE names (made anew), or else a new file with the
// date and time in its name in the user's temporary folder.

#include <memory>
#include <string>

#include "recorder/SystemFile.h"

namespace recorder::win32 {

struct RecordingFile {
  std::unique_ptr<SystemFile> file;  // none when it could not be made, with the reason:
  std::wstring path;
  bool named = false;  // by CARDREC_FILE
  std::wstring problem;
};

RecordingFile OpenRecordingFile();

}  // namespace recorder::win32
