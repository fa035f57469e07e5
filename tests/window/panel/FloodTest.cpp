// Three cards flooded with interrupts, every wait met at once: the real window still takes a
// user's click, still paints and still ticks. The click comes through the system's input queue
// and the screen is read back, as a user's hand and eyes would; messages sent straight to a
// window would skip the queue that a flood starves.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IrqPanel/MainUnit.h"
#include "sim/CardSimControl.h"
#include "tests/support/CardBank.h"
#include "tests/support/Log.h"
#include "tests/support/Messages.h"
#include "tests/window/panel/WindowQuery.h"
#include "ui/Thread.h"
#include "ui/win32/Application.h"

namespace {

const std::string kFloodBank = Card(0x1234, 0x280, "Flood 1", "irq_storm = true") +
                               Card(0x1234, 0x2A0, "Flood 2", "irq_storm = true") +
                               Card(0x1234, 0x2C0, "Flood 3", "irq_storm = true") +
                               Card(0x7B00, 0x300, "Watchdog");

constexpr int kFloods = 3;
// What the user may wait for; a window that froze takes none of it in that time.
constexpr std::chrono::milliseconds kBound{2000};
// For the window's first paint, before any card floods.
constexpr std::chrono::milliseconds kFirstPaint{300};

HWND Window(const ui::Control& control) { return ui::win32::WindowOf(control); }

// The window's pixels as the screen shows them.
std::vector<std::uint32_t> ScreenPixels(HWND window) {
  RECT bounds{};
  GetWindowRect(window, &bounds);
  const int width = bounds.right - bounds.left;
  const int height = bounds.bottom - bounds.top;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;  // top-down
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ previous = SelectObject(copy, bitmap);
  BitBlt(copy, 0, 0, width, height, screen, bounds.left, bounds.top, SRCCOPY);
  const auto* first = static_cast<const std::uint32_t*>(bits);
  std::vector<std::uint32_t> pixels(first, first + static_cast<std::ptrdiff_t>(width) * height);
  SelectObject(copy, previous);
  DeleteObject(bitmap);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  return pixels;
}

class FloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(cardsim::LoadScenarioText(kFloodBank), "");
    cardsim_use_manual_clock();
    form = std::make_unique<TMainForm>();
    form->Create();
    app.Show(*form);
    app.RunUntil([] { return false; }, kFirstPaint);
    for (int card = 0; card < kFloods; ++card) {
      form->CardCombo.UserSelect(card);
      form->GenIRQButton.UserClick();
    }
  }

  void TearDown() override {
    if (!form->Closed()) form->UserClose();
    form.reset();
    EXPECT_TRUE(ui::Thread::WaitForAll(std::chrono::seconds(10)));
  }

  std::string LogView() const { return TextOf(Window(form->LogMemo)); }

  // Runs the window's loop until `done` holds, for kBound at most; true if it held in time. A
  // window that froze never gets back to the end of a turn, where `done` is asked, so at the
  // bound another thread ends every flood: the loop comes back and the test fails, not hangs.
  bool RunWhileFlooding(const std::function<bool()>& done) {
    enum class State { Running, Done, Expired };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Running;
    HWND window = Window(*form);
    std::thread guard([&] {
      std::unique_lock lock(mutex);
      if (changed.wait_for(lock, kBound, [&] { return state != State::Running; })) return;
      state = State::Expired;
      lock.unlock();
      cardsim::LoadScenarioText("");
      // A loop that waits for its next message asks `done` once it has one.
      PostMessageW(window, WM_NULL, 0, 0);
    });
    app.RunUntil(
        [&] {
          const bool held = done();
          const std::lock_guard lock(mutex);
          if (held && state == State::Running) state = State::Done;
          return state != State::Running;
        },
        std::chrono::seconds(10));
    changed.notify_one();
    guard.join();
    return state == State::Done;
  }

  ui::win32::Application app;
  std::unique_ptr<TMainForm> form;
};

TEST_F(FloodTest, AClickOnAbortEndsTheSelectedCardsWorkerAndNoOther) {
  form->CardCombo.UserSelect(0);
  ASSERT_TRUE(SendClick(Window(form->AbortButton)));
  const std::string ended = LogText({kAborting, kAborted});
  EXPECT_TRUE(RunWhileFlooding([&] { return LogView().ends_with(ended); })) << LogView();

  const std::uint32_t stopped = form->Cards[0].IRQCount;
  const std::uint32_t others = form->Cards[1].IRQCount + form->Cards[2].IRQCount;
  EXPECT_TRUE(RunWhileFlooding(
      [&] { return form->Cards[1].IRQCount + form->Cards[2].IRQCount > others + 100; }));
  EXPECT_EQ(form->Cards[0].IRQCount, stopped);
}

TEST_F(FloodTest, TheCountLabelChangesOnTheScreen) {
  form->CardCombo.UserSelect(0);
  HWND label = Window(form->GenIRQLabel);
  const std::vector<std::uint32_t> shown = ScreenPixels(label);
  EXPECT_TRUE(RunWhileFlooding([&] { return ScreenPixels(label) != shown; }));
}

TEST_F(FloodTest, TheTimingTestOnAWatchdogCardLogsItsFirstPet) {
  form->CardCombo.UserSelect(kWatchdogCard);
  form->GoWDGButton.UserClick();
  EXPECT_TRUE(RunWhileFlooding([&] {
    return LogView().find(LogText({Petting(1)})) != std::string::npos;
  })) << LogView();
}

}  // namespace
