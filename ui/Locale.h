#pragma once

namespace ui {

// The user's locale decimal separator. Implemented by the backend.
char DecimalSeparator();

}  // namespace ui
