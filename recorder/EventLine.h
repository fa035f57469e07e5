#pragma once

// The recording's lines (docs/recording.md): JSON, one object a line, each ending in '\n'. Each
// is returned in a buffer of the calling thread's own, valid until its next line.

#include <string>

#include "recorder/Event.h"

namespace recorder {

inline constexpr const char* kFormatName = "irqpanel-recording";
inline constexpr int kFormatVersion = 1;

// `started` in UTC as 2026-12-21T04:10:00.123Z; the libraries' paths in UTF-8.
const std::string& HeaderLine(const std::string& started, const std::string& talwdmPath,
                              const std::string& kevra32Path);
const std::string& EventLine(const Event& event);
const std::string& NoteLine(const Note& note);

}  // namespace recorder
