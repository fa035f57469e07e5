#pragma once

// A scenario's text is UTF-8, a driver's names are in the ANSI code page: this gives a name as
// the driver would hold it. On Windows a character the code page cannot hold becomes what the
// system's own conversion makes of it (a near one, or '?'). Elsewhere there is no ANSI code
// page: narrow text is UTF-8 there, so the name stays as it is.

#include <string>
#include <string_view>

namespace cardsim {

std::string AnsiFromUtf8(std::string_view utf8);
// Back: a driver's name as UTF-8, for the lines a person reads.
std::string Utf8FromAnsi(std::string_view ansi);

}  // namespace cardsim
