#pragma once

// The recording's lines (docs/recording.md): JSON, one object a line, each ending in '\n'.

#include <string>

#include "recorder/Event.h"

namespace recorder {

inline constexpr const char* kFormatName = "irqpanel-recording";
inline constexpr int kFormatVersion = 1;

// `started` in UTC as 2026-12-21T04:10:00.123Z; the libraries' paths in UTF-8.
std::string HeaderLine(const std::string& started, const std::string& talwdmPath,
                       const std::string& kevra32Path);
std::string EventLine(const Event& event);
std::string NoteLine(const Note& note);

}  // namespace recorder
