#include "sim/files/BankFile.h"

#include <cstddef>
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
    // Judged by its first line, then read from its start: a recording has no bound but the
    // disk's, a scenario has a scenario's.
    std::string first(kMostLineBytes + 1, '\0');
    const std::optional<std::size_t> got = opened.Read(first.data(), first.size());
    if (!got) return Refused(named, opened.Problem());
    first.resize(*got);
    const FileKind kind = KindOfText(first);
    if (!opened.Rewind()) return Refused(named, opened.Problem());
    if (expected && kind != *expected) {
      return Refused(*expected, path + ": " + Named(kind) + ", not " + Named(*expected) +
                                    "; name it in " + VariableOf(kind));
    }
    if (kind == FileKind::Recording) return {kind, ReadReplayFile(std::move(opened), path, {})};
    const FileText file = ReadFileText(opened, path);
    if (!file.text) return Refused(named, file.problem);
    return {kind, ParseScenario(*file.text, path)};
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
