/*
 * Maps a ring's part numbers to files, working each path out from the first file's path, so that
 * no list of parts is held. Make creates a part, Remove deletes one, and Keep renames a run of
 * them under a name that KeptName made.
 */
#include "recorder/win32/RingParts.h"

#include <windows.h>

#include <cwchar>

#include "recorder/CompressedFile.h"
#include "recorder/Platform.h"
#include "recorder/win32/RecordingFile.h"
#include "recorder/win32/Text.h"

namespace recorder::win32 {

std::unique_ptr<Output> RingParts::Make(std::uint32_t number, std::uint32_t& error) {
  std::unique_ptr<SystemFile> part = MakeRecordingFile(PartPath(first_, number));
  if (part == nullptr) {
    // MakeRecordingFile leaves its reason as the last error, so it is read before another system
    // call can change it.
    error = GetLastError();
    return nullptr;
  }
  if (compressed_) return std::make_unique<CompressedFile>(std::move(part));
  return part;
}

void RingParts::Remove(std::uint32_t number) { DeleteFileW(PartPath(first_, number).c_str()); }

std::string RingParts::KeptName(std::size_t mark) {
  const std::size_t extension = ExtensionAt(first_);
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t time[32];
  std::swprintf(time, sizeof time / sizeof time[0], L"%04u%02u%02u-%02u%02u%02u", now.wYear,
                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  // With mark 2, NAME.jsonl.gz gives NAME-mark2-DATE-TIME.jsonl.gz; the extension stays last,
  // where PartPath looks for it.
  return Utf8(first_.substr(0, extension) + L"-mark" + std::to_wstring(mark) + L"-" + time +
              (extension < first_.size() ? first_.substr(extension) : L".jsonl"));
}

// Numbers the kept parts from 1: parts 5 to 7 become the kept name, its .part2 and its .part3.
// Empty when all moved; the first failure ends the loop with the system's words, and parts moved
// before it keep their new names.
std::string RingParts::Keep(std::uint32_t first, std::uint32_t last, const std::string& name) {
  const std::wstring kept = Wide(name);
  for (std::uint32_t number = first; number <= last; ++number) {
    // Never over a file that is there: the name is new, with the time in it.
    if (MoveFileExW(PartPath(first_, number).c_str(), PartPath(kept, number - first + 1).c_str(),
                    0) == 0) {
      return SystemWords(GetLastError());
    }
  }
  return {};
}

}  // namespace recorder::win32
