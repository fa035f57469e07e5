#pragma once

// A replay's answers to the panel's calls, and its verdict. The k-th call of an operation on a
// card or a port answers as the k-th recorded one; a call the recording does not hold is a
// divergence, and so is a recorded call the panel never makes. How waits end depends on the
// timing: with calls timing each replayed wait ends as its recorded one did, that long after it
// began; with clock timing each card's recorded events fall due on their own, from the replay's
// start. The recording is read from its start a piece at a time, as the panel's calls need it,
// and a call is let go once it is answered: only a bounded window of it is held, whatever its
// length. Not thread-safe: the bank's mutex guards it.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/Scenario.h"
#include "sim/replay/Recording.h"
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
  // divergence): the bank then answers by default. Past a port's recorded reads, its last one
  // stands.
  template <class Operation>
  const Call* Answer(std::int64_t on, std::int64_t nowUs) {
    return Answer(kIndexOf<Operation>, on, nowUs);
  }
  // The same for a wait begun on the card.
  template <class Operation>
  const Call* BeginWait(std::int32_t card, std::uint32_t groups, std::int64_t nowUs) {
    return BeginWait(kIndexOf<Operation>, card, groups, nowUs);
  }

  // Calls timing: the recorded wait `recorded` is replayed by the panel's wait `wait`, pending
  // from `nowUs`; it ends as the recorded one did, after as long, unless that one was aborted.
  void Pending(std::int32_t card, const Call& recorded, const void* wait, std::int64_t nowUs);
  // The replayed wait has returned, however it ended.
  void Ended(std::int32_t card, const void* wait);
  // The card's pending request was aborted by the panel.
  void Aborted(std::int32_t card, std::int64_t nowUs);
  // The panel's wait was refused for a request pending, where the recorded one was not.
  void Refused(std::int32_t card, const Call& recorded, std::int64_t nowUs);

  // When the next wait ending or event falls due, or the clock timing's reading on, if any.
  std::optional<std::int64_t> NextDueUs() const;
  // Takes the first one due by `nowUs`; false when none is.
  bool TakeDue(std::int64_t nowUs, Due& due);
  // Clock timing: the event came with no wait pending, and was lost.
  void Lost(const Due& due);

  // Lines for a person: the replay, each card's place in the recording, and the divergences.
  // `final`: the panel is gone, so every recorded call it did not make is one.
  std::vector<std::string> Describe(std::int64_t nowUs, bool final);

 private:
  // One operation's recorded calls on one card or port: those read and not yet let go, from the
  // last one taken on.
  struct Queue {
    std::deque<Call> recorded;
    std::size_t first = 0;  // how many were let go before recorded.front()
    std::size_t read = 0;   // how many were read
    std::size_t asked = 0;
  };
  struct PendingWait {
    const Call* recorded;
    const void* wait;
    std::int64_t beganUs;
    std::optional<std::int64_t> dueUs;  // none: it waits for the panel to abort it
  };
  using Key = std::pair<std::size_t, std::int64_t>;  // operation, card or port

  const Call* Answer(std::size_t operation, std::int64_t on, std::int64_t nowUs);
  const Call* BeginWait(std::size_t operation, std::int32_t card, std::uint32_t groups,
                        std::int64_t nowUs);
  // The next recorded call of the queue, counted as asked; null past its end.
  const Call* Take(Queue& queue);
  // A call read, into its queue in the order the calls were made.
  std::string Add(const recording::Event& event, std::uint32_t line);
  // Reads the next piece of the recording; false when none is read: at its end (after a loop's
  // last lap), or with the window full.
  bool ReadOn();
  // Clock timing: when the bank's time reaches the part of the recording read, so that it reads
  // on; none at the end, or while a full window waits for its events to fall due.
  std::optional<std::int64_t> ReadOnDueUs() const;
  // When the next wait ending or event falls due.
  std::optional<std::int64_t> NextEndingDueUs() const;
  // Lets go the queue's calls that are answered, but the last, and a wait still pending.
  void LetGo(Queue& queue);
  // Makes room in a full window: lets go the calls read longest ago and not asked, each a
  // recorded call the panel did not make.
  void MakeRoom(const Queue* needed);
  // The card a recorded call belongs to: its own, or the one whose ports it reaches; -1: none.
  std::int64_t CardOf(std::size_t operation, std::int64_t on) const;
  void Diverge(std::int64_t nowUs, const std::string& text);
  // The first of them; the others counted in `notKept`.
  std::vector<std::string> Unmade(std::size_t& notKept);
  // How many of the queue's recorded calls have been answered: asked, and ended if a wait.
  std::size_t Answered(const Queue& queue) const;
  std::string CardLine(std::int64_t card, std::int64_t nowUs) const;
  std::string SinceStart(std::int64_t nowUs) const;

  std::shared_ptr<const Recording> recording_;
  RecordingStream& text_;
  ReplaySettings settings_;
  std::int64_t startUs_;
  std::map<Key, Queue> queues_;
  std::size_t held_ = 0;                             // calls and events read, not let go
  std::int64_t lapUs_ = 0;                           // the laps done, as recorded time
  std::int64_t lengthUs_ = 0;                        // the last return of this lap
  std::size_t lapCalls_ = 0;                         // calls read in this lap
  bool stalled_ = false;                             // the window full, and nothing let go
  std::vector<std::uint32_t> bases_;                 // per card, from its recorded query
  std::vector<std::optional<PendingWait>> pending_;  // per card, calls timing
  std::vector<Timeline> timelines_;                  // per card, clock timing
  Event due_;                                        // the event TakeDue() took last
  std::vector<std::string> divergences_;
  std::size_t divergencesDropped_ = 0;
  std::vector<std::string> unmadeLetGo_;  // the first recorded calls let go unmade
  std::size_t unmadeLetGoDropped_ = 0;
};

// A recorded answer of QueryCardInfo, written to the caller's outputs as the driver wrote them.
std::uint32_t AnswerQuery(const Call& call, std::uint32_t* deviceId, std::uint32_t* base,
                          std::uint32_t* nameSize, char* name);

}  // namespace cardsim::replay
