// A program loaded with the recorder that writes the ports 0 to N-1 (N its argument), one call
// each, back to back, and returns from main while a second thread goes on writing the ports
// 1000000 and up: a normal exit, in the middle of whatever the recorder's writer thread and
// that caller were doing. The recorder's box is let show first.

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <thread>

#include "tests/window/panel/Program.h"
#include "tests/window/recorder/DriverTable.h"
#include "tests/window/recorder/RecorderBox.h"

namespace {

constexpr std::uint32_t kOtherFirst = 1000000;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  static DriverTable recorder;  // the other caller uses it to the end
  if (!recorder.Load(ProgramFolder() + L"record\\")) return 1;
  const auto calls = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  // Set once the other caller's first call is made. A wait, not a spin: a dozen of these
  // spinning on two cores starve the Wine server the other caller's call waits for.
  static const HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread([] {
    for (std::uint32_t port = kOtherFirst;; ++port) {
      recorder.OutPortB(port, 0);
      if (port == kOtherFirst) SetEvent(started);
      // Paced, so that the queue never fills and every call handed over must be in the file.
      if (port % 64 == 0) Sleep(1);
    }
  }).detach();
  WaitForSingleObject(started, INFINITE);
  if (!RecorderBoxShownBeforeTheExit()) return 3;
  for (std::uint32_t port = 0; port < calls; ++port) recorder.OutPortB(port, 0);
  return 0;
}
