// The recording reader against arbitrary bytes. A text either reads, and then each of its calls,
// written again by the recorder's writer, reads back as the same line, and a bank replaying it
// answers the recording's own calls, made again in their order, exactly as recorded and without
// a divergence; or it fails with one line "source:LINE: problem" naming a line of the text. A
// broken rule aborts, so the fuzzer keeps the input that broke it; ASan and LeakSanitizer watch
// the rest.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "driver/KEVRA32.h"
#include "driver/Operations.h"
#include "driver/TALWDM.h"
#include "sim/Bank.h"
#include "sim/CardSimControl.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/RecordingReader.h"
#include "sim/files/ReplayScenario.h"
#include "sim/files/Scenario.h"
#include "tests/support/WrittenLines.h"

namespace {

constexpr std::string_view kSource = "input.jsonl";

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "the recording reader broke a rule: %s\n", rule);
  std::abort();
}

bool IsPrintable(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// "input.jsonl:LINE: problem" (or a warning), LINE one of the text's lines.
void CheckError(std::string_view error, std::string_view text) {
  Require(IsPrintable(error), "an error is one printable line");
  Require(error.starts_with(kSource) && error.substr(kSource.size(), 1) == ":",
          "an error names the source");
  const std::string_view rest = error.substr(kSource.size() + 1);
  const std::size_t digits = rest.find_first_not_of("0123456789");
  Require(digits > 0 && digits != std::string_view::npos && rest.substr(digits, 2) == ": " &&
              rest.size() > digits + 2,
          "an error is \"source:LINE: problem\"");
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  Require(std::stoul(std::string(rest.substr(0, digits))) <= lines,
          "an error names a line of the text");
}

// Every call read, written again, reads back as the same line.
void CheckWrittenAgain(std::string_view text) {
  std::string written = WrittenHeader("T", "K");
  std::size_t calls = 0;
  cardsim::replay::ReadRecordingLines(text, kSource,
                                      [&](const recording::Event& event, std::uint32_t) {
                                        written += WrittenLine(event);
                                        ++calls;
                                        return std::string();
                                      });
  std::size_t again = 0;
  std::string rewritten;
  const cardsim::replay::RecordingLines lines = cardsim::replay::ReadRecordingLines(
      written, kSource, [&](const recording::Event& event, std::uint32_t) {
        rewritten += WrittenLine(event);
        ++again;
        return std::string();
      });
  Require(lines.error.empty() && lines.warnings.empty(), "what the writer writes reads");
  Require(again == calls, "every call written reads back");
  Require(written.substr(written.find('\n') + 1) == rewritten,
          "every call written reads back as the same line");
}

template <class Operation>
bool Is(const cardsim::replay::Call& call) {
  return call.operation == cardsim::replay::kIndexOf<Operation>;
}

// A call whose answer the panel does not use, made again.
void MakeAgain(const cardsim::replay::Call& call) {
  namespace ops = driver::operations;
  const auto card = static_cast<std::int32_t>(call.on);
  if (Is<ops::AbortRequest>(call)) AbortRequest(card);
  if (Is<ops::WDGInit>(call)) WDGInit(card);
  if (Is<ops::WDGHandleIRQ>(call)) WDGHandleIRQ(card, 0);
  if (Is<ops::WDGSetTimeout>(call)) WDGSetTimeout(card, 2000.0, 2.08333);
  if (Is<ops::WDGSetResetDuration>(call)) WDGSetResetDuration(card, 1.0, 2.08333);
  if (Is<ops::WDGStart>(call)) WDGStart(card);
  if (Is<ops::WDGStop>(call)) WDGStop(card);
  if (Is<ops::WDGPet>(call)) WDGPet(card);
  if (Is<ops::OutPortB>(call))
    OutPortB(static_cast<std::uint32_t>(call.on), static_cast<std::uint8_t>(call.written));
}

// The recorded call made again: the bank answers it as recorded.
void CheckAnswer(const cardsim::replay::Call& call) {
  namespace ops = driver::operations;
  const auto card = static_cast<std::int32_t>(call.on);
  if (Is<ops::GetNumCards>(call)) {
    Require(GetNumCards() == call.result, "GetNumCards answers as recorded");
  } else if (Is<ops::QueryCardInfo>(call)) {
    std::uint8_t name[256];
    std::memset(name, 0x7F, sizeof name);
    std::uint32_t deviceId = 0;
    std::uint32_t base = 0;
    std::uint32_t nameSize = sizeof name;
    const std::uint32_t result =
        QueryCardInfo(card, &deviceId, &base, &nameSize, reinterpret_cast<char*>(name));
    const cardsim::replay::QueryAnswer& answer = call.query;
    const auto written = static_cast<std::ptrdiff_t>(std::min(answer.name.size(), sizeof name));
    Require(result == call.result && deviceId == answer.deviceId && base == answer.base &&
                nameSize == answer.nameSize &&
                std::equal(answer.name.begin(), answer.name.begin() + written, name),
            "QueryCardInfo answers as recorded");
  } else if (Is<ops::WDGReadTemp>(call)) {
    const double temperature = WDGReadTemp(card);
    Require(temperature == call.result || (std::isnan(temperature) && std::isnan(call.result)),
            "WDGReadTemp answers as recorded");
  } else if (Is<ops::WDGReadStatus>(call)) {
    Require(WDGReadStatus(card) == call.result, "WDGReadStatus answers as recorded");
  } else if (Is<ops::EmergencyReboot>(call)) {
    Require(EmergencyReboot() == call.result, "EmergencyReboot answers as recorded");
  } else if (Is<ops::InPortB>(call)) {
    // A recorded value wider than the port's 16 bits keeps its low ones.
    const auto recorded = static_cast<std::uint16_t>(static_cast<std::int64_t>(call.result));
    Require(InPortB(static_cast<std::uint32_t>(call.on)) == recorded,
            "InPortB answers as recorded");
  } else {
    MakeAgain(call);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Recorded events never fall due on their own: the manual clock stands still.
  cardsim_use_manual_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const cardsim::replay::LoadedRecording read = cardsim::replay::ParseRecording(text, kSource);
  if (!read.error.empty()) {
    CheckError(read.error, text);
    return 0;
  }
  for (const std::string& warning : read.recording.warnings) CheckError(warning, text);
  CheckWrittenAgain(text);
  const cardsim::replay::Recording& recording = read.recording;
  Require(std::all_of(recording.cards.begin(), recording.cards.end(),
                      [](const cardsim::replay::RecordedCard& card) {
                        return std::is_sorted(
                            card.events.begin(), card.events.end(),
                            [](const auto& a, const auto& b) { return a.atUs < b.atUs; });
                      }),
          "each card's events are in time order");

  cardsim::Bank::Get().Load(cardsim::ParseReplay(text, kSource, {}));
  Require(cardsim_card_count() == static_cast<int>(recording.cards.size()),
          "the bank holds the recording's cards");
  for (const cardsim::replay::Call& call : recording.calls) CheckAnswer(call);
  for (const std::string& line : cardsim::DescribeReplay()) {
    Require(!line.empty() && IsPrintable(line), "the replay is described in printable lines");
    Require(!line.ends_with(" divergence:") && !line.ends_with(" divergences:"),
            "the recording's own calls, in order, never diverge");
  }
  return 0;
}
