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
#include "IrqPanel/CardWorkers.h"
#include "IrqPanel/WatchdogTiming.h"
#include "IrqPanel/WorkerReports.h"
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

  // Watchdog timing test (TWatchdogTiming).
  void GoWDGButtonClick();
  void CancelWDGButtonClick();

  // Reports to a card; each refreshes the window when the card is selected.
  void AddLog(int card, std::string_view message);
  void UpdateCOSData(int card, const TCOSData& data);
  void CountIRQ(int card);
  // The answers of the card's abort clicks, as they become known.
  void LogAbortAnswers(int card, const std::vector<TAbortAnswer>& answers);
  // The four above, as a worker reports to them.
  TWorkerReports WorkerReports();

 private:
  int SelectedCard() const { return CardCombo.ItemIndex(); }
  // The card's record, or null for an index outside the table (no card selected).
  TCardData* CardAt(int card);
  void RefreshIfSelected(int card);
  void ShowLog(int card);
  void NoCardView();
  void StartWorker(int card, std::uint32_t cosGroups, std::string_view startMessage);
  void ReabortTimer();
  // Before anything else is asked of the card: an abort owed there ends, its clicks answered.
  void EndOwedAbort(int card);
  std::uint32_t WatchdogActionCode() const;

  // What an abort knows of each card's workers; the workers hold it shared.
  std::shared_ptr<TCardWorkers> workers_ = std::make_shared<TCardWorkers>(0);
  // Runs while an abort is owed to a worker past its last look before a wait, with tries left.
  ui::Timer reabortTime_;
  // The watchdog timing test, which drives WDGTime.
  TWatchdogTiming watchdogTiming_{
      WDGTime, Cards, [this](int card, std::string_view message) { AddLog(card, message); }};

  // What the log view holds, so a refresh of the same card only appends: the card whose log it
  // shows (-1: none) and how much of that log.
  int viewCard_ = -1;
  std::size_t viewLength_ = 0;
};
