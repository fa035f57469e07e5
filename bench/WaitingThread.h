#pragma once

// A thread blocked in WaitForIRQ on card 0 of the bank, again each time a wait returns: the
// driver's side of a delivery, without the panel. `wait` makes one wait, the bank's own by
// default, or one through the recorder.

#include <cstdint>
#include <functional>
#include <thread>

#include "driver/TALWDM.h"
#include "sim/CardSimControl.h"

namespace bench {

class WaitingThread {
 public:
  explicit WaitingThread(std::function<std::uint32_t()> wait = [] { return WaitForIRQ(0); })
      : thread_([wait = std::move(wait)] {
          while (wait() != 0) {
          }
        }) {}
  // An empty bank ends the pending wait and fails any later one: the thread ends either way.
  ~WaitingThread() {
    cardsim::LoadScenarioText("");
    thread_.join();
  }
  WaitingThread(const WaitingThread&) = delete;
  WaitingThread& operator=(const WaitingThread&) = delete;

 private:
  std::thread thread_;
};

}  // namespace bench
