// The program block: the application, the main window, the message loop.

#include <windows.h>

#include "IrqPanel/MainUnit.h"
#include "ui/win32/Application.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  ui::win32::Application application;
  TMainForm MainForm;
  // Discovery runs here, before the window is first shown.
  MainForm.Create();
  return application.Run(MainForm);
}
