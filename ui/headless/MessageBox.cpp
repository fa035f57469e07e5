// Message boxes are recorded by the application and answered as it says.

#include "MessageBox.h"

#include "Application.h"

namespace ui {

MessageResult ShowMessageBox(const std::string& caption, const std::string& text,
                             MessageButtons buttons, MessageIcon icon) {
  return headless::Application::Current().Show({caption, text, buttons, icon});
}

}  // namespace ui
