#pragma once

// The synchronous hand-off of a worker's report to the window's thread. The worker queues the
// report and blocks until the window's thread has run it, or until the window is gone, when the
// report is dropped unrun. Shared by both backends; each gives it a way to wake its window's
// thread (an event its loop waits on with the message queue, or the headless loop's condition
// variable), and runs the reports in batches between its turns at the window's messages.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

#include "threading/Mutex.h"
#include "ui/FunctionRef.h"

namespace ui {

class HandOff {
 public:
  // `wake` is called, from a worker, as each report is queued, to wake the window's thread. It
  // must be short and never block: Close waits for the wakes under way, so none is called once
  // Close has returned.
  explicit HandOff(std::function<void()> wake);

  // Worker side: true once the report has run on the window's thread, false when it was
  // dropped because the window is gone.
  bool Run(FunctionRef<void()> report);

  // Window's thread: one batch. Runs the reports queued so far, in order, each releasing its
  // worker, until `until` passes. Reports queued meanwhile wait for the next batch (each one's
  // wake asks for it), so the window's thread gets back to its messages between batches.
  struct Batch {
    bool ran = false;   // at least one report ran
    bool left = false;  // reports are left for the next batch, without a wake of their own
  };
  Batch RunPending(
      std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
  // Window's thread: the window is gone. Drops what is queued and everything handed over later.
  void Close();
  // Without the lock: every worker asks before each wait, and the queue's lock is the one all of
  // them and the window's thread share.
  bool Closed() const { return closed_.load(std::memory_order_acquire); }

  // Window's thread (headless loop): blocks until a report is queued or the deadline passes;
  // true when there is something to run. A closed hand-off queues nothing, so it waits it out.
  bool WaitForReport(std::chrono::steady_clock::time_point deadline);

 private:
  struct Pending;
  enum class Outcome { Done, Dropped };
  // Tells the worker, once the mutex is free, so it wakes to a mutex it can take.
  void Finish(Pending& pending, Outcome outcome);

  std::function<void()> wake_;
  mutable threading::Mutex mutex_;
  threading::ConditionVariable queued_;         // a report was queued
  std::deque<std::shared_ptr<Pending>> queue_;  // guarded by mutex_
  std::atomic<bool> closed_{false};             // set under mutex_
  int waking_ = 0;                              // wakes under way; guarded by mutex_
  threading::ConditionVariable wakesDone_;      // waking_ fell to 0 after the close
};

// The hand-off of the running application; workers take it when they are created. Set by the
// backend's application object.
std::shared_ptr<HandOff> CurrentHandOff();
void SetCurrentHandOff(std::shared_ptr<HandOff> handOff);

}  // namespace ui
