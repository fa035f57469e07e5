/*
 * Repeatedly picks a card on a thread of its own, counts the attempt, and then raises an interrupt
 * or sets new inputs, adding to a second counter if the call returns nonzero. The counters have no
 * lock, so they can be read reliably only once Stop has joined the thread.
 */
#include "tests/storm/InterruptStorm.h"

#include <random>

#include "sim/CardSimControl.h"

namespace storm {

InterruptStorm::InterruptStorm(std::span<const std::uint32_t> cosGroups, std::uint32_t seed)
    : counts_(cosGroups.size()),
      thread_([this, groups = std::vector<std::uint32_t>(cosGroups.begin(), cosGroups.end()),
               seed](std::stop_token stop) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::size_t> pickCard(0, groups.size() - 1);
        std::vector<std::uint8_t> inputs;
        while (!stop.stop_requested()) {
          const std::size_t card = pickCard(random);
          Counts& counts = counts_[card];
          ++counts.raised;
          const int index = static_cast<int>(card);
          // Change-of-state cards get both, so their generic waits see input changes too.
          if (groups[card] != 0 && random() % 2 == 0) {
            // Three bytes per group, so a two-group card gets six.
            inputs.resize(std::size_t{groups[card]} * 3);
            for (std::uint8_t& byte : inputs) byte = static_cast<std::uint8_t>(random());
            counts.inputsTaken += cardsim_set_inputs(index, inputs.data(), inputs.size()) != 0;
          } else {
            counts.interruptsTaken += cardsim_raise_interrupt(index) != 0;
          }
        }
      }) {}

// Later calls return at once, since a joined thread is no longer joinable.
void InterruptStorm::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

}  // namespace storm
