#include "cardctl/OutputFile.h"

#include <windows.h>

#include <algorithm>

#include "recording/win32/PrivateFile.h"

namespace {

std::wstring Wide(const std::string& text) {
  const int size =
      MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Problem(const std::string& path, const char* what) {
  return path + ": " + what + " (system error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

std::string WriteOutputFile(const std::string& path, std::string_view text) {
  const std::wstring final = Wide(path);
  const std::wstring made = final + L".new-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE file = recording::win32::CreatePrivateFile(made, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) return Problem(path, "cannot be made beside its name");
  bool whole = true;
  for (std::size_t done = 0; whole && done < text.size();) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1U << 20));
    DWORD written = 0;
    whole = WriteFile(file, text.data() + done, piece, &written, nullptr) != 0 && written > 0;
    done += written;
  }
  std::string problem = whole ? std::string() : Problem(path, "cannot be written whole");
  CloseHandle(file);
  if (problem.empty() && MoveFileExW(made.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING) == 0)
    problem = Problem(path, "cannot be put in place");
  if (!problem.empty()) DeleteFileW(made.c_str());
  return problem;
}
