/*
 * Builds the demo scenario: four cards made by one helper, each then given its own generator
 * period or readings before they go into the scenario together.
 */
#include "sim/DemoBank.h"

#include <string>
#include <utility>

#include "driver/DeviceKinds.h"

namespace cardsim {

namespace {

CardSettings MakeCard(std::uint32_t deviceId, std::uint32_t base, std::string name) {
  CardSettings card;
  card.deviceId = deviceId;
  card.base = base;
  card.name = std::move(name);
  card.cosGroups = driver::KindOfDevice(deviceId).cosGroups;
  // Three entries a group, all 0 at first: 2 groups give 6, and a kind without groups gives none.
  card.inputs.assign(std::size_t{card.cosGroups} * 3, 0);
  return card;
}

}  // namespace

Scenario DemoScenario() {
  CardSettings generic = MakeCard(0x7000, 0x280, "Generic Card");
  // In microseconds, so 500 ms; the input periods below are in milliseconds.
  generic.irqPeriodUs = 500'000;
  CardSettings oneGroup = MakeCard(0x7A10, 0x2A0, "COS Card (1 group)");
  oneGroup.inputPeriodMs = 700;
  CardSettings twoGroups = MakeCard(0x7A20, 0x2C0, "COS Card (2 groups)");
  twoGroups.inputPeriodMs = 1100;
  CardSettings watchdog = MakeCard(0x7B00, 0x300, "Watchdog Card");
  watchdog.temperature = 36.5;
  watchdog.status = 0x05;

  Scenario demo;
  demo.cards = {std::move(generic), std::move(oneGroup), std::move(twoGroups), std::move(watchdog)};
  return demo;
}

}  // namespace cardsim
