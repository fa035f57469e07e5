#pragma once

#include <string>

namespace ui {

enum class MessageButtons { Ok, OkCancel };
enum class MessageIcon { None, Information };
enum class MessageResult { Ok, Cancel };

// A modal message box owned by the application. Implemented by the backend.
MessageResult ShowMessageBox(const std::string& caption, const std::string& text,
                             MessageButtons buttons, MessageIcon icon);

}  // namespace ui
