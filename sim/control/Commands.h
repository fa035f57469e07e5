#pragma once

// The control channel's commands: one line in, the answer's lines out, carried out through the
// control API. Platform-free, so the pipe's end on Windows, the tests and the fuzzer share it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "sim/control/LineReader.h"

namespace cardsim::control {

// Every line of an answer is printable ASCII and not empty; a failure is the one line
// "error: ...". `patience` is how long irq and inputs wait for a wait on the card to be pending,
// as between two interrupts a program's wait is briefly not.
std::vector<std::string> Answer(std::string_view line, std::chrono::milliseconds patience);

// What goes back to the client for one line it sent: the answer's lines and the empty line
// that ends them.
std::string WireAnswer(const Line& line, std::chrono::milliseconds patience);

}  // namespace cardsim::control
