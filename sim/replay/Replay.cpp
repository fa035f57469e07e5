#include "sim/replay/Replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "driver/CardPorts.h"
#include "driver/Errors.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

// A long replay that keeps diverging keeps its first divergences and counts the rest.
constexpr std::size_t kMostDivergences = 100;

template <class Operation>
bool Is(const Call& call) {
  return call.operation == kIndexOf<Operation>;
}

std::string Seconds(std::int64_t us) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(us) / 1e6);
  return text;
}

// "WDGReadTemp(3)", "InPortB(0x304)", "COSWaitForIRQ(1, 2)", "GetNumCards()".
std::string NameOf(std::size_t operation, std::int64_t on, std::uint32_t groups = 0) {
  const driver::Description& description = driver::kOperations[operation];
  std::string name(description.name);
  name += "(";
  if (operation == kIndexOf<driver::operations::InPortB> ||
      operation == kIndexOf<driver::operations::OutPortB>) {
    char port[16];
    std::snprintf(port, sizeof port, "0x%llX", static_cast<unsigned long long>(on));
    name += port;
  } else if (on >= 0) {
    name += std::to_string(on);
  }
  if (operation == kIndexOf<driver::operations::COSWaitForIRQ>)
    name += ", " + std::to_string(groups);
  return name + ")";
}

std::string NameOf(const Call& call) { return NameOf(call.operation, call.on, call.groups); }

std::string At(const Call& call) {
  return NameOf(call) + " (line " + std::to_string(call.line) + ")";
}

// How a recorded wait ended, as "returned with an interrupt".
std::string Ending(const Call& wait) {
  if (wait.result != 0) {
    return Is<driver::operations::COSWaitForIRQ>(wait) ? "returned with its inputs"
                                                       : "returned with an interrupt";
  }
  if (wait.lastError == driver::kAborted) return "was aborted";
  return "failed with error " + std::to_string(wait.lastError);
}

std::string Asked(const Call& call) { return call.IsWait() ? "began" : "asked"; }

}  // namespace

Replay::Replay(const ReplaySettings& settings, std::int64_t startUs)
    : recording_(settings.recording),
      settings_(settings),
      startUs_(startUs),
      bases_(recording_->cards.size(), 0),
      pending_(recording_->cards.size()) {
  for (const Call& call : recording_->calls) {
    queues_[{call.operation, call.on}].recorded.push_back(&call);
    const auto card = static_cast<std::size_t>(call.on);
    if (Is<driver::operations::QueryCardInfo>(call) && call.result != 0 && call.on >= 0 &&
        card < bases_.size() && bases_[card] == 0) {
      bases_[card] = call.query.base;
    }
  }
  for (std::size_t card = 0; card < recording_->cards.size(); ++card) {
    for (const Call& wait : recording_->cards[card].waits)
      queues_[{wait.operation, wait.on}].recorded.push_back(&wait);
    if (settings_.timing == ReplayTiming::Clock) timelines_.emplace_back(settings_, card, startUs);
  }
}

const Call* Replay::Take(Queue& queue) const {
  const std::size_t asked = queue.asked++;
  if (queue.recorded.empty()) return nullptr;
  if (settings_.loop) return queue.recorded[asked % queue.recorded.size()];
  return asked < queue.recorded.size() ? queue.recorded[asked] : nullptr;
}

const Call* Replay::Answer(std::size_t operation, std::int64_t on, std::int64_t nowUs) {
  Queue& queue = queues_[{operation, on}];
  if (const Call* recorded = Take(queue)) return recorded;
  if (operation == kIndexOf<driver::operations::InPortB> && !queue.recorded.empty())
    return queue.recorded.back();
  const std::size_t held = queue.recorded.size();
  Diverge(nowUs,
          "the panel asked " + NameOf(operation, on) + ", which the recorded session " +
              (held == 0 ? std::string("never asked")
                         : "asked only " + Plural(held, "time", "times") + " (the last at line " +
                               std::to_string(queue.recorded.back()->line) + ")"));
  return nullptr;
}

const Call* Replay::BeginWait(std::size_t operation, std::int32_t card, std::uint32_t groups,
                              std::int64_t nowUs) {
  Queue& queue = queues_[{operation, card}];
  const Call* recorded = Take(queue);
  const std::string name = NameOf(operation, card, groups);
  if (recorded == nullptr) {
    const std::size_t held = queue.recorded.size();
    Diverge(nowUs, "the panel began " + name + ", which the recorded session " +
                       (held == 0 ? std::string("never began")
                                  : "began only " + Plural(held, "time", "times")));
  } else if (recorded->groups != groups) {
    Diverge(nowUs,
            "the panel began " + name + " where the recorded session began " + At(*recorded));
    recorded = nullptr;
  }
  return recorded;
}

void Replay::Pending(std::int32_t card, const Call& recorded, const void* wait,
                     std::int64_t nowUs) {
  const auto index = static_cast<std::size_t>(card);
  if (index >= pending_.size()) return;
  std::optional<std::int64_t> dueUs;
  if (recorded.result != 0 || recorded.lastError != driver::kAborted) {
    const auto lasted = static_cast<double>(recorded.returnUs - recorded.callUs);
    dueUs = nowUs + (settings_.speed == 0 ? 0 : std::llround(lasted / settings_.speed));
  }
  pending_[index] = PendingWait{&recorded, wait, nowUs, dueUs};
}

void Replay::Ended(std::int32_t card, const void* wait) {
  const auto index = static_cast<std::size_t>(card);
  if (card >= 0 && index < pending_.size() && pending_[index] && pending_[index]->wait == wait)
    pending_[index].reset();
}

void Replay::Aborted(std::int32_t card, std::int64_t nowUs) {
  const auto index = static_cast<std::size_t>(card);
  if (card < 0 || index >= pending_.size() || !pending_[index]) return;
  const PendingWait pending = *pending_[index];
  pending_[index].reset();
  if (!pending.dueUs) return;
  const Call& recorded = *pending.recorded;
  Diverge(nowUs, "the panel aborted " + At(recorded) + " " + Seconds(nowUs - pending.beganUs) +
                     " after it began; the recorded one " + Ending(recorded) + " after " +
                     Seconds(recorded.returnUs - recorded.callUs));
}

void Replay::Refused(std::int32_t card, const Call& recorded, std::int64_t nowUs) {
  Diverge(nowUs, "the panel's " + At(recorded) + " was refused: card " + std::to_string(card) +
                     " had a request pending; the recorded one " + Ending(recorded));
}

std::optional<std::int64_t> Replay::NextDueUs() const {
  std::optional<std::int64_t> next;
  const auto consider = [&](std::optional<std::int64_t> atUs) {
    if (atUs && (!next || *atUs < *next)) next = atUs;
  };
  for (const std::optional<PendingWait>& pending : pending_)
    if (pending) consider(pending->dueUs);
  for (const Timeline& timeline : timelines_) consider(timeline.NextDueUs());
  return next;
}

bool Replay::TakeDue(std::int64_t nowUs, Due& due) {
  const std::optional<std::int64_t> next = NextDueUs();
  if (!next || *next > nowUs) return false;
  for (std::size_t card = 0; card < pending_.size(); ++card) {
    const std::optional<PendingWait>& pending = pending_[card];
    if (!pending || pending->dueUs != next) continue;
    const Call& recorded = *pending->recorded;
    due = {static_cast<std::int32_t>(card),
           pending->wait,
           Event::Kind::Failure,
           nullptr,
           recorded.lastError,
           recorded.line,
           *next};
    if (recorded.result != 0) {
      due.kind = Is<driver::operations::COSWaitForIRQ>(recorded) ? Event::Kind::Inputs
                                                                 : Event::Kind::Interrupt;
      due.inputs = &recorded.bytes;
    }
    pending_[card].reset();
    return true;
  }
  for (std::size_t card = 0; card < timelines_.size(); ++card) {
    Timeline& timeline = timelines_[card];
    if (timeline.NextDueUs() != next) continue;
    const Event& event = *timeline.Next();
    due = {static_cast<std::int32_t>(card),
           nullptr,
           event.kind,
           &event.inputs,
           event.error,
           event.line,
           *next};
    timeline.Advance();
    return true;
  }
  return false;
}

void Replay::Lost(const Due& due) {
  Diverge(due.atUs, "the panel did not receive the interrupt of card " + std::to_string(due.card) +
                        " (line " + std::to_string(due.line) + "): no wait was pending");
}

void Replay::Diverge(std::int64_t nowUs, const std::string& text) {
  if (divergences_.size() == kMostDivergences) {
    ++divergencesDropped_;
    return;
  }
  divergences_.push_back("at " + SinceStart(nowUs) + ": " + text);
}

std::string Replay::SinceStart(std::int64_t nowUs) const { return Seconds(nowUs - startUs_); }

std::int64_t Replay::CardOf(const Call& call) const {
  if (!Is<driver::operations::InPortB>(call) && !Is<driver::operations::OutPortB>(call))
    return call.on < static_cast<std::int64_t>(bases_.size()) ? call.on : -1;
  for (std::size_t card = 0; card < bases_.size(); ++card) {
    if (bases_[card] != 0 && call.on >= bases_[card] &&
        call.on < bases_[card] + driver::kCardPortCount)
      return static_cast<std::int64_t>(card);
  }
  return -1;
}

// Every recorded call the panel did not make, in the recording's order. A port read left
// unmade that would have answered what the last one made answered changes nothing the panel
// could see.
std::vector<std::string> Replay::Unmade() const {
  std::vector<const Call*> unmade;
  for (const auto& [key, queue] : queues_) {
    if (settings_.loop && queue.asked > 0) continue;
    for (std::size_t index = queue.asked; index < queue.recorded.size(); ++index) {
      const Call& call = *queue.recorded[index];
      if (Is<driver::operations::InPortB>(call) && queue.asked > 0 &&
          call.result == queue.recorded[queue.asked - 1]->result) {
        continue;
      }
      unmade.push_back(&call);
    }
  }
  std::sort(unmade.begin(), unmade.end(),
            [](const Call* a, const Call* b) { return a->line < b->line; });
  std::vector<std::string> lines;
  lines.reserve(unmade.size() + pending_.size());
  for (const Call* call : unmade) {
    lines.push_back("the panel did not " + std::string(call->IsWait() ? "begin " : "ask ") +
                    At(*call) + ", which the recorded session " + Asked(*call) + " at " +
                    Seconds(call->callUs));
  }
  for (const std::optional<PendingWait>& pending : pending_) {
    if (!pending || !pending->dueUs) continue;
    lines.push_back("the panel left " + At(*pending->recorded) + " pending; the recorded one " +
                    Ending(*pending->recorded) + " after " +
                    Seconds(pending->recorded->returnUs - pending->recorded->callUs));
  }
  return lines;
}

std::size_t Replay::Answered(const Queue& queue) const {
  std::size_t answered = std::min(queue.asked, queue.recorded.size());
  // A wait still pending is not answered yet.
  for (const std::optional<PendingWait>& pending : pending_) {
    if (pending && answered > 0 && pending->recorded == queue.recorded[answered - 1]) --answered;
  }
  return answered;
}

std::string Replay::CardLine(std::int64_t card, std::int64_t nowUs) const {
  std::size_t held = 0;
  std::size_t answered = 0;
  const Call* next = nullptr;
  for (const auto& [key, queue] : queues_) {
    if (queue.recorded.empty() || CardOf(*queue.recorded.front()) != card) continue;
    held += queue.recorded.size();
    answered += Answered(queue);
    const std::size_t place = settings_.loop ? queue.asked % queue.recorded.size() : queue.asked;
    if (place < queue.recorded.size() &&
        (next == nullptr || queue.recorded[place]->line < next->line)) {
      next = queue.recorded[place];
    }
  }
  std::string line = (card < 0 ? std::string("other calls") : "card " + std::to_string(card)) +
                     ": " + std::to_string(answered) + " of " +
                     Plural(held, "recorded call", "recorded calls") + " answered";
  const auto index = static_cast<std::size_t>(card);
  if (card >= 0 && index < pending_.size() && pending_[index]) {
    const PendingWait& pending = *pending_[index];
    line +=
        "; " + At(*pending.recorded) + " pending, which " +
        (pending.dueUs ? "ends in " + Seconds(std::max<std::int64_t>(*pending.dueUs - nowUs, 0)) +
                             " (the recorded one " + Ending(*pending.recorded) + ")"
                       : std::string("waits for the panel to abort"));
  }
  if (next != nullptr) {
    line += "; next " + At(*next) + ", which waits for the panel to " +
            (next->IsWait() ? "begin it" : "ask it");
  }
  if (card >= 0 && index < timelines_.size()) {
    if (const std::optional<std::int64_t> due = timelines_[index].NextDueUs())
      line += "; its next event at " + SinceStart(*due);
  }
  return line;
}

std::vector<std::string> Replay::Describe(std::int64_t nowUs, bool final) const {
  char speed[32];
  std::snprintf(speed, sizeof speed, "%g", settings_.speed);
  std::vector<std::string> lines{
      "replaying the recording started " + Printable(recording_->started) + ", " +
      (settings_.timing == ReplayTiming::Calls ? "each call as recorded" : "on the clock") +
      ", at speed " + speed + (settings_.loop ? ", looping" : "") + ", " + SinceStart(nowUs) +
      " in"};
  lines.insert(lines.end(), recording_->warnings.begin(), recording_->warnings.end());
  for (std::size_t card = 0; card < recording_->cards.size(); ++card)
    lines.push_back(CardLine(static_cast<std::int64_t>(card), nowUs));
  lines.push_back(CardLine(-1, nowUs));
  std::size_t held = 0;
  std::size_t answered = 0;
  for (const auto& [key, queue] : queues_) {
    held += queue.recorded.size();
    answered += Answered(queue);
  }
  lines.push_back("total: " + std::to_string(answered) + " of " +
                  Plural(held, "recorded call", "recorded calls") + " answered");
  std::vector<std::string> divergences = divergences_;
  if (final) {
    const std::vector<std::string> unmade = Unmade();
    std::copy(unmade.begin(), unmade.end(), std::back_inserter(divergences));
  }
  if (divergences.empty()) {
    lines.emplace_back("no divergence");
    return lines;
  }
  lines.push_back(Plural(divergences.size() + divergencesDropped_, "divergence:", "divergences:"));
  std::copy(divergences.begin(), divergences.end(), std::back_inserter(lines));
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
