#pragma once

// A TMainForm on the headless backend over the simulated bank, both on one manual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IrqPanel/MainUnit.h"
#include "sim/CardSimControl.h"
#include "ui/Thread.h"
#include "ui/headless/Application.h"

// A scenario card as TOML; `extra` adds settings such as "query_fails = true".
inline std::string Card(std::uint32_t deviceId, std::uint32_t base, std::string_view name,
                        std::string_view extra = {}) {
  return "[[card]]\ndevice_id = " + std::to_string(deviceId) + "\nbase = " + std::to_string(base) +
         "\nname = \"" + std::string(name) + "\"\n" + std::string(extra) + "\n";
}

// Four cards, one of each kind and a second change-of-state card with two groups.
inline const std::string kMixedBank = Card(0x1234, 0x280, "Generic") +
                                      Card(0x7A10, 0x2A0, "COS One") +
                                      Card(0x7A20, 0x2C0, "COS Two") +
                                      Card(0x7B00, 0x300, "Watchdog", "temperature = 25.5\nstatus = 5");

class PanelTest : public ::testing::Test {
 protected:
  // Loads the scenario, then creates the window as the program does (a new one each time).
  void Open(std::string_view scenario) {
    form.reset();
    ASSERT_EQ(cardsim::LoadScenarioText(scenario), "");
    cardsim_use_manual_clock();
    const std::int64_t simStart = cardsim_now_ms();
    app.SetClockFollower([simStart](std::int64_t nowMs) { cardsim_advance_clock_to(simStart + nowMs); });
    cardsim_start_trace();
    form = std::make_unique<TMainForm>();
    form->Create();
  }

  void TearDown() override {
    if (form && !form->Closed()) form->UserClose();
    form.reset();
    EXPECT_TRUE(ui::Thread::WaitForAll(std::chrono::seconds(10)));
    cardsim_stop_trace();
    cardsim_take_trace(nullptr, 0);
  }

  void Select(int card) { form->CardCombo.UserSelect(card); }

  // The driver calls since the last look whose line starts with `prefix` (all when empty).
  static std::vector<std::string> Calls(std::string_view prefix = {}) {
    std::vector<std::string> calls = cardsim::TakeTrace();
    std::erase_if(calls, [&](const std::string& call) { return !call.starts_with(prefix); });
    return calls;
  }

  const std::string& LogOf(int card) const { return form->Cards.at(static_cast<std::size_t>(card)).Log; }

  // Whether the card's log ends with these messages, each followed by its separator.
  bool LogEndsWith(int card, const std::vector<std::string>& messages) const {
    std::string tail;
    for (const std::string& message : messages) tail += message + "\r\n\r\n";
    return LogOf(card).ends_with(tail);
  }

  // Runs hand-offs until the card's log ends with `message` and its separator.
  bool WaitForLog(int card, const std::string& message) {
    return app.RunUntil([&] { return LogEndsWith(card, {message}); });
  }

  // Blocks until a worker waits on the card in the driver.
  static bool WaitUntilPending(int card) { return cardsim_wait_until_pending(card, 10000) != 0; }

  ui::headless::Application app;
  std::unique_ptr<TMainForm> form;
};
