// Run before the Windows tests, with an output that is nobody's, as the Wine server's first
// program: it starts the server's services and desktop, which a test's program would start
// instead and keep that test's output open for as long as they run. Ends once the desktop has
// its window; with "hold", stays on it until the server ends, so that the desktop never closes
// between tests (a desktop closed under a running server takes no new window).

#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (GetDesktopWindow() == nullptr) return 1;
  if (argc == 2 && std::strcmp(argv[1], "hold") == 0) Sleep(INFINITE);
  return 0;
}
