#pragma once

// The recording's file: the one CARDREC_FILE names (made anew), or else a new file with the
// date and time in its name in the user's temporary folder; the user's alone, with the room for
// its last note kept beside it.

#include <memory>
#include <string>

#include "recorder/SystemFile.h"

namespace recorder::win32 {

struct RecordingFile {
  std::unique_ptr<SystemFile> file;  // none when it could not be made, with the reason:
  std::wstring path;
  bool named = false;   // by CARDREC_FILE
  std::string problem;  // the system's words, UTF-8
};

RecordingFile OpenRecordingFile();

}  // namespace recorder::win32
