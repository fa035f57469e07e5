#pragma once

// Files of a test's own in the temporary folder, written and read whole.

#include <string>

// A path in the temporary folder, with `prefix` and this process's id before `name`.
std::string TempPath(const std::string& prefix, const std::string& name);
// Makes `path` anew with `text`.
void WriteFileText(const std::string& path, const std::string& text);
// All of `path`, read while others may still write it; empty when it cannot be opened.
std::string ReadFileText(const std::string& path);
