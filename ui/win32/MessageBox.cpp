// Message boxes owned by the application's hidden window.

#include "ui/MessageBox.h"

#include "ui/win32/Session.h"
#include "ui/win32/Text.h"

namespace ui {

MessageResult ShowMessageBox(const std::string& caption, const std::string& text,
                             MessageButtons buttons) {
  win32::Session* session = win32::Session::Current();
  const win32::Session::MessageBoxScope scope(session);
  // In front: its owner is never shown, so nothing else would bring it there.
  const UINT type = (buttons == MessageButtons::OkCancel ? MB_OKCANCEL : MB_OK) | MB_SETFOREGROUND;
  const int answer = MessageBoxW(session != nullptr ? session->Window() : nullptr,
                                 win32::Widen(text).c_str(), win32::Widen(caption).c_str(), type);
  return answer == IDOK ? MessageResult::Ok : MessageResult::Cancel;
}

}  // namespace ui
