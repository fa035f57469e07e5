#pragma once

// The recording's file: the one CARDREC_FILE names (made anew), or else a new file with the
// date and time in its name in the user's temporary folder, NAME.jsonl, or NAME.jsonl.gz when it
// is compressed; the user's alone, with the room for its last note kept beside it.

#include <cstdint>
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

RecordingFile OpenRecordingFile(bool compressed);

// A file of the recording's at `path`, made new beside it and put in place at once, the user's
// alone, with its room for the last note beside it; null with the last error set.
std::unique_ptr<SystemFile> MakeRecordingFile(const std::wstring& path);

// Where a ring's part `number` of the recording at `path` is: part 1 is `path` itself, part N
// has ".partN" before the name's ".jsonl" (or ".jsonl.gz").
std::wstring PartPath(const std::wstring& path, std::uint32_t number);
// Where in `path` its ".jsonl" or ".jsonl.gz" begins; its length without one.
std::size_t ExtensionAt(const std::wstring& path);

}  // namespace recorder::win32
