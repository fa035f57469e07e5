#include "ui/Thread.h"

#include <cstddef>
#include <mutex>

#include "threading/Detached.h"
#include "threading/Mutex.h"
#include "ui/HandOff.h"

namespace ui {

namespace {

// The workers still running. Never destroyed, so a worker that ends during the program's exit
// still finds it.
class LiveWorkers {
 public:
  static LiveWorkers& Instance() {
    static LiveWorkers* const instance = new LiveWorkers;
    return *instance;
  }

  void Enter() {
    const std::lock_guard lock(mutex_);
    ++count_;
  }

  void Leave() {
    const std::lock_guard lock(mutex_);
    if (--count_ == 0) allEnded_.notify_all();
  }

  bool WaitForNone(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return allEnded_.wait_for(lock, timeout, [&] { return count_ == 0; });
  }

 private:
  threading::Mutex mutex_;
  threading::ConditionVariable allEnded_;
  std::size_t count_ = 0;  // guarded by mutex_
};

}  // namespace

Thread::Thread() : handOff_(CurrentHandOff()) {}

Thread::~Thread() = default;

void Thread::Start() {
  LiveWorkers& live = LiveWorkers::Instance();
  live.Enter();
  const bool started = threading::StartDetached([this, &live] {
    Execute();
    delete this;
    live.Leave();
  });
  if (!started) {
    // No thread to run it: the worker ends unrun, like one whose body returned at once.
    delete this;
    live.Leave();
  }
}

bool Thread::WaitForAll(std::chrono::milliseconds timeout) {
  return LiveWorkers::Instance().WaitForNone(timeout);
}

bool Thread::Synchronize(FunctionRef<void()> report) { return handOff_ && handOff_->Run(report); }

bool Thread::Terminated() const { return !handOff_ || handOff_->Closed(); }

}  // namespace ui
