// The bank a recording makes: its cards as their first queries answered, the port driver as the
// port reads found it.

#include <algorithm>
#include <string>
#include <utility>

#include "driver/DeviceKinds.h"
#include "sim/Scenario.h"
#include "sim/replay/Recording.h"

namespace cardsim {

namespace {

CardSettings CardOf(const std::optional<replay::Call>& query) {
  CardSettings settings;
  if (!query) {
    settings.queryFails = true;  // nothing recorded says what the card is
    return settings;
  }
  const replay::QueryAnswer& answer = query->query;
  settings.deviceId = answer.deviceId;
  settings.base = answer.base;
  settings.queryFails = query->result == 0;
  const auto end = std::find(answer.name.begin(), answer.name.end(), 0);
  settings.name.assign(answer.name.begin(), end);
  settings.cosGroups = driver::KindOfDevice(settings.deviceId).cosGroups;
  settings.inputs.assign(std::size_t{settings.cosGroups} * 3, 0);
  return settings;
}

}  // namespace

LoadedScenario ReplayingScenario(replay::LoadedRecording read, ReplaySettings settings) {
  if (!read.error.empty()) return {{}, std::move(read.error)};
  LoadedScenario loaded;
  Scenario& scenario = loaded.scenario;
  for (const std::optional<replay::Call>& query : read.recording.queries)
    scenario.cards.push_back(CardOf(query));
  scenario.portDriverMissing = read.recording.portDriverMissing;
  settings.recording = std::make_shared<const replay::Recording>(std::move(read.recording));
  scenario.replay = std::move(settings);
  return loaded;
}

LoadedScenario ParseReplay(std::string_view text, std::string_view sourceName,
                           ReplaySettings settings) {
  return ReplayingScenario(replay::ParseRecording(text, sourceName), std::move(settings));
}

LoadedScenario ReadReplayFile(const std::string& path, ReplaySettings settings) {
  return ReplayingScenario(replay::ReadRecordingFile(path), std::move(settings));
}

}  // namespace cardsim
