/*
 * Times synchronous messages from a second thread to a window that is never shown, while the
 * calling thread pumps messages until the sender posts it a quit.
 */
#include "bench/win32/SendMessageRounds.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace bench {

namespace {

constexpr const wchar_t* kClass = L"BenchEcho";
constexpr UINT kEcho = WM_APP;
constexpr int kWarmUpRounds = 100;

LRESULT CALLBACK Echo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return message == kEcho ? 1 : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::optional<double> MicrosecondsPerSendMessage(int rounds) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Echo;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClass;
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, kClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (window == nullptr) return std::nullopt;
  const DWORD loopThread = GetCurrentThreadId();

  std::chrono::duration<double> measured{};
  std::thread sender([&] {
    for (int i = 0; i < kWarmUpRounds; ++i) SendMessageW(window, kEcho, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) SendMessageW(window, kEcho, 0, 0);
    measured = std::chrono::steady_clock::now() - start;
    // Posted after the last answer, so no send is left waiting when GetMessageW returns 0 for it
    // and the loop below ends.
    PostThreadMessageW(loopThread, WM_QUIT, 0, 0);
  });
  // GetMessageW itself runs Echo for messages sent from the other thread; only posted ones reach
  // DispatchMessageW.
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  sender.join();

  DestroyWindow(window);
  UnregisterClassW(kClass, windowClass.hInstance);
  // `rounds` must be positive: 2000 rounds in 0.05 s give 0.05 * 1e6 / 2000 = 25.
  return measured.count() * 1e6 / rounds;
}

}  // namespace bench
