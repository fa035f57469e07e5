/*
 * Drives the window's thread in turns: Turn empties the message queue, runs a batch of reports and
 * pays the paints due, then WaitForWork sleeps until there is more to do. Run repeats this while
 * the form has its window, RunUntil until a condition holds or time runs out. Turn leaves in
 * reportsLeft_ whether the next wait may sleep at all.
 */
#include "ui/win32/Application.h"

#include <cstdint>

#include "ui/Form.h"
#include "ui/LoopProbe.h"
#include "ui/win32/ContainerPeer.h"
#include "ui/win32/Session.h"

namespace ui::win32 {

namespace {

void Dispatch(HWND dialog, MSG& message) {
  // Tab, arrow keys and Enter among the controls.
  if (dialog != nullptr && IsDialogMessageW(dialog, &message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

}  // namespace

Application::Application() : session_(std::make_unique<Session>()) {}

Application::~Application() = default;

HWND WindowOf(const Control& control) {
  return control.Peer() != nullptr ? WindowPeer::Of(control).Handle() : nullptr;
}

void Application::Show(Form& form) {
  HWND window = WindowOf(form);
  if (window == nullptr) return;
  ContainerPeer::Of(form).LayOutChildren();
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
}

// The window is looked up again after each turn, since a message handled there may have destroyed
// it; an endless wait could then never be woken.
int Application::Run(Form& form) {
  Show(form);
  while (Turn(WindowOf(form)) && WindowOf(form) != nullptr) WaitForWork(INFINITE);
  return 0;
}

bool Application::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (!Turn(nullptr)) return done();
    if (done()) return true;
    // Rounded up, so 0.4 ms left waits 1 ms; rounded down it would be 0 and end the loop before
    // the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    WaitForWork(static_cast<DWORD>(left.count()));
  }
}

bool Application::Turn(HWND dialog) {
  // Every message that is due first: input, then paint and timer ticks, which the queue makes
  // only once nothing else waits. Then the reports, then the paints owed a frame.
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // Quitting leaves the turn at once, before its reports and paints.
    if (message.message == WM_QUIT) return false;
    session_->SetLoopMessage(message);
    const auto window = reinterpret_cast<std::uintptr_t>(message.hwnd);
    NoteLoop(LoopEvent::MessageStarted, message.message, window);
    // With no dialog given, the message's own top-level window handles the keys.
    Dispatch(dialog != nullptr ? dialog : GetAncestor(message.hwnd, GA_ROOT), message);
    NoteLoop(LoopEvent::MessageFinished, message.message, window);
    session_->SetLoopMessage({});
  }
  reportsLeft_ = session_->RunReports();
  NoteLoop(LoopEvent::PaintsStarted);
  session_->PayDuePaints();
  NoteLoop(LoopEvent::PaintsFinished);
  return true;
}

void Application::WaitForWork(DWORD timeoutMs) {
  HANDLE queued = session_->ReportsQueued();
  NoteLoop(LoopEvent::WaitStarted);
  // Reports left over bring no wake of their own, so the timeout drops to 0 and the next turn
  // follows at once. MWMO_INPUTAVAILABLE also ends the wait for input already seen but still
  // queued.
  MsgWaitForMultipleObjectsEx(1, &queued, reportsLeft_ ? 0 : timeoutMs, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
  NoteLoop(LoopEvent::WaitFinished);
}

}  // namespace ui::win32
