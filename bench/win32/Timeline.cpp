/*
 * Times one card's waits and the loop's events on one clock, into two preallocated lists that
 * share a single static state. Install reserves the lists, puts TimedWait in place of the
 * program's imported WaitForIRQ and registers Listen. Between Start and Stop both append marks,
 * sorted by calling thread, so each list has one writer and takes no lock.
 */
#include "bench/win32/Timeline.h"

#include <atomic>
#include <cstddef>

#include "bench/win32/ImportPatch.h"

namespace bench {

namespace {

// Enough for 10 s of the fastest card and of eight flooding ones; reserved once, so recording
// never allocates.
constexpr std::size_t kPeriodicMarks = std::size_t{1} << 20;
constexpr std::size_t kWindowMarks = std::size_t{3} << 20;

using WaitFunction = std::uint32_t(__stdcall*)(std::int32_t);

struct State {
  WaitFunction realWait = nullptr;
  int periodicCard = 0;
  std::atomic<bool> recording{false};
  std::atomic<bool> overflowed{false};
  std::atomic<DWORD> periodicThread{0};
  DWORD windowThread = 0;
  std::vector<Mark> periodic;  // the periodic card's thread only, while recording
  std::vector<Mark> window;    // the window's thread only, while recording
};

State& Shared() {
  static State state;
  return state;
}

std::int64_t Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Comparing with the capacity keeps push_back from reallocating in the middle of a measurement; a
// mark that does not fit is dropped and only the flag tells.
void Add(std::vector<Mark>& marks, const Mark& mark) {
  if (marks.size() < marks.capacity()) {
    marks.push_back(mark);
  } else {
    Shared().overflowed.store(true, std::memory_order_relaxed);
  }
}

std::uint32_t __stdcall TimedWait(std::int32_t card) {
  State& state = Shared();
  if (card != state.periodicCard || !state.recording.load(std::memory_order_relaxed)) {
    // Noted even while not recording, so Listen can recognise the thread before its first timed
    // wait.
    if (card == state.periodicCard) {
      state.periodicThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
    }
    return state.realWait(card);
  }
  state.periodicThread.store(GetCurrentThreadId(), std::memory_order_relaxed);
  Add(state.periodic, {Now(), 0, 0, Step::WaitBegun, {}});
  // Recording is not tested again after the wait, so one pending at Stop still adds its
  // WaitReturned mark later.
  const std::uint32_t result = state.realWait(card);
  // Taking the time and adding the mark come between the wait and its caller, who must still find
  // the wait's own error code.
  const DWORD error = GetLastError();
  Add(state.periodic, {Now(), result, 0, Step::WaitReturned, {}});
  SetLastError(error);
  return result;
}

void Listen(ui::LoopEvent event, std::uintptr_t id, std::uintptr_t detail) {
  State& state = Shared();
  if (!state.recording.load(std::memory_order_relaxed)) return;
  const DWORD thread = GetCurrentThreadId();
  const Mark mark{Now(), static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(detail),
                  Step::Loop, event};
  if (thread == state.windowThread) {
    Add(state.window, mark);
  } else if (thread == state.periodicThread.load(std::memory_order_relaxed)) {
    Add(state.periodic, mark);
  }
}

}  // namespace

bool Timeline::Install(int periodicCard) {
  State& state = Shared();
  state.periodicCard = periodicCard;
  state.periodic.reserve(kPeriodicMarks);
  state.window.reserve(kWindowMarks);
  // TimedWait calls through realWait, which is null until this assignment.
  state.realWait = reinterpret_cast<WaitFunction>(
      PatchImport("TALWDM.dll", "WaitForIRQ", reinterpret_cast<void*>(&TimedWait)));
  if (state.realWait == nullptr) return false;
  ui::SetLoopListener(&Listen);
  return true;
}

void Timeline::Start() {
  State& state = Shared();
  // Clearing keeps the reserved capacity, which Add relies on.
  state.periodic.clear();
  state.window.clear();
  state.overflowed = false;
  state.windowThread = GetCurrentThreadId();
  state.recording = true;
}

void Timeline::Stop() { Shared().recording = false; }

const std::vector<Mark>& Timeline::Periodic() { return Shared().periodic; }

const std::vector<Mark>& Timeline::Window() { return Shared().window; }

bool Timeline::Overflowed() { return Shared().overflowed; }

double Timeline::TicksPerMicrosecond() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // A counter at 10,000,000 ticks a second gives 10.
  return static_cast<double>(frequency.QuadPart) / 1e6;
}

}  // namespace bench
