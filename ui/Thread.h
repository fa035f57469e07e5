#pragma once

#include <chrono>
#include <memory>

#include "ui/FunctionRef.h"

namespace ui {

class HandOff;

// A worker thread: created suspended, its fields set, started once; the overridden body runs
// on a thread of its own and the object deletes itself when the body returns.
class Thread {
 public:
  Thread();  // suspended; takes the application's hand-off
  virtual ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // Runs Execute on a new thread. After this the creator must not touch the object again.
  void Start();

  // Blocks (real time) until every started worker has ended; true if they all did in time.
  static bool WaitForAll(std::chrono::milliseconds timeout);

 protected:
  virtual void Execute() = 0;

  // Runs the report on the window's thread and blocks until it has run: true. False when the
  // window is gone and the report was dropped; the body should then go on to its end.
  bool Synchronize(FunctionRef<void()> report);
  // The window is gone.
  bool Terminated() const;

 private:
  std::shared_ptr<HandOff> handOff_;
};

}  // namespace ui
