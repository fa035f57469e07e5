#pragma once

// The main window: the card table, discovery, the card view, and every handler of the panel.
// Everything here runs on the window's thread; workers reach it only through hand-offs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IrqPanel/CardData.h"
#include "IrqPanel/DriverWaits.h"
#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Timer.h"

class TMainForm : public ui::Form {
 public:
  TMainForm();
  // After a close, ends the waits that began as it aborted every card.
  ~TMainForm() override;

  // The card table: entry i is driver card i and card list entry i. Window's thread only:
  // workers reach it through their reports, which run there.
  std::vector<TCardData> Cards;

  // Controls, each declared after its parent (the order they are created and listed in).
  ui::Memo LogMemo;
  ui::Panel Panel2;
  ui::ComboBox CardCombo;
  ui::Panel ControlPanel;
  ui::GroupBox WDGGroup;
  ui::GroupBox COSGroup;
  ui::GroupBox GenGroup;
  ui::Button GenIRQButton;
  ui::Label GenIRQLabel;
  ui::Button AbortButton;
  ui::Button COSIRQButton;
  ui::Label COSDataLabel;
  ui::Button WDGIRQButton;
  ui::RadioButton MostlySoftRestartRadio;
  ui::RadioButton SoftRestartRadio;
  ui::RadioButton NoRestartRadio;
  ui::CheckBox DisableWDGCheck;
  ui::Button GoWDGButton;
  ui::Button CancelWDGButton;
  ui::Button TempButton;
  ui::Label TempLabel;
  ui::Button StatusButton;
  ui::Label StatusLabel;
  ui::Button RebootButton;
  // Drives the watchdog timing test; its Tag is the test's card.
  ui::Timer WDGTime;

  // Window events.
  void FormCreate();
  bool FormCloseQuery();

  // The refresh of the selected card, and the card list's change handler.
  void CardComboChange();

  // Interrupt waits.
  void GenIRQButtonClick();
  void COSIRQButtonClick();
  void AbortButtonClick();

  // Watchdog commands.
  void WDGIRQButtonClick();
  void TempButtonClick();
  void StatusButtonClick();
  void RebootButtonClick();

  // Watchdog timing test.
  void GoWDGButtonClick();
  void CancelWDGButtonClick();
  void WDGPetTimer();
  void WDGWaitTimer();

  // Reports to a card; each refreshes the window when the card is selected.
  void AddLog(int card, std::string_view message);
  void UpdateCOSData(int card, const TCOSData& data);
  void CountIRQ(int card);

  // A worker's part, inside its reports. At its start: the card's abort round, which the worker
  // keeps. After each interrupt: whether it may wait again, false once an abort has come since
  // its start. At its end, with its last message.
  std::uint32_t WorkerStarted(int card);
  bool WorkerMayWait(int card, std::uint32_t abortRound);
  void WorkerEnded(int card, std::uint32_t abortRound);
  // What the workers count their driver waits in; they hold it shared.
  const std::shared_ptr<TDriverWaits>& DriverWaits() const { return driverWaits_; }

 private:
  int SelectedCard() const { return CardCombo.ItemIndex(); }
  // The card's record, or null for an index outside the table (no card selected).
  TCardData* CardAt(int card);
  void RefreshIfSelected(int card);
  void ShowLog(int card);
  void NoCardView();
  void StartWorker(int card, std::uint32_t cosGroups, std::string_view startMessage);
  std::uint32_t WatchdogActionCode() const;
  static bool WatchdogRunning(const TCardData& record);

  // The workers of each card, as the window's thread knows them: a worker between two waits
  // has nothing pending in the driver for an abort to end, so an abort also tells the card's
  // workers, through their next report, not to wait again. Entry i is card i.
  struct CardWorkers {
    std::uint32_t abortRound = 0;  // aborts that found workers running; a worker keeps its start's
    int running = 0;               // workers of this round, started and not yet ended
  };
  std::vector<CardWorkers> workers_;
  CardWorkers* WorkersOf(int card);  // null outside the table
  std::shared_ptr<TDriverWaits> driverWaits_ = std::make_shared<TDriverWaits>(0);

  // What the log view holds, so a refresh of the same card only appends: the card whose log it
  // shows (-1: none) and how much of that log.
  int viewCard_ = -1;
  std::size_t viewLength_ = 0;
};
