#pragma once

// Whether two names (UTF-8) name one file, through a link or another spelling too: false when
// either names none. A command that reads one and writes the other refuses to write over what it
// reads.

#include <string>

namespace files {

bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace files
