// A program loaded with the recorder that writes the ports 0 to N-1 (N its argument), one call
// each, back to back, and returns from main: a normal exit, in the middle of whatever the
// recorder's writer thread was doing.

#include <cstdint>
#include <cstdlib>

#include "tests/window/recorder/DriverTable.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  DriverTable recorder;
  if (!recorder.Load(ProgramFolder() + L"record\\")) return 1;
  const auto calls = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
  for (std::uint32_t port = 0; port < calls; ++port) recorder.OutPortB(port, 0);
  return 0;
}
