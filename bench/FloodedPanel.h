#pragma once

// The panel over a bank of cards flooded with interrupts: every wait is met at once. Card 0 is a
// watchdog card, the others generic. The first `floods` cards get a worker through "Detect
// Generic IRQs", then card 0 is selected, so its view is shown: its count label, its log, the
// watchdog group. Works on either backend; the window's thread is the one that makes it.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "IrqPanel/MainUnit.h"
#include "bench/BenchBank.h"
#include "sim/CardSimControl.h"
#include "ui/Thread.h"

namespace bench {

class FloodedPanel {
 public:
  static constexpr int kCards = 8;
  static constexpr int kWatchdogCard = 0;

  // 0 to kCards floods.
  explicit FloodedPanel(int floods) {
    if (!cardsim::LoadScenarioText(Bank()).empty()) return;
    form_.Create();
    for (int card = 0; card < floods; ++card) {
      form_.CardCombo.UserSelect(card);
      form_.GenIRQButton.UserClick();
    }
    form_.CardCombo.UserSelect(kWatchdogCard);
    ready_ = true;
  }

  ~FloodedPanel() {
    form_.UserClose();
    ui::Thread::WaitForAll(std::chrono::milliseconds(kGenerousMs));
  }

  FloodedPanel(const FloodedPanel&) = delete;
  FloodedPanel& operator=(const FloodedPanel&) = delete;

  // False when the bank did not load; nothing else may be called then.
  bool Ready() const { return ready_; }
  TMainForm& Form() { return form_; }

  // The interrupts counted so far, summed over the cards. Window's thread.
  std::uint64_t Counted() const {
    std::uint64_t counted = 0;
    for (const TCardData& card : form_.Cards) counted += card.IRQCount;
    return counted;
  }

 private:
  static std::string Bank() {
    std::string bank =
        "[[card]]\ndevice_id = 0x7B00\nbase = 0x300\nname = \"Watchdog\"\n"
        "temperature = 25.5\nirq_storm = true\n";
    for (int card = 1; card < kCards; ++card) {
      char generic[128];
      std::snprintf(generic, sizeof generic,
                    "[[card]]\ndevice_id = 0x1234\nbase = 0x%X\nirq_storm = true\n",
                    0x400 + 0x20 * card);
      bank += generic;
    }
    return bank;
  }

  TMainForm form_;
  bool ready_ = false;
};

}  // namespace bench
