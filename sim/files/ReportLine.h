#pragma once

#include <string>

namespace cardsim {

// A line for whoever started the process (a scenario's error, how far a long recording is
// read): its standard error, and the debugger's output on Windows.
void ReportLine(const std::string& line);

}  // namespace cardsim
