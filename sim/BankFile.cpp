/*
 * Loads the bank's file as a scenario or a recording, told apart by its first line rather than its
 * name. LoadNamedFile picks the path from two optional names, and LoadBankFile opens, judges and
 * reads it. The refusals made here, running out of memory among them, come back as text beside an
 * empty scenario.
 */
#include "sim/BankFile.h"

#include <cstdio>
#include <new>
#include <utility>

#include "sim/FileText.h"
#include "sim/replay/Recording.h"

namespace cardsim {

namespace {

const char* Named(FileKind kind) {
  return kind == FileKind::Scenario ? "a scenario" : "a recording";
}

LoadedFile Refused(FileKind kind, std::string problem) {
  return {kind, LoadedScenario{{}, std::move(problem)}};
}

}  // namespace

// Without a newline find gives npos and substr takes the whole text, so a single unfinished line
// is still judged.
FileKind KindOfText(std::string_view text) {
  return replay::IsRecordingLine(text.substr(0, text.find('\n'))) ? FileKind::Recording
                                                                  : FileKind::Scenario;
}

const char* VariableOf(FileKind kind) {
  return kind == FileKind::Scenario ? kScenarioVariable : kReplayVariable;
}

LoadedFile LoadBankFile(const std::string& path, std::optional<FileKind> expected) {
  // Refusals made before the kind is known carry the expected one, or Scenario when the caller
  // named none.
  const FileKind named = expected.value_or(FileKind::Scenario);
  try {
    OpenedFile opened = OpenRegularFile(path);
    if (!opened.file) return Refused(named, opened.problem);
    // Judged by its first line, then read from its start.
    std::string first(kMostLineBytes + 1, '\0');
    // Cut to the bytes really read, so a short or empty file is not judged with trailing zeros.
    first.resize(std::fread(first.data(), 1, first.size(), opened.file.get()));
    const FileKind kind = KindOfText(first);
    if (std::fseek(opened.file.get(), 0, SEEK_SET) != 0)
      return Refused(named, path + ": cannot read the file from its start");
    if (expected && kind != *expected) {
      return Refused(*expected, path + ": " + Named(kind) + ", not " + Named(*expected) +
                                    "; name it in " + VariableOf(kind));
    }
    if (kind == FileKind::Recording) {
      return {kind,
              ReplayingScenario(replay::ReadRecording(
                                    replay::FileSource(std::move(opened.file), opened.size), path),
                                {})};
    }
    const FileText file = ReadFileText(opened, path);
    if (!file.text) return Refused(named, file.problem);
    return {kind, ParseScenario(*file.text, path)};
  } catch (const std::bad_alloc&) {
    return Refused(named, OutOfMemory(path));
  }
}

std::optional<LoadedFile> LoadNamedFile(const char* scenario, const char* recording) {
  if (scenario != nullptr && recording != nullptr) {
    return Refused(FileKind::Scenario, std::string(kScenarioVariable) + " and " + kReplayVariable +
                                           " are both set; a bank takes one of them");
  }
  if (recording != nullptr) return LoadBankFile(recording, FileKind::Recording);
  if (scenario != nullptr) return LoadBankFile(scenario, FileKind::Scenario);
  // Neither name given is no error: the empty result leaves the choice of bank to the caller.
  return std::nullopt;
}

}  // namespace cardsim
