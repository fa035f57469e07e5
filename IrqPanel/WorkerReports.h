#pragma once

// What a worker reports to the window, inside a hand-off, on the window's thread. The form
// answers them; the worker knows no more of it.

#include <string_view>
#include <vector>

#include "IrqPanel/CardData.h"
#include "IrqPanel/CardWorkers.h"

class TWorkerReports {
 public:
  // Reports to a card; each refreshes the window when the card is selected.
  virtual void AddLog(int card, std::string_view message) = 0;
  virtual void UpdateCOSData(int card, const TCOSData& data) = 0;
  virtual void CountIRQ(int card) = 0;
  // The answers of the card's abort clicks, as they become known.
  virtual void LogAbortAnswers(int card, const std::vector<TAbortAnswer>& answers) = 0;

 protected:
  ~TWorkerReports() = default;
};
