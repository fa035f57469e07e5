#pragma once

// The panel as the program runs it: the window over a one-card bank, the card selected, and a
// worker started by its button waiting on it. Each call below drives one event the whole way:
// the wait returns, the report is handed over, runs on the window's thread and refreshes the
// card view, and the worker waits again. `App` is a backend's application (RunUntil).

#include <chrono>
#include <cstdint>
#include <string_view>

#include "IrqPanel/MainUnit.h"
#include "bench/BenchBank.h"
#include "ui/Thread.h"

namespace bench {

enum class PanelCard {
  Storming,          // "Detect Generic IRQs" on a generic card that meets each wait at once
  RaisedOnDemand,    // the same on a card whose interrupts the benchmark's thread raises
  StormingTwoGroup,  // "Detect COS IRQs" on a storming two-group change-of-state card
};

template <class App>
class WaitingPanel {
 public:
  // The application must outlive the panel.
  WaitingPanel(App& app, PanelCard card) : app_(app), card_(card) {
    if (!cardsim::LoadScenarioText(Scenario()).empty()) return;
    ready_ = true;
    form_.Create();
    if (card_ == PanelCard::StormingTwoGroup) {
      form_.COSIRQButtonClick();
    } else {
      form_.GenIRQButtonClick();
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

  // A generic card: `count` more interrupts, until the window has counted them; a storming card
  // may get one or two more meanwhile. False if it took too long.
  bool CountInterrupts(std::uint32_t count) {
    const TCardData& card = form_.Cards[0];
    const std::uint32_t target = card.IRQCount + count;
    if (card_ != PanelCard::RaisedOnDemand) {
      return app_.RunUntil([&] { return card.IRQCount >= target; }, kGenerous);
    }
    while (card.IRQCount < target) {
      const std::uint32_t next = card.IRQCount + 1;
      if (!RaiseWhenPending(0) ||
          !app_.RunUntil([&] { return card.IRQCount == next; }, kGenerous)) {
        return false;
      }
    }
    return true;
  }

  // The change-of-state card: its next inputs, until the window holds them. Each differs from
  // the one before in the second group, whose last byte is the lowest of the count. False if it
  // took too long.
  bool UpdateInputs() {
    const TCardData& card = form_.Cards[0];
    const TCOSGroup before = card.COSData[1];
    return app_.RunUntil([&] { return card.COSData[1] != before; }, kGenerous);
  }

 private:
  static constexpr std::chrono::milliseconds kGenerous{kGenerousMs};

  std::string_view Scenario() const {
    switch (card_) {
      case PanelCard::Storming:
        return kStormingGenericCard;
      case PanelCard::RaisedOnDemand:
        return kGenericCard;
      case PanelCard::StormingTwoGroup:
        return kStormingTwoGroupCard;
    }
    return {};
  }

  App& app_;
  const PanelCard card_;
  TMainForm form_;
  bool ready_ = false;
};

}  // namespace bench
