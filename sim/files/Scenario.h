#pragma once

// A scenario: the cards of a simulated bank and how the machine around them behaves, as a
// plain description. The loader validates it; the bank runs it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cardsim {

struct CardSettings {
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  std::string name;
  bool queryFails = false;
  std::uint32_t cosGroups = 0;       // 3 input bytes each; 0 on a card without change of state
  std::vector<std::uint8_t> inputs;  // cosGroups × 3 bytes, as the card reports them
  std::int64_t irqPeriodUs = 0;      // a generic interrupt every period, in µs; 0 = off
  std::int64_t inputPeriodMs = 0;    // the inputs count up by one every period; 0 = off
  bool irqStorm = false;  // every wait is met at once by an interrupt, as fast as waits come
  double temperature = 0;
  std::uint32_t status = 0;
  // Faults, off by default.
  std::uint32_t failWaitNth = 0;    // this wait of the card (1 = its first) fails at once; 0 = none
  std::uint32_t failWaitError = 0;  // with this last error
  std::int64_t waitDelayMs = 0;     // a wait returns this long after its interrupt came
};

namespace replay {
struct Recording;
}

// A recorded session the bank replays; the scenario's cards are the recording's.
// How a replay times what the cards did. Calls: each wait returns as its recorded counterpart
// did, that long after the panel began it. Clock: each event at its recorded time from the
// replay's start, lost when no wait is pending then.
enum class ReplayTiming { Calls, Clock };

struct ReplaySettings {
  std::shared_ptr<const replay::Recording> recording;  // none: the bank replays nothing
  ReplayTiming timing = ReplayTiming::Calls;
  double speed = 1;   // 2: twice as fast; 0 (calls timing only): every wait returns at once
  bool loop = false;  // after the recording's end, its calls and events start over
};

struct Scenario {
  bool portDriverMissing = false;
  bool rebootSucceeds = true;
  std::vector<CardSettings> cards;
  ReplaySettings replay;
};

// What loading gave: the scenario, or an empty one and the one-line error that says why.
struct LoadedScenario {
  Scenario scenario;
  std::string error;
};

// `sourceName` names the text in errors ("name:LINE: problem").
LoadedScenario ParseScenario(std::string_view text, std::string_view sourceName);
LoadedScenario ReadScenarioFile(const std::string& path);
}  // namespace cardsim
