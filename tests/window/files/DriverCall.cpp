// Calls GetNumCards through the TALWDM.dll that Windows finds first and prints the count: the
// bank as the panel starts it (its file read at the first call), or the recorder in front of it,
// with no window of its own.

#include <cstdio>

#include "driver/TALWDM.h"

int main() {
  std::printf("%u\n", static_cast<unsigned>(GetNumCards()));
  return 0;
}
