#pragma once

// Clicks on a button as a user's arrive: sent through SendInput from a thread of their own, at
// moments that vary against the window's loop, while the window's thread runs that loop.

#include <windows.h>

#include <vector>

#include "ui/win32/Application.h"

namespace bench {

// Milliseconds from sending each of `clicks` clicks until the button's click handler has run;
// empty when one was not handled within a generous while (the window froze).
std::vector<double> ClickLatenciesMs(ui::win32::Application& app, HWND button, int clicks);

}  // namespace bench
