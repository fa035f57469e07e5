#include "sim/replay/Replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "driver/Errors.h"
#include "sim/Words.h"

namespace cardsim::replay {

namespace {

// A long replay that keeps diverging keeps its first divergences and counts the rest.
constexpr std::size_t kMostDivergences = 100;
// The ports of a card: its base and the fifteen after it.
constexpr std::uint32_t kCardPorts = 16;
// The most calls and events read ahead and held, some ten MiB; a full window makes room by
// letting go the calls read longest ago that the panel has not made.
constexpr std::size_t kMostHeld = std::size_t{1} << 16;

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

std::string UnmadeLine(const Call& call) {
  return "the panel did not " + std::string(call.IsWait() ? "begin " : "ask ") + At(call) +
         ", which the recorded session " + Asked(call) + " at " + Seconds(call.callUs);
}

}  // namespace

Replay::Replay(const ReplaySettings& settings, std::int64_t startUs)
    : recording_(settings.recording),
      text_(*recording_->text),
      settings_(settings),
      startUs_(startUs),
      bases_(recording_->cardCount, 0),
      pending_(recording_->cardCount) {
  if (settings_.timing == ReplayTiming::Clock)
    timelines_.assign(recording_->cardCount, Timeline(settings_.speed, startUs));
  text_.Rewind();
  ReadOn();
}

std::string Replay::Add(const recording::Event& event, std::uint32_t line) {
  Call call = CallOf(event, line);
  lengthUs_ = std::max(lengthUs_, call.returnUs);
  ++lapCalls_;
  const auto card = static_cast<std::size_t>(call.on);
  if (call.on >= 0 && card < bases_.size() && Is<driver::operations::QueryCardInfo>(call) &&
      call.result != 0 && bases_[card] == 0) {
    bases_[card] = call.query.base;
  }
  if (call.IsWait() && call.on >= 0 && card < timelines_.size()) {
    if (std::optional<Event> event = EventOf(call)) {
      event->atUs += lapUs_;
      timelines_[card].Add(std::move(*event));
      ++held_;
    }
  }
  Queue& queue = queues_[{call.operation, call.on}];
  // Lines come in the order the calls returned, which is mostly the order they were made; a
  // call not yet asked takes its place among them.
  auto at = queue.recorded.end();
  const auto asked = static_cast<std::ptrdiff_t>(queue.asked - std::min(queue.asked, queue.first));
  while (at - queue.recorded.begin() > asked && std::prev(at)->callUs > call.callUs) --at;
  queue.recorded.insert(at, std::move(call));
  ++queue.read;
  ++held_;
  return {};
}

bool Replay::ReadOn() {
  if (held_ >= kMostHeld) return false;
  const auto take = [this](const recording::Event& event, std::uint32_t line) {
    return Add(event, line);
  };
  if (text_.ReadPiece(take)) return true;
  // After a lap that read calls, a loop starts over.
  if (!settings_.loop || lapCalls_ == 0 || !text_.Lines().error.empty() || !text_.Rewind())
    return false;
  lapUs_ += lengthUs_;
  lengthUs_ = 0;
  lapCalls_ = 0;
  return text_.ReadPiece(take);
}

std::optional<std::int64_t> Replay::ReadOnDueUs() const {
  if (settings_.timing != ReplayTiming::Clock || stalled_) return std::nullopt;
  if (text_.Ended() && (!settings_.loop || lapCalls_ == 0)) return std::nullopt;
  return startUs_ + std::llround(static_cast<double>(lapUs_ + lengthUs_) / settings_.speed);
}

void Replay::LetGo(Queue& queue) {
  while (queue.first + 1 < queue.asked && !queue.recorded.empty()) {
    const Call* front = &queue.recorded.front();
    if (std::any_of(pending_.begin(), pending_.end(),
                    [&](const std::optional<PendingWait>& pending) {
                      return pending && pending->recorded == front;
                    })) {
      return;
    }
    queue.recorded.pop_front();
    ++queue.first;
    --held_;
  }
}

void Replay::MakeRoom(const Queue* needed) {
  while (held_ >= kMostHeld * 3 / 4) {
    Queue* oldest = nullptr;
    for (auto& [key, queue] : queues_) {
      if (&queue == needed || queue.asked >= queue.first + queue.recorded.size()) continue;
      const Call& next = queue.recorded[queue.asked - std::min(queue.asked, queue.first)];
      if (oldest == nullptr || next.line < oldest->recorded[oldest->asked - oldest->first].line) {
        oldest = &queue;
      }
    }
    if (oldest == nullptr) return;
    const Call& call = oldest->recorded[oldest->asked - oldest->first];
    if (!settings_.loop) {
      if (unmadeLetGo_.size() < kMostDivergences) {
        unmadeLetGo_.push_back(UnmadeLine(call));
      } else {
        ++unmadeLetGoDropped_;
      }
    }
    ++oldest->asked;
    LetGo(*oldest);
  }
}

const Call* Replay::Take(Queue& queue) {
  while (queue.asked >= queue.read && ReadOn()) {
  }
  if (queue.asked >= queue.read && held_ >= kMostHeld) {
    MakeRoom(&queue);
    while (queue.asked >= queue.read && ReadOn()) {
    }
  }
  if (queue.asked >= queue.read) {
    ++queue.asked;
    return nullptr;
  }
  const Call* taken = &queue.recorded[queue.asked++ - queue.first];
  LetGo(queue);
  stalled_ = false;
  return taken;
}

const Call* Replay::Answer(std::size_t operation, std::int64_t on, std::int64_t nowUs) {
  Queue& queue = queues_[{operation, on}];
  if (const Call* recorded = Take(queue)) return recorded;
  if (operation == kIndexOf<driver::operations::InPortB> && !queue.recorded.empty())
    return &queue.recorded.back();
  const std::size_t held = queue.read;
  Diverge(nowUs,
          "the panel asked " + NameOf(operation, on) + ", which the recorded session " +
              (held == 0 ? std::string("never asked")
                         : "asked only " + Plural(held, "time", "times") + " (the last at line " +
                               std::to_string(queue.recorded.back().line) + ")"));
  return nullptr;
}

const Call* Replay::BeginWait(std::size_t operation, std::int32_t card, std::uint32_t groups,
                              std::int64_t nowUs) {
  Queue& queue = queues_[{operation, card}];
  const Call* recorded = Take(queue);
  const std::string name = NameOf(operation, card, groups);
  if (recorded == nullptr) {
    const std::size_t held = queue.read;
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

std::optional<std::int64_t> Replay::NextEndingDueUs() const {
  std::optional<std::int64_t> next;
  const auto consider = [&](std::optional<std::int64_t> atUs) {
    if (atUs && (!next || *atUs < *next)) next = atUs;
  };
  for (const std::optional<PendingWait>& pending : pending_)
    if (pending) consider(pending->dueUs);
  for (const Timeline& timeline : timelines_) consider(timeline.NextDueUs());
  return next;
}

std::optional<std::int64_t> Replay::NextDueUs() const {
  const std::optional<std::int64_t> ending = NextEndingDueUs();
  const std::optional<std::int64_t> readOn = ReadOnDueUs();
  if (!ending || !readOn) return ending ? ending : readOn;
  return std::min(*ending, *readOn);
}

bool Replay::TakeDue(std::int64_t nowUs, Due& due) {
  // On the clock, the recording is read on once the bank's time reaches the part read, and room
  // is made for it when it must be; a window full of events falls due first.
  for (std::optional<std::int64_t> readOn = ReadOnDueUs(); readOn && *readOn <= nowUs;
       readOn = ReadOnDueUs()) {
    if (ReadOn()) continue;
    MakeRoom(nullptr);
    stalled_ = !ReadOn() && !text_.Ended();
  }
  const std::optional<std::int64_t> next = NextEndingDueUs();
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
    // Kept until the next take, for the inputs the bank copies from it.
    due_ = timeline.Take();
    --held_;
    stalled_ = false;
    due = {static_cast<std::int32_t>(card),
           nullptr,
           due_.kind,
           &due_.inputs,
           due_.error,
           due_.line,
           *next};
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

std::int64_t Replay::CardOf(std::size_t operation, std::int64_t on) const {
  if (operation != kIndexOf<driver::operations::InPortB> &&
      operation != kIndexOf<driver::operations::OutPortB>) {
    return on < static_cast<std::int64_t>(bases_.size()) ? on : -1;
  }
  for (std::size_t card = 0; card < bases_.size(); ++card) {
    if (bases_[card] != 0 && on >= bases_[card] && on < bases_[card] + kCardPorts)
      return static_cast<std::int64_t>(card);
  }
  return -1;
}

// Every recorded call the panel did not make, in the recording's order, and the part of the
// recording not read. A port read left unmade that would have answered what the last one made
// answered changes nothing the panel could see.
std::vector<std::string> Replay::Unmade(std::size_t& notKept) {
  while (!settings_.loop && ReadOn()) {
  }
  std::vector<const Call*> unmade;
  for (const auto& [key, queue] : queues_) {
    if (settings_.loop && queue.asked > 0) continue;
    const Call* last =
        queue.asked > queue.first && queue.asked <= queue.first + queue.recorded.size()
            ? &queue.recorded[queue.asked - 1 - queue.first]
            : nullptr;
    for (std::size_t index = queue.asked; index < queue.read; ++index) {
      const Call& call = queue.recorded[index - queue.first];
      if (Is<driver::operations::InPortB>(call) && last != nullptr && call.result == last->result)
        continue;
      unmade.push_back(&call);
    }
  }
  std::sort(unmade.begin(), unmade.end(),
            [](const Call* a, const Call* b) { return a->line < b->line; });
  std::vector<std::string> lines = unmadeLetGo_;
  notKept = unmadeLetGoDropped_;
  const auto keep = [&](std::string line) {
    if (lines.size() < kMostDivergences) {
      lines.push_back(std::move(line));
    } else {
      ++notKept;
    }
  };
  for (const Call* call : unmade) keep(UnmadeLine(*call));
  for (const std::optional<PendingWait>& pending : pending_) {
    if (!pending || !pending->dueUs) continue;
    keep("the panel left " + At(*pending->recorded) + " pending; the recorded one " +
         Ending(*pending->recorded) + " after " +
         Seconds(pending->recorded->returnUs - pending->recorded->callUs));
  }
  if (!settings_.loop && !text_.Ended()) {
    keep("the panel did not replay the recording past " + std::to_string(text_.BytesRead() >> 20) +
         " MiB of " + std::to_string(text_.Size().value_or(0) >> 20));
  }
  return lines;
}

std::size_t Replay::Answered(const Queue& queue) const {
  std::size_t answered = std::min(queue.asked, queue.read);
  // A wait still pending is not answered yet.
  for (const std::optional<PendingWait>& pending : pending_) {
    if (pending && answered > queue.first && answered <= queue.first + queue.recorded.size() &&
        pending->recorded == &queue.recorded[answered - 1 - queue.first]) {
      --answered;
    }
  }
  return answered;
}

std::string Replay::CardLine(std::int64_t card, std::int64_t nowUs) const {
  std::size_t held = 0;
  std::size_t answered = 0;
  const Call* next = nullptr;
  for (const auto& [key, queue] : queues_) {
    if (queue.read == 0 || CardOf(key.first, key.second) != card) continue;
    held += queue.read;
    answered += Answered(queue);
    if (queue.asked < queue.read) {
      const Call& place = queue.recorded[queue.asked - queue.first];
      if (next == nullptr || place.line < next->line) next = &place;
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

std::vector<std::string> Replay::Describe(std::int64_t nowUs, bool final) {
  char speed[32];
  std::snprintf(speed, sizeof speed, "%g", settings_.speed);
  std::vector<std::string> lines{
      "replaying the recording started " + Printable(recording_->started) + ", " +
      (settings_.timing == ReplayTiming::Calls ? "each call as recorded" : "on the clock") +
      ", at speed " + speed + (settings_.loop ? ", looping" : "") + ", " + SinceStart(nowUs) +
      " in"};
  std::vector<std::string> divergences = divergences_;
  std::size_t dropped = divergencesDropped_;
  if (final) {
    std::size_t notKept = 0;
    const std::vector<std::string> unmade = Unmade(notKept);
    std::copy(unmade.begin(), unmade.end(), std::back_inserter(divergences));
    dropped += notKept;
  }
  const RecordingLines& read = text_.Lines();
  lines.insert(lines.end(), read.warnings.begin(), read.warnings.end());
  if (!read.error.empty())
    lines.push_back("the recording ends at a line that does not read: " + read.error);
  for (std::size_t card = 0; card < recording_->cardCount; ++card)
    lines.push_back(CardLine(static_cast<std::int64_t>(card), nowUs));
  lines.push_back(CardLine(-1, nowUs));
  std::size_t held = 0;
  std::size_t answered = 0;
  for (const auto& [key, queue] : queues_) {
    held += queue.read;
    answered += Answered(queue);
  }
  lines.push_back("total: " + std::to_string(answered) + " of " +
                  Plural(held, "recorded call", "recorded calls") + " answered");
  if (divergences.empty()) {
    lines.emplace_back("no divergence");
    return lines;
  }
  lines.push_back(Plural(divergences.size() + dropped, "divergence:", "divergences:"));
  std::copy(divergences.begin(), divergences.end(), std::back_inserter(lines));
  if (dropped > 0) lines.push_back("and " + std::to_string(dropped) + " more, not kept");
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
