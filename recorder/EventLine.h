#pragma once

// The recording's lines, as recording/Format.h describes them. Each is returned in a buffer of
// the calling thread's own, valid until its next line.

#include <string>

#include "recording/Event.h"

namespace recorder {

// `started` in UTC as 2026-12-21T04:10:00.123Z; the libraries' paths in UTF-8.
const std::string& HeaderLine(const std::string& started, const std::string& talwdmPath,
                              const std::string& kevra32Path);
const std::string& EventLine(const recording::Event& event);
const std::string& NoteLine(const recording::Note& note);

}  // namespace recorder
