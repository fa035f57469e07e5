/*
 * Counts interrupts through two routes from a worker to the window's thread: Synchronize on a
 * ui::Thread, or SendMessageW to a plain window. Each route sets up its window and one worker per
 * card, gives the measure callback a pump, and shuts the workers down once it returns. The counts
 * change only on the window's thread and so need no lock. That thread has to keep pumping while
 * workers run, since each hand-over waits for it.
 */
#include "bench/win32/BareCounters.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "bench/BenchBank.h"
#include "driver/TALWDM.h"
#include "ui/Form.h"
#include "ui/Thread.h"
#include "ui/win32/Application.h"

namespace bench {

namespace {

class CountingWorker final : public ui::Thread {
 public:
  CountingWorker(int card, std::uint64_t& count) : card_(card), count_(count) {}

 protected:
  void Execute() override {
    while (WaitForIRQ(card_) != 0) {
      if (!Synchronize([this] { ++count_; })) return;
    }
  }

 private:
  int card_;
  std::uint64_t& count_;  // touched only by the reports, on the window's thread
};

constexpr const wchar_t* kCounterClass = L"BenchCounter";
constexpr UINT kCount = WM_APP;

LRESULT CALLBACK CountMessages(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message != kCount) return DefWindowProcW(window, message, wParam, lParam);
  auto* counts = reinterpret_cast<std::uint64_t*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // wParam is the card's number, used as an index unchecked; the workers send 0 to cards - 1.
  ++counts[wParam];
  return 1;
}

// Every message due, and the messages sent from other threads, until `until`.
void PumpUntil(std::chrono::steady_clock::time_point until) {
  for (;;) {
    MSG message{};
    // Messages sent from other threads are delivered inside this call, straight to CountMessages,
    // and never come out in `message`.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Rounded up: 0.3 ms left becomes a wait of 1 ms, where rounding down would give 0 and end the
    // pump early.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    // MWMO_INPUTAVAILABLE makes it return for input already in the queue, even if an earlier peek
    // has seen it.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
  }
}

}  // namespace

void CountThroughHandOff(int cards, const Measure& measure) {
  // Declared outside the block because the workers hold references into it and may still be ending
  // after the application is gone.
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(cards));
  {
    ui::win32::Application app;
    ui::Form form("Counter", 608, 412);
    app.Show(form);
    for (int card = 0; card < cards; ++card) {
      (new CountingWorker(card, counts[static_cast<std::size_t>(card)]))->Start();
    }
    // The condition is never true, so the pump runs for the whole time asked.
    measure([&](std::chrono::milliseconds time) { app.RunUntil([] { return false; }, time); });
    // Reports are dropped from here on; a worker in a wait ends with its card's next interrupt
    // or the abort.
    form.UserClose();
    for (int card = 0; card < cards; ++card) AbortRequest(card);
  }
  ui::Thread::WaitForAll(std::chrono::milliseconds(kGenerousMs));
}

void CountThroughSendMessage(int cards, const Measure& measure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = CountMessages;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = kCounterClass;
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, kCounterClass, L"Counter", WS_OVERLAPPEDWINDOW, 0, 0, 608, 412,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  std::vector<std::uint64_t> counts(static_cast<std::size_t>(cards));
  // Must come before the workers start, as CountMessages follows this pointer on every kCount. The
  // vector is not resized afterwards, so the pointer stays good.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(counts.data()));
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  std::atomic<bool> stop{false};
  std::atomic<int> running{cards};
  std::vector<std::thread> workers;
  for (int card = 0; card < cards; ++card) {
    workers.emplace_back([&, card] {
      // stop is needed beside the abort: a worker busy sending has no wait to abort, and would
      // otherwise go on to the next one.
      while (!stop.load() && WaitForIRQ(card) != 0) {
        SendMessageW(window, kCount, static_cast<WPARAM>(card), 0);
      }
      --running;
    });
  }
  measure(
      [](std::chrono::milliseconds time) { PumpUntil(std::chrono::steady_clock::now() + time); });
  stop = true;
  // The workers' last messages are answered while they end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
  // Joining straight away could deadlock, with a worker inside SendMessageW waiting for this
  // thread to answer. The abort is repeated every 10 ms because a worker may pass the check of
  // stop and enter its wait just after the previous abort.
  while (running.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    for (int card = 0; card < cards; ++card) AbortRequest(card);
    PumpUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
  }
  for (std::thread& worker : workers) worker.join();
  // Only after the joins, since the workers send to this window; the class can be unregistered
  // only once its window is gone.
  DestroyWindow(window);
  UnregisterClassW(kCounterClass, windowClass.hInstance);
}

}  // namespace bench
