#pragma once

// The one judgement of what a file holds, for the bank and for cardctl's check alike: a
// recording when its first line is a JSON object (no line of TOML starts so), a scenario
// otherwise. Each kind has its variable, and a file named by the other one is refused.

#include <optional>
#include <string>
#include <string_view>

#include "sim/files/Scenario.h"

namespace cardsim {

enum class FileKind { Scenario, Recording };

inline constexpr const char* kScenarioVariable = "CARDSIM_SCENARIO";
inline constexpr const char* kReplayVariable = "CARDSIM_REPLAY";
// Where a replaying process writes its verdict as it ends.
inline constexpr const char* kReplayReportVariable = "CARDSIM_REPLAY_REPORT";

FileKind KindOfText(std::string_view text);
// The variable that names a file of this kind to the bank.
const char* VariableOf(FileKind kind);

struct LoadedFile {
  FileKind kind = FileKind::Scenario;  // what the file holds, or what it was named as
  LoadedScenario loaded;
};

// `path` loaded as what it holds; with `expected`, a file of the other kind is refused. Never
// throws: running out of memory is a problem of the file.
LoadedFile LoadBankFile(const std::string& path, std::optional<FileKind> expected);

// The file that `scenario` and `recording`, the values of the two variables (none: not set),
// name to the bank, loaded as their kind; none when neither is set, and the bank is the demo's.
// Both set is refused.
std::optional<LoadedFile> LoadNamedFile(const std::optional<std::string>& scenario,
                                        const std::optional<std::string>& recording);

}  // namespace cardsim
