#include "IrqPanel/MainUnit.h"

#include <algorithm>
#include <chrono>

#include "IrqPanel/CardQuery.h"
#include "IrqPanel/CardText.h"
#include "IrqPanel/IRQThreadUnit.h"
#include "driver/CardPorts.h"
#include "driver/KEVRA32.h"
#include "driver/TALWDM.h"
#include "ui/Locale.h"
#include "ui/MessageBox.h"
#include "ui/Thread.h"

namespace {

using ui::Align;

constexpr ui::Anchors kAllSides{true, true, true, true};

// More cards than any bus holds: a count beyond this is a faulty answer, and listing billions
// of entries would exhaust memory; the panel lists the first ones.
constexpr std::uint32_t kMaxCards = 65536;

// How long the window, once closed, gives a wait that began during the close to end before it
// aborts that card again, and how often: at most a second in all.
constexpr int kEndWorkerRounds = 4;
constexpr std::chrono::milliseconds kEndWorkerWait{250};
// How soon an abort that found a worker about to wait tries again, up to
// TCardWorkers::kReaborts times: its wait begins within microseconds, so the first try nearly
// always ends it, and a click calls AbortRequest at most five times, over 100 ms.
constexpr unsigned kReabortIntervalMs = 25;

constexpr std::uint32_t kPortProbe = 0x61;

constexpr const char* kNoCardsText =
    "No cards found. The cards may not be installed, or they may be installed using a driver "
    "other than TALWDM.sys.";

constexpr const char* kLogSeparator = "\r\n\r\n";

std::uint32_t CardCount() { return std::min(GetNumCards(), kMaxCards); }

}  // namespace

TMainForm::TMainForm()
    : ui::Form("TALWDM Sample", 608, 412),
      LogMemo(*this, {.bounds = {369, 40, 231, 345}, .tabOrder = 0, .align = Align::Client}),
      Panel2(*this, {.bounds = {0, 0, 600, 40}, .tabOrder = 1, .align = Align::Top}, "Panel2"),
      CardCombo(Panel2, {.bounds = {8, 8, 584, 21}, .tabOrder = 0, .anchors = kAllSides}),
      ControlPanel(*this, {.bounds = {0, 40, 369, 345}, .tabOrder = 2, .align = Align::Left}),
      WDGGroup(ControlPanel, {.bounds = {188, 0, 169, 337}, .tabOrder = 0}, "Watchdog"),
      COSGroup(ControlPanel, {.bounds = {8, 128, 169, 65}, .tabOrder = 1}, "Change-Of-State"),
      GenGroup(ControlPanel, {.bounds = {8, 0, 169, 105}, .tabOrder = 2}, "Generic"),
      GenIRQButton(GenGroup, {.bounds = {8, 16, 153, 25}, .tabOrder = 0}, "Detect Generic IRQs"),
      GenIRQLabel(GenGroup, {.bounds = {8, 40, 153, 17}}),
      AbortButton(GenGroup, {.bounds = {8, 72, 153, 25}, .tabOrder = 1}, "Abort IRQ Detect"),
      COSIRQButton(COSGroup, {.bounds = {8, 16, 153, 25}, .tabOrder = 0}, "Detect COS IRQs"),
      COSDataLabel(COSGroup, {.bounds = {8, 40, 153, 17}}),
      WDGIRQButton(WDGGroup, {.bounds = {8, 16, 153, 24}, .tabOrder = 0}, "Handle Watchdog IRQ"),
      MostlySoftRestartRadio(WDGGroup, {.bounds = {8, 40, 153, 16}, .tabOrder = 2},
                             "\"Mostly Soft\" Restart"),
      SoftRestartRadio(WDGGroup, {.bounds = {8, 56, 153, 16}, .tabOrder = 1}, "\"Soft\" Restart"),
      NoRestartRadio(WDGGroup, {.bounds = {8, 72, 153, 16}, .tabOrder = 4}, "Do Not Restart"),
      DisableWDGCheck(WDGGroup, {.bounds = {8, 88, 153, 16}, .tabOrder = 3},
                      "Disable Watchdog Timer"),
      GoWDGButton(WDGGroup, {.bounds = {8, 120, 153, 25}, .tabOrder = 5}, "Test Watchdog Timing"),
      CancelWDGButton(WDGGroup, {.bounds = {8, 152, 153, 25}, .tabOrder = 6},
                      "Cancel Watchdog Timing"),
      TempButton(WDGGroup, {.bounds = {8, 192, 153, 25}, .tabOrder = 7}, "Read Temp"),
      TempLabel(WDGGroup, {.bounds = {8, 216, 153, 17}}),
      StatusButton(WDGGroup, {.bounds = {8, 248, 153, 25}, .tabOrder = 8}, "Read Status"),
      StatusLabel(WDGGroup, {.bounds = {8, 272, 153, 17}}),
      RebootButton(WDGGroup, {.bounds = {8, 304, 153, 25}, .tabOrder = 9}, "Reboot") {
  SoftRestartRadio.SetChecked(true);
  reabortTime_.SetInterval(kReabortIntervalMs);
  reabortTime_.SetOnTimer([this] { ReabortTimer(); });

  OnCreate = [this] { FormCreate(); };
  OnCloseQuery = [this] { return FormCloseQuery(); };
  CardCombo.OnChange = [this] { CardComboChange(); };
  GenIRQButton.OnClick = [this] { GenIRQButtonClick(); };
  AbortButton.OnClick = [this] { AbortButtonClick(); };
  COSIRQButton.OnClick = [this] { COSIRQButtonClick(); };
  WDGIRQButton.OnClick = [this] { WDGIRQButtonClick(); };
  GoWDGButton.OnClick = [this] { GoWDGButtonClick(); };
  CancelWDGButton.OnClick = [this] { CancelWDGButtonClick(); };
  TempButton.OnClick = [this] { TempButtonClick(); };
  StatusButton.OnClick = [this] { StatusButtonClick(); };
  RebootButton.OnClick = [this] { RebootButtonClick(); };
}

TMainForm::~TMainForm() {
  if (!Closed()) return;
  // A worker that passed its last look at the window just before the close may have begun its
  // wait only after its card's abort, and nothing else would end that wait: such a card gets
  // one more abort. The hand-off is closed, so no worker waits for this thread.
  for (int round = 0; round < kEndWorkerRounds && !ui::Thread::WaitForAll(kEndWorkerWait);
       ++round) {
    for (std::size_t i = 0; i < Cards.size(); ++i) {
      const auto card = static_cast<std::int32_t>(i);
      if (workers_->Waiting(card)) AbortRequest(card);
    }
  }
}

// ---- Discovery ----

void TMainForm::FormCreate() {
  CardCombo.Clear();
  const std::uint32_t count = CardCount();
  if (count == 0) {
    NoCardView();
    return;
  }
  Cards.assign(count, TCardData{});
  workers_ = std::make_shared<TCardWorkers>(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto index = static_cast<std::int32_t>(i);
    TCardQuery query = QueryCard(index);
    CardCombo.Add(std::move(query.entry));
    TCardData& record = Cards[i];
    record = std::move(query.record);
    // Its kind is recorded first.
    if (record.IsWatchdog) WDGInit(index);
  }
  CardCombo.SetItemIndex(0);
  CardComboChange();
}

void TMainForm::NoCardView() {
  GenGroup.SetVisible(false);
  COSGroup.SetVisible(false);
  WDGGroup.SetVisible(false);
  if (InPortB(kPortProbe) == kPortDriverMissing) {
    ui::ShowMessageBox("Warning",
                       "DADAZAV.SYS not detected. Please copy DADAZAV.SYS into "
                       "[NT]/system32/drivers and re-run this sample.",
                       ui::MessageButtons::OkCancel);
  }
  for (int i = 0; i < ControlPanel.ControlCount(); ++i) {
    if (auto* child = dynamic_cast<ui::Container*>(&ControlPanel.Controls(i))) {
      for (int j = 0; j < child->ControlCount(); ++j) child->Controls(j).SetEnabled(false);
    }
  }
  LogMemo.Replace(kNoCardsText);
}

// ---- Reports and the card view ----

TCardData* TMainForm::CardAt(int card) { return CardIn(Cards, card); }

void TMainForm::AddLog(int card, std::string_view message) {
  TCardData* record = CardAt(card);
  if (record == nullptr) return;
  record->Log.append(message).append(kLogSeparator);
  RefreshIfSelected(card);
}

void TMainForm::UpdateCOSData(int card, const TCOSData& data) {
  TCardData* record = CardAt(card);
  if (record == nullptr) return;
  record->COSData = data;
  RefreshIfSelected(card);
}

void TMainForm::CountIRQ(int card) {
  TCardData* record = CardAt(card);
  if (record == nullptr) return;
  ++record->IRQCount;
  RefreshIfSelected(card);
}

void TMainForm::RefreshIfSelected(int card) {
  if (card == SelectedCard()) CardComboChange();
}

void TMainForm::CardComboChange() {
  const int selected = SelectedCard();
  const TCardData* record = CardAt(selected);
  if (record == nullptr) return;

  ShowLog(selected);
  GenIRQLabel.SetText(record->IRQCount != 0 ? std::to_string(record->IRQCount) + " IRQ(s) detected"
                                            : std::string());
  if (record->COSGroups != 0) {
    COSDataLabel.SetText(COSText(record->COSData));
    COSGroup.SetVisible(true);
    OutPortB(record->Base + driver::kCOSAcknowledgeOffset, 0);
  } else {
    COSGroup.SetVisible(false);
  }
  WDGGroup.SetVisible(record->IsWatchdog);
  TempLabel.SetText({});
  StatusLabel.SetText({});
}

void TMainForm::ShowLog(int card) {
  // The log only grows, so while the view holds this card's log untouched by the user, the new
  // text is all it lacks: appending keeps a report's cost independent of the log's length.
  const std::string& log = Cards[static_cast<std::size_t>(card)].Log;
  if (card == viewCard_ && !LogMemo.Modified() && viewLength_ <= log.size()) {
    if (viewLength_ < log.size()) LogMemo.Append(std::string_view(log).substr(viewLength_));
  } else {
    LogMemo.Replace(log);
  }
  viewCard_ = card;
  viewLength_ = log.size();
  LogMemo.SetSelStart(log.size());
  LogMemo.SetSelLength(1);
}

// ---- Interrupt waits ----

void TMainForm::GenIRQButtonClick() {
  StartWorker(SelectedCard(), 0,
              "Detecting generic IRQs; generate IRQs to see this sample count them. Press "
              "\"Abort IRQ Detect\" to cancel when done.");
}

void TMainForm::COSIRQButtonClick() {
  const int index = SelectedCard();
  const TCardData* record = CardAt(index);
  if (record == nullptr) return;
  StartWorker(index, record->COSGroups,
              "Detecting COS IRQs; change the input data to see the COS data update. Press "
              "\"Abort IRQ Detect\" to cancel when done.");
}

void TMainForm::StartWorker(int card, std::uint32_t cosGroups, std::string_view startMessage) {
  EndOwedAbort(card);
  // Nothing checks for a worker already on the card: the driver refuses a second request and
  // that worker reports it. The worker releases itself; the window keeps no reference.
  auto* worker = new TIRQThread(WorkerReports(), workers_);
  worker->CardNum = card;
  worker->COSGroups = cosGroups;
  worker->WorkerId = workers_->Started(card);
  worker->Start();
  AddLog(card, startMessage);
}

TWorkerReports TMainForm::WorkerReports() {
  return {[this](int card, std::string_view message) { AddLog(card, message); },
          [this](int card, const TCOSData& data) { UpdateCOSData(card, data); },
          [this](int card) { CountIRQ(card); },
          [this](int card, const std::vector<TAbortAnswer>& answers) {
            LogAbortAnswers(card, answers);
          }};
}

void TMainForm::AbortButtonClick() {
  const int i = SelectedCard();
  // AbortRequest(i) first; a worker between two waits, which has nothing pending for it to end,
  // stops at its look before the next one. One past that look is owed a few more tries, until
  // its wait has ended, and this click's answer may wait for that end.
  LogAbortAnswers(i, workers_->Abort(i));
  if (workers_->ReabortDue()) reabortTime_.SetEnabled(true);
}

void TMainForm::ReabortTimer() {
  for (std::size_t i = 0; i < Cards.size(); ++i) {
    const auto card = static_cast<int>(i);
    LogAbortAnswers(card, workers_->Reabort(card));
  }
  if (!workers_->ReabortDue()) reabortTime_.SetEnabled(false);
}

void TMainForm::EndOwedAbort(int card) { LogAbortAnswers(card, workers_->Asked(card)); }

void TMainForm::LogAbortAnswers(int card, const std::vector<TAbortAnswer>& answers) {
  for (const TAbortAnswer answer : answers) {
    AddLog(card, answer == TAbortAnswer::Aborting ? "Aborting IRQ detection..."
                                                  : "No IRQ request to abort.");
  }
}

bool TMainForm::FormCloseQuery() {
  // First, so that a worker between two waits, which no abort can reach, does not wait again.
  CloseHandOff();
  reabortTime_.SetEnabled(false);
  const std::uint32_t count = CardCount();
  for (std::uint32_t i = 0; i < count; ++i) AbortRequest(static_cast<std::int32_t>(i));
  return true;
}

// ---- Watchdog commands ----

std::uint32_t TMainForm::WatchdogActionCode() const {
  const std::uint32_t restart = SoftRestartRadio.Checked()         ? 2
                                : MostlySoftRestartRadio.Checked() ? 4
                                                                   : 0;
  return restart + (DisableWDGCheck.Checked() ? 1 : 0);
}

void TMainForm::WDGIRQButtonClick() {
  const int i = SelectedCard();
  EndOwedAbort(i);
  WDGHandleIRQ(i, WatchdogActionCode());
  AddLog(i, "Watchdog IRQ handler started, press \"Abort IRQ Detect\" to cancel.");
}

void TMainForm::TempButtonClick() {
  const int i = SelectedCard();
  EndOwedAbort(i);
  TempLabel.SetText(FloatToText(WDGReadTemp(i), ui::DecimalSeparator()));
}

void TMainForm::StatusButtonClick() {
  const int i = SelectedCard();
  EndOwedAbort(i);
  StatusLabel.SetText(Hex(WDGReadStatus(i), 2));
}

void TMainForm::RebootButtonClick() {
  const std::uint32_t rebooting = EmergencyReboot();
  AddLog(SelectedCard(), rebooting != 0 ? "Rebooting..." : "Reboot failed.");
}

// ---- Watchdog timing test ----

void TMainForm::GoWDGButtonClick() {
  const int card = SelectedCard();
  if (CardAt(card) == nullptr) return;
  EndOwedAbort(card);
  watchdogTiming_.Start(card);
}

void TMainForm::CancelWDGButtonClick() {
  const int card = SelectedCard();
  EndOwedAbort(card);
  watchdogTiming_.Cancel(card);
}
