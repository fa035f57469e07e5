#pragma once

// The workers of each card, as an abort and the close must know them, and what each abort click
// answers. The driver has no call that checks for an abort and waits in one step, so a worker
// looks for one just before each wait, and an abort that finds a worker past that look owes it
// an abort: AbortRequest again, a few times, until the wait it is about to begin has ended. The
// owing ends with those tries, and as soon as the window's thread asks anything else of the card,
// so that a repeated abort never ends what was asked after the click. An abort click says
// "Aborting" only for an abort that ends a wait, or a worker's next one; when it cannot yet tell
// (the worker's wait may be about to begin, or may have ended on its own), its answer waits for
// that wait's end, or for the owing's end, which answers it by what the driver held then. Every
// answer is logged as soon as it is known, so each "Aborting" comes before the end it answers,
// even when a later click's answer comes before an earlier one's.
// The window's thread and the workers share it, and a worker may still end when the window is
// gone, so each holds it shared. Each card has a lock of its own: what a click and a worker
// decide concerns one card, and flooding cards' workers never wait for one another's.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "threading/Mutex.h"

enum class TAbortAnswer { Aborting, NothingToAbort };

class TCardWorkers {
 public:
  explicit TCardWorkers(std::size_t cards);

  // How often a click's owed abort calls AbortRequest again, at most.
  static constexpr int kReaborts = 4;

  // ---- The window's thread ----
  // A worker's start on the card: the worker's id (0 outside the table: not known here).
  std::uint64_t Started(int card);
  // "Abort IRQ Detect": AbortRequest(card), then what the clicks on the card answer now, in
  // click order. Every worker of the card running now stops at its next look.
  std::vector<TAbortAnswer> Abort(int card);
  // Whether an abort is owed on some card, to a worker past its look whose wait no abort has
  // ended yet, with tries left.
  bool ReabortDue() const;
  // One more try of the card's owed abort, if it is due; after its last try the owing ends.
  // What the card's clicks answer now.
  std::vector<TAbortAnswer> Reabort(int card);
  // Before anything else the window's thread asks of the card: one last try of an owed abort
  // (nothing else can be pending there yet), and the owing ends. What the card's clicks answer
  // now.
  std::vector<TAbortAnswer> Asked(int card);
  // Whether a worker of the card is past its look and not yet back from the driver.
  bool Waiting(int card) const;

  // ---- Inside one of the worker's reports, on the window's thread ----
  // What the card's clicks answer now that this worker's last wait has ended.
  std::vector<TAbortAnswer> Answers(int card, std::uint64_t worker);

  // ---- The worker's thread ----
  // Its look before a wait: false when an abort has come for it; it then ends as aborted.
  bool BeginWait(int card, std::uint64_t worker);
  // Its wait returned: with an interrupt, or failed with the last error `error`.
  void WaitReturned(int card, std::uint64_t worker, std::optional<std::uint32_t> error);
  // It has ended: its last report has run or was dropped.
  void Ended(int card, std::uint64_t worker);

 private:
  enum class Phase {
    Ready,    // between waits: before its look, or in a report
    Waiting,  // past its look: about to wait, in the driver, or just back
    Ending,   // its last wait failed or an abort stopped it; its last report follows
  };
  struct Worker {
    std::uint64_t id;
    Phase phase = Phase::Ready;
    bool abortOwed = false;
    bool endCounted = false;             // a click's "Aborting" counts on its end
    std::optional<std::uint32_t> error;  // how its last wait failed; none: an interrupt came
  };
  struct Answer {
    TAbortAnswer answer;
    std::uint64_t awaits = 0;  // the worker whose wait decides it; 0: decided
  };
  struct CardState {
    mutable threading::Mutex mutex;
    std::vector<Worker> workers;  // guarded by mutex
    std::vector<Answer> answers;  // the clicks' answers not yet logged, in click order; guarded
                                  // by mutex
    int reabortsLeft = 0;         // tries of the owed abort still to come; guarded by mutex
    // Tries that ended an owed wait whose worker is not back from the driver yet; guarded by
    // mutex.
    int reabortsLanded = 0;
  };

  CardState* StateOf(int card);
  const CardState* StateOf(int card) const;
  static Worker* Find(CardState& state, std::uint64_t worker);
  static bool ReabortDue(const CardState& state);
  // AbortRequest(card) for the owing, counting what it ended.
  static void TryAgain(CardState& state, int card);
  // The owing ends: each answer that waits for a worker still past its look is answered by
  // the tries that ended a wait, and the rest find nothing; those workers go on as if the
  // clicks had not come.
  static void EndOwing(CardState& state);
  // Decides the answer that waits for this worker, by how its wait ended: an abort or an
  // interrupt (the worker then stops at its next look) ended it as the click said.
  static void Decide(CardState& state, const Worker& worker);
  // A worker past its look that an abort is owed to and no click counts on.
  static Worker* UncountedPastItsLook(CardState& state);
  // Takes the decided answers.
  static std::vector<TAbortAnswer> TakeDecided(CardState& state);

  std::vector<CardState> cards_;  // entry i is card i; never resized
  std::atomic<std::uint64_t> lastId_{0};
};
