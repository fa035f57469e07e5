#pragma once

// What a recording's header says of the machine it was made on, for a person, first in
// `cardctl check` and `cardctl summary`: the panel, the recorder and Windows, then each of the
// maker's libraries with its path and version, a library missing told from one without a version.

#include <string>
#include <vector>

#include "sim/files/HeaderLine.h"

namespace cardsim::replay {

// "PATH: made by ...", then "PATH: TALWDM ...", "PATH: KEVRA32 ...".
std::vector<std::string> HeaderLines(const std::string& path, const RecordingHeader& header);

}  // namespace cardsim::replay
