#pragma once

// A replay's answers to the panel's calls, and its verdict. The k-th call of an operation on a
// card or a port answers as the k-th recorded one; a call the recording does not hold is a
// divergence, and so is a recorded call the panel never makes. A recorded refusal of a second
// request answers only a wait the bank refuses itself. How waits end depends on the timing: with
// calls timing each replayed wait ends as its recorded one did, timed from its cause (the latest
// recorded call the person brought about before it ended) and never before its own duration;
// with clock timing each card's recorded events fall due on their own, from the replay's start.
// Not thread-safe: the bank's mutex guards it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/files/RecordingModel.h"
#include "sim/files/Scenario.h"
#include "sim/replay/Divergences.h"
#include "sim/replay/Timeline.h"

namespace cardsim::replay {

// Something the bank is to do to a card now: end a wait as a recorded one ended.
struct Due {
  std::int32_t card = 0;
  const void* wait = nullptr;  // the replayed wait it ends; null: whichever wait is pending
  Event::Kind kind = Event::Kind::Interrupt;
  const std::vector<std::uint8_t>* inputs = nullptr;  // Inputs
  std::uint32_t error = 0;                            // Failure
  std::uint32_t line = 0;                             // the recorded call's or event's
  std::int64_t atUs = 0;                              // when it fell due
};

class Replay {
 public:
  Replay(const ReplaySettings& settings, std::int64_t startUs);

  ReplayTiming Timing() const { return settings_.timing; }

  // The recorded call the panel's call answers as, or null when the recording holds none (a
  // divergence): the bank then answers by default. Past a port's recorded reads, or the
  // card's recorded pets, the last one stands.
  template <class Operation>
  const Call* Answer(std::int64_t on, std::int64_t nowUs) {
    return Answer(kIndexOf<Operation>, on, nowUs);
  }
  // The same for a wait begun on the card; `refused`: the card has a request pending, so the
  // bank refuses it, and only a recorded refusal answers it.
  template <class Operation>
  const Call* BeginWait(std::int32_t card, std::uint32_t groups, bool refused, std::int64_t nowUs) {
    return BeginWait(kIndexOf<Operation>, card, groups, refused, nowUs);
  }
  // The panel wrote `value` to `port`. Past the port's recorded writes, one of its last recorded
  // value changes nothing.
  void Wrote(std::uint32_t port, std::uint8_t value, std::int64_t nowUs);
  // Whether a call since the last asking made a recorded cause, so that a wait waiting for it
  // now has its time: the bank then schedules anew.
  bool TakeNewDue();

  // Calls timing: the recorded wait `recorded` is replayed by the panel's wait `wait`, pending
  // from `nowUs`; it ends as the recorded one did, unless that one was aborted: as long after
  // the panel made its cause as in the recorded session, and never before its own duration.
  void Pending(std::int32_t card, const Call& recorded, const void* wait, std::int64_t nowUs);
  // The replayed wait has returned, however it ended.
  void Ended(std::int32_t card, const void* wait);
  // The card's pending request was aborted by the panel.
  void Aborted(std::int32_t card, std::int64_t nowUs);

  // When the next wait ending or event falls due, if any.
  std::optional<std::int64_t> NextDueUs() const;
  // Takes the first one due by `nowUs`; false when none is.
  bool TakeDue(std::int64_t nowUs, Due& due);
  // Clock timing: the event came with no wait pending, and was lost.
  void Lost(const Due& due);

  // Lines for a person: the replay, each card's place in the recording, and the divergences.
  // `final`: the panel is gone, so every recorded call it did not make is one.
  std::vector<std::string> Describe(std::int64_t nowUs, bool final) const;

 private:
  struct Queue {
    std::vector<const Call*> recorded;
    std::vector<const Call*> causes;  // a wait queue's: each recorded wait's cause, or null
    std::size_t asked = 0;
  };
  struct PendingWait {
    const Call* recorded;
    const void* wait;
    std::int64_t beganUs;
    std::optional<std::int64_t> dueUs;  // none: it waits for the panel to abort it, or
    const Call* awaiting;               // for this cause, which the panel has not made yet
  };
  // Operation, card or port, and for a wait whether it is a refusal of a second request.
  using Key = std::tuple<std::size_t, std::int64_t, bool>;

  const Call* Answer(std::size_t operation, std::int64_t on, std::int64_t nowUs);
  const Call* BeginWait(std::size_t operation, std::int32_t card, std::uint32_t groups,
                        bool refused, std::int64_t nowUs);
  // Finds each recorded wait's cause.
  void FindCauses();
  // The next recorded call of the queue, counted as asked; null past its end.
  const Call* Take(Queue& queue, std::int64_t nowUs);
  // The recorded wait's cause, if it has one other than itself.
  const Call* CauseOf(const Call& wait) const;
  // When the recorded wait replayed from `beganUs` ends, once its cause is made.
  std::int64_t DueUs(const Call& wait, std::int64_t beganUs, const Call* cause) const;
  std::int64_t Scaled(std::int64_t recordedUs) const;
  // The card a recorded call belongs to: its own, or the one whose ports it reaches; -1: none.
  std::int64_t CardOf(const Call& call) const;
  std::int64_t CardOfPort(std::int64_t port) const;
  template <class MakeWords>
  void Diverge(int what, std::int64_t card, std::size_t operation, std::int64_t on,
               std::int64_t nowUs, std::uint32_t line, const MakeWords& words);
  Divergences Unmade() const;
  // How many of the queue's recorded calls have been answered: asked, and ended if a wait.
  std::size_t Answered(const Queue& queue) const;
  std::string CardLine(std::int64_t card, std::int64_t nowUs) const;
  std::string SinceStart(std::int64_t nowUs) const;

  std::shared_ptr<const Recording> recording_;
  ReplaySettings settings_;
  std::int64_t startUs_;
  std::map<Key, Queue> queues_;
  std::vector<std::uint32_t> bases_;                 // per card, from its recorded query
  std::vector<std::optional<PendingWait>> pending_;  // per card, calls timing
  std::vector<Timeline> timelines_;                  // per card, clock timing
  // Every recorded cause, and when the panel made it.
  std::unordered_map<const Call*, std::optional<std::int64_t>> causesMadeUs_;
  // A cause an aborted wait waited for in vain, and when that wait's recorded one returned.
  std::map<const Call*, std::int64_t> waitedFor_;
  bool newDue_ = false;
  Divergences divergences_;
};

// A recorded answer of QueryCardInfo, written to the caller's outputs as the driver wrote them.
std::uint32_t AnswerQuery(const Call& call, std::uint32_t* deviceId, std::uint32_t* base,
                          std::uint32_t* nameSize, char* name);

}  // namespace cardsim::replay
