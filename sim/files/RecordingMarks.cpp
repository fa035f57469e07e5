/*
 * Picks the marks out of a recording's notes by reading each text as a prefix, a decimal number,
 * ": " and a description; notes of another shape are passed over.
 */
#include "sim/files/RecordingMarks.h"

#include <charconv>
#include <string_view>

#include "recording/Format.h"

namespace cardsim::replay {

std::vector<Mark> MarksOf(const std::vector<PlacedNote>& notes) {
  std::vector<Mark> marks;
  for (const PlacedNote& placed : notes) {
    const std::string_view text = placed.note.text;
    if (!text.starts_with(recording::note::kMark)) continue;
    const std::string_view rest = text.substr(recording::note::kMark.size());
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
    // from_chars leaves `end` inside `rest` even when it fails, so this view is valid before
    // `error` is looked at.
    const std::string_view after(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
    if (error != std::errc() || !after.starts_with(": ")) continue;
    marks.push_back({number, placed.note.atUs, placed.line, std::string(after.substr(2))});
  }
  return marks;
}

}  // namespace cardsim::replay
