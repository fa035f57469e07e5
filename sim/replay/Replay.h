#pragma once

// A replay's answers to the panel's calls, and its verdict. The k-th call of an operation on a
// card or a port answers as the k-th recorded one; a call the recording does not hold is a
// divergence, and so is a recorded call the panel never makes. A recorded refusal of a second
// request answers only a wait the bank refuses itself. How waits end depends on the timing: with
// calls timing each replayed wait ends as its recorded one did, timed from its cause (the latest
// recorded call the person brought about before it ended) and never before its own duration;
// with clock timing each card's recorded events fall due on their own, from the replay's start.
// The recording is read as the replay goes, a piece at a time, and a recorded call is let go
// once it is answered, so the replay holds a window of the recording, whatever its length: a
// queue is read on when the panel's call finds it empty (calls timing) or when the bank's time
// reaches the part read (clock timing). The recorded calls the panel falls too far behind on
// are passed, each a divergence, so that the window stays within its bound.
// Not thread-safe: the bank's mutex guards it.

#include <cstddef>
#include <cstdint>
#include <deque>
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

  // When the next wait ending or event falls due, or the reading goes on, if ever.
  std::optional<std::int64_t> NextDueUs() const;
  // Takes the first one due by `nowUs`; false when none is.
  bool TakeDue(std::int64_t nowUs, Due& due);
  // Clock timing: the event came with no wait pending, and was lost.
  void Lost(const Due& due);

  // Lines for a person: the replay, each card's place in the recording, and the divergences.
  // `final`: the panel is gone, so every recorded call it did not make is one; the rest of the
  // recording is read for them.
  std::vector<std::string> Describe(std::int64_t nowUs, bool final);

 private:
  // A queue's recorded calls, by their place among its own: those from `first` on are held.
  struct Queue {
    std::deque<Call> held;
    std::size_t first = 0;
    std::size_t next = 0;    // the place of the next one to answer
    std::size_t asked = 0;   // the panel's calls
    std::size_t passed = 0;  // passed unasked, to keep the window within its bound
    // What the last one answered said, for a port's calls left unmade after it.
    std::optional<std::pair<double, std::uint32_t>> made;

    std::size_t Recorded() const { return first + held.size(); }
    const Call* At(std::size_t place) const {
      return place >= first && place < Recorded() ? &held[place - first] : nullptr;
    }
  };
  // A call the person brought about, and when the panel made it.
  struct Cause {
    Call call;  // without its buffers
    std::optional<std::int64_t> madeUs;
  };
  struct PendingWait {
    const Call* recorded;
    const void* wait;
    std::int64_t beganUs;
    std::optional<std::int64_t> dueUs;  // none: it waits for the panel to abort it, or
    const Cause* awaiting;              // for this cause, which the panel has not made yet
  };
  // Operation, card or port, and for a wait whether it is a refusal of a second request.
  using Key = std::tuple<std::size_t, std::int64_t, bool>;
  // A card's causes (-1: of no card) in the order they were made: call time, then line.
  using Causes = std::map<std::pair<std::int64_t, std::uint32_t>, Cause>;

  const Call* Answer(std::size_t operation, std::int64_t on, std::int64_t nowUs);
  const Call* BeginWait(std::size_t operation, std::int32_t card, std::uint32_t groups,
                        bool refused, std::int64_t nowUs);
  // A recorded call read: into its queue, its card's timeline, and the causes if it is one.
  void Add(Call call);
  // Reads one more piece of the recording, and keeps the window within its bound; false once
  // the recording has ended.
  bool ReadOn();
  // Reads on until `enough` holds, the recording ends, or the window is full.
  template <class Enough>
  void ReadOnUntil(const Enough& enough);
  // Passes the unasked recorded calls far behind the last one the panel made.
  void PassFarBehind();
  // Passes the oldest unasked recorded calls while the window holds more than its bound.
  void PassOldest();
  // Lets go of the queue's calls that are answered and needed no more.
  void LetGo(Queue& queue);
  // Lets go of the causes no wait still to come can have.
  void LetGoOfCauses();
  // The next recorded call of the queue, counted as asked; null past its end.
  const Call* Take(Queue& queue, std::int64_t nowUs);
  // The recorded wait's cause, if it has one other than itself.
  const Cause* CauseOf(const Call& wait);
  // The latest cause on `card` made by `atUs`, or null.
  const Cause* Latest(std::int64_t card, std::int64_t atUs) const;
  // When the recorded wait replayed from `beganUs` ends, once its cause is made.
  std::int64_t DueUs(const Call& wait, std::int64_t beganUs, const Cause* cause) const;
  std::int64_t Scaled(std::int64_t recordedUs) const;
  // When the next wait ending or event falls due; when the reading goes on, on the clock.
  std::optional<std::int64_t> EndingDueUs() const;
  std::optional<std::int64_t> ReadOnDueUs() const;
  // The card a recorded call belongs to: its own, or the one whose ports it reaches; -1: none.
  std::int64_t CardOf(const Call& call) const;
  std::int64_t CardOfPort(std::int64_t port) const;
  template <class MakeWords>
  void Diverge(int what, std::int64_t card, std::size_t operation, std::int64_t on,
               std::int64_t nowUs, std::uint32_t line, const MakeWords& words);
  // The kind of divergence a recorded call left unmade is.
  int UnmadeKind(const Call& call, const std::map<std::uint32_t, std::int64_t>& waitedFor) const;
  // The lines of the causes waits waited for in vain, an aborted one's and those still pending,
  // and when each wait's recorded one returned.
  std::map<std::uint32_t, std::int64_t> WaitedFor() const;
  // Adds the recorded call left unmade to `into`, unless it changes nothing the panel sees.
  void AddUnmade(const Queue& queue, const Call& call, Divergences& into) const;
  Divergences Unmade() const;
  // How many of the queue's recorded calls have been answered: asked, and ended if a wait.
  std::size_t Answered(const Queue& queue) const;
  std::string CardLine(std::int64_t card, std::int64_t nowUs) const;
  std::string SinceStart(std::int64_t nowUs) const;

  ReplaySettings settings_;
  std::string started_;  // the recording's wall-clock start
  std::vector<std::string> warnings_;
  std::string readProblem_;              // "name:LINE: problem" of a line past the first part
  std::shared_ptr<RecordingRest> rest_;  // the recording still to read; none once all is read
  std::int64_t startUs_;
  std::int64_t lengthUs_;  // of what is read
  std::map<Key, Queue> queues_;
  std::size_t held_ = 0;              // recorded calls held, over every queue
  std::uint64_t answeredLine_ = 0;    // the latest line of a recorded call the panel made
  bool ending_ = false;               // the panel is gone: the rest is read for the verdict
  std::vector<std::uint32_t> bases_;  // per card, from its recorded query
  std::vector<std::optional<PendingWait>> pending_;  // per card, calls timing
  std::vector<Timeline> timelines_;                  // per card, clock timing
  // The causes, and the thread that made each one's last call and whether it ended a worker.
  std::optional<std::uint32_t> windowThread_;
  std::unordered_map<std::uint32_t, bool> workerEnded_;
  std::map<std::int64_t, Causes> causes_;
  std::unordered_map<std::uint32_t, Cause*> causeOfLine_;
  std::int64_t windowReadUs_ = -1;  // the last return read of the window's thread
  // The line of a cause an aborted wait waited for in vain, and when that wait's recorded one
  // returned.
  std::map<std::uint32_t, std::int64_t> waitedFor_;
  bool newDue_ = false;
  Divergences divergences_;
  Divergences passed_;  // the recorded calls passed unasked
};

// A recorded answer of QueryCardInfo, written to the caller's outputs as the driver wrote them.
std::uint32_t AnswerQuery(const Call& call, std::uint32_t* deviceId, std::uint32_t* base,
                          std::uint32_t* nameSize, char* name);

}  // namespace cardsim::replay
