#pragma once

// cardctl's output, a line at a time, on standard output or standard error: to a console as
// UTF-16, so that every name and path reads right whatever the console's code page; to a pipe
// or a file as UTF-8, for the scripts that read it. Lines are gathered and handed to the system
// in large pieces (a trace is millions of lines), the rest by FlushPrinted.

#include <string>

enum class Stream { Out, Error };

void Print(Stream to, const std::string& line);
// Hands over what Print gathered; called once, before cardctl ends.
void FlushPrinted();
