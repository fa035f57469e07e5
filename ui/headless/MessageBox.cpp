// Message boxes are recorded by the application and answered as it says.

#include "ui/MessageBox.h"

#include "ui/headless/Application.h"

namespace ui {

MessageResult ShowMessageBox(const std::string& caption, const std::string& text,
                             MessageButtons buttons) {
  return headless::Application::Current().Show({caption, text, buttons});
}

}  // namespace ui
