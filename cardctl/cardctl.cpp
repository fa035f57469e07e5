// cardctl: one command to a running simulated bank, or a check of a scenario or a recording.
//
//   cardctl COMMAND [ARGUMENTS...]   to the bank of the program started with CARDSIM_CONTROL=NAME,
//                                    the same NAME in cardctl's environment
//   cardctl help                     lists the commands, with or without a bank
//   cardctl check FILE               loads FILE as the bank would, and says what it holds (a
//                                    scenario or a recording) and which variable names it to the
//                                    bank, or what is wrong
//   cardctl check                    loads what CARDSIM_SCENARIO or CARDSIM_REPLAY names, as the
//                                    bank would: a file of the other kind, or both set, is refused
//   cardctl summary FILE             what a recording holds, per card and per operation
//   cardctl cut FILE FROM TO OUT     a recording of the seconds FROM to TO, with the discovery
//   cardctl cut FILE mark:N BEFORE AFTER OUT   the same around the recorder's mark N (-60s +10s)
//   cardctl report FILE OUT.html     a page of plots of the recording, for any browser, offline
//
// Exit code 0: done; 1: the bank refused the command or carried it out only in part (fewer
// interrupts taken than asked, inputs no wait took), the replay has divergences or the bank
// replays none, or the file is bad; 2: no bank reached,
// or no command given. The answer goes to standard output, a refusal or problem to standard
// error, one line.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cardctl/Ask.h"
#include "cardctl/PrintLine.h"
#include "cardctl/RecordingCommands.h"
#include "files/SystemText.h"
#include "sim/control/CommandHelp.h"
#include "sim/control/Protocol.h"
#include "sim/files/BankFile.h"
#include "sim/files/HeaderWords.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/RecordingTally.h"
#include "sim/files/ReplayScenario.h"
#include "sim/files/Scenario.h"
#include "sim/files/Words.h"

namespace {

using cardsim::Plural;

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kNotReached = 2;

constexpr const char* kUsage =
    "usage: cardctl COMMAND [ARGUMENTS...]  (CARDSIM_CONTROL names the bank; cardctl help lists "
    "the commands)\n"
    "       cardctl check [FILE]  (without FILE: what CARDSIM_SCENARIO or CARDSIM_REPLAY names)\n"
    "       cardctl summary FILE\n"
    "       cardctl cut FILE FROM TO OUT\n"
    "       cardctl cut FILE mark:N BEFORE AFTER OUT  (such as mark:2 -60s +10s)\n"
    "       cardctl report FILE OUT.html";

std::string Summary(const cardsim::replay::RecordingTally& recording) {
  char length[32];
  std::snprintf(length, sizeof length, "%.3f s", static_cast<double>(recording.lengthUs) / 1e6);
  return "a recording of " + Plural(recording.cards, "card", "cards") + ", " +
         Plural(recording.calls, "call", "calls") + " of the window and " +
         Plural(recording.events, "event", "events") + " of the cards over " + length;
}

// What a loaded file holds, and the variable that names it to the bank; a recording's machine
// first.
int Report(const std::string& path, const cardsim::LoadedFile& file) {
  if (!file.loaded.error.empty()) {
    Print(Stream::Error, file.loaded.error);
    return kRefused;
  }
  const cardsim::Scenario& scenario = file.loaded.scenario;
  const auto& recording = scenario.replay.recording;
  std::string holds = "a scenario of " + Plural(scenario.cards.size(), "card", "cards");
  std::optional<cardsim::replay::RecordingTally> tally;
  if (recording) {
    // Read to its end, as the replay would: a mistake anywhere in it is found.
    tally = cardsim::replay::TallyRecording(*recording, cardsim::ReadingTold(path));
    if (!tally->error.empty()) {
      Print(Stream::Error, tally->error);
      return kRefused;
    }
    holds = file.kind == cardsim::FileKind::Recording ? Summary(*tally)
                                                      : holds + " that replays " + Summary(*tally);
    for (const std::string& line : cardsim::replay::HeaderLines(path, recording->header))
      Print(Stream::Out, line);
  }
  Print(Stream::Out, path + ": " + holds + ", for " + cardsim::VariableOf(file.kind));
  if (tally) PrintWarningsAndNotes(path, tally->warnings, tally->notes);
  return kDone;
}

int Check(const std::vector<std::string>& args) {
  if (args.size() == 1) return Report(args[0], cardsim::LoadBankFile(args[0], std::nullopt));
  const std::optional<std::string> scenario = files::Variable(cardsim::kScenarioVariable);
  const std::optional<std::string> recording = files::Variable(cardsim::kReplayVariable);
  const std::optional<cardsim::LoadedFile> named = cardsim::LoadNamedFile(scenario, recording);
  if (!named) {
    Print(Stream::Out, std::string("neither ") + cardsim::kScenarioVariable + " nor " +
                           cardsim::kReplayVariable + " is set: the bank is the built-in demo");
    return kDone;
  }
  return Report(recording ? *recording : *scenario, *named);
}

int Send(const std::string& line) {
  const std::optional<std::string> name = files::Variable(cardsim::control::kChannelVariable);
  if (!name || !cardsim::control::IsChannelName(*name)) {
    Print(Stream::Error,
          std::string(cardsim::control::kErrorPrefix) + cardsim::control::kChannelVariable +
              " must name the control channel (1 to 64 letters, digits, '-', '_' or '.')");
    return kNotReached;
  }
  const Reply reply = Ask(*name, line);
  const bool refused =
      reply.lines.size() == 1 && reply.lines[0].starts_with(cardsim::control::kErrorPrefix);
  for (const std::string& answer : reply.lines)
    Print(refused ? Stream::Error : Stream::Out, answer);
  if (!reply.reached) return kNotReached;
  if (refused) return kRefused;
  // A replay that diverges, or none at all, fails a script that asks.
  const bool diverged = reply.lines.empty() || !reply.lines.back().starts_with("no divergence");
  return line == "replay" && diverged ? kRefused : kDone;
}

// The commands cardctl carries out itself, without a bank.
struct LocalCommand {
  cardsim::control::CommandHelp help;
  std::size_t fewest;  // arguments
  std::size_t most;
  int (*run)(const std::vector<std::string>& args);
};

int SummaryOf(const std::vector<std::string>& args) {
  return Summarize(args[0]) ? kDone : kRefused;
}

int CutOf(const std::vector<std::string>& args) {
  if (args.size() == 5)
    return CutAroundMark(args[0], args[1], args[2], args[3], args[4]) ? kDone : kRefused;
  return Cut(args[0], args[1], args[2], args[3]) ? kDone : kRefused;
}

int ReportOf(const std::vector<std::string>& args) {
  return WriteReport(args[0], args[1]) ? kDone : kRefused;
}

constexpr LocalCommand kLocalCommands[] = {
    {{"check", "[FILE]",
      "what FILE holds and which variable names it to the bank, or its problem; without FILE, "
      "what CARDSIM_SCENARIO or CARDSIM_REPLAY names"},
     0,
     1,
     &Check},
    {{"summary", "FILE", "what a recording holds, per card and per operation"}, 1, 1, &SummaryOf},
    {{"cut", "FILE FROM TO OUT",
      "the seconds FROM to TO of a recording, with its discovery, into the new file OUT; as "
      "FILE mark:N BEFORE AFTER OUT, the seconds around the recorder's mark N (such as mark:2 "
      "-60s +10s)"},
     4,
     5,
     &CutOf},
    {{"report", "FILE OUT.html",
      "a page of plots of a recording into OUT.html, for any browser, offline"},
     2,
     2,
     &ReportOf},
};

int Run(const std::vector<std::string>& args) {
  if (args.empty()) {
    Print(Stream::Error, kUsage);
    return kNotReached;
  }
  for (const LocalCommand& command : kLocalCommands) {
    if (args[0] != command.help.name) continue;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (rest.size() < command.fewest || rest.size() > command.most) {
      Print(Stream::Error, kUsage);
      return kNotReached;
    }
    return command.run(rest);
  }
  // The bank's lines, which it would give too, and then cardctl's own commands.
  if (args.size() == 1 && args[0] == "help") {
    for (const std::string& line : cardsim::control::HelpLines()) Print(Stream::Out, line);
    for (const LocalCommand& command : kLocalCommands) {
      Print(Stream::Out, cardsim::control::HelpLine(command.help));
    }
    return kDone;
  }
  std::string line = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) line += " " + args[i];
  return Send(line);
}

}  // namespace

// The arguments as UTF-16, whatever the system's code page, held as UTF-8.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(files::Utf8(argv[i]));
  const int code = Run(args);
  FlushPrinted();
  return code;
}
