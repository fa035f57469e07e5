#pragma once

// The main window: the card table, discovery, the card view, and every handler of the panel.
// Everything here runs on the window's thread; workers reach it only through hand-offs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "Form.h"
#include "Timer.h"

// One change-of-state group: 3 bytes as the card reports them.
using TCOSGroup = std::array<std::uint8_t, 3>;
// A card's change-of-state bytes, one entry a group.
using TCOSData = std::vector<TCOSGroup>;

struct TCardData {
  std::uint32_t Base = 0;
  std::uint32_t COSGroups = 0;  // 0: not a change-of-state card
  bool IsWatchdog = false;
  std::uint32_t IRQCount = 0;
  TCOSData COSData;  // exactly COSGroups groups
  std::string Log;
  std::uint32_t PetCount = 0;  // pet-phase ticks of the current timing test that found it running
};

class TMainForm : public ui::Form {
 public:
  TMainForm();
  // Ends the workers still running after a close before the window goes.
  ~TMainForm() override;

  // The card table: entry i is driver card i and card list entry i.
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

 private:
  int SelectedCard() const { return CardCombo.ItemIndex(); }
  // The card's record, or null for an index outside the table (no card selected).
  TCardData* CardAt(int card);
  void RefreshIfSelected(int card);
  void ShowLog(int card);
  void NoCardView();
  void StartWorker(int card, std::uint32_t cosGroups, std::string_view startMessage);
  std::uint32_t WatchdogActionCode() const;
  static bool WatchdogRunning(const TCardData& card);

  // What the log view holds, so a refresh of the same card only appends: the card whose log it
  // shows (-1: none) and how much of that log.
  int viewCard_ = -1;
  std::size_t viewLength_ = 0;
};
