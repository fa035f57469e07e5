#pragma once

// A TMainForm on the headless backend over the simulated bank, both on one manual clock. Each
// Open is a new run of the program: a freshly loaded bank, a new application (a closed window's
// hand-off stays closed) and a new window.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "IrqPanel/MainUnit.h"
#include "sim/CardSimControl.h"
#include "ui/Thread.h"
#include "ui/headless/Application.h"

namespace storm {

// Only a fault waits this long (real time).
inline constexpr std::chrono::seconds kGenerous{60};
inline constexpr auto kGenerousMs = std::chrono::milliseconds(kGenerous).count();

inline const std::string kGenericStart =
    "Detecting generic IRQs; generate IRQs to see this sample count them. Press \"Abort IRQ "
    "Detect\" to cancel when done.";
inline const std::string kCOSStart =
    "Detecting COS IRQs; change the input data to see the COS data update. Press \"Abort IRQ "
    "Detect\" to cancel when done.";
inline const std::string kAborting = "Aborting IRQ detection...";
inline const std::string kNothingToAbort = "No IRQ request to abort.";
// A worker's final messages.
inline const std::string kAborted = "IRQ request aborted.";
inline const std::string kRefused =
    "Error: this card already has a pending IRQ request. IRQ request aborted.";
inline const std::string kDriverError = "Some error occurred in the driver. IRQ request aborted.";

// How often each message stands in a log; every message ends with a blank line.
inline std::map<std::string, int> CountMessages(std::string_view log) {
  constexpr std::string_view kSeparator = "\r\n\r\n";
  std::map<std::string, int> counts;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find(kSeparator, start), log.size());
    ++counts[std::string(log.substr(start, end - start))];
    start = end + kSeparator.size();
  }
  return counts;
}

// 0 .. count - 1.
inline int Pick(std::mt19937& random, int count) {
  return std::uniform_int_distribution<int>(0, count - 1)(random);
}

class PanelRun : public ::testing::Test {
 protected:
  void Open(std::string_view scenario) {
    form.reset();
    app.reset();
    ASSERT_EQ(cardsim::LoadScenarioText(scenario), "");
    cardsim_use_manual_clock();
    app.emplace();
    const std::int64_t simStart = cardsim_now_ms();
    app->SetClockFollower(
        [simStart](std::int64_t nowMs) { cardsim_advance_clock_to(simStart + nowMs); });
    form = std::make_unique<TMainForm>();
    form->Create();
  }

  // No worker outlives the test.
  void TearDown() override {
    if (form && !form->Closed()) form->UserClose();
    EXPECT_TRUE(ui::Thread::WaitForAll(kGenerous)) << "a worker never ended";
    form.reset();
    app.reset();
  }

  int CardCount() const { return static_cast<int>(form->Cards.size()); }
  TCardData& CardAt(int card) { return form->Cards.at(static_cast<std::size_t>(card)); }
  void Select(int card) { form->CardCombo.UserSelect(card); }

  // Blocks until a wait on the card is pending in the driver.
  static bool WaitUntilPending(int card) {
    return cardsim_wait_until_pending(card, static_cast<int>(kGenerousMs)) != 0;
  }

  // Whether the card's log ends with these messages, in this order.
  bool LogEndsWith(int card, std::initializer_list<std::string> messages) {
    std::string tail;
    for (const std::string& message : messages) tail += message + "\r\n\r\n";
    return CardAt(card).Log.ends_with(tail);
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

}  // namespace storm
