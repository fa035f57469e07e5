#pragma once

// The panel as the program runs it: the window over a one-card bank, the card selected, and a
// worker started by its button waiting on it. Each call below drives one event the whole way:
// the wait returns, the report is handed over, runs on the window's thread and refreshes the
// card view, and the worker waits again. `App` is a backend's application (RunUntil).

#include <array>
#include <chrono>
#include <cstdint>

#include "BenchBank.h"
#include "MainUnit.h"
#include "Thread.h"

namespace bench {

enum class WorkerMode { Generic, ChangeOfState };

template <class App>
class WaitingPanel {
 public:
  // Generic: "Detect Generic IRQs" on a generic card; ChangeOfState: "Detect COS IRQs" on a
  // two-group card. The application must outlive the panel.
  WaitingPanel(App& app, WorkerMode mode) : app_(app) {
    const bool generic = mode == WorkerMode::Generic;
    if (!cardsim::LoadScenarioText(generic ? kGenericCard : kTwoGroupCard).empty()) return;
    ready_ = true;
    form_.Create();
    if (generic) {
      form_.GenIRQButtonClick();
    } else {
      form_.COSIRQButtonClick();
    }
  }

  ~WaitingPanel() {
    // The close aborts the wait and drops the worker's last report.
    form_.UserClose();
    ui::Thread::WaitForAll(kGenerous);
  }

  WaitingPanel(const WaitingPanel&) = delete;
  WaitingPanel& operator=(const WaitingPanel&) = delete;

  // False when the bank did not load; nothing else may be called then.
  bool Ready() const { return ready_; }
  TMainForm& Form() { return form_; }

  // Generic: one interrupt, until the window has counted it. False if it took too long.
  bool CountInterrupt() {
    const TCardData& card = form_.Cards[0];
    const std::uint32_t counted = card.IRQCount + 1;
    return RaiseWhenPending(0) &&
           app_.RunUntil([&] { return card.IRQCount == counted; }, kGenerous);
  }

  // Change of state: new inputs, until the window holds them. False if it took too long.
  bool UpdateInputs() {
    ++updates_;
    // The first group stays zero; the second holds the update's number, so each update differs
    // from the one before and its arrival is plain to see.
    const TCOSGroup expected{static_cast<std::uint8_t>(updates_ >> 16),
                             static_cast<std::uint8_t>(updates_ >> 8),
                             static_cast<std::uint8_t>(updates_)};
    const std::array<std::uint8_t, kTwoGroupBytes> bytes{0,           0,           0,
                                                         expected[0], expected[1], expected[2]};
    const TCardData& card = form_.Cards[0];
    return SetInputsWhenPending(0, bytes.data(), bytes.size()) &&
           app_.RunUntil([&] { return card.COSData[1] == expected; }, kGenerous);
  }

 private:
  static constexpr std::chrono::milliseconds kGenerous{kGenerousMs};

  App& app_;
  TMainForm form_;
  bool ready_ = false;
  std::uint32_t updates_ = 0;  // inputs given so far; the bytes count them
};

}  // namespace bench
