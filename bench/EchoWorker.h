#pragma once

// The window layer's bare hand-off: a worker that hands over reports doing nothing but count,
// one after another, until the window is gone.

#include <chrono>
#include <cstdint>

#include "bench/BenchBank.h"
#include "ui/Thread.h"

namespace bench {

class EchoWorker : public ui::Thread {
 public:
  explicit EchoWorker(std::uint64_t& ran) : ran_(ran) {}

 protected:
  void Execute() override {
    while (Synchronize([this] { ++ran_; })) {
    }
  }

 private:
  std::uint64_t& ran_;  // touched only by the reports, on the window's thread
};

// Runs the worker's reports until `count` more have run; false if that took too long. One
// message-loop pass may run several. `App` is a backend's application.
template <class App>
bool RunReports(App& app, const std::uint64_t& ran, std::uint64_t count) {
  const std::uint64_t target = ran + count;
  return app.RunUntil([&] { return ran >= target; }, std::chrono::milliseconds(kGenerousMs));
}

}  // namespace bench
