#include "sim/replay/Replay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include "driver/CardPorts.h"
#include "driver/Errors.h"
#include "sim/files/PanelsOwnCalls.h"
#include "sim/files/RecordingSummary.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

// A long replay that keeps diverging shows its first kinds of divergence and counts the rest.
constexpr std::size_t kMostDivergences = 100;

// The kinds of divergence, each counted apart on each card and operation.
enum What : int {
  kAskedBeyond,
  kBegunBeyond,
  kGroupsDiffer,
  kAbortedEarly,
  kRefusedUnrecorded,
  kLost,
  kWroteOther,
  kWroteBeyond,
  kNotAsked,
  kNotBegun,
  kRefusalNotMet,
  kCauseNotMade,
  kLeftPending,
};

template <class Operation>
bool Is(const Call& call) {
  return call.operation == kIndexOf<Operation>;
}

bool IsPort(std::size_t operation) {
  return operation == kIndexOf<driver::operations::InPortB> ||
         operation == kIndexOf<driver::operations::OutPortB>;
}

// "WDGReadTemp(3)", "InPortB(0x304)", "COSWaitForIRQ(1, 2)", "GetNumCards()".
std::string NameOf(std::size_t operation, std::int64_t on, std::uint32_t groups = 0) {
  const driver::Description& description = driver::kOperations[operation];
  std::string name(description.name);
  name += "(";
  if (IsPort(operation)) {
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

std::string Byte(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

bool IsRefusal(const Call& wait) {
  return wait.result == 0 && wait.lastError == driver::kAlreadyPending;
}

bool IsAborted(const Call& wait) { return wait.result == 0 && wait.lastError == driver::kAborted; }

// A failed wait ends the panel's worker, so its thread's next call is a new worker's first.
bool EndsWorker(const Call& call) { return call.IsWait() && call.result == 0; }

// How a recorded wait ended, as "returned with an interrupt".
std::string Ending(const Call& wait) {
  if (wait.result != 0) {
    return Is<driver::operations::COSWaitForIRQ>(wait) ? "returned with its inputs"
                                                       : "returned with an interrupt";
  }
  if (wait.lastError == driver::kAborted) return "was aborted";
  return "failed with error " + std::to_string(wait.lastError);
}

std::string Lasted(const Call& wait) { return Seconds(wait.returnUs - wait.callUs); }

// What a recorded cause is to the panel: "ask WDGReadTemp(2) (line 9)".
std::string Making(const Call& call) { return (call.IsWait() ? "begin " : "ask ") + At(call); }

}  // namespace

Replay::Replay(const ReplaySettings& settings, std::int64_t startUs)
    : recording_(settings.recording),
      settings_(settings),
      startUs_(startUs),
      bases_(recording_->cards.size(), 0),
      pending_(recording_->cards.size()) {
  for (const Call& call : recording_->calls) {
    queues_[{call.operation, call.on, false}].recorded.push_back(&call);
    const auto card = static_cast<std::size_t>(call.on);
    if (Is<driver::operations::QueryCardInfo>(call) && call.result != 0 && call.on >= 0 &&
        card < bases_.size() && bases_[card] == 0) {
      bases_[card] = call.query.base;
    }
  }
  for (std::size_t card = 0; card < recording_->cards.size(); ++card) {
    for (const Call& wait : recording_->cards[card].waits)
      queues_[{wait.operation, wait.on, IsRefusal(wait)}].recorded.push_back(&wait);
    if (settings_.timing == ReplayTiming::Clock) timelines_.emplace_back(settings_, card, startUs);
  }
  if (settings_.timing == ReplayTiming::Calls) FindCauses();
}

// The causes a person brought about: the calls of the window's thread (the session's first
// call is its), but those the panel makes on its own, and each worker's first call (a worker
// starts at a click). A wait's cause is the latest of them on its card, or on no card, made
// before it returned: the cards are apart, so a click on one is no cause of another's events.
void Replay::FindCauses() {
  std::vector<const Call*> all;
  for (const Call& call : recording_->calls) all.push_back(&call);
  const auto byCall = [](const Call* a, const Call* b) { return a->callUs < b->callUs; };
  for (const RecordedCard& card : recording_->cards) {
    const auto middle = static_cast<std::ptrdiff_t>(all.size());
    for (const Call& wait : card.waits) all.push_back(&wait);
    std::inplace_merge(all.begin(), all.begin() + middle, all.end(), byCall);
  }
  if (all.empty()) return;
  const std::uint32_t window = all.front()->thread;
  std::unordered_map<std::uint32_t, const Call*> lastOfThread;
  std::map<std::int64_t, std::vector<const Call*>> causes;  // by card; -1: of no card
  for (const Call* call : all) {
    bool cause = false;
    if (call->thread == window) {
      cause = !IsPanelsOwn(call->operation);
    } else {
      const auto [last, first] = lastOfThread.try_emplace(call->thread, call);
      cause = first || EndsWorker(*last->second);
      last->second = call;
    }
    if (cause) causes[CardOf(*call)].push_back(call);
  }
  // The latest of `card`'s causes made by `atUs`, or null.
  const auto latest = [&](std::int64_t card, std::int64_t atUs) -> const Call* {
    const auto found = causes.find(card);
    if (found == causes.end()) return nullptr;
    const std::vector<const Call*>& made = found->second;
    const auto after =
        std::upper_bound(made.begin(), made.end(), atUs,
                         [](std::int64_t us, const Call* cause) { return us < cause->callUs; });
    return after == made.begin() ? nullptr : *std::prev(after);
  };
  for (auto& [key, queue] : queues_) {
    if (queue.recorded.empty() || !queue.recorded.front()->IsWait()) continue;
    queue.causes.reserve(queue.recorded.size());
    for (const Call* wait : queue.recorded) {
      const Call* cause = latest(wait->on, wait->returnUs);
      const Call* ofNoCard = latest(-1, wait->returnUs);
      if (cause == nullptr || (ofNoCard != nullptr && ofNoCard->callUs > cause->callUs))
        cause = ofNoCard;
      if (cause == wait || IsRefusal(*wait) || IsAborted(*wait)) cause = nullptr;
      queue.causes.push_back(cause);
      if (cause != nullptr) causesMadeUs_.try_emplace(cause);
    }
  }
}

const Call* Replay::Take(Queue& queue, std::int64_t nowUs) {
  const std::size_t asked = queue.asked++;
  if (queue.recorded.empty()) return nullptr;
  const std::size_t place = settings_.loop ? asked % queue.recorded.size() : asked;
  if (place >= queue.recorded.size()) return nullptr;
  const Call* recorded = queue.recorded[place];
  const auto cause = causesMadeUs_.find(recorded);
  if (cause != causesMadeUs_.end() && !cause->second) {
    cause->second = nowUs;
    for (std::optional<PendingWait>& pending : pending_) {
      if (!pending || pending->awaiting != recorded) continue;
      pending->dueUs = DueUs(*pending->recorded, pending->beganUs, recorded);
      pending->awaiting = nullptr;
      newDue_ = true;
    }
  }
  return recorded;
}

bool Replay::TakeNewDue() { return std::exchange(newDue_, false); }

const Call* Replay::CauseOf(const Call& wait) const {
  const auto found = queues_.find({wait.operation, wait.on, false});
  if (found == queues_.end() || found->second.causes.empty()) return nullptr;
  // The wait pending is the one its queue gave last.
  const Queue& queue = found->second;
  if (queue.asked == 0) return nullptr;
  const std::size_t place = (queue.asked - 1) % queue.recorded.size();
  return queue.recorded[place] == &wait ? queue.causes[place] : nullptr;
}

std::int64_t Replay::Scaled(std::int64_t recordedUs) const {
  return settings_.speed == 0 ? 0 : std::llround(static_cast<double>(recordedUs) / settings_.speed);
}

std::int64_t Replay::DueUs(const Call& wait, std::int64_t beganUs, const Call* cause) const {
  const std::int64_t own = beganUs + Scaled(wait.returnUs - wait.callUs);
  if (cause == nullptr) return own;
  return std::max(own, *causesMadeUs_.at(cause) + Scaled(wait.returnUs - cause->callUs));
}

const Call* Replay::Answer(std::size_t operation, std::int64_t on, std::int64_t nowUs) {
  Queue& queue = queues_[{operation, on, false}];
  if (const Call* recorded = Take(queue, nowUs)) return recorded;
  // Past its recorded calls, a port's last read stands, and a pet answers nothing the panel
  // uses: the panel's own timer pets as long as the person takes.
  if ((operation == kIndexOf<driver::operations::InPortB> ||
       operation == kIndexOf<driver::operations::WDGPet>)&&!queue.recorded.empty()) {
    return queue.recorded.back();
  }
  const std::size_t held = queue.recorded.size();
  const std::int64_t card = IsPort(operation) ? CardOfPort(on) : on;
  Diverge(kAskedBeyond, card, operation, on, nowUs, 0, [&] {
    const std::string name = NameOf(operation, on);
    return Divergences::Words{
        "the panel asked " + name + ", which the recorded session " +
            (held == 0 ? std::string("never asked")
                       : "asked only " + Plural(held, "time", "times") + " (the last at line " +
                             std::to_string(queue.recorded.back()->line) + ")"),
        "calls of " + name + " beyond the recorded " + std::to_string(held)};
  });
  return nullptr;
}

const Call* Replay::BeginWait(std::size_t operation, std::int32_t card, std::uint32_t groups,
                              bool refused, std::int64_t nowUs) {
  Queue& queue = queues_[{operation, card, refused}];
  const Call* recorded = Take(queue, nowUs);
  const std::string name = NameOf(operation, card, groups);
  const std::size_t held = queue.recorded.size();
  if (recorded == nullptr && refused) {
    Diverge(kRefusedUnrecorded, card, operation, card, nowUs, 0, [&] {
      return Divergences::Words{
          "the panel began " + name + " while card " + std::to_string(card) +
              " had a request pending, and the bank refused it: the recorded session had " +
              (held == 0 ? std::string("no such refusal")
                         : "only " + Plural(held, "such refusal", "such refusals")),
          "refusals of " + name + " for a request pending beyond the recorded " +
              std::to_string(held)};
    });
  } else if (recorded == nullptr) {
    Diverge(kBegunBeyond, card, operation, card, nowUs, 0, [&] {
      return Divergences::Words{"the panel began " + name + ", which the recorded session " +
                                    (held == 0 ? std::string("never began")
                                               : "began only " + Plural(held, "time", "times")),
                                name + " begun beyond the recorded " + std::to_string(held)};
    });
  } else if (recorded->groups != groups) {
    Diverge(kGroupsDiffer, card, operation, card, nowUs, recorded->line, [&] {
      return Divergences::Words{
          "the panel began " + name + " where the recorded session began " + At(*recorded),
          name + " begun where the recorded session began " + NameOf(*recorded)};
    });
    recorded = nullptr;
  }
  return recorded;
}

void Replay::Wrote(std::uint32_t port, std::uint8_t value, std::int64_t nowUs) {
  constexpr std::size_t kWrite = kIndexOf<driver::operations::OutPortB>;
  Queue& queue = queues_[{kWrite, port, false}];
  const std::string name = NameOf(kWrite, port);
  if (const Call* recorded = Take(queue, nowUs)) {
    if (recorded->written == value) return;
    Diverge(kWroteOther, CardOfPort(port), kWrite, port, nowUs, recorded->line, [&] {
      return Divergences::Words{"the panel wrote " + Byte(value) + " with " + name +
                                    " where the recorded session wrote " + Byte(recorded->written) +
                                    " (line " + std::to_string(recorded->line) + ")",
                                "writes with " + name + " of other values than the recorded"};
    });
    return;
  }
  // The port holds its last recorded value already.
  if (!queue.recorded.empty() && queue.recorded.back()->written == value) return;
  const std::size_t held = queue.recorded.size();
  Diverge(kWroteBeyond, CardOfPort(port), kWrite, port, nowUs, 0, [&] {
    return Divergences::Words{
        "the panel wrote " + Byte(value) + " with " + name + ", which the recorded session " +
            (held == 0 ? std::string("never asked")
                       : "asked only " + Plural(held, "time", "times") + ", the last writing " +
                             Byte(queue.recorded.back()->written) + " (line " +
                             std::to_string(queue.recorded.back()->line) + ")"),
        "writes with " + name + " of other values, beyond the recorded " + std::to_string(held)};
  });
}

void Replay::Pending(std::int32_t card, const Call& recorded, const void* wait,
                     std::int64_t nowUs) {
  const auto index = static_cast<std::size_t>(card);
  if (index >= pending_.size()) return;
  PendingWait pending{&recorded, wait, nowUs, std::nullopt, nullptr};
  if (!IsAborted(recorded)) {
    const Call* cause = CauseOf(recorded);
    if (cause != nullptr && !causesMadeUs_.at(cause)) {
      pending.awaiting = cause;
    } else {
      pending.dueUs = DueUs(recorded, nowUs, cause);
    }
  }
  pending_[index] = pending;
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
  if (!pending.dueUs && pending.awaiting == nullptr) return;
  const Call& recorded = *pending.recorded;
  if (pending.awaiting != nullptr) waitedFor_.try_emplace(pending.awaiting, recorded.returnUs);
  Diverge(kAbortedEarly, card, recorded.operation, card, nowUs, recorded.line, [&] {
    std::string one = "the panel aborted " + At(recorded) + " " + Seconds(nowUs - pending.beganUs) +
                      " after it began; the recorded one " + Ending(recorded) + " after " +
                      Lasted(recorded);
    if (pending.awaiting != nullptr)
      one += ", and this one waited for the panel to " + Making(*pending.awaiting);
    return Divergences::Words{std::move(one),
                              NameOf(recorded) +
                                  " aborted that returned or failed in the recorded "
                                  "session"};
  });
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
  Diverge(kLost, due.card, 0, due.card, due.atUs, due.line, [&] {
    return Divergences::Words{"the panel did not receive the interrupt of card " +
                                  std::to_string(due.card) + " (line " + std::to_string(due.line) +
                                  "): no wait was pending",
                              "interrupts not received: no wait was pending"};
  });
}

template <class MakeWords>
void Replay::Diverge(int what, std::int64_t card, std::size_t operation, std::int64_t on,
                     std::int64_t nowUs, std::uint32_t line, const MakeWords& words) {
  divergences_.Add({what, card, operation, on}, nowUs - startUs_, line, [&] {
    Divergences::Words made = words();
    made.one = "at " + SinceStart(nowUs) + ": " + made.one;
    return made;
  });
}

std::string Replay::SinceStart(std::int64_t nowUs) const { return Seconds(nowUs - startUs_); }

std::int64_t Replay::CardOfPort(std::int64_t port) const {
  for (std::size_t card = 0; card < bases_.size(); ++card) {
    if (bases_[card] != 0 && port >= bases_[card] && port < bases_[card] + driver::kCardPortCount)
      return static_cast<std::int64_t>(card);
  }
  return -1;
}

std::int64_t Replay::CardOf(const Call& call) const {
  if (IsPort(call.operation)) return CardOfPort(call.on);
  return call.on < static_cast<std::int64_t>(bases_.size()) ? call.on : -1;
}

// Every recorded call the panel did not make, a run of them on one queue as one entry. A port
// read left unmade that would have answered what the last one made answered, or a write of
// what the last one made wrote, changes nothing the panel could see.
Divergences Replay::Unmade() const {
  struct Entry {
    const Call* first;
    const Call* last;
    std::size_t count;
    int what;
  };
  // The causes waits waited for in vain: an aborted one's, and those still pending.
  std::map<const Call*, std::int64_t> waitedFor = waitedFor_;
  for (const std::optional<PendingWait>& pending : pending_) {
    if (pending && pending->awaiting != nullptr)
      waitedFor.try_emplace(pending->awaiting, pending->recorded->returnUs);
  }
  std::vector<Entry> entries;
  for (const auto& [key, queue] : queues_) {
    if (settings_.loop && queue.asked > 0) continue;
    Entry run{nullptr, nullptr, 0, 0};
    const auto flush = [&] {
      if (run.count > 0) entries.push_back(run);
      run = {nullptr, nullptr, 0, 0};
    };
    for (std::size_t index = queue.asked; index < queue.recorded.size(); ++index) {
      const Call& call = *queue.recorded[index];
      if (queue.asked > 0 && IsPort(call.operation)) {
        const Call& made = *queue.recorded[queue.asked - 1];
        if (call.result == made.result && call.written == made.written) continue;
      }
      int what = kNotAsked;
      if (waitedFor.contains(&call)) {
        what = kCauseNotMade;
      } else if (call.IsWait()) {
        what = IsRefusal(call) ? kRefusalNotMet : kNotBegun;
      }
      // A cause a wait waited for is an entry of its own, to name the wait.
      if (run.count > 0 && (what != run.what || what == kCauseNotMade)) flush();
      if (run.count == 0) run = {&call, &call, 0, what};
      run.last = &call;
      ++run.count;
    }
    flush();
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.first->line < b.first->line; });
  Divergences unmade;
  for (const Entry& entry : entries) {
    const Call& call = *entry.first;
    unmade.Add({entry.what, CardOf(call), call.operation, call.on}, entry.count, call.callUs,
               entry.last->callUs, call.line, entry.last->line, [&] {
                 const std::string name = NameOf(call);
                 std::string one =
                     IsRefusal(call)
                         ? "the panel met no refusal of " + At(call) +
                               ": the recorded session began it at " + Seconds(call.callUs) +
                               " while card " + std::to_string(call.on) +
                               " had a request pending, and it was refused"
                         : "the panel did not " + Making(call) + ", which the recorded session " +
                               (call.IsWait() ? "began" : "asked") + " at " + Seconds(call.callUs);
                 if (entry.what == kCauseNotMade)
                   one += ", which the interrupt at " + Seconds(waitedFor.at(&call)) + " followed";
                 return Divergences::Words{
                     std::move(one),
                     entry.what == kRefusalNotMet
                         ? "recorded refusals of " + name + " for a request pending never met"
                         : "recorded " + name + (call.IsWait() ? " never begun" : " never asked")};
               });
  }
  for (std::size_t card = 0; card < pending_.size(); ++card) {
    const std::optional<PendingWait>& pending = pending_[card];
    if (!pending || (!pending->dueUs && pending->awaiting == nullptr)) continue;
    const Call& recorded = *pending->recorded;
    unmade.Add({kLeftPending, static_cast<std::int64_t>(card), recorded.operation, recorded.on},
               recorded.callUs, recorded.line, [&] {
                 std::string one = "the panel left " + At(recorded) +
                                   " pending; the recorded one " + Ending(recorded) + " after " +
                                   Lasted(recorded);
                 if (pending->awaiting != nullptr)
                   one += ", and this one waited for the panel to " + Making(*pending->awaiting);
                 return Divergences::Words{std::move(one), NameOf(recorded) + " left pending"};
               });
  }
  return unmade;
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
    line += "; " + At(*pending.recorded) + " pending, which ";
    if (pending.dueUs) {
      line += "ends in " + Seconds(std::max<std::int64_t>(*pending.dueUs - nowUs, 0)) +
              " (the recorded one " + Ending(*pending.recorded) + ")";
    } else if (pending.awaiting != nullptr) {
      line += "waits for the panel to " + Making(*pending.awaiting) +
              ", which the recorded one followed";
    } else {
      line += "waits for the panel to abort";
    }
  }
  if (next != nullptr && IsRefusal(*next)) {
    line += "; next " + At(*next) +
            ", a refusal, which waits for the panel to begin it while a request is pending";
  } else if (next != nullptr) {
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
      "replaying the recording started " + Printable(recording_->header.started) + ", " +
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
  Divergences divergences = divergences_;
  if (final) divergences.Append(Unmade());
  if (divergences.Count() == 0) {
    lines.emplace_back(final || answered >= held || settings_.loop
                           ? std::string("no divergence")
                           : "no divergence so far, " +
                                 Plural(held - answered, "recorded call", "recorded calls") +
                                 " still to come");
    return lines;
  }
  const std::vector<std::string> shown = divergences.Lines(kMostDivergences);
  lines.insert(lines.end(), shown.begin(), shown.end());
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
