#pragma once

// What a worker reports to the window, and all it knows of it. Each report runs inside one of the
// worker's hand-offs, on the window's thread, while the window exists.

#include <functional>
#include <string_view>
#include <vector>

#include "IrqPanel/CardData.h"
#include "IrqPanel/CardWorkers.h"

struct TWorkerReports {
  // To the worker's card; each refreshes the window when the card is selected.
  std::function<void(int card, std::string_view message)> addLog;
  std::function<void(int card, const TCOSData& data)> updateCOSData;
  std::function<void(int card)> countIRQ;
  // The answers of the card's abort clicks, as they become known.
  std::function<void(int card, const std::vector<TAbortAnswer>& answers)> logAbortAnswers;
};
