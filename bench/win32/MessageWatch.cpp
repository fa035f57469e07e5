/*
 * Swaps a window's procedure for one that runs the old procedure and then a callback, finding the
 * watch through a map keyed by window handle, because a static procedure receives no object.
 */
#include "bench/win32/MessageWatch.h"

#include <map>
#include <utility>

namespace bench {

namespace {

std::map<HWND, MessageWatch*>& Watches() {
  static std::map<HWND, MessageWatch*> watches;
  return watches;
}

}  // namespace

MessageWatch::MessageWatch(HWND window, Seen seen) : window_(window), seen_(std::move(seen)) {
  // Entered before the swap, so the new procedure finds its watch from the first message.
  Watches()[window_] = this;
  original_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MessageWatch::Procedure)));
}

MessageWatch::~MessageWatch() {
  // Put back before the entry goes, for the same reason.
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
  Watches().erase(window_);
}

LRESULT CALLBACK MessageWatch::Procedure(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept {
  const auto found = Watches().find(window);
  if (found == Watches().end()) return DefWindowProcW(window, message, wParam, lParam);
  const MessageWatch& watch = *found->second;
  const LRESULT result = CallWindowProcW(watch.original_, window, message, wParam, lParam);
  watch.seen_(message, wParam, lParam);
  return result;
}

}  // namespace bench
