// The keys of a user who starts a detection and aborts it at once reach a window whose thread is
// busy, so they are taken one right after another: Tab Tab to "Detect Generic IRQs", Return,
// Down to "Abort IRQ Detect", Return. Meanwhile the card interrupts as fast as the bank lets it,
// until the abort reaches the bank, so the abort lands anywhere in the worker's loop: before its
// first wait, in a report, or just past its look before the next wait. Wherever it lands, the
// log says "Aborting IRQ detection..." and the worker ends aborted on the quiet card, with
// nothing left pending in the bank.

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/PanelWindow.h"

namespace {

// The abort lands at a different point of the worker's start each time.
constexpr int kRounds = 30;
constexpr DWORD kBusyMs = 300;
// Long enough for any abort the window repeats; a lost one leaves the worker waiting for good.
constexpr std::chrono::seconds kEnd{5};

// Interrupts on the card until the bank has been asked to abort its request.
void InterruptUntilAnAbort(const std::atomic<bool>& stop) {
  static_assert(kGenericCard == 0);
  for (;;) {
    for (const std::string& call : cardsim::TakeTrace()) {
      if (call == "AbortRequest(0)") return;
    }
    if (stop) return;
    cardsim_raise_interrupt(kGenericCard);
  }
}

// Each key pressed and released, through the system's input queue as the keyboard's keys come.
bool SendKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  for (const WORD key : keys) {
    for (const DWORD flags : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = key;
      input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
      input.ki.dwFlags = flags;
      inputs.push_back(input);
    }
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

using BusyAbortTest = PanelWindowTest;

TEST_F(BusyAbortTest, AnAbortRightAfterTheStartAlwaysEndsTheWorker) {
  HWND window = Window(*form);
  SetForegroundWindow(window);
  app.RunUntil([] { return true; });
  // Where the focus is when the window opens, and each round begins there.
  HWND start = GetFocus();
  ASSERT_NE(start, nullptr);
  const std::string help = form->Cards[kGenericCard].Log;
  std::string log = help;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    SetFocus(start);
    cardsim_stop_trace();
    cardsim_start_trace();
    std::atomic<bool> stop{false};
    std::jthread interrupts([&] { InterruptUntilAnAbort(stop); });
    ASSERT_TRUE(SendKeys({VK_TAB, VK_TAB, VK_RETURN, VK_DOWN, VK_RETURN}));
    Sleep(kBusyMs);  // the window's thread busy while the keys arrive
    log += LogText({kGenericStart, kAborting, kAborted});
    const bool ended = app.RunUntil(
        [&] {
          return form->Cards[kGenericCard].Log.size() >= log.size() &&
                 ui::Thread::WaitForAll(std::chrono::milliseconds(0));
        },
        kEnd);
    stop = true;
    interrupts.join();
    EXPECT_TRUE(ended) << "the worker still runs";
    EXPECT_EQ(cardsim_has_pending(kGenericCard), 0);
    ASSERT_EQ(form->Cards[kGenericCard].Log, log);
    if (!ended) {
      AbortRequest(kGenericCard);
      break;
    }
  }
}

}  // namespace
