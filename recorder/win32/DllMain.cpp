// cardrec.dll's entry: at process exit the writer thread is already gone, so what it had not
// yet written goes to the file here.

#include <windows.h>

#include "recorder/win32/Session.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID processEnds) {
  if (reason == DLL_PROCESS_DETACH && processEnds != nullptr) {
    recorder::win32::Session::WriteAtExit();
  }
  return TRUE;
}
