#pragma once

// A line after a recording's header: a call of an operation, read into the event the recorder
// wrote it from, or a note of the recorder's own.

#include "recording/Event.h"
#include "sim/files/FlatObject.h"
#include "sim/files/LineFields.h"

namespace cardsim::replay {

enum class LineHolds { Call, Note };

// Reads the line into `event` or `note`; the problem is kept in `fields`.
LineHolds ReadBodyLine(const FlatObject& object, LineFields& fields, recording::Event& event,
                       recording::Note& note);

}  // namespace cardsim::replay
