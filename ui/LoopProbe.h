#pragma once

// What the window's thread and the hand-off do, told to a benchmark that times where a report's
// time goes. Nothing listens in the program: each point is one load of a null pointer.

#include <atomic>
#include <cstdint>

namespace ui {

enum class LoopEvent : std::uint8_t {
  ReportQueued,     // worker: its report is queued; id: the report
  ReportReleased,   // worker: its report ran or was dropped; id: the report
  ReportStarted,    // window's thread; id: the report
  ReportFinished,   // window's thread; id: the report
  WaitStarted,      // window's thread: the loop sleeps until a message or a report
  WaitFinished,     // window's thread
  MessageStarted,   // window's thread: the loop dispatches; id: the message, detail: its window
  MessageFinished,  // window's thread; id: the message, detail: its window
  PaintsStarted,    // window's thread: the loop pays the paints owed a frame
  PaintsFinished,   // window's thread
};

using LoopListener = void (*)(LoopEvent event, std::uintptr_t id, std::uintptr_t detail);

inline std::atomic<LoopListener> loopListener{nullptr};

// Benchmarks only; null again stops it. Set it while no report is under way.
inline void SetLoopListener(LoopListener listener) { loopListener.store(listener); }

inline void NoteLoop(LoopEvent event, std::uintptr_t id = 0, std::uintptr_t detail = 0) {
  if (const LoopListener listener = loopListener.load(std::memory_order_relaxed)) {
    listener(event, id, detail);
  }
}

}  // namespace ui
