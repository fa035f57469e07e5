// cardctl: one command to a running simulated bank, or a check of a scenario or a recording.
//
//   cardctl COMMAND [ARGUMENTS...]   to the bank of the program started with CARDSIM_CONTROL=NAME,
//                                    the same NAME in cardctl's environment; "cardctl help"
//                                    lists the commands
//   cardctl check FILE               loads FILE as the bank would, and says what is wrong; a
//                                    file whose first line is a JSON object is a recording
//   cardctl summary FILE             what a recording holds, per card and per operation
//   cardctl cut FILE FROM TO OUT     a recording of the seconds FROM to TO, with the discovery
//
// Exit code 0: done; 1: the bank refused the command or carried it out only in part (fewer
// interrupts taken than asked, inputs no wait took), the replay has divergences or the bank
// replays none, or the file is bad; 2: no bank reached,
// or no command given. The answer goes to standard output, a refusal or problem to standard
// error, one line.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "cardctl/Ask.h"
#include "cardctl/RecordingCommands.h"
#include "sim/Scenario.h"
#include "sim/Words.h"
#include "sim/control/Protocol.h"
#include "sim/replay/Recording.h"

namespace {

using cardsim::Plural;

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kNotReached = 2;

constexpr const char* kUsage =
    "usage: cardctl COMMAND [ARGUMENTS...]  (CARDSIM_CONTROL names the bank; cardctl help lists "
    "the commands)\n"
    "       cardctl check FILE\n"
    "       cardctl summary FILE\n"
    "       cardctl cut FILE FROM TO OUT\n";

void Print(std::FILE* to, const std::string& line) { std::fputs((line + "\n").c_str(), to); }

bool HoldsRecording(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string firstLine;
  std::getline(file, firstLine);
  return cardsim::replay::IsRecordingLine(firstLine);
}

int CheckRecording(const std::string& path) {
  const cardsim::replay::LoadedRecording loaded = cardsim::replay::ReadRecordingFile(path);
  if (!loaded.error.empty()) {
    Print(stderr, loaded.error);
    return kRefused;
  }
  const cardsim::replay::Recording& recording = loaded.recording;
  const std::size_t events =
      std::accumulate(recording.cards.begin(), recording.cards.end(), std::size_t{0},
                      [](std::size_t sum, const cardsim::replay::RecordedCard& card) {
                        return sum + card.events.size();
                      });
  char length[32];
  std::snprintf(length, sizeof length, "%.3f s", static_cast<double>(recording.lengthUs) / 1e6);
  Print(stdout, path + ": a recording of " + Plural(recording.cards.size(), "card", "cards") +
                    ", " + Plural(recording.calls.size(), "call", "calls") + " of the window and " +
                    Plural(events, "event", "events") + " of the cards over " + length);
  PrintWarningsAndNotes(path, loaded);
  return kDone;
}

int Check(const std::string& path) {
  if (HoldsRecording(path)) return CheckRecording(path);
  const cardsim::LoadedScenario loaded = cardsim::ReadScenarioFile(path);
  if (!loaded.error.empty()) {
    Print(stderr, loaded.error);
    return kRefused;
  }
  const std::size_t cards = loaded.scenario.cards.size();
  Print(stdout, path + ": " + std::to_string(cards) + (cards == 1 ? " card" : " cards"));
  return kDone;
}

int Send(const std::string& line) {
  const char* name = std::getenv(cardsim::control::kChannelVariable);
  if (name == nullptr || !cardsim::control::IsChannelName(name)) {
    Print(stderr, std::string(cardsim::control::kErrorPrefix) + cardsim::control::kChannelVariable +
                      " must name the control channel (1 to 64 letters, digits, '-', '_' or '.')");
    return kNotReached;
  }
  const Reply reply = Ask(name, line);
  const bool refused =
      reply.lines.size() == 1 && reply.lines[0].starts_with(cardsim::control::kErrorPrefix);
  for (const std::string& answer : reply.lines) Print(refused ? stderr : stdout, answer);
  if (!reply.reached) return kNotReached;
  if (refused) return kRefused;
  // A replay that diverges, or none at all, fails a script that asks.
  const bool diverged = reply.lines.empty() || reply.lines.back() != "no divergence";
  return line == "replay" && diverged ? kRefused : kDone;
}

}  // namespace

int main(int argc, char** argv) {
  // Lines end in '\n' alone, for the scripts that read them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return kNotReached;
  }
  if (args[0] == "check") {
    if (args.size() != 2) {
      std::fputs(kUsage, stderr);
      return kNotReached;
    }
    return Check(args[1]);
  }
  if (args[0] == "summary" || args[0] == "cut") {
    if (args.size() != (args[0] == "summary" ? 2U : 5U)) {
      std::fputs(kUsage, stderr);
      return kNotReached;
    }
    const bool done =
        args[0] == "summary" ? Summarize(args[1]) : Cut(args[1], args[2], args[3], args[4]);
    return done ? kDone : kRefused;
  }
  std::string line = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) line += " " + args[i];
  return Send(line);
}
