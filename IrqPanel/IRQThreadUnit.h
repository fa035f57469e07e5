#pragma once

// The interrupt wait worker: waits on one card over and over, hands each interrupt to the
// window's thread, and reports why it stopped when a wait fails.

#include <cstdint>
#include <memory>
#include <utility>

#include "IrqPanel/CardData.h"
#include "IrqPanel/CardWorkers.h"
#include "IrqPanel/WorkerReports.h"
#include "ui/Thread.h"

class TIRQThread : public ui::Thread {
 public:
  // Created suspended: set the fields, then Start. `reports` go to the window, on its thread; the
  // card's workers are told where this one stands.
  TIRQThread(TWorkerReports reports, std::shared_ptr<TCardWorkers> workers)
      : reports_(std::move(reports)), workers_(std::move(workers)) {}

  // Set by the window's thread before the start; read-only from then on, by both threads.
  std::uint32_t COSGroups = 0;  // 0: generic mode; else change-of-state mode with these groups
  int CardNum = 0;
  std::uint64_t WorkerId = 0;  // as the card's workers know it (TCardWorkers::Started)

  // The worker's thread fills the buffer in each wait; the window's thread reads it inside the
  // report, while the worker blocks, so the two never touch it at once.
  TCOSData COSData;
  // The worker's thread only.
  std::uint32_t ErrorCode = 0;

 protected:
  void Execute() override;

 private:
  // The worker's body until its last report; false when the window is gone.
  bool WaitUntilAWaitFails();
  // Inside a report: the card's abort clicks' answers that this worker's wait has decided.
  void LogAbortAnswers();

  // Only called inside reports, which run on the window's thread while the window exists.
  TWorkerReports reports_;
  // Knows where this worker stands; shared, as the worker may outlast the window.
  std::shared_ptr<TCardWorkers> workers_;
};
