// The control channel's commands against arbitrary bytes, as a client would send them: cut into
// lines and each answered against a bank on the manual clock. Every answer is lines of
// printable ASCII, none of them empty, ended by one empty line; a failure is exactly one line
// "error: ..."; a line too long or not printable is one. A broken rule aborts, so the fuzzer
// keeps the input that broke it; ASan and LeakSanitizer watch the rest.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "sim/CardSimControl.h"
#include "sim/control/CommandLines.h"
#include "sim/control/Commands.h"
#include "sim/control/Protocol.h"

namespace {

// One card of each kind, and one that fails its query.
constexpr std::string_view kBank = R"(
[[card]]
device_id = 0x1234
base = 0x280
name = "Generic"

[[card]]
device_id = 0x7A20
base = 0x2A0
name = "COS Two"

[[card]]
device_id = 0x7B00
base = 0x300
name = "Watchdog"

[[card]]
device_id = 0x7A10
base = 0x320
name = "Broken"
query_fails = true
)";

// Nothing waits on the fuzzer's bank, and irq and inputs do not wait for anything either.
constexpr auto kNoPatience = std::chrono::milliseconds(0);

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "the control channel broke a rule: %s\n", rule);
  std::abort();
}

bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

void CheckAnswer(const cardsim::control::Line& line, const std::string& wire) {
  Require(wire.ends_with('\n'), "an answer ends with a line end");
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < wire.size();) {
    const std::size_t end = wire.find('\n', start);
    lines.emplace_back(wire.data() + start, end - start);
    start = end + 1;
  }
  Require(!lines.empty() && lines.back().empty(), "an answer ends with an empty line");
  lines.pop_back();
  Require(std::none_of(lines.begin(), lines.end(),
                       [](std::string_view each) { return each.empty() || !Printable(each); }),
          "every line of an answer is printable and not empty");
  const bool failed = std::any_of(lines.begin(), lines.end(), [](std::string_view each) {
    return each.starts_with(cardsim::control::kErrorPrefix);
  });
  Require(!failed || lines.size() == 1, "a failure is one line");
  const bool bad = line.tooLong || !std::all_of(line.text.begin(), line.text.end(), [](char c) {
                     return (c >= 0x20 && c < 0x7F) || c == '\t';
                   });
  Require(!bad || failed, "a line too long or not printable is refused");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Periods and delays the commands set never fall due: the manual clock stands still.
  cardsim_use_manual_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Require(cardsim::LoadScenarioText(kBank).empty(), "the fuzzer's bank loads");
  cardsim_stop_trace();
  cardsim::control::CommandLines reader;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const cardsim::control::Line& line : reader.Add(bytes)) {
    Require(line.text.size() <= cardsim::control::kMaxLineBytes, "no line is kept too long");
    CheckAnswer(line, cardsim::control::WireAnswer(line, kNoPatience));
  }
  return 0;
}
