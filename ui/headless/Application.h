#pragma once

// The headless backend's application: the window's thread is whoever drives this object (a
// test or a benchmark). Time is manual: timers fire only when the driver advances it, so timer
// tests never sleep. Message boxes are recorded and answered without showing anything.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/MessageBox.h"

namespace ui {
class Form;
class HandOff;
}  // namespace ui

namespace ui::headless {

struct ShownMessage {
  std::string caption;
  std::string text;
  MessageButtons buttons;
};

// One at a time; it installs its hand-off as the current one and itself as the backend's
// application. Window thread only, except where said.
class Application {
 public:
  Application();
  ~Application();  // closes the hand-off: late reports are dropped
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& Current();

  // The manual clock, in milliseconds; starts at 0. `follow` (optional) is told each new time
  // before the timers due then tick, so another clock (the simulated bank's) can keep in step.
  std::int64_t NowMs() const { return nowMs_; }
  void SetClockFollower(std::function<void(std::int64_t nowMs)> follow);
  // Advances the clock by `ms`, ticking each due timer at its own time, in time order (ties in
  // the order the timers were started). As the real window's loop does, input and a due tick
  // are taken before the next batch of reports; reports queued before a later tick run before it.
  void AdvanceBy(std::int64_t ms);

  // Any thread: input for the window's thread (a click, a key), taken at the start of the next
  // turn of the loop, before any more reports run.
  void Post(std::function<void()> input);

  // Runs the reports queued so far.
  void ProcessReports();
  // Turns of the loop (posted input, then a batch of reports) as input comes and workers hand
  // reports over, until `done` holds or `timeout` (real time) passes.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

  // Message boxes shown so far, and the answer the next ones get (Ok by default).
  std::vector<ShownMessage> shownMessages;
  MessageResult answer = MessageResult::Ok;
  // What ui::DecimalSeparator answers.
  char decimalSeparator = '.';

  // For the backend (ui::ShowMessageBox, timer peers).
  MessageResult Show(ShownMessage message);
  struct Impl;
  Impl& Internals() { return *impl_; }

 private:
  // Runs the input posted so far, in order.
  void TakeInput();
  // A worker's thread: the hand-off queued a report.
  void ReportQueued();

  std::shared_ptr<HandOff> handOff_;
  std::int64_t nowMs_ = 0;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ui::headless
