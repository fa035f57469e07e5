/*
 * Makes a scenario from a recording. Both ways in, text and file, end in Replaying, which builds a
 * card for each recorded one from its first query, then stores the recording itself in the replay
 * settings for the bank to share. A reading that fails gives an empty scenario and the problem
 * alone.
 */
#include "sim/files/ReplayScenario.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "driver/DeviceKinds.h"
#include "sim/files/RecordingModel.h"
#include "sim/files/ReportLine.h"

namespace cardsim {

namespace {

constexpr auto kReadingToldEvery = std::chrono::seconds(1);

CardSettings CardOf(const replay::Recording& recording, std::int32_t card) {
  CardSettings settings;
  // The first query of this card counts, answered or not.
  const auto query =
      std::find_if(recording.calls.begin(), recording.calls.end(), [&](const replay::Call& call) {
        return call.operation == replay::kIndexOf<driver::operations::QueryCardInfo> &&
               call.on == card;
      });
  if (query == recording.calls.end()) {
    settings.queryFails = true;  // nothing recorded says what the card is
    return settings;
  }
  const replay::QueryAnswer& answer = query->query;
  settings.deviceId = answer.deviceId;
  settings.base = answer.base;
  // With a failed query the answer's fields are copied all the same, beside queryFails.
  settings.queryFails = query->result == 0;
  // The name ends at its first zero, or fills the array.
  const auto end = std::find(answer.name.begin(), answer.name.end(), 0);
  settings.name.assign(answer.name.begin(), end);
  settings.cosGroups = driver::KindOfDevice(settings.deviceId).cosGroups;
  // Input levels start at zero, three bytes a group: 2 groups make 6.
  settings.inputs.assign(std::size_t{settings.cosGroups} * 3, 0);
  return settings;
}

LoadedScenario Replaying(replay::LoadedRecording read, ReplaySettings settings) {
  if (!read.error.empty()) return {{}, std::move(read.error)};
  LoadedScenario loaded;
  Scenario& scenario = loaded.scenario;
  // Cards and port driver are taken before the move below takes the recording away.
  for (std::size_t card = 0; card < read.recording.cards.size(); ++card)
    scenario.cards.push_back(CardOf(read.recording, static_cast<std::int32_t>(card)));
  scenario.portDriverMissing = read.recording.portDriverMissing;
  settings.recording = std::make_shared<const replay::Recording>(std::move(read.recording));
  scenario.replay = std::move(settings);
  return loaded;
}

}  // namespace

replay::ReadSoFar ReadingTold(const std::string& path) {
  // Shared, since a copied std::function must keep the same deadline and this lambda cannot change
  // what it captured by value.
  auto next = std::make_shared<std::chrono::steady_clock::time_point>(
      std::chrono::steady_clock::now() + kReadingToldEvery);
  return [path, next](std::uint64_t read, std::uint64_t size) {
    const auto now = std::chrono::steady_clock::now();
    // Silent for the first second, and once the whole text is read.
    if (now < *next || read == size) return;
    *next = now + kReadingToldEvery;
    // A shift by 20 divides by 1048576 and rounds down: 5 MiB and a half shows 5.
    ReportLine(path + ": reading the recording, " + std::to_string(read >> 20) + " of " +
               std::to_string(size >> 20) + " MiB");
  };
}

LoadedScenario ParseReplay(std::string_view text, std::string_view sourceName,
                           ReplaySettings settings) {
  return Replaying(replay::ParseRecording(text, sourceName), std::move(settings));
}

LoadedScenario ReadReplayFile(const std::string& path, ReplaySettings settings) {
  std::string problem;
  files::InputFile file = files::InputFile::Open(path, problem);
  if (!file.IsOpen()) return {{}, std::move(problem)};
  return ReadReplayFile(std::move(file), path, std::move(settings));
}

LoadedScenario ReadReplayFile(files::InputFile file, const std::string& path,
                              ReplaySettings settings) {
  // The panel's window comes up once the recording's first part is read (a looping replay's,
  // once the whole is).
  const replay::ReadSoFar tell = ReadingTold(path);
  const replay::Reading reading =
      settings.loop ? replay::Reading::Whole : replay::Reading::FirstPart;
  return Replaying(replay::ReadRecordingFile(std::move(file), path, tell, reading),
                   std::move(settings));
}

}  // namespace cardsim
