#include "ui/win32/Session.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "ui/HandOff.h"
#include "ui/Timer.h"
#include "ui/win32/Layout.h"
#include "ui/win32/WindowPeer.h"
#include "ui/win32/WindowProcedure.h"

namespace ui::win32 {

namespace {

constexpr const wchar_t* kApplicationClass = L"UiApplication";
// A batch of reports takes at most about this long, and the window's messages come between two.
constexpr std::chrono::milliseconds kBatchTime{8};
// The batch timer on the hidden window, beyond the ids the window timers get. Its period is the
// system's shortest.
constexpr UINT_PTR kBatchTimer = 0x7FFF0000;
constexpr UINT kBatchPeriodMs = USER_TIMER_MINIMUM;
// How long after the last report the batch timer keeps going.
constexpr std::chrono::seconds kBatchTimerRest{1};
// "MS Sans Serif", 8 point at 96 pixels per inch.
constexpr int kFontHeight = -11;

Session* current = nullptr;

[[noreturn]] void Fail(const char* message) {
  std::fprintf(stderr, "ui::win32: %s\n", message);
  std::abort();
}

void RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         HBRUSH background) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The program's own icon, its first, large and small (the taskbar's); the system's for a
  // program without one (the tests).
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (windowClass.hIcon == nullptr) {
    windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  } else {
    windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
  }
  windowClass.hbrBackground = background;
  windowClass.lpszClassName = name;
  if (RegisterClassExW(&windowClass) == 0) Fail("cannot register a window class");
}

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

Session::Session() : instance_(GetModuleHandleW(nullptr)) {
  if (current != nullptr) Fail("only one application may exist at a time");
  // The manifest says so for the program; this covers programs without one (the tests), on
  // Vista and later: XP has no such call, and scales no program's window behind its back.
  if (const auto aware = reinterpret_cast<BOOL(WINAPI*)()>(reinterpret_cast<void (*)()>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware")))) {
    aware();
  }
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  dpi_ = ScreenDpi();
  font_ = CreateFontW(Scale(kFontHeight), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                      DEFAULT_PITCH | FF_DONTCARE, L"MS Sans Serif");

  const auto buttonFace = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  RegisterWindowClass(instance_, kApplicationClass, &WindowProcedure<Session>, nullptr);
  RegisterWindowClass(instance_, kFormClass, &WindowProcedure<WindowPeer>, buttonFace);
  RegisterWindowClass(instance_, kPanelClass, &WindowProcedure<WindowPeer>, buttonFace);

  // Top-level but never shown, so it can own message boxes.
  window_ = CreateWindowExW(0, kApplicationClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            instance_, this);
  if (window_ == nullptr) Fail("cannot create the application window");

  reportsQueued_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (reportsQueued_ == nullptr) Fail("cannot create the reports' event");
  HANDLE queued = reportsQueued_;
  handOff_ = std::make_shared<HandOff>([queued] { SetEvent(queued); });
  SetCurrentHandOff(handOff_);
  current = this;
}

Session::~Session() {
  handOff_->Close();
  SetCurrentHandOff(nullptr);
  current = nullptr;
  DestroyWindow(window_);
  CloseHandle(reportsQueued_);
  UnregisterClassW(kPanelClass, instance_);
  UnregisterClassW(kFormClass, instance_);
  UnregisterClassW(kApplicationClass, instance_);
  DeleteObject(font_);
}

Session* Session::Current() { return current; }

int Session::Scale(int length) const { return ScaleLength(length, dpi_); }

UINT_PTR Session::AddTimer(Timer& timer) {
  const UINT_PTR id = nextTimerId_++;
  timers_.emplace(id, &timer);
  return id;
}

void Session::RemoveTimer(UINT_PTR id) {
  KillTimer(window_, id);
  timers_.erase(id);
}

bool Session::RunReports() {
  const auto now = std::chrono::steady_clock::now();
  const HandOff::Batch batch = handOff_->RunPending(now + kBatchTime);
  if (batch.ran) {
    // Workers report: for a while from now on, a loop that is not ours gets batches too.
    lastReport_ = now;
    if (!batchTimerRunning_) {
      batchTimerRunning_ = SetTimer(window_, kBatchTimer, kBatchPeriodMs, nullptr) != 0;
    }
  }
  return batch.left;
}

void Session::BatchTick() {
  if (TickFromOurLoop(window_, kBatchTimer)) {
    // Our own loop runs the batches; once no worker has reported for a while, the timer rests.
    if (std::chrono::steady_clock::now() - lastReport_ > kBatchTimerRest) {
      KillTimer(window_, kBatchTimer);
      batchTimerRunning_ = false;
    }
    return;
  }
  // A handler waiting for its message box must not see reports run under it.
  if (messageBoxes_ == 0) handOff_->RunPending(std::chrono::steady_clock::now() + kBatchTime);
}

void Session::Owe(FramePaint& paint) {
  if (std::find(owedPaints_.begin(), owedPaints_.end(), &paint) == owedPaints_.end()) {
    owedPaints_.push_back(&paint);
  }
}

void Session::Forget(FramePaint& paint) { std::erase(owedPaints_, &paint); }

void Session::PayDuePaints() {
  if (owedPaints_.empty()) return;
  const auto now = std::chrono::steady_clock::now();
  // A paint may owe another.
  std::vector<FramePaint*> owed;
  owed.swap(owedPaints_);
  for (FramePaint* paint : owed) {
    if (!paint->PayIfDue(now)) Owe(*paint);
  }
}

Session::MessageBoxScope::MessageBoxScope(Session* session) : session_(session) {
  if (session_ != nullptr) ++session_->messageBoxes_;
}

Session::MessageBoxScope::~MessageBoxScope() {
  if (session_ != nullptr) --session_->messageBoxes_;
}

LRESULT Session::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_TIMER) return DefWindowProcW(window, message, wParam, lParam);
  if (wParam == kBatchTimer) {
    BatchTick();
  } else if (const auto found = timers_.find(wParam); found != timers_.end()) {
    // A tick already queued when its timer went is ignored.
    found->second->Tick();
  }
  return 0;
}

}  // namespace ui::win32
