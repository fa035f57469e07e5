#pragma once

// One line of cardctl's output, on standard output or standard error: to a console as UTF-16,
// so that every name and path reads right whatever the console's code page; to a pipe or a
// file as UTF-8, for the scripts that read it.

#include <string>

enum class Stream { Out, Error };

void Print(Stream to, const std::string& line);
