#include "sim/files/BankFile.h"

#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "sim/files/ByteSource.h"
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

// Judged by the text's first line, read through the file's source, so that a compressed file is
// judged by the text it holds; none with the file's problem.
std::optional<FileKind> KindOfFile(files::InputFile& file, std::string& problem) {
  const std::unique_ptr<replay::ByteSource> source = replay::FileSource(file);
  std::string first(kMostLineBytes + 1, '\0');
  std::size_t held = 0;
  while (held < first.size()) {
    const std::size_t got = source->Read(first.data() + held, first.size() - held);
    const bool ended =
        std::string_view(first.data() + held, got).find('\n') != std::string_view::npos;
    held += got;
    if (got == 0 || ended) break;
  }
  problem = source->Problem();
  if (!problem.empty()) return std::nullopt;
  first.resize(held);
  return KindOfText(first);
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
    const std::optional<FileKind> kind = KindOfFile(opened, problem);
    if (!kind) return Refused(named, problem);
    if (!opened.Rewind()) return Refused(named, opened.Problem());
    if (expected && *kind != *expected) {
      return Refused(*expected, path + ": " + Named(*kind) + ", not " + Named(*expected) +
                                    "; name it in " + VariableOf(*kind));
    }
    if (*kind == FileKind::Recording) return {*kind, ReadReplayFile(std::move(opened), path, {})};
    const FileText file = ReadFileText(opened, path);
    if (!file.text) return Refused(named, file.problem);
    return {*kind, ParseScenario(*file.text, path)};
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
