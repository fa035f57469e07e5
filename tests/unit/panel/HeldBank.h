#pragma once

// The driver of one generic card, for a test that must hold a worker at a point no timing can
// promise: a wait held as it comes in, before anything is pending, or held after it ended,
// before it returns. It takes a watchdog handler as a watchdog card does: the handler and the
// waits share the card's one pending request. It stands in for the whole driver in its test
// program.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "threading/Mutex.h"

class HeldBank {
 public:
  enum class Hold {
    None,
    AtEntry,          // before anything is pending
    BeforeReturning,  // after it ended: nothing pending, the caller not back yet
  };
  struct Plan {
    Hold hold = Hold::None;
    std::uint32_t failWith = 0;  // 0: the wait is pending until an interrupt or an abort
  };

  static HeldBank& Instance();

  // A fresh card; the plans of its next waits, in order (later waits have none).
  void Reset(std::vector<Plan> plans);
  // The test's side; each wait for a state gives up after a generous time (false).
  bool WaitUntilHeld(int wait);  // wait: 1 is the first since the reset
  bool Held(int wait) const;     // does not wait
  void Release(int wait);
  void ReleaseAll();
  bool WaitUntilPending();
  bool RaiseInterrupt();  // true when a pending wait took it
  bool Pending() const;   // a wait or the watchdog handler
  // How each wait ended, in order: "interrupt", "aborted", "refused", "failed N".
  std::vector<std::string> Ends() const;
  // The watchdog handler: "armed", "aborted" (an abort ended it), "refused" (a request was
  // pending), or "" when none was asked for.
  std::string Watchdog() const;
  // The AbortRequest calls since the reset.
  int Aborts() const;

  // The driver's side.
  std::uint32_t WaitForIRQ();
  std::uint32_t AbortRequest();
  std::uint32_t WDGHandleIRQ();

 private:
  enum class Outcome { Pending, Interrupt, Aborted };
  void HoldAt(std::unique_lock<threading::Mutex>& lock, int wait);

  mutable threading::Mutex mutex_;
  threading::ConditionVariable changed_;
  std::vector<Plan> plans_;           // guarded by mutex_
  int begun_ = 0;                     // waits since the reset; guarded by mutex_
  std::set<int> held_;                // the waits held now; guarded by mutex_
  int releasedUpTo_ = 0;              // every wait up to this one is let go; guarded by mutex_
  std::shared_ptr<Outcome> pending_;  // the pending wait's outcome; guarded by mutex_
  std::vector<std::string> ends_;     // guarded by mutex_
  std::string watchdog_;              // guarded by mutex_
  int aborts_ = 0;                    // guarded by mutex_
};
