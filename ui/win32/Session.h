#pragma once

// What the backend's pieces share while an application exists: the display's scale and font,
// the window classes, and the application's hidden window, which owns message boxes and gets
// the timers' ticks and the hand-off's wake-ups. Window thread only.

#include <windows.h>

#include <map>
#include <memory>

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

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam,
                                    LPARAM lParam) noexcept;

  HINSTANCE instance_;
  int dpi_ = 96;
  HFONT font_ = nullptr;
  HWND window_ = nullptr;
  std::shared_ptr<HandOff> handOff_;
  std::map<UINT_PTR, Timer*> timers_;
  UINT_PTR nextTimerId_ = 1;
};

}  // namespace ui::win32
