#include "recorder/Platform.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>

#include "files/SystemText.h"
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace recorder {

#if defined(_WIN32)
std::int64_t MonotonicUs() {
  static const std::int64_t perSecond = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<std::int64_t>(frequency.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::int64_t ticks = now.QuadPart;
  // In two parts, so that the product never overflows however long the counter has run.
  return ticks / perSecond * 1'000'000 + ticks % perSecond * 1'000'000 / perSecond;
}

std::uint32_t CurrentThreadId() { return GetCurrentThreadId(); }

std::uintptr_t OwnThread() {
  HANDLE thread = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &thread,
                  SYNCHRONIZE, FALSE, 0);
  return reinterpret_cast<std::uintptr_t>(thread);
}

void AwaitEnd(std::uintptr_t thread, unsigned ms) {
  if (thread != 0) WaitForSingleObject(reinterpret_cast<HANDLE>(thread), ms);
}

std::string Utf8(std::wstring_view text) { return files::Utf8(text); }

std::string SystemWords(std::uint32_t error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, error, 0, text, sizeof text / sizeof text[0], nullptr);
  while (length > 0 &&
         (text[length - 1] == L' ' || text[length - 1] == L'\r' || text[length - 1] == L'\n')) {
    --length;
  }
  const std::string words =
      length > 0 ? Utf8(std::wstring_view(text, length)) : "An unknown error.";
  return words + " (system error " + std::to_string(error) + ")";
}
#else
std::int64_t MonotonicUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Asked once a thread: the system call costs as much as the rest of a capture.
std::uint32_t CurrentThreadId() {
  thread_local const auto id = static_cast<std::uint32_t>(syscall(SYS_gettid));
  return id;
}

std::uintptr_t OwnThread() { return 0; }

void AwaitEnd(std::uintptr_t, unsigned) {}

std::string SystemWords(std::uint32_t error) {
  return std::generic_category().message(static_cast<int>(error)) + " (error " +
         std::to_string(error) + ")";
}
#endif

std::string UtcNow() {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

}  // namespace recorder
