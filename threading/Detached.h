#pragma once

// A thread that nobody joins, for work that ends on its own or lasts the process's life.

#include <functional>

namespace threading {

// Runs `work` on a thread of its own; false, with `work` unrun, when the system has none to
// give. On Windows it is the system's own thread: a std::thread detached at once could end
// before the runtime marked it detached, and then the runtime gave its record to two later
// threads, one of which started without its work or never started.
bool StartDetached(std::function<void()> work);

}  // namespace threading
