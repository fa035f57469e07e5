#include "sim/files/BankFile.h"

#include <new>
#include <utility>

#include "sim/files/FileText.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/ReplayScenario.h"

namespace cardsim {

namespace {

const char* Named(FileKind kind) {
  return kind == FileKind::Scenario ? "a scenario" : "a recording";
}

LoadedFile Refused(FileKind kind, std::string problem) {
  return {kind, LoadedScenario{{}, std::move(problem)}};
}

}  // namespace

FileKind KindOfText(std::string_view text) {
  return replay::IsRecordingLine(text.substr(0, text.find('\n'))) ? FileKind::Recording
                                                                  : FileKind::Scenario;
}

const char* VariableOf(FileKind kind) {
  return kind == FileKind::Scenario ? kScenarioVariable : kReplayVariable;
}

LoadedFile LoadBankFile(const std::string& path, std::optional<FileKind> expected) {
  const FileKind named = expected.value_or(FileKind::Scenario);
  try {
    // Opened once: whatever is renamed over its name meanwhile, this file is the one read.
    std::string problem;
    files::InputFile opened = files::InputFile::Open(path, problem);
    if (!opened.IsOpen()) return Refused(named, problem);
    FileText file = ReadFileText(opened, path);
    if (!file.text) return Refused(named, file.problem);
    const FileKind kind = KindOfText(*file.text);
    if (expected && kind != *expected) {
      return Refused(*expected, path + ": " + Named(kind) + ", not " + Named(*expected) +
                                    "; name it in " + VariableOf(kind));
    }
    if (kind == FileKind::Scenario) return {kind, ParseScenario(*file.text, path)};
    // A recording is read again a piece at a time, its text let go first: the replay's model
    // alone is as large as the file (docs/performance.md).
    file = {};
    if (!opened.Rewind()) return Refused(kind, opened.Problem());
    return {kind, ReadReplayFile(opened, path, {})};
  } catch (const std::bad_alloc&) {
    return Refused(named, OutOfMemory(path));
  }
}

std::optional<LoadedFile> LoadNamedFile(const std::optional<std::string>& scenario,
                                        const std::optional<std::string>& recording) {
  if (scenario && recording) {
    return Refused(FileKind::Scenario, std::string(kScenarioVariable) + " and " + kReplayVariable +
                                           " are both set; a bank takes one of them");
  }
  if (recording) return LoadBankFile(*recording, FileKind::Recording);
  if (scenario) return LoadBankFile(*scenario, FileKind::Scenario);
  return std::nullopt;
}

}  // namespace cardsim
