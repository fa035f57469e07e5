#pragma once

// cardctl's end of the control channel.

#include <windows.h>

#include <string>
#include <vector>

struct Reply {
  bool reached = false;  // false: `lines` holds one line that says why the bank was not reached
  std::vector<std::string> lines;
};

// A connection to the channel `name`, or INVALID_HANDLE_VALUE and the one line that says why.
HANDLE OpenChannel(const std::string& name, std::string& problem);

// Sends one command line to the channel `name` and reads its answer.
Reply Ask(const std::string& name, const std::string& line);
