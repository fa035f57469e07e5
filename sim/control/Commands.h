#pragma once

// The control channel's commands: one line in, the answer's lines out, carried out through the
// control API. Platform-free, so the pipe's end on Windows, the tests and the fuzzer share it.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "sim/control/CommandLines.h"

namespace cardsim::control {

// Every line of an answer is printable ASCII and not empty; a failure is the one line
// "error: ...", and so is an irq that fell short or inputs that no wait took. `patience` is how
// long each interrupt of irq, and inputs, wait for the card's next request when none is pending,
// as between two interrupts a program's wait briefly is not.
std::vector<std::string> Answer(std::string_view line, std::chrono::milliseconds patience);

// What goes back to the client for one line it sent: the answer's lines and the empty line
// that ends them.
std::string WireAnswer(const Line& line, std::chrono::milliseconds patience);

// For `wire`, WireAnswer's reply to `line`, that did not reach the client whole: gives back to
// the bank what answering took from it (the lines of a trace take).
void Undelivered(const Line& line, std::string_view wire);

}  // namespace cardsim::control
