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
// The recorded calls a replay holds at most, some tens of MiB; a recorded call this many lines
// behind the last one the panel made is passed.
constexpr std::size_t kMostHeld = std::size_t{1} << 18;
// How far past a wait's return the recording is read for its cause: the window's calls return
// within it.
constexpr std::int64_t kCauseLookaheadUs = 200'000;
// On the clock, how long before the bank's time reaches the part read the reading goes on.
constexpr std::int64_t kClockReadAheadUs = 1'000'000;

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

// Operations are compared by their index in driver::kOperations, the same index NameOf uses to
// look up the name.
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
  // A nonzero result is success, whatever lastError holds; the error is read only for a wait that
  // returned 0.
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
    : settings_(settings),
      started_(settings.recording->header.started),
      warnings_(settings.recording->warnings),
      rest_(settings.recording->rest),
      startUs_(startUs),
      lengthUs_(settings.recording->lengthUs),
      bases_(settings.recording->cards.size(), 0),
      pending_(settings.recording->cards.size()) {
  const Recording& recording = *settings.recording;
  settings_.recording.reset();  // what the replay needs of it, it holds itself
  for (const Call& call : recording.calls) {
    const auto card = static_cast<std::size_t>(call.on);
    if (Is<driver::operations::QueryCardInfo>(call) && call.result != 0 && call.on >= 0 &&
        card < bases_.size() && bases_[card] == 0) {
      bases_[card] = call.query.base;
    }
  }
  if (settings_.timing == ReplayTiming::Clock) {
    for (std::size_t card = 0; card < recording.cards.size(); ++card)
      timelines_.emplace_back(settings_, startUs, recording.lengthUs);
  }
  // The first part in the order the calls were made, the waits among the others.
  std::vector<const Call*> all;
  for (const Call& call : recording.calls) all.push_back(&call);
  for (const RecordedCard& card : recording.cards)
    for (const Call& wait : card.waits) all.push_back(&wait);
  std::stable_sort(all.begin(), all.end(),
                   [](const Call* a, const Call* b) { return a->callUs < b->callUs; });
  for (const Call* call : all) Add(*call);
  LetGoOfCauses();
}

// The causes a person brought about: the calls of the window's thread (the session's first
// call is its), but those the panel makes on its own, and each worker's first call (a worker
// starts at a click). A wait's cause is the latest of them on its card, or on no card, made
// before it returned: the cards are apart, so a click on one is no cause of another's events.
void Replay::Add(Call call) {
  lengthUs_ = std::max(lengthUs_, call.returnUs);
  // The waits of a card the recording's discovery did not find are none of the replay's.
  if (call.IsWait() && (call.on < 0 || call.on >= static_cast<std::int64_t>(pending_.size())))
    return;
  if (!windowThread_) windowThread_ = call.thread;
  bool cause = false;
  if (call.thread == *windowThread_) {
    cause = !IsPanelsOwn(call.operation);
    windowReadUs_ = std::max(windowReadUs_, call.returnUs);
  } else {
    const auto [last, first] = workerEnded_.try_emplace(call.thread, false);
    cause = first || last->second;
    last->second = EndsWorker(call);
  }
  if (cause && settings_.timing == ReplayTiming::Calls) {
    Call made = call;
    made.bytes = {};
    made.query = {};
    const auto [place, added] =
        causes_[CardOf(call)].try_emplace({call.callUs, call.line}, Cause{std::move(made), {}});
    causeOfLine_[call.line] = &place->second;
  }
  if (call.IsWait() && settings_.timing == ReplayTiming::Clock) {
    Timeline& timeline = timelines_[static_cast<std::size_t>(call.on)];
    if (call.result != 0) {
      timeline.Add({Is<driver::operations::COSWaitForIRQ>(call) ? Event::Kind::Inputs
                                                                : Event::Kind::Interrupt,
                    call.returnUs, call.bytes, 0, call.line});
    } else if (call.lastError != driver::kAborted && call.lastError != driver::kAlreadyPending) {
      timeline.Add({Event::Kind::Failure, call.returnUs, {}, call.lastError, call.line});
    }
  }
  Queue& queue = queues_[{call.operation, call.on, call.IsWait() && IsRefusal(call)}];
  // Lines come in the order the calls returned, which is mostly the order they were made. A
  // wait's place stays put: the bank holds the one pending.
  auto place = queue.held.end();
  if (!call.IsWait()) {
    const auto unasked =
        static_cast<std::ptrdiff_t>(std::max(queue.next, queue.first) - queue.first);
    while (place - queue.held.begin() > unasked && std::prev(place)->callUs > call.callUs) --place;
  }
  queue.held.insert(place, std::move(call));
  ++held_;
}

bool Replay::ReadOn() {
  if (!rest_) return false;
  const bool going = rest_->ReadOn([this](Call call) {
    Add(std::move(call));
    return std::string();
  });
  if (!going) {
    // Every warning of the reading, the first part's too; a problem ends the recording there.
    const RecordingLines& lines = rest_->Lines();
    warnings_ = lines.warnings;
    readProblem_ = lines.error;
    rest_.reset();
  }
  PassFarBehind();
  // On the clock, and for the verdict, the reading goes on whatever the panel asks.
  if (settings_.timing == ReplayTiming::Clock || ending_) PassOldest();
  LetGoOfCauses();
  return going;
}

template <class Enough>
void Replay::ReadOnUntil(const Enough& enough) {
  // A full window is read on no further: a call asked beyond it is one the recording does not
  // hold so near.
  while (!enough() && held_ < kMostHeld && ReadOn()) {
  }
}

void Replay::PassFarBehind() {
  if (settings_.loop) return;
  for (auto& [key, queue] : queues_) {
    bool passed = false;
    for (const Call* call = queue.At(queue.next);
         call != nullptr && std::uint64_t{call->line} + kMostHeld < answeredLine_;
         call = queue.At(queue.next)) {
      AddUnmade(queue, *call, passed_);
      ++queue.next;
      ++queue.passed;
      passed = true;
    }
    if (passed) LetGo(queue);
  }
}

void Replay::PassOldest() {
  if (settings_.loop || held_ <= kMostHeld) return;
  std::size_t excess = held_ - kMostHeld;
  while (excess > 0) {
    Queue* oldest = nullptr;
    std::uint32_t runnerUp = UINT32_MAX;
    for (auto& [key, queue] : queues_) {
      const Call* front = queue.At(queue.next);
      if (front == nullptr) continue;
      if (oldest == nullptr || front->line < oldest->At(oldest->next)->line) {
        if (oldest != nullptr) runnerUp = oldest->At(oldest->next)->line;
        oldest = &queue;
      } else {
        runnerUp = std::min(runnerUp, front->line);
      }
    }
    if (oldest == nullptr) return;
    for (const Call* call = oldest->At(oldest->next);
         excess > 0 && call != nullptr && call->line <= runnerUp; call = oldest->At(oldest->next)) {
      AddUnmade(*oldest, *call, passed_);
      ++oldest->next;
      ++oldest->passed;
      --excess;
    }
    LetGo(*oldest);
  }
}

void Replay::LetGo(Queue& queue) {
  if (settings_.loop) return;
  const auto pending = [&](const Call& call) {
    return std::any_of(pending_.begin(), pending_.end(),
                       [&](const auto& wait) { return wait && wait->recorded == &call; });
  };
  // The last one answered stays: it may be pending, and it stands past the queue's end.
  while (queue.held.size() > 1 && queue.first + 1 < queue.next && !pending(queue.held.front())) {
    queue.held.pop_front();
    ++queue.first;
    --held_;
  }
}

void Replay::LetGoOfCauses() {
  if (settings_.loop || causes_.empty()) return;
  // The waits still to come: those read and not begun, those pending, those not read yet.
  std::int64_t boundUs = lengthUs_ - kCauseLookaheadUs;
  for (const auto& [key, queue] : queues_) {
    const Call* next = queue.At(queue.next);
    if (next != nullptr && next->IsWait()) boundUs = std::min(boundUs, next->returnUs);
  }
  for (const std::optional<PendingWait>& pending : pending_)
    if (pending) boundUs = std::min(boundUs, pending->recorded->returnUs);
  // A cause with a later one made by then is no cause of theirs.
  for (auto& [card, causes] : causes_) {
    while (causes.size() > 1 && std::next(causes.begin())->first.first <= boundUs) {
      causeOfLine_.erase(causes.begin()->second.call.line);
      causes.erase(causes.begin());
    }
  }
}

const Call* Replay::Take(Queue& queue, std::int64_t nowUs) {
  ++queue.asked;
  const Call* recorded = nullptr;
  if (settings_.loop) {
    if (queue.Recorded() > 0) recorded = queue.At((queue.asked - 1) % queue.Recorded());
  } else {
    ReadOnUntil([&] { return queue.next < queue.Recorded(); });
    recorded = queue.At(queue.next);
    if (recorded != nullptr) ++queue.next;
  }
  if (recorded == nullptr) return nullptr;
  queue.made = {recorded->result, recorded->written};
  answeredLine_ = std::max<std::uint64_t>(answeredLine_, recorded->line);
  const auto cause = causeOfLine_.find(recorded->line);
  if (cause != causeOfLine_.end() && !cause->second->madeUs) {
    cause->second->madeUs = nowUs;
    for (std::optional<PendingWait>& pending : pending_) {
      if (!pending || pending->awaiting != cause->second) continue;
      pending->dueUs = DueUs(*pending->recorded, pending->beganUs, cause->second);
      pending->awaiting = nullptr;
      newDue_ = true;
    }
  }
  LetGo(queue);
  return recorded;
}

bool Replay::TakeNewDue() { return std::exchange(newDue_, false); }

const Replay::Cause* Replay::Latest(std::int64_t card, std::int64_t atUs) const {
  const auto found = causes_.find(card);
  if (found == causes_.end()) return nullptr;
  const Causes& made = found->second;
  const auto after = made.upper_bound({atUs, UINT32_MAX});
  return after == made.begin() ? nullptr : &std::prev(after)->second;
}

const Replay::Cause* Replay::CauseOf(const Call& wait) {
  if (IsRefusal(wait) || IsAborted(wait)) return nullptr;
  // A call of the window's thread made before the wait returned is read once that thread's next
  // call is, or soon after.
  ReadOnUntil([&] {
    return windowReadUs_ > wait.returnUs || lengthUs_ > wait.returnUs + kCauseLookaheadUs;
  });
  const Cause* cause = Latest(wait.on, wait.returnUs);
  const Cause* ofNoCard = Latest(-1, wait.returnUs);
  if (cause == nullptr || (ofNoCard != nullptr && ofNoCard->call.callUs > cause->call.callUs))
    cause = ofNoCard;
  return cause != nullptr && cause->call.line == wait.line ? nullptr : cause;
}

std::int64_t Replay::Scaled(std::int64_t recordedUs) const {
  return settings_.speed == 0 ? 0 : std::llround(static_cast<double>(recordedUs) / settings_.speed);
}

std::int64_t Replay::DueUs(const Call& wait, std::int64_t beganUs, const Cause* cause) const {
  const std::int64_t own = beganUs + Scaled(wait.returnUs - wait.callUs);
  if (cause == nullptr) return own;
  return std::max(own, *cause->madeUs + Scaled(wait.returnUs - cause->call.callUs));
}

const Call* Replay::Answer(std::size_t operation, std::int64_t on, std::int64_t nowUs) {
  Queue& queue = queues_[{operation, on, false}];
  if (const Call* recorded = Take(queue, nowUs)) return recorded;
  // Past its recorded calls, a port's last read stands, and a pet answers nothing the panel
  // uses: the panel's own timer pets as long as the person takes.
  if ((operation == kIndexOf<driver::operations::InPortB> ||
       operation == kIndexOf<driver::operations::WDGPet>)&&!queue.held.empty()) {
    return &queue.held.back();
  }
  const std::size_t held = queue.Recorded();
  const std::int64_t card = IsPort(operation) ? CardOfPort(on) : on;
  Diverge(kAskedBeyond, card, operation, on, nowUs, 0, [&] {
    const std::string name = NameOf(operation, on);
    return Divergences::Words{
        "the panel asked " + name + ", which the recorded session " +
            (held == 0 ? std::string("never asked")
                       : "asked only " + Plural(held, "time", "times") + " (the last at line " +
                             std::to_string(queue.held.back().line) + ")"),
        "calls of " + name + " beyond the recorded " + std::to_string(held)};
  });
  return nullptr;
}

const Call* Replay::BeginWait(std::size_t operation, std::int32_t card, std::uint32_t groups,
                              bool refused, std::int64_t nowUs) {
  Queue& queue = queues_[{operation, card, refused}];
  const Call* recorded = Take(queue, nowUs);
  const std::string name = NameOf(operation, card, groups);
  const std::size_t held = queue.Recorded();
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
  if (!queue.held.empty() && queue.held.back().written == value) return;
  const std::size_t held = queue.Recorded();
  Diverge(kWroteBeyond, CardOfPort(port), kWrite, port, nowUs, 0, [&] {
    return Divergences::Words{
        "the panel wrote " + Byte(value) + " with " + name + ", which the recorded session " +
            (held == 0 ? std::string("never asked")
                       : "asked only " + Plural(held, "time", "times") + ", the last writing " +
                             Byte(queue.held.back().written) + " (line " +
                             std::to_string(queue.held.back().line) + ")"),
        "writes with " + name + " of other values, beyond the recorded " + std::to_string(held)};
  });
}

void Replay::Pending(std::int32_t card, const Call& recorded, const void* wait,
                     std::int64_t nowUs) {
  const auto index = static_cast<std::size_t>(card);
  if (index >= pending_.size()) return;
  // Pending before its cause is looked for: the reading on that it may take lets go of no call
  // and no cause a pending wait holds.
  std::optional<PendingWait>& pending = pending_[index];
  pending = PendingWait{&recorded, wait, nowUs, std::nullopt, nullptr};
  if (IsAborted(recorded)) return;
  const Cause* cause = CauseOf(recorded);
  if (cause != nullptr && !cause->madeUs) {
    pending->awaiting = cause;
  } else {
    pending->dueUs = DueUs(recorded, nowUs, cause);
  }
}

void Replay::Ended(std::int32_t card, const void* wait) {
  const auto index = static_cast<std::size_t>(card);
  // The wait's address must match, so that an older wait returning late cannot clear the slot of a
  // newer one on the same card. If TakeDue or Aborted has already emptied the slot, this does
  // nothing.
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
  if (pending.awaiting != nullptr)
    waitedFor_.try_emplace(pending.awaiting->call.line, recorded.returnUs);
  Diverge(kAbortedEarly, card, recorded.operation, card, nowUs, recorded.line, [&] {
    std::string one = "the panel aborted " + At(recorded) + " " + Seconds(nowUs - pending.beganUs) +
                      " after it began; the recorded one " + Ending(recorded) + " after " +
                      Lasted(recorded);
    if (pending.awaiting != nullptr)
      one += ", and this one waited for the panel to " + Making(pending.awaiting->call);
    return Divergences::Words{std::move(one),
                              NameOf(recorded) +
                                  " aborted that returned or failed in the recorded "
                                  "session"};
  });
}

std::optional<std::int64_t> Replay::EndingDueUs() const {
  std::optional<std::int64_t> next;
  const auto consider = [&](std::optional<std::int64_t> atUs) {
    if (atUs && (!next || *atUs < *next)) next = atUs;
  };
  for (const std::optional<PendingWait>& pending : pending_)
    if (pending) consider(pending->dueUs);
  for (const Timeline& timeline : timelines_) consider(timeline.NextDueUs());
  return next;
}

std::optional<std::int64_t> Replay::ReadOnDueUs() const {
  if (!rest_ || settings_.timing != ReplayTiming::Clock) return std::nullopt;
  return startUs_ +
         std::llround(static_cast<double>(lengthUs_ - kClockReadAheadUs) / settings_.speed);
}

std::optional<std::int64_t> Replay::NextDueUs() const {
  const std::optional<std::int64_t> ending = EndingDueUs();
  const std::optional<std::int64_t> reading = ReadOnDueUs();
  if (!ending || !reading) return ending ? ending : reading;
  return std::min(*ending, *reading);
}

bool Replay::TakeDue(std::int64_t nowUs, Due& due) {
  if (const std::optional<std::int64_t> reading = ReadOnDueUs(); reading && *reading <= nowUs)
    ReadOn();
  const std::optional<std::int64_t> next = EndingDueUs();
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
    const Event& event = timeline.Take();
    due = {static_cast<std::int32_t>(card),
           nullptr,
           event.kind,
           &event.inputs,
           event.error,
           event.line,
           *next};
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

std::map<std::uint32_t, std::int64_t> Replay::WaitedFor() const {
  std::map<std::uint32_t, std::int64_t> waitedFor = waitedFor_;
  for (const std::optional<PendingWait>& pending : pending_) {
    if (pending && pending->awaiting != nullptr)
      waitedFor.try_emplace(pending->awaiting->call.line, pending->recorded->returnUs);
  }
  return waitedFor;
}

int Replay::UnmadeKind(const Call& call,
                       const std::map<std::uint32_t, std::int64_t>& waitedFor) const {
  if (waitedFor.contains(call.line)) return kCauseNotMade;
  if (call.IsWait()) return IsRefusal(call) ? kRefusalNotMet : kNotBegun;
  return kNotAsked;
}

// A port read left unmade that would have answered what the last one made answered, or a write
// of what the last one made wrote, changes nothing the panel could see.
void Replay::AddUnmade(const Queue& queue, const Call& call, Divergences& into) const {
  if (queue.made && IsPort(call.operation) && call.result == queue.made->first &&
      call.written == queue.made->second) {
    return;
  }
  const std::map<std::uint32_t, std::int64_t> waitedFor = WaitedFor();
  const int what = UnmadeKind(call, waitedFor);
  into.Add({what, CardOf(call), call.operation, call.on}, call.callUs, call.line, [&] {
    const std::string name = NameOf(call);
    std::string one = IsRefusal(call)
                          ? "the panel met no refusal of " + At(call) +
                                ": the recorded session began it at " + Seconds(call.callUs) +
                                " while card " + std::to_string(call.on) +
                                " had a request pending, and it was refused"
                          : "the panel did not " + Making(call) + ", which the recorded session " +
                                (call.IsWait() ? "began" : "asked") + " at " + Seconds(call.callUs);
    if (what == kCauseNotMade)
      one += ", which the interrupt at " + Seconds(waitedFor.at(call.line)) + " followed";
    return Divergences::Words{
        std::move(one),
        what == kRefusalNotMet
            ? "recorded refusals of " + name + " for a request pending never met"
            : "recorded " + name + (call.IsWait() ? " never begun" : " never asked")};
  });
}

// Every recorded call held that the panel did not make, in the order of their lines; a run of
// them on one queue counts as one.
Divergences Replay::Unmade() const {
  std::vector<std::pair<const Queue*, const Call*>> left;
  for (const auto& [key, queue] : queues_) {
    if (settings_.loop && queue.asked > 0) continue;
    for (std::size_t place = std::max(queue.next, queue.first); place < queue.Recorded(); ++place)
      left.emplace_back(&queue, queue.At(place));
  }
  std::sort(left.begin(), left.end(),
            [](const auto& a, const auto& b) { return a.second->line < b.second->line; });
  Divergences unmade;
  for (const auto& [queue, call] : left) AddUnmade(*queue, *call, unmade);
  for (std::size_t card = 0; card < pending_.size(); ++card) {
    const std::optional<PendingWait>& pending = pending_[card];
    if (!pending || (!pending->dueUs && pending->awaiting == nullptr)) continue;
    const Call& recorded = *pending->recorded;
    unmade.Add(
        {kLeftPending, static_cast<std::int64_t>(card), recorded.operation, recorded.on},
        recorded.callUs, recorded.line, [&] {
          std::string one = "the panel left " + At(recorded) + " pending; the recorded one " +
                            Ending(recorded) + " after " + Lasted(recorded);
          if (pending->awaiting != nullptr)
            one += ", and this one waited for the panel to " + Making(pending->awaiting->call);
          return Divergences::Words{std::move(one), NameOf(recorded) + " left pending"};
        });
  }
  return unmade;
}

std::size_t Replay::Answered(const Queue& queue) const {
  std::size_t answered =
      settings_.loop ? std::min(queue.asked, queue.Recorded()) : queue.next - queue.passed;
  // A wait still pending is not answered yet.
  const Call* last = queue.next > 0 ? queue.At(queue.next - 1) : nullptr;
  for (const std::optional<PendingWait>& pending : pending_) {
    if (pending && answered > 0 && last != nullptr && pending->recorded == last) --answered;
  }
  return answered;
}

std::string Replay::CardLine(std::int64_t card, std::int64_t nowUs) const {
  std::size_t held = 0;
  std::size_t answered = 0;
  const Call* next = nullptr;
  for (const auto& [key, queue] : queues_) {
    if (queue.held.empty() || CardOf(queue.held.back()) != card) continue;
    held += queue.Recorded();
    answered += Answered(queue);
    const std::size_t place = settings_.loop ? queue.asked % queue.Recorded() : queue.next;
    const Call* waiting = queue.At(place);
    if (waiting != nullptr && (next == nullptr || waiting->line < next->line)) next = waiting;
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
      line += "waits for the panel to " + Making(pending.awaiting->call) +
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

std::vector<std::string> Replay::Describe(std::int64_t nowUs, bool final) {
  // Every recorded call the panel did not make is in the verdict, to the recording's end.
  if (final) {
    ending_ = true;
    while (ReadOn()) {
    }
  }
  char speed[32];
  std::snprintf(speed, sizeof speed, "%g", settings_.speed);
  std::vector<std::string> lines{
      "replaying the recording started " + Printable(started_) + ", " +
      (settings_.timing == ReplayTiming::Calls ? "each call as recorded" : "on the clock") +
      ", at speed " + speed + (settings_.loop ? ", looping" : "") + ", " + SinceStart(nowUs) +
      " in"};
  lines.insert(lines.end(), warnings_.begin(), warnings_.end());
  for (std::size_t card = 0; card < pending_.size(); ++card)
    lines.push_back(CardLine(static_cast<std::int64_t>(card), nowUs));
  lines.push_back(CardLine(-1, nowUs));
  std::size_t held = 0;
  std::size_t answered = 0;
  for (const auto& [key, queue] : queues_) {
    held += queue.Recorded();
    answered += Answered(queue);
  }
  lines.push_back("total: " + std::to_string(answered) + " of " +
                  Plural(held, "recorded call", "recorded calls") + " answered");
  Divergences divergences = divergences_;
  divergences.Append(passed_);
  if (final) divergences.Append(Unmade());
  // A recording that could not be read to its end holds no verdict past its problem.
  if (!readProblem_.empty()) lines.push_back(readProblem_);
  if (divergences.Count() == 0 && !readProblem_.empty()) {
    lines.emplace_back("the recording could not be read on: no divergence up to that line");
    return lines;
  }
  if (divergences.Count() == 0) {
    lines.emplace_back(final || (answered >= held && !rest_) || settings_.loop
                           ? std::string("no divergence")
                           : "no divergence so far, " +
                                 Plural(held - answered, "recorded call", "recorded calls") +
                                 " still to come" +
                                 (rest_ ? ", and the rest of the recording" : ""));
    return lines;
  }
  const std::vector<std::string> shown = divergences.Lines(kMostDivergences);
  lines.insert(lines.end(), shown.begin(), shown.end());
  return lines;
}

// Each output may be null and is then skipped. The outputs are written even when the recorded call
// returned 0.
std::uint32_t AnswerQuery(const Call& call, std::uint32_t* deviceId, std::uint32_t* base,
                          std::uint32_t* nameSize, char* name) {
  const QueryAnswer& answer = call.query;
  if (deviceId != nullptr) *deviceId = answer.deviceId;
  if (base != nullptr) *base = answer.base;
  if (nameSize != nullptr) {
    // On entry *nameSize is the room in `name`, so the copy must come before it is overwritten
    // with the recorded size. With room for 8 bytes at most 8 are copied, and no terminator is
    // added.
    if (name != nullptr)
      std::copy_n(answer.name.begin(), std::min<std::size_t>(answer.name.size(), *nameSize), name);
    *nameSize = answer.nameSize;
  }
  return static_cast<std::uint32_t>(call.result);
}

}  // namespace cardsim::replay
