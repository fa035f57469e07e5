#pragma once

// The floor of the panel's design for counting interrupts: a bare window on the window's thread
// and, for each card, a worker that waits on the bank and hands every interrupt over
// synchronously to that window's thread, which only counts it. Once through the window layer's
// own hand-off, once through the system's SendMessage.

#include <chrono>
#include <functional>

namespace bench {

// Runs the window's messages and reports for the time given, on the window's thread.
using Pump = std::function<void(std::chrono::milliseconds)>;
// Called on the window's thread once every card's worker runs.
using Measure = std::function<void(const Pump&)>;

// A bare form of an application of its own; a ui::Thread for each card.
void CountThroughHandOff(int cards, const Measure& measure);
// A bare window of a class of its own; a thread for each card that sends it each interrupt.
void CountThroughSendMessage(int cards, const Measure& measure);

}  // namespace bench
