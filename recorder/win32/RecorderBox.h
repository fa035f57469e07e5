#pragma once

// The recorder's box: what it has to tell the user, on a thread of its own, so that no caller
// waits for the user. One box at a time: what comes while it is open is added to it, the box
// grows with it and shows what was added. It is owned by the panel's window once that is shown
// (the window of the thread that made the first call), placed beside it so that it covers none
// of its controls (recorder/win32/BoxLayout.h), and shown without taking the keyboard from it.
// Its text is in a read-only field, selectable, with a button that copies it all. The thread
// ends with the process.

#include <string>

namespace recorder::win32 {

inline constexpr const wchar_t* kBoxTitle = L"IrqPanel recorder";
// The box's controls, for the tests that read and close it.
inline constexpr int kBoxTextId = 100;
inline constexpr int kBoxCopyId = 101;
inline constexpr int kBoxKeepId = 102;

// Adds `text` (UTF-8, lines ending in \r\n) to the box, with the warning icon for a problem.
// The first call names the thread whose window owns the box.
void TellInBox(const std::string& text, bool problem);
// What the box's button "Keep the last minutes" does, on the box's thread; set before the first
// box.
void OnKeepInBox(void (*keep)());

}  // namespace recorder::win32
