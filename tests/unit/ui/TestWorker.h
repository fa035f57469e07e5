#pragma once

// Workers for tests: a thread whose body is a function, and a fixture that never lets one
// outlive the test.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "ui/HandOff.h"
#include "ui/Thread.h"
#include "ui/headless/Application.h"

namespace uitest {

// Long enough that only a fault reaches it.
constexpr std::chrono::seconds kGenerous{10};

class TestWorker : public ui::Thread {
 public:
  using Body = std::function<void(TestWorker&)>;

  explicit TestWorker(Body body, std::atomic<bool>* deleted = nullptr)
      : body_(std::move(body)), deleted_(deleted) {}
  ~TestWorker() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }

  using Thread::Synchronize;
  using Thread::Terminated;

 protected:
  void Execute() override { body_(*this); }

 private:
  Body body_;
  std::atomic<bool>* deleted_;
};

inline void StartWorker(TestWorker::Body body) { (new TestWorker(std::move(body)))->Start(); }

// A headless application whose workers have all ended before the test's state goes.
class WorkerTest : public ::testing::Test {
 protected:
  ~WorkerTest() override {
    if (const std::shared_ptr<ui::HandOff> handOff = ui::CurrentHandOff()) handOff->Close();
    EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous));
  }

  // Blocks until a worker has queued a report.
  static void WaitUntilQueued() {
    ASSERT_TRUE(ui::CurrentHandOff()->WaitForReport(std::chrono::steady_clock::now() + kGenerous));
  }

  ui::headless::Application app;
};

}  // namespace uitest
