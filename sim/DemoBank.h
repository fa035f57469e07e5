#pragma once

// The bank a program gets without CARDSIM_SCENARIO or CARDSIM_REPLAY.

#include "sim/files/Scenario.h"

namespace cardsim {

// One card of each kind, with live generators.
Scenario DemoScenario();

}  // namespace cardsim
