#pragma once

// The verdict a replaying bank leaves once the panel is gone (CARDSIM_REPLAY_REPORT), line by
// line.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sim/Bank.h"
#include "tests/unit/sim/RecordingText.h"

inline std::vector<std::string> FinalReplayReport() {
  const TextFile report("report.txt", "");
  setenv("CARDSIM_REPLAY_REPORT", report.Path().c_str(), 1);  // NOLINT(concurrency-mt-unsafe)
  cardsim::Bank::Get().WriteReplayReport();
  unsetenv("CARDSIM_REPLAY_REPORT");  // NOLINT(concurrency-mt-unsafe)
  std::ifstream file(report.Path());
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}
