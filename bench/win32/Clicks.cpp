#include "bench/win32/Clicks.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "bench/BenchBank.h"
#include "bench/win32/MessageWatch.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// A pause of 10 to 40 ms before each click, a different one each time.
DWORD PauseMs(int click) { return 10 + static_cast<DWORD>(7 * click % 31); }

INPUT Mouse(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

// The pointer to `spot`, in screen pixels.
bool SendMove(POINT spot) {
  INPUT move = Mouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE);
  // Absolute positions run from 0 to 65535 across the screen.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  move.mi.dx = (spot.x * 65536 + width - 1) / width;
  move.mi.dy = (spot.y * 65536 + height - 1) / height;
  return SendInput(1, &move, sizeof(INPUT)) == 1;
}

// A push button takes a double click as a click, so one click may follow another at once.
bool SendClick() {
  INPUT click[] = {Mouse(MOUSEEVENTF_LEFTDOWN), Mouse(MOUSEEVENTF_LEFTUP)};
  return SendInput(2, click, sizeof(INPUT)) == 2;
}

}  // namespace

std::vector<double> ClickLatenciesMs(ui::win32::Application& app, HWND button, int clicks) {
  RECT bounds{};
  GetWindowRect(button, &bounds);
  const POINT middle{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};

  HANDLE handled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<Clock::rep> handledAt = 0;
  const MessageWatch watch(GetParent(button), [&](UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED &&
        reinterpret_cast<HWND>(lParam) == button) {
      handledAt = Clock::now().time_since_epoch().count();
      SetEvent(handled);
    }
  });

  std::vector<double> latencies;
  std::atomic<bool> finished = false;
  std::thread clicker([&] {
    bool sent = SendMove(middle);
    for (int click = 0; sent && click < clicks; ++click) {
      Sleep(PauseMs(click));
      const Clock::time_point start = Clock::now();
      sent = SendClick() && WaitForSingleObject(handled, kGenerousMs) == WAIT_OBJECT_0;
      const Clock::time_point at{Clock::duration(handledAt.load())};
      latencies.push_back(std::chrono::duration<double, std::milli>(at - start).count());
    }
    if (!sent) latencies.clear();
    finished = true;
    // The loop may be waiting for a message.
    PostMessageW(button, WM_NULL, 0, 0);
  });
  app.RunUntil([&] { return finished.load(); }, std::chrono::milliseconds(clicks * kGenerousMs));
  clicker.join();
  CloseHandle(handled);
  return latencies;
}

}  // namespace bench
