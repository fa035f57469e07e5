/*
 * Starts a std::thread and detaches it at once, turning a failed start's std::system_error into
 * false.
 */
#include "threading/Detached.h"

#include <system_error>
#include <thread>
#include <utility>

namespace threading {

bool StartDetached(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace threading
