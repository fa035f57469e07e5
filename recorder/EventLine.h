#pragma once

// The recording's lines, as recording/Format.h describes them, each written into a buffer the
// caller gives. A line that does not fit gives 0: LineBound says how much room it needs. No line
// passes recording::kLongestLine, the bank's bound: a text is clipped (LineWriter::kLongestText).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "recording/Event.h"

namespace recorder {

// The header's fields after the format's own (format, version, started, clock), in order:
// each name is one of recording::header's.
using HeaderFields = std::vector<std::pair<std::string_view, std::string>>;

// Room enough for any line of `event`, or of a note of `text`.
std::size_t LineBound(const recording::Event& event);
std::size_t LineBound(std::string_view text);

// `started` in UTC as 2026-12-21T04:10:00.123Z; the values in UTF-8.
std::size_t HeaderLine(const std::string& started, const HeaderFields& fields,
                       std::span<char> line);
// A buffer of more than recording::kLongestBuffer bytes, which no line the bank reads holds, is
// left out of its call's line, and LeftOut gives the note that says so; none for any other call.
std::size_t EventLine(const recording::Event& event, std::span<char> line);
std::optional<std::string> LeftOut(const recording::Event& event);
// Allocates nothing: the exit writes its note with it.
std::size_t NoteLine(std::string_view text, std::int64_t atUs, std::span<char> line);

}  // namespace recorder
