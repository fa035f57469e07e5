#include "sim/replay/Replay.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "sim/Words.h"

namespace cardsim::replay {

namespace {

// A long replay that keeps diverging keeps its first divergences and counts the rest.
constexpr std::size_t kMostDivergences = 100;

std::string At(const Call& call) {
  return CallName(call.op, call.card) + " (line " + std::to_string(call.line) + ")";
}

std::string WaitName(const Wait& wait, std::int32_t card) {
  std::string name = CallName(wait.op, card);
  if (wait.op == "COSWaitForIRQ") name.insert(name.size() - 1, ", " + std::to_string(wait.groups));
  return name;
}

}  // namespace

std::string CallName(std::string_view op, std::int32_t card) {
  return std::string(op) + "(" + (card >= 0 ? std::to_string(card) : std::string()) + ")";
}

Replay::Replay(const ReplaySettings& settings, std::int64_t startMs)
    : recording_(settings.recording),
      settings_(settings),
      startMs_(startMs),
      waitsBegun_(recording_->cards.size(), 0) {}

const Call* Replay::Match(std::string_view op, std::int32_t card, std::int64_t nowMs) {
  const std::vector<Call>& calls = recording_->calls;
  const auto same = [&](const Call& call) { return call.op == op && call.card == card; };
  const auto from = calls.begin() + static_cast<std::ptrdiff_t>(nextCall_);
  auto found = std::find_if(from, calls.end(), same);
  bool startedOver = false;
  if (found == calls.end() && settings_.loop) {
    found = std::find_if(calls.begin(), from, same);
    startedOver = found != from;
    if (!startedOver) found = calls.end();
  }
  const std::string asked = "asked " + CallName(op, card);
  if (found == calls.end()) {
    Diverge(nowMs, asked + ", which the recording does not hold " +
                       (from != calls.end() ? "from " + At(*from) + " on" : "after its last call"));
    return nullptr;
  }
  if (!startedOver && found != from) {
    const auto passed = static_cast<std::size_t>(found - from);
    Diverge(nowMs, asked + ", which the recording holds at line " + std::to_string(found->line) +
                       "; it holds " + Plural(passed, "call", "calls") +
                       " before it that were not asked, the first " + At(*from));
  }
  nextCall_ = static_cast<std::size_t>(found - calls.begin()) + 1;
  ++callsMatched_;
  return &*found;
}

void Replay::BeginWait(std::string_view op, std::int32_t card, std::uint32_t groups,
                       std::int64_t nowMs) {
  const Wait asked{std::string(op), groups, 0, 0};
  const std::string name = "asked " + WaitName(asked, card);
  if (card < 0 || static_cast<std::size_t>(card) >= waitsBegun_.size()) {
    Diverge(nowMs,
            name + "; the recording holds " + Plural(recording_->cards.size(), "card", "cards"));
    return;
  }
  const std::vector<Wait>& waits = recording_->cards[static_cast<std::size_t>(card)].waits;
  const std::size_t nth = waitsBegun_[static_cast<std::size_t>(card)]++;
  const std::size_t index = settings_.loop && !waits.empty() ? nth % waits.size() : nth;
  const std::string which =
      ", wait " + std::to_string(nth + 1) + " of card " + std::to_string(card);
  if (index >= waits.size()) {
    Diverge(nowMs, name + which + "; the recording holds " + Plural(waits.size(), "wait", "waits") +
                       " of the card");
  } else if (waits[index].op != op || waits[index].groups != groups) {
    Diverge(nowMs, name + which + "; the recording holds " + WaitName(waits[index], card) +
                       " there (line " + std::to_string(waits[index].line) + ")");
  }
}

void Replay::Diverge(std::int64_t nowMs, const std::string& text) {
  if (divergences_.size() == kMostDivergences) {
    ++divergencesDropped_;
    return;
  }
  divergences_.push_back("at " + Seconds(nowMs) + ": " + text);
}

std::string Replay::Seconds(std::int64_t nowMs) const {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(nowMs - startMs_) / 1000);
  return text;
}

std::vector<std::string> Replay::Describe(const std::vector<const Timeline*>& timelines,
                                          std::int64_t nowMs) const {
  char speed[32];
  std::snprintf(speed, sizeof speed, "%g", settings_.speed);
  std::vector<std::string> lines{
      "replaying the recording started " + Printable(recording_->started) + " at speed " +
      (settings_.speed == 0 ? std::string("0 (as fast as the panel waits)") : speed) +
      (settings_.loop ? ", looping" : "") + ", " + Seconds(nowMs) + " in"};
  lines.insert(lines.end(), recording_->warnings.begin(), recording_->warnings.end());
  const std::vector<Call>& calls = recording_->calls;
  lines.push_back("calls: " + std::to_string(callsMatched_) + " of " +
                  std::to_string(calls.size()) + " replayed; next " +
                  (nextCall_ < calls.size() ? At(calls[nextCall_]) : std::string("none")));
  for (std::size_t card = 0; card < timelines.size() && card < waitsBegun_.size(); ++card) {
    const Timeline& timeline = *timelines[card];
    std::string line = "card " + std::to_string(card) + ": " + std::to_string(timeline.Passed()) +
                       " of " + Plural(timeline.Size(), "event", "events") + " passed, " +
                       std::to_string(waitsBegun_[card]) + " of " +
                       Plural(recording_->cards[card].waits.size(), "wait", "waits") + " begun";
    if (const std::optional<std::int64_t> due = timeline.NextDueMs())
      line += "; next event at " + Seconds(*due);
    lines.push_back(line);
  }
  if (divergences_.empty()) {
    lines.emplace_back("no divergence");
    return lines;
  }
  lines.push_back(Plural(divergences_.size() + divergencesDropped_, "divergence:", "divergences:"));
  std::copy(divergences_.begin(), divergences_.end(), std::back_inserter(lines));
  if (divergencesDropped_ > 0)
    lines.push_back("and " + std::to_string(divergencesDropped_) + " more, not kept");
  return lines;
}

std::uint32_t AnswerQuery(const Call& call, std::uint32_t* deviceId, std::uint32_t* base,
                          std::uint32_t* nameSize, char* name) {
  const QueryAnswer& answer = call.query;
  if (deviceId != nullptr) *deviceId = answer.deviceId;
  if (base != nullptr) *base = answer.base;
  if (nameSize != nullptr) {
    if (name != nullptr)
      std::copy_n(answer.name.begin(), std::min<std::size_t>(answer.name.size(), *nameSize), name);
    *nameSize = answer.nameSize;
  }
  return static_cast<std::uint32_t>(call.result);
}

}  // namespace cardsim::replay
