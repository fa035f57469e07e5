#pragma once

#include <string>

namespace ui {

enum class MessageButtons { Ok, OkCancel };
enum class MessageResult { Ok, Cancel };

// A modal message box owned by the application, without an icon. Implemented by the backend.
MessageResult ShowMessageBox(const std::string& caption, const std::string& text,
                             MessageButtons buttons);

}  // namespace ui
