#include "recorder/win32/RecordingFile.h"

#include <windows.h>

#include <cwchar>
#include <string_view>

#include "files/OutputFile.h"
#include "files/SystemText.h"
#include "recorder/Platform.h"
#include "recorder/win32/Text.h"

namespace recorder::win32 {

namespace {

// How many names the default tries in the same second before it gives up.
constexpr int kNamesASecond = 10;
// The room kept for the recording's last note: a cluster of the usual size, which the note's
// one line needs at most.
constexpr DWORD kReserveBytes = 4096;

constexpr std::wstring_view kExtension = L".jsonl";
constexpr std::wstring_view kCompressed = L".gz";

std::wstring DatedName(int attempt, bool compressed) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"IrqPanel-%04u%02u%02u-%02u%02u%02u",
                now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
  return std::wstring(name) + (attempt > 1 ? L"-" + std::to_wstring(attempt) : L"") +
         std::wstring(kExtension) + (compressed ? std::wstring(kCompressed) : L"");
}

std::wstring TemporaryFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  folder.resize(GetTempPathW(static_cast<DWORD>(folder.size()), folder.data()));
  return folder;
}

// A file made new beside `path` and put in place at once, the user's alone; the handle, or
// INVALID_HANDLE_VALUE with `problem` set (the system's words) and `error` its code.
HANDLE MadeInPlace(const std::wstring& path, files::OutputFile::Options options, bool replace,
                   std::string& problem, DWORD& error) {
  files::OutputFile file = files::OutputFile::Create(files::Utf8(path), options);
  if (file.IsOpen() && file.PutInPlace(replace)) return file.Release();
  error = file.Error();
  problem = error != 0 ? SystemWords(error) : file.Why();
  return INVALID_HANDLE_VALUE;
}

// A hidden file beside the recording that holds its bytes on the same disk until it is closed,
// and is deleted then, by its handle; none when the disk has no room even for it.
HANDLE Reserve(const std::wstring& recording) {
  std::string problem;
  DWORD error = 0;
  const HANDLE reserve = MadeInPlace(recording + L".reserve", {true, true}, true, problem, error);
  if (reserve == INVALID_HANDLE_VALUE) return reserve;
  static const char kRoom[kReserveBytes] = {};
  DWORD written = 0;
  if (WriteFile(reserve, kRoom, kReserveBytes, &written, nullptr) == 0 ||
      written != kReserveBytes || FlushFileBuffers(reserve) == 0) {
    CloseHandle(reserve);
    return INVALID_HANDLE_VALUE;
  }
  return reserve;
}

}  // namespace

RecordingFile OpenRecordingFile(bool compressed) {
  RecordingFile recording;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  if (const auto named = Environment(L"CARDREC_FILE")) {
    recording.path = *named;
    recording.named = true;
    handle = MadeInPlace(recording.path, {}, true, recording.problem, error);
  } else {
    const std::wstring folder = TemporaryFolder();
    for (int attempt = 1; attempt <= kNamesASecond && handle == INVALID_HANDLE_VALUE; ++attempt) {
      recording.path = folder + DatedName(attempt, compressed);
      handle = MadeInPlace(recording.path, {}, false, recording.problem, error);
      if (handle == INVALID_HANDLE_VALUE && error != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) return recording;
  recording.problem.clear();
  recording.file = std::make_unique<SystemFile>(handle, Reserve(recording.path));
  return recording;
}

std::unique_ptr<SystemFile> MakeRecordingFile(const std::wstring& path) {
  std::string problem;
  DWORD error = 0;
  const HANDLE handle = MadeInPlace(path, {}, true, problem, error);
  if (handle == INVALID_HANDLE_VALUE) {
    SetLastError(error != 0 ? error : ERROR_FILE_EXISTS);
    return nullptr;
  }
  return std::make_unique<SystemFile>(handle, Reserve(path));
}

std::size_t ExtensionAt(const std::wstring& path) {
  const std::wstring compressed = std::wstring(kExtension) + std::wstring(kCompressed);
  if (path.ends_with(compressed)) return path.size() - compressed.size();
  if (path.ends_with(kExtension)) return path.size() - kExtension.size();
  return path.size();
}

std::wstring PartPath(const std::wstring& path, std::uint32_t number) {
  if (number == 1) return path;
  const std::size_t at = ExtensionAt(path);
  return path.substr(0, at) + L".part" + std::to_wstring(number) + path.substr(at);
}

}  // namespace recorder::win32
