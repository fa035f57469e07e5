#include "bench/win32/BareCounters.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/BenchBank.h"
#include "driver/TALWDM.h"
#include "threading/Mutex.h"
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

// The SendMessage floor's workers send only while the window's thread pumps. A message sent from
// another thread is answered inside PeekMessage, which returns only once none is left: with
// every card sending again at once, the pump would never get back to its clock. Between two
// pumps a worker holds its interrupt, as a hand-off's report waits for the loop's next turn.
class PumpingGate {
 public:
  using Clock = std::chrono::steady_clock;

  void OpenUntil(Clock::time_point until) {
    {
      const std::lock_guard lock(mutex_);
      until_ = until.time_since_epoch().count();
    }
    opened_.notify_all();
  }

  void End() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    opened_.notify_all();
  }

  // Blocks while the window's thread is not pumping; false once the workers are to end.
  bool WaitUntilPumping() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock,
                 [this] { return ended_ || Clock::now().time_since_epoch().count() < until_; });
    return !ended_;
  }

 private:
  threading::Mutex mutex_;
  threading::ConditionVariable opened_;
  Clock::rep until_ = 0;  // under mutex_
  bool ended_ = false;    // under mutex_
};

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
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(counts.data()));
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);

  PumpingGate gate;
  std::atomic<int> running{cards};
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(cards));
  for (int card = 0; card < cards; ++card) {
    workers.emplace_back([&, card] {
      while (WaitForIRQ(card) != 0 && gate.WaitUntilPumping()) {
        SendMessageW(window, kCount, static_cast<WPARAM>(card), 0);
      }
      --running;
    });
  }
  measure([&gate](std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    gate.OpenUntil(until);
    PumpUntil(until);
  });
  gate.End();
  // The workers' last messages are answered while they end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMs);
  while (running.load() > 0 && std::chrono::steady_clock::now() < deadline) {
    for (int card = 0; card < cards; ++card) AbortRequest(card);
    PumpUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
  }
  for (std::thread& worker : workers) worker.join();
  DestroyWindow(window);
  UnregisterClassW(kCounterClass, windowClass.hInstance);
}

}  // namespace bench
