/*
 * Picks the failed calls that earn a mark and words their notes. Of remembers the errors it has
 * marked, and numbers its note through Made, so marks made either way share one count.
 */
#include "recorder/FailureMarks.h"

#include <algorithm>

#include "driver/Errors.h"
#include "driver/Operations.h"
#include "recording/Format.h"

namespace recorder {

std::optional<std::string> FailureMarks::Of(const recording::Event& event) {
  const driver::Description& operation = *event.operation;
  if (!recording::KeepsLastError(operation, event.result.integer) ||
      event.lastError == driver::kAborted || count_ == marked_.size()) {
    return std::nullopt;
  }
  // Only the filled slots are searched: the unused ones hold 0 and would pass for an error 0
  // already marked.
  const auto end = marked_.begin() + static_cast<std::ptrdiff_t>(count_);
  if (std::find(marked_.begin(), end, event.lastError) != end) return std::nullopt;
  marked_[count_++] = event.lastError;
  // Relies on the card being the first parameter of the operations that get this far.
  const std::string card = std::to_string(event.inputs[0].integer);
  const std::string what =
      event.lastError == driver::kAlreadyPending
          ? "the driver first refused a wait, of card " + card + ", for a request pending"
          : "the first wait to fail with error " + std::to_string(event.lastError) + ", of card " +
                card;
  return Made(what);
}

std::string FailureMarks::Made(const std::string& what) {
  return std::string(recording::note::kMark) + std::to_string(++made_) + ": " + what;
}

}  // namespace recorder
