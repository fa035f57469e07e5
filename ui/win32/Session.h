#pragma once

// What the backend's pieces share while an application exists: the display's scale and font,
// the window classes, the application's hidden window, which owns message boxes and gets the
// timers' ticks, and the workers' reports. Window thread only, but for the hand-off's event.
//
// Reports take their turn after the window's messages. Each report a worker hands over sets an
// event, not a posted message (a posted message comes before input, paint and timer ticks, so a
// flood of them would starve all three); the application's loop waits on the event and the
// message queue together and, each turn, takes every message that is due, then runs one bounded
// batch of reports. While a loop that is not ours runs (the window being moved or sized, a menu,
// a drop-down list, a scroll bar dragged), a timer of the hidden window runs the batches.

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

namespace ui {
class HandOff;
class Timer;
}  // namespace ui

namespace ui::win32 {

inline constexpr const wchar_t* kFormClass = L"UiForm";
inline constexpr const wchar_t* kPanelClass = L"UiPanel";

class Session {
 public:
  Session();
  ~Session();  // closes the hand-off: late reports are dropped
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The live session, or null.
  static Session* Current();

  HINSTANCE Instance() const { return instance_; }
  HWND Window() const { return window_; }
  int Dpi() const { return dpi_; }
  int Scale(int length) const;
  HFONT Font() const { return font_; }

  // Timer ids on the hidden window; WM_TIMER with the id ticks the timer.
  UINT_PTR AddTimer(Timer& timer);
  void RemoveTimer(UINT_PTR id);

  // Set when a worker has handed a report over; the application's loop waits on it.
  HANDLE ReportsQueued() const { return reportsQueued_; }
  // One batch of reports, from the application's loop; true when some are left for the next.
  bool RunReports();
  // The message the application's loop is dispatching (WM_NULL between messages): a timer tick
  // it dispatches itself needs no batch of its own.
  void SetLoopMessage(const MSG& message) { loopMessage_ = message; }
  // Whether the application's own loop is dispatching this timer's tick: its turn runs the
  // batch of reports and pays the paints owed after it.
  bool TickFromOurLoop(HWND window, UINT_PTR timer) const {
    return loopMessage_.hwnd == window && loopMessage_.message == WM_TIMER &&
           loopMessage_.wParam == timer;
  }

  // A window painted at most once a frame (a label that counts). After a change it owes a paint,
  // and pays it at the end of a turn of the loop once its frame has come: right after the batch
  // that released the workers, not in front of the next report. A timer of its own brings a
  // turn when nothing else does, and pays it in a loop not ours.
  class FramePaint {
   public:
    virtual ~FramePaint() = default;
    // Paints now if its frame has come; true when it did, and owes nothing any more.
    virtual bool PayIfDue(std::chrono::steady_clock::time_point now) = 0;
  };
  void Owe(FramePaint& paint);
  void Forget(FramePaint& paint);
  // At the end of each turn of the application's loop.
  void PayDuePaints();

  // Every message to the hidden window, from its window procedure.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // A modal message box is up, shown by a handler: no report may run inside that handler.
  class MessageBoxScope {
   public:
    explicit MessageBoxScope(Session* session);
    ~MessageBoxScope();
    MessageBoxScope(const MessageBoxScope&) = delete;
    MessageBoxScope& operator=(const MessageBoxScope&) = delete;

   private:
    Session* session_;
  };

 private:
  // A tick of the batch timer: runs a batch only inside a loop that is not ours.
  void BatchTick();

  HINSTANCE instance_;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HWND window_ = nullptr;
  HANDLE reportsQueued_ = nullptr;
  std::shared_ptr<HandOff> handOff_;
  std::map<UINT_PTR, Timer*> timers_;
  UINT_PTR nextTimerId_ = 1;
  MSG loopMessage_{};
  bool batchTimerRunning_ = false;
  std::chrono::steady_clock::time_point lastReport_;  // when a batch last ran a report
  int messageBoxes_ = 0;
  std::vector<FramePaint*> owedPaints_;
};

}  // namespace ui::win32
