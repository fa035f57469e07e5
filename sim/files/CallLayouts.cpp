#include "sim/files/CallLayouts.h"

#include <algorithm>
#include <iterator>

#include "recording/Format.h"

namespace cardsim::replay {

namespace {

Layout LayoutOf(const driver::Description& operation) {
  Layout layout;
  const auto add = [&](std::string name) { layout.owned.push_back(std::move(name)); };
  for (const std::string_view name : {recording::call::kOp, recording::call::kThread,
                                      recording::call::kCallUs, recording::call::kReturnUs})
    add(std::string(name));
  layout.firstInput = layout.owned.size();
  for (const driver::Parameter& parameter : operation.parameters)
    if (recording::PassesIn(parameter.role)) add(recording::InputField(parameter));
  if (operation.result != driver::ResultKind::None) add(std::string(recording::call::kResult));
  for (const driver::Parameter& parameter : operation.parameters)
    if (recording::WritesBack(parameter.role)) add(std::string(parameter.name));
  if (operation.call == driver::Call::Waits) add(std::string(recording::call::kLastError));
  layout.known.assign(layout.owned.begin(), layout.owned.end());
  return layout;
}

// Each operation's layout, in driver::kOperations' order.
const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> layouts = [] {
    std::vector<Layout> made;
    for (const driver::Description& operation : driver::kOperations)
      made.push_back(LayoutOf(operation));
    return made;
  }();
  return layouts;
}

}  // namespace

LineKind KindOfOperation(std::string_view name) {
  const auto operation =
      std::find_if(std::begin(driver::kOperations), std::end(driver::kOperations),
                   [&](const driver::Description& known) { return known.name == name; });
  if (operation == std::end(driver::kOperations)) return {};
  return {&*operation, &Layouts()[driver::IndexOf(*operation)]};
}

}  // namespace cardsim::replay
