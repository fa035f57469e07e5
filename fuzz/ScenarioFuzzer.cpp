// The scenario loader against arbitrary bytes. A text either loads, and the bank then holds what
// it says, or fails with one line "source:LINE: problem" and leaves the bank empty. A broken rule
// aborts, so the fuzzer keeps the input that broke it; ASan and LeakSanitizer watch the rest.

#include <toml++/toml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"
#include "sim/files/Scenario.h"
#include "sim/files/TomlOutline.h"

namespace {

constexpr std::string_view kSource = "input.toml";
constexpr std::uint32_t kProbePort = 0x61;

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "the scenario loader broke a rule: %s\n", rule);
  std::abort();
}

bool IsOneErrorLine(std::string_view error) {
  // Printable throughout: a control character (a NUL above all) would cut or split it.
  if (std::any_of(error.begin(), error.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    return false;
  }
  if (!error.starts_with(kSource) || error.substr(kSource.size(), 1) != ":") return false;
  std::string_view rest = error.substr(kSource.size() + 1);
  const std::size_t digits = rest.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) return false;
  rest.remove_prefix(digits);
  return rest.starts_with(": ") && rest.size() > 2;
}

// One card as the bank reports it against the [[card]] table that made it.
void CheckCard(std::int32_t card, const toml::table& table) {
  const std::string name = table["name"].value_or(std::string());
  std::string buffer(name.size() + 1, '\x7F');
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  auto nameSize = static_cast<std::uint32_t>(buffer.size());
  const std::uint32_t ok = QueryCardInfo(card, &deviceId, &base, &nameSize, buffer.data());
  if (table["query_fails"].value_or(false)) {
    Require(ok == 0, "a card set to fail its query fails it");
    return;
  }
  Require(ok != 0, "a card not set to fail answers its query");
  Require(deviceId == table["device_id"].value_or(std::int64_t{-1}), "the card's device ID");
  Require(base == table["base"].value_or(std::int64_t{-1}), "the card's base");
  Require(nameSize == name.size() + 1 && buffer.compare(0, name.size(), name) == 0 &&
              buffer[name.size()] == '\0',
          "the card's name");
}

// What a loaded bank must hold, read from the text with the TOML parser alone.
void CheckBank(std::string_view text) {
  const toml::parse_result parsed = toml::parse(text, kSource);
  Require(static_cast<bool>(parsed), "only text that parses as TOML loads");
  const toml::table& root = parsed.table();
  const toml::array* cards = root["card"].as_array();
  const std::size_t count = cards != nullptr ? cards->size() : 0;
  Require(GetNumCards() == count, "the bank holds one card per [[card]] table");
  for (std::size_t i = 0; i < count; ++i) {
    const toml::table* table = cards->get(i)->as_table();
    Require(table != nullptr, "every card is a table");
    CheckCard(static_cast<std::int32_t>(i), *table);
  }
  const bool missing = root["port_driver_missing"].value_or(false);
  Require((InPortB(kProbePort) == kPortDriverMissing) == missing,
          "the port driver is missing exactly when the text says so");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Generators of a loaded scenario never fire on their own: the manual clock stands still.
  cardsim_use_manual_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A replay reads the file it names, whatever it is; recordings have a fuzz target of their own.
  // (The parser meets only what the loader's outline check lets through, as in the loader.)
  if (cardsim::FirstOutlineProblem(text).line == 0) {
    const toml::parse_result parsed = toml::parse(text);
    if (parsed && parsed.table().contains("replay")) return 0;
  }
  const cardsim::LoadedScenario parsed = cardsim::ParseScenario(text, kSource);

  const std::string source(kSource);
  char error[256];
  const int loaded =
      cardsim_load_scenario_text(text.data(), text.size(), source.c_str(), error, sizeof error);
  Require((loaded != 0) == parsed.error.empty(), "both entry points agree on success");
  const std::size_t copied = std::min(parsed.error.size(), sizeof error - 1);
  Require(parsed.error.compare(0, copied, error, copied) == 0 && error[copied] == '\0',
          "the control API hands on the loader's error, cut to its buffer and terminated");

  if (loaded == 0) {
    Require(IsOneErrorLine(parsed.error), "a failure gives one line \"source:LINE: problem\"");
    Require(GetNumCards() == 0, "a failure leaves the bank empty");
  } else {
    CheckBank(text);
  }
  return 0;
}
