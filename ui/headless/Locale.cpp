/*
 * Answers from the live headless application; without one, Current aborts the program.
 */
#include "ui/Locale.h"

#include "ui/headless/Application.h"

namespace ui {

char DecimalSeparator() { return headless::Application::Current().decimalSeparator; }

}  // namespace ui
