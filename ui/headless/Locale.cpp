#include "Locale.h"

#include "Application.h"

namespace ui {

char DecimalSeparator() { return headless::Application::Current().decimalSeparator; }

}  // namespace ui
