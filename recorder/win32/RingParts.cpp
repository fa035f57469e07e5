#include "recorder/win32/RingParts.h"

#include <windows.h>

#include "recorder/win32/RecordingFile.h"

namespace recorder::win32 {

std::unique_ptr<Output> RingParts::Make(std::uint32_t number, std::uint32_t& error) {
  std::unique_ptr<SystemFile> part = MakeRecordingFile(PartPath(first_, number));
  if (part == nullptr) error = GetLastError();
  return part;
}

void RingParts::Remove(std::uint32_t number) { DeleteFileW(PartPath(first_, number).c_str()); }

}  // namespace recorder::win32
