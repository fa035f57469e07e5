#pragma once

// One line of cardctl's output, on standard output or standard error.

#include <cstdio>
#include <string>

inline void Print(std::FILE* to, const std::string& line) { std::fputs((line + "\n").c_str(), to); }
