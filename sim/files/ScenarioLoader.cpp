// Scenario files: TOML, checked completely, so a mistake gives one clear line instead of a bank
// that quietly differs from what the file says.

#include <toml++/toml.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "driver/DeviceKinds.h"
#include "sim/files/FileText.h"
#include "sim/files/ParserProblem.h"
#include "sim/files/ReplayScenario.h"
#include "sim/files/Scenario.h"
#include "sim/files/TomlOutline.h"
#include "sim/files/Words.h"

namespace cardsim {

namespace {

// A mistake and the line it stands on. A Check without a value means all is well, so a caller can
// test the reader's answer in an if and pass it straight on, the first mistake ending the reading.
struct Problem {
  std::uint32_t line;
  std::string text;
};
using Check = std::optional<Problem>;

// An inclusive range and the words that tell it in a problem; a change to a bound needs the same
// change to its text.
struct Limits {
  std::int64_t min;
  std::int64_t max;
  const char* text;
};
constexpr Limits kWord{0, 0xFFFFFFFF, "0..0xFFFFFFFF"};
constexpr Limits kPeriod{0, 0x7FFFFFFF, "0..2147483647"};
// At 3 bytes a group, 255 groups make 765 input bytes.
constexpr Limits kGroups{1, 255, "1..255"};
constexpr Limits kNonzeroWord{1, 0xFFFFFFFF, "1..0xFFFFFFFF"};

std::uint32_t LineOf(const toml::node& node) { return node.source().begin.line; }

Check ReadBool(const toml::node& node, std::string_view key, bool& out) {
  const auto* value = node.as_boolean();
  if (!value) return Problem{LineOf(node), Quoted(key) + " must be true or false"};
  out = value->get();
  return {};
}

Check ReadInteger(const toml::node& node, std::string_view key, const Limits& limits,
                  std::int64_t& out) {
  // Null for anything but a TOML integer, so 5.0 is refused too; out is written just when the
  // value is in range, ends included.
  const auto* value = node.as_integer();
  if (!value) return Problem{LineOf(node), Quoted(key) + " must be an integer"};
  if (value->get() < limits.min || value->get() > limits.max) {
    return Problem{LineOf(node), Quoted(key) + " is outside " + limits.text};
  }
  out = value->get();
  return {};
}

Check ReadWord(const toml::node& node, std::string_view key, std::uint32_t& out) {
  // Goes through 64 bits so that the range is judged before narrowing: -1 is refused and does not
  // become 0xFFFFFFFF.
  std::int64_t value = 0;
  if (Check problem = ReadInteger(node, key, kWord, value)) return problem;
  out = static_cast<std::uint32_t>(value);
  return {};
}

Check ReadBytes(const toml::node& node, std::string_view key, std::vector<std::uint8_t>& out) {
  const auto* array = node.as_array();
  if (!array) return Problem{LineOf(node), Quoted(key) + " must be an array of bytes"};
  for (const toml::node& element : *array) {
    const auto* byte = element.as_integer();
    // Problems name the element's own line, which helps in an array written over several. Bytes
    // before a bad one are already in out, so the caller must drop the card on a problem.
    if (!byte) return Problem{LineOf(element), Quoted(key) + " must hold integers"};
    if (byte->get() < 0 || byte->get() > 0xFF) {
      return Problem{LineOf(element),
                     "input byte " + std::to_string(byte->get()) + " is outside 0..255"};
    }
    out.push_back(static_cast<std::uint8_t>(byte->get()));
  }
  return {};
}

// One [[card]] table; `line` is where it starts.
Check ReadCard(const toml::table& table, std::uint32_t line, CardSettings& card) {
  // These pointers remember which keys were given and where. The values alone can't tell, as 0 is
  // a legal base or period, and the rules between keys have to wait until the whole table is read.
  const toml::node* deviceId = nullptr;
  const toml::node* base = nullptr;
  const toml::node* cosGroups = nullptr;
  const toml::node* inputs = nullptr;
  const toml::node* inputPeriod = nullptr;
  const toml::node* failWaitNth = nullptr;
  const toml::node* failWaitError = nullptr;
  const toml::node* irqPeriodMs = nullptr;
  const toml::node* irqPeriodUs = nullptr;
  std::int64_t periodMs = 0;
  std::int64_t groups = 0;
  std::int64_t failNth = 0;
  std::int64_t failError = 0;
  for (auto&& [key, node] : table) {
    const std::string_view name = key.str();
    Check problem;
    if (name == "device_id") {
      deviceId = &node;
      problem = ReadWord(node, name, card.deviceId);
    } else if (name == "base") {
      base = &node;
      problem = ReadWord(node, name, card.base);
    } else if (name == "name") {
      if (const auto* text = node.as_string()) {
        card.name = text->get();
      } else {
        problem = Problem{LineOf(node), Quoted(name) + " must be a string"};
      }
    } else if (name == "query_fails") {
      problem = ReadBool(node, name, card.queryFails);
    } else if (name == "cos_groups") {
      cosGroups = &node;
      problem = ReadInteger(node, name, kGroups, groups);
    } else if (name == "inputs") {
      inputs = &node;
      problem = ReadBytes(node, name, card.inputs);
    } else if (name == "irq_period_ms") {
      irqPeriodMs = &node;
      problem = ReadInteger(node, name, kPeriod, periodMs);
    } else if (name == "irq_period_us") {
      irqPeriodUs = &node;
      problem = ReadInteger(node, name, kPeriod, card.irqPeriodUs);
    } else if (name == "irq_storm") {
      problem = ReadBool(node, name, card.irqStorm);
    } else if (name == "input_period_ms") {
      inputPeriod = &node;
      problem = ReadInteger(node, name, kPeriod, card.inputPeriodMs);
    } else if (name == "temperature") {
      if (node.is_number()) {
        // A TOML integer passes as well: 40 becomes 40.0.
        card.temperature = node.value<double>().value_or(0.0);
      } else {
        problem = Problem{LineOf(node), Quoted(name) + " must be a number"};
      }
    } else if (name == "status") {
      problem = ReadWord(node, name, card.status);
    } else if (name == "fail_wait_nth") {
      failWaitNth = &node;
      problem = ReadInteger(node, name, kNonzeroWord, failNth);
    } else if (name == "fail_wait_error") {
      failWaitError = &node;
      problem = ReadInteger(node, name, kNonzeroWord, failError);
    } else if (name == "wait_delay_ms") {
      problem = ReadInteger(node, name, kPeriod, card.waitDelayMs);
    } else {
      problem = Problem{key.source().begin.line, "unknown key " + Quoted(name)};
    }
    if (problem) return problem;
  }

  if (!deviceId) return Problem{line, "the card needs a 'device_id'"};
  if (!base) return Problem{line, "the card needs a 'base'"};
  // Groups the device ID itself implies; 0 marks an ID without change of state, which may have
  // neither its own group count nor counting inputs. 'inputs' needs no such test: with 0 groups it
  // may hold 0 bytes only, by the size check below.
  const std::uint32_t idGroups = driver::KindOfDevice(card.deviceId).cosGroups;
  if (cosGroups && idGroups == 0) {
    return Problem{LineOf(*cosGroups), "'cos_groups' needs a change-of-state device ID"};
  }
  if (inputPeriod && idGroups == 0) {
    return Problem{LineOf(*inputPeriod), "'input_period_ms' needs a change-of-state device ID"};
  }
  // Both keys end in irqPeriodUs, so giving both would let the milliseconds silently win.
  if (irqPeriodMs && irqPeriodUs) {
    return Problem{LineOf(*irqPeriodUs),
                   "'irq_period_us' and 'irq_period_ms' set one period: give one"};
  }
  // 250 ms become 250000 µs; the largest, 2147483647000, fits 64 bits. Without the key the field
  // keeps what 'irq_period_us' wrote, or 0.
  if (irqPeriodMs) card.irqPeriodUs = periodMs * 1000;
  // Both or neither. As each must be at least 1, the 0 left in both fields can only mean that no
  // wait fails.
  if (failWaitNth && !failWaitError) {
    return Problem{LineOf(*failWaitNth), "'fail_wait_nth' needs a 'fail_wait_error'"};
  }
  if (failWaitError && !failWaitNth) {
    return Problem{LineOf(*failWaitError), "'fail_wait_error' needs a 'fail_wait_nth'"};
  }
  card.failWaitNth = static_cast<std::uint32_t>(failNth);
  card.failWaitError = static_cast<std::uint32_t>(failError);
  // A count in the file goes before the ID's own: an ID of 2 groups with 'cos_groups' 4 gives 12
  // input bytes, and 'inputs' must then list exactly 12 or be left out for zeros.
  card.cosGroups = cosGroups ? static_cast<std::uint32_t>(groups) : idGroups;
  const std::size_t inputBytes = std::size_t{card.cosGroups} * 3;
  if (!inputs) {
    card.inputs.assign(inputBytes, 0);
  } else if (card.inputs.size() != inputBytes) {
    return Problem{LineOf(*inputs), "'inputs' holds " + std::to_string(card.inputs.size()) +
                                        " bytes; this card has " + std::to_string(inputBytes) +
                                        " (3 per change-of-state group)"};
  }
  return {};
}

bool IsReplayKey(std::string_view name) {
  return name == "replay" || name == "replay_timing" || name == "replay_speed" ||
         name == "replay_loop";
}

// A replay's keys: `path` gets the recording's file as written. A replay takes its cards and its
// machine from the recording, so no other key goes with it.
Check ReadReplayKeys(const toml::table& root, ReplaySettings& replay, std::string& path) {
  // Looked up before the loop, as the judgement of the other keys depends on it, wherever it
  // stands in the file.
  const toml::node* file = root.get("replay");
  for (auto&& [key, node] : root) {
    const std::string_view name = key.str();
    Check problem;
    // In a plain scenario the bank's keys are left for ReadScenario; beside 'replay' they fall
    // through to the last branch and are refused.
    if (!IsReplayKey(name) && !file) continue;
    if (name == "replay") {
      if (const auto* text = node.as_string()) path = text->get();
      if (path.empty()) problem = Problem{LineOf(node), "'replay' must name a recording's file"};
    } else if (name == "replay_speed") {
      const std::optional<double> speed = node.value<double>();
      // Written as a negated range so that TOML's nan, which fails both comparisons, is refused as
      // well.
      if (!speed || !(*speed >= 0 && *speed <= 1000)) {
        problem = Problem{LineOf(node), "'replay_speed' must be a number in 0..1000"};
      } else {
        replay.speed = *speed;
      }
    } else if (name == "replay_timing") {
      const std::optional<std::string_view> timing = node.value<std::string_view>();
      if (timing == "calls" || timing == "clock") {
        replay.timing = timing == "calls" ? ReplayTiming::Calls : ReplayTiming::Clock;
      } else {
        problem = Problem{LineOf(node), "'replay_timing' must be \"calls\" or \"clock\""};
      }
    } else if (name == "replay_loop") {
      problem = ReadBool(node, name, replay.loop);
    } else {
      problem = Problem{key.source().begin.line,
                        Quoted(name) + " does not go with 'replay': the recording holds the bank"};
    }
    if (!problem && !file) problem = Problem{LineOf(node), Quoted(name) + " needs a 'replay'"};
    if (problem) return problem;
  }
  // A clock replay at speed 0 would raise every event at its start.
  if (replay.timing == ReplayTiming::Clock && replay.speed == 0) {
    // The default speed is 1, so a 0 came from the key and the lookup finds it.
    return Problem{LineOf(*root.get("replay_speed")),
                   "'replay_speed' 0 goes with \"calls\" timing only"};
  }
  return {};
}

// On a problem the scenario is left part filled; ParseChecked then returns a fresh one with the
// error.
Check ReadScenario(const toml::table& root, Scenario& scenario) {
  for (auto&& [key, node] : root) {
    const std::string_view name = key.str();
    Check problem;
    if (IsReplayKey(name)) {
      continue;  // ReadReplayKeys
    } else if (name == "port_driver_missing") {
      problem = ReadBool(node, name, scenario.portDriverMissing);
    } else if (name == "reboot_succeeds") {
      problem = ReadBool(node, name, scenario.rebootSucceeds);
    } else if (name != "card") {
      problem = Problem{key.source().begin.line, "unknown key " + Quoted(name)};
    }
    if (problem) return problem;
  }

  const toml::node* cards = root.get("card");
  // A scenario without cards is an empty bank, not a mistake.
  if (!cards) return {};
  const auto* array = cards->as_array();
  if (!array || !array->is_array_of_tables()) {
    return Problem{LineOf(*cards), "'card' must be an array of tables ([[card]])"};
  }
  // No two cards may share a base. insert reports false for one already there, and the problem
  // stands at the later card's 'base', which ReadCard has made sure of.
  std::set<std::uint32_t> bases;
  for (const toml::node& element : *array) {
    CardSettings card;
    if (Check problem = ReadCard(*element.as_table(), LineOf(element), card)) return problem;
    if (!bases.insert(card.base).second) {
      char text[64];
      std::snprintf(text, sizeof text, "two cards at base 0x%X", static_cast<unsigned>(card.base));
      return Problem{LineOf(*element.as_table()->get("base")), text};
    }
    scenario.cards.push_back(std::move(card));
  }
  return {};
}

// A problem as one printable line: line breaks, NULs and other control characters (the
// parser quotes what it read) would cut or split it wherever it is shown.
std::string OneLine(std::string_view text) {
  std::string line(text);
  // The cast matters where char is signed: bytes of UTF-8 letters, such as 0xC3, would be negative
  // and turn into spaces. Each character is replaced by one space, so the length stays.
  std::replace_if(
      line.begin(), line.end(),
      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }, ' ');
  return line;
}

LoadedScenario ParseChecked(std::string_view text, std::string_view sourceName) {
  const std::string source(sourceName);
  const auto at = [&](std::uint32_t line, std::string_view problem) {
    return LoadedScenario{{}, source + ":" + std::to_string(line) + ": " + OneLine(problem)};
  };
  // A line of 0 means no problem; otherwise the text does not reach the parser.
  if (const OutlineProblem problem = FirstOutlineProblem(text); problem.line != 0) {
    return at(problem.line, problem.text);
  }
  const toml::parse_result parsed = toml::parse(text, std::string_view(source));
  if (!parsed) {
    return at(parsed.error().source().begin.line, PlainParserProblem(parsed.error().description()));
  }
  LoadedScenario loaded;
  std::string replayPath;
  // Ahead of ReadScenario, since a replay returns before it: the recording, not the file, gives
  // the cards.
  if (Check problem = ReadReplayKeys(parsed.table(), loaded.scenario.replay, replayPath))
    return at(problem->line, problem->text);
  if (!replayPath.empty()) {
    // A relative path is taken from the scenario's own folder. Both are UTF-8, whatever the
    // system's code page.
    const auto utf8 = [](std::string_view text) { return std::u8string(text.begin(), text.end()); };
    // "banks/a.toml" naming "day.rec" gives day.rec in banks; a bare source name has no folder and
    // leaves the path as written, and an absolute path wins over the folder.
    const std::filesystem::path folder = std::filesystem::path(utf8(source)).parent_path();
    const std::u8string joined = (folder / utf8(replayPath)).u8string();
    const std::string recording(joined.begin(), joined.end());
    // Caught here so that the problem names the recording; the catch in ParseScenario would name
    // the scenario.
    try {
      return ReadReplayFile(recording, loaded.scenario.replay);
    } catch (const std::bad_alloc&) {
      return LoadedScenario{{}, OutOfMemory(recording)};
    }
  }
  if (Check problem = ReadScenario(parsed.table(), loaded.scenario))
    return at(problem->line, problem->text);
  return loaded;
}

}  // namespace

// sourceName does double duty: it heads the problems, and its folder is where a relative 'replay'
// is looked for.
LoadedScenario ParseScenario(std::string_view text, std::string_view sourceName) {
  try {
    return ParseChecked(text, sourceName);
  } catch (const std::bad_alloc&) {
    return LoadedScenario{{}, OutOfMemory(std::string(sourceName))};
  }
}

LoadedScenario ReadScenarioFile(const std::string& path) {
  FileText file = ReadFileText(path);
  if (!file.text) return LoadedScenario{{}, std::move(file.problem)};
  return ParseScenario(*file.text, path);
}

}  // namespace cardsim
