// The setup placeholder: one message box pointing to the manual, whatever the command line.

#include <windows.h>

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  MessageBoxW(nullptr, L"Please refer to the manual for setup instructions.", L"No Setup Program",
              MB_OK | MB_ICONINFORMATION);
  return 0;
}
