#include "recorder/win32/RecordingFile.h"

#include <windows.h>

#include <cwchar>

#include "recorder/win32/Text.h"

namespace recorder::win32 {

namespace {

// How many names the default tries in the same second before it gives up.
constexpr int kNamesASecond = 10;

std::wstring DatedName(int attempt) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"IrqPanel-%04u%02u%02u-%02u%02u%02u",
                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return std::wstring(name) + (attempt > 1 ? L"-" + std::to_wstring(attempt) : L"") + L".jsonl";
}

std::wstring TemporaryFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  folder.resize(GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

// Readable by others while it is written, so the user may look at it meanwhile.
HANDLE Create(const std::wstring& path, DWORD disposition) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

RecordingFile OpenRecordingFile() {
  RecordingFile recording;
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (const auto named = Environment(L"CARDREC_FILE")) {
    recording.path = *named;
    recording.named = true;
    handle = Create(recording.path, CREATE_ALWAYS);
  } else {
    const std::wstring folder = TemporaryFolder();
    for (int attempt = 1; attempt <= kNamesASecond && handle == INVALID_HANDLE_VALUE; ++attempt) {
      recording.path = folder + DatedName(attempt);
      handle = Create(recording.path, CREATE_NEW);
      if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    recording.problem = SystemError(GetLastError());
    return recording;
  }
  recording.file = std::make_unique<SystemFile>(handle);
  return recording;
}

}  // namespace recorder::win32
