/*
 * Reduces a recording's calls, fed in file order, to per-card counts, gaps and marks plus one
 * session-wide list of notes. Take passes a call to the counter, then to its card's state, and
 * hands waits and port reads to helpers that compare them with what earlier calls left in cards_
 * and threads_, so the order of calls matters. Finish comes last and once: it adds the recorder's
 * notes, stretches the series to the session's end and moves the collected marks out.
 */
#include "sim/files/SessionReport.h"

#include <algorithm>
#include <cstdio>

#include "driver/CardPorts.h"
#include "driver/DeviceKinds.h"
#include "driver/Errors.h"
#include "driver/Operations.h"
#include "sim/files/PanelsOwnCalls.h"
#include "sim/files/Words.h"

namespace cardsim::replay {

namespace {

namespace operations = driver::operations;

// Where QueryCardInfo's outputs stand among its parameters.
constexpr std::size_t kDeviceIdParameter =
    driver::ParameterIndex<operations::QueryCardInfo>("deviceId");
constexpr std::size_t kBaseParameter = driver::ParameterIndex<operations::QueryCardInfo>("base");

// Inputs are indexed like the operation's parameters, so the position of the Card role finds the
// value. Empty when the operation has no such parameter.
std::optional<std::int32_t> CardArgument(const recording::Event& event) {
  const auto& parameters = event.operation->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].role == driver::Role::Card)
      return static_cast<std::int32_t>(event.inputs[i].integer);
  }
  return std::nullopt;
}

bool Is(const recording::Event& event, std::string_view name) {
  return event.operation->name == name;
}

// "WDGReadTemp(2)", and what a read answered: "WDGReadTemp(2) = 24.5".
std::string CallWords(const recording::Event& event, std::optional<std::int32_t> card) {
  std::string words(event.operation->name);
  words += card ? "(" + std::to_string(*card) + ")" : std::string("()");
  if (Is(event, operations::WDGReadTemp::kName)) {
    char value[32];
    std::snprintf(value, sizeof value, " = %g", event.result.real);
    words += value;
  } else if (Is(event, operations::WDGReadStatus::kName) ||
             Is(event, operations::EmergencyReboot::kName)) {
    words += " = " + std::to_string(event.result.integer);
  }
  return words;
}

}  // namespace

void SessionReportMaker::AddMark(std::vector<AxisMark>& marks, std::size_t& leftOut,
                                 AxisMark mark) {
  // Once the list is full the earliest marks stay and later ones are just counted: 5003 offered
  // leave 5000 kept and leftOut at 3.
  if (marks.size() < kMostMarks) {
    marks.push_back(std::move(mark));
  } else {
    ++leftOut;
  }
}

SessionReportMaker::CardState& SessionReportMaker::CardOf(std::int32_t card) {
  // The first mention of a card creates its state. The map keeps references valid as cards are
  // added, and its order gives Finish the cards by index.
  CardState& state = cards_[card];
  state.report.card = card;
  return state;
}

void SessionReportMaker::Take(const recording::Event& event) {
  counter_.Add(event);
  endUs_ = std::max(endUs_, event.returnUs);
  // Set before anything below dereferences it.
  if (!windowThread_) windowThread_ = event.thread;
  const std::optional<std::int32_t> card = CardArgument(event);
  // Words only for what is marked: a flood's waits are millions.
  const auto call = [&] { return CallWords(event, card); };

  // Has to come before the return for calls without a card: a port read is matched to a card by
  // its port number.
  if (Is(event, operations::InPortB::kName)) TakePortRead(event);
  if (!card) {
    if (event.thread == *windowThread_ && !IsPanelsOwn(driver::IndexOf(*event.operation)))
      AddMark(notes_, notesLeftOut_, {AxisMark::Kind::Call, event.callUs, call()});
    return;
  }
  CardState& state = CardOf(*card);
  CardReport& report = state.report;
  // Learned from the first successful query that reports a watchdog, then kept. Port reads before
  // that match no card.
  if (Is(event, operations::QueryCardInfo::kName) && event.result.integer != 0 &&
      !state.runningFlagPort) {
    const auto deviceId = static_cast<std::uint32_t>(event.outputs[kDeviceIdParameter].value_or(0));
    const auto base = static_cast<std::uint32_t>(event.outputs[kBaseParameter].value_or(0));
    if (driver::KindOfDevice(deviceId).isWatchdog)
      state.runningFlagPort = base + driver::kWatchdogFlagOffset;
  }
  // Pets are tested first so that they are marked as such from whatever thread; other calls are
  // marked here only from the window's thread.
  if (Is(event, operations::WDGPet::kName)) {
    AddMark(report.marks, report.marksLeftOut, {AxisMark::Kind::Pet, event.callUs, call()});
  } else if (event.thread == *windowThread_) {
    AddMark(report.marks, report.marksLeftOut, {AxisMark::Kind::Call, event.callUs, call()});
  }
  if (event.operation->call == driver::Call::Waits) TakeWait(state, event, *card);
}

void SessionReportMaker::TakeWait(CardState& card, const recording::Event& event,
                                  std::int32_t index) {
  CardReport& report = card.report;
  const auto call = [&] { return CallWords(event, index); };
  const bool failed = event.result.integer == 0;
  ThreadState& thread = threads_[event.thread];
  // A worker's wait is marked when it is the thread's first or follows a failed one, so a long
  // loop of successful waits leaves one "begun" mark. This must read thread.ended before the next
  // line overwrites it. The window thread's waits were already marked in Take.
  if (event.thread != *windowThread_ && thread.ended)
    AddMark(report.marks, report.marksLeftOut,
            {AxisMark::Kind::Call, event.callUs, call() + " begun"});
  thread.ended = failed;
  if (failed) {
    AddMark(report.marks, report.marksLeftOut,
            {AxisMark::Kind::FailedWait, event.returnUs,
             call() + " failed: " + ErrorWords(event.lastError)});
  }
  // A refusal comes while the card's one wait is pending: that wait's gap is its own.
  if (failed && event.lastError == driver::kAlreadyPending) return;
  // An interrupt returned at 1000 us and a next wait called at 1040 us give a gap of 40, placed at
  // 1040. This wait ends the gap even if it then fails.
  if (card.interruptReturnUs) {
    const std::int64_t gapUs = event.callUs - *card.interruptReturnUs;
    report.gaps.Add(gapUs);
    report.rearmGaps.Add(event.callUs, gapUs);
  }
  // Cleared before the failure return, so the wait after a failed one measures no gap back to an
  // older interrupt.
  card.interruptReturnUs.reset();
  if (failed) return;
  ++report.interrupts;
  // The value is 0 because this series is used for its counts.
  report.interruptTimes.Add(event.returnUs, 0);
  card.interruptReturnUs = event.returnUs;
}

void SessionReportMaker::TakePortRead(const recording::Event& event) {
  const auto port = static_cast<std::uint32_t>(event.inputs[0].integer);
  for (auto& [index, card] : cards_) {
    // An empty runningFlagPort equals no port, so cards not known to be watchdogs are skipped.
    if (card.runningFlagPort != port) continue;
    const bool running = (event.result.integer & 1) != 0;
    // Only a change from running to stopped is marked: reads with low bits 1, 1, 0, 0 give one
    // mark, and a first read of 0 gives none.
    if (card.seenRunning && !running) {
      AddMark(card.report.marks, card.report.marksLeftOut,
              {AxisMark::Kind::TimeOut, event.returnUs, "the watchdog had timed out"});
    }
    card.seenRunning = running;
  }
}

SessionReport SessionReportMaker::Finish(const std::string& path, const RecordingLines& read) {
  SessionReport report;
  report.header = read.header;
  report.summary = counter_.Rows();
  report.summaryLines = counter_.Lines(path, read);
  report.summaryLines.insert(report.summaryLines.end(), read.warnings.begin(), read.warnings.end());
  // Notes go in after all the calls and share their limit, so they are the ones counted as left
  // out if calls have filled the list. A note later than the last return also moves the end, which
  // is why this loop precedes the uses of endUs_.
  for (const PlacedNote& placed : read.notes) {
    endUs_ = std::max(endUs_, placed.note.atUs);
    AddMark(notes_, notesLeftOut_,
            {AxisMark::Kind::Note, placed.note.atUs, Printable(placed.note.text)});
  }
  report.endUs = endUs_;
  for (auto& [index, card] : cards_) {
    card.report.interruptTimes.Reach(endUs_);
    report.cards.push_back(std::move(card.report));
  }
  // Merges the appended notes among the calls by time; at equal times the stable sort keeps calls
  // ahead of notes.
  std::stable_sort(notes_.begin(), notes_.end(),
                   [](const AxisMark& a, const AxisMark& b) { return a.atUs < b.atUs; });
  report.notes = std::move(notes_);
  report.notesLeftOut = notesLeftOut_;
  return report;
}

}  // namespace cardsim::replay
