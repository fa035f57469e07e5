#pragma once

// The bank a recording makes, replayed as `settings` say (sim/replay/): its cards as their first
// queries answered, the port driver as the port reads found it. `sourceName` names the text in
// errors ("name:LINE: problem").

#include <string>
#include <string_view>

#include "files/InputFile.h"
#include "sim/files/RecordingReader.h"
#include "sim/files/Scenario.h"

namespace cardsim {

// A long reading of `path` says how far it is, once a second, on standard error and to a
// debugger.
replay::ReadSoFar ReadingTold(const std::string& path);

LoadedScenario ParseReplay(std::string_view text, std::string_view sourceName,
                           ReplaySettings settings);
LoadedScenario ReadReplayFile(const std::string& path, ReplaySettings settings);
// The same of a file opened as `path`, from where its reading is. Only a first part is read
// before the replay starts, which reads the rest as it goes; a looping replay holds it whole.
LoadedScenario ReadReplayFile(files::InputFile file, const std::string& path,
                              ReplaySettings settings);

}  // namespace cardsim
