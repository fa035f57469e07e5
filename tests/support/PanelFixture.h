#pragma once

// A TMainForm on the headless backend over the simulated bank. Each Open is a new run of the
// program: a freshly loaded bank on a manual clock that follows the application's, a new
// application (a closed window's hand-off stays closed) and a new window, with the driver calls
// traced from the start.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "IrqPanel/MainUnit.h"
#include "sim/CardSimControl.h"
#include "tests/support/BankClock.h"
#include "tests/support/Log.h"
#include "tests/support/Waits.h"
#include "ui/Thread.h"
#include "ui/headless/Application.h"

class PanelTest : public ::testing::Test {
 protected:
  void Open(std::string_view scenario) {
    form.reset();
    app.reset();
    ASSERT_EQ(cardsim::LoadScenarioText(scenario), "");
    cardsim_stop_trace();
    cardsim_start_trace();
    app.emplace();
    app->SetClockFollower([clock = BankClock()](std::int64_t nowMs) { clock.AdvanceTo(nowMs); });
    form = std::make_unique<TMainForm>();
    form->Create();
  }

  // No worker outlives the test.
  void TearDown() override {
    if (form && !form->Closed()) form->UserClose();
    EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous)) << "a worker never ended";
    form.reset();
    app.reset();
    cardsim_stop_trace();
  }

  int CardCount() const { return static_cast<int>(form->Cards.size()); }
  TCardData& CardAt(int card) { return form->Cards.at(static_cast<std::size_t>(card)); }
  const std::string& LogOf(int card) const {
    return form->Cards.at(static_cast<std::size_t>(card)).Log;
  }
  void Select(int card) { form->CardCombo.UserSelect(card); }

  // The driver calls since the last look whose line starts with `prefix` (all when empty).
  static std::vector<std::string> Calls(std::string_view prefix = {}) {
    std::vector<std::string> calls = cardsim::TakeTrace();
    std::erase_if(calls, [&](const std::string& call) { return !call.starts_with(prefix); });
    return calls;
  }

  // Whether the card's log ends with these messages, in this order.
  bool LogEndsWith(int card, std::initializer_list<std::string_view> messages) const {
    return LogOf(card).ends_with(LogText(messages));
  }

  // Runs hand-offs until the card's log ends with these messages, in this order.
  bool WaitForLog(int card, std::initializer_list<std::string_view> messages) {
    return app->RunUntil([&] { return LogEndsWith(card, messages); });
  }

  // Aborts, through the window, whatever is pending until every worker has ended: a worker whose
  // report runs meanwhile waits again.
  bool EndEveryWorker() {
    return app->RunUntil(
        [&] {
          for (int card = 0; card < CardCount(); ++card) {
            if (cardsim_has_pending(card) != 0) {
              Select(card);
              form->AbortButton.UserClick();
            }
          }
          return ui::Thread::WaitForAll(std::chrono::milliseconds(0));
        },
        kGenerous);
  }

  std::optional<ui::headless::Application> app;
  std::unique_ptr<TMainForm> form;
};
