/*
 * Builds paths for temporary files and moves whole files as raw bytes through Win32 calls, so line
 * ends stay as they are. The process id in a path keeps test programs that run at the same time
 * apart.
 */
#include "tests/window/TextFiles.h"

#include <windows.h>

std::string TempPath(const std::string& prefix, const std::string& name) {
  char folder[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, folder);
  // GetTempPathA ends the folder with a backslash, so none is added here.
  return std::string(folder) + prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

void WriteFileText(const std::string& path, const std::string& text) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

std::string ReadFileText(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}
