#pragma once

// A driver call that blocks, run on a thread of its own, with what it returned and the last
// error it left on that thread.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <utility>

#include "driver/LastError.h"
#include "driver/TALWDM.h"
#include "tests/support/Waits.h"

struct CallResult {
  std::uint32_t value;
  std::uint32_t lastError;
};

class BlockingCall {
 public:
  // `card` is the card the call blocks on, aborted if the call never returns.
  BlockingCall(std::int32_t card, std::function<std::uint32_t()> call)
      : card_(card), result_(std::async(std::launch::async, [call = std::move(call)] {
          SetLastError(0);
          const std::uint32_t value = call();
          return CallResult{value, static_cast<std::uint32_t>(GetLastError())};
        })) {}

  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

  // A test that stops early must not hang on a call that is still blocked.
  ~BlockingCall() {
    if (result_.valid() && result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      AbortRequest(card_);
    }
  }

  // Whether the call has returned by now; does not wait.
  bool Returned() const {
    return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  // Blocks until the call returns. One still blocked after a generous time fails the test and is
  // aborted, so a broken bank cannot hang the run.
  CallResult Get() {
    if (result_.wait_for(kGenerous) != std::future_status::ready) {
      ADD_FAILURE() << "the call on card " << card_ << " is still blocked";
      AbortRequest(card_);
    }
    return result_.get();
  }

 private:
  std::int32_t card_;
  std::future<CallResult> result_;
};

inline BlockingCall StartWait(std::int32_t card) {
  return BlockingCall(card, [card] { return WaitForIRQ(card); });
}
