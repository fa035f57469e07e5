#pragma once

// One recording: its file and the writer thread that drains a queue of lines into it. A caller
// writes its event's line itself and appends it to the queue, a ring of bytes; every few
// milliseconds the writer hands what is queued to the system, so a crash of the program loses at
// most those milliseconds. At the process's exit, when the system has ended the writer wherever
// it was, the file's own end says how far the lines got, and the rest of them is written then
// (WriteAtExit), with no lock, no allocation and nothing of a thread's own.
//
// The first failed wait of each error is marked with a note after its line (FailureMarks).
//
// The file ends in whole lines. When it cannot be written, or reaches its limit, it is cut back
// to its last whole line and the recording ends with one note saying why (the room for it is kept
// on the disk); every event after is dropped, and the calls themselves go on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "recorder/EventLine.h"
#include "recorder/FailureMarks.h"
#include "recorder/Output.h"
#include "recorder/Platform.h"
#include "recorder/RecorderApi.h"
#include "recording/Event.h"
#include "recording/Format.h"
#include "threading/Mutex.h"

namespace recorder {

class CARDREC_API Recording {
 public:
  // The queue's bytes (some 8,000 calls' lines): beyond them a caller's line is dropped, and a
  // note says how many were.
  static constexpr std::size_t kQueueBytes = std::size_t{1} << 20;
  // No limit but the disk's room: the bank and cardctl read a recording of any length.
  static constexpr std::uint32_t kNoLimit = std::numeric_limits<std::uint32_t>::max();
  // Told once, on the writer thread, why the recording ended before its time.
  using Ended = std::function<void(const std::string& why)>;

  // Takes `file`, queues the header and starts the writer thread. The file ends before it passes
  // `maxMegabytes` (of 1,048,576 bytes, at least 1), its note included.
  Recording(std::unique_ptr<Output> file, const HeaderFields& header,
            std::uint32_t maxMegabytes = kNoLimit, Ended ended = {});
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  // Writes what is queued, ends the writer thread and closes the file.
  ~Recording();

  // Microseconds since the recording started.
  std::int64_t NowUs() const { return MonotonicUs() - startUs_; }
  void Add(const recording::Event& event);
  void AddNote(std::string_view text);
  // A mark made for `what`; its note's text, "mark N: WHAT".
  std::string Mark(const std::string& what);
  // At the process's exit, when every other thread is gone, wherever it was: writes the lines
  // that had not reached the file, from the file's own end (the rest of a line cut short
  // first), or finishes the recording's end the writer had begun.
  void WriteAtExit();

 private:
  // Recording until its end is begun: Ending once its note and where the file is cut are set,
  // Ended once the note is written.
  enum class State { Recording, Ending, Ended };

  struct Drained {
    std::uint64_t reached;  // how far the file holds the queue's bytes
    std::uint32_t error;    // the write's, when it failed
    bool full;              // the file reached its limit
  };

  // A caller's line into the queue, holding queueMutex_.
  void Append(std::string_view line);
  // A mark's note into the queue, holding queueMutex_.
  void AppendMark(const std::string& text);
  void Put(std::string_view bytes);
  bool Room(std::size_t bytes) const;

  void RunWriter();
  void WriteQueued();
  // Writes the queue's bytes from `from` (where the file ends) to `to` (the end of a line),
  // within the limit.
  Drained Drain(std::uint64_t from, std::uint64_t to);
  // The recording's end: the file cut at `at`, its note of `text` after.
  void EndAt(std::uint64_t at, std::string_view text);
  // Tells ended_ the reason of the note.
  void Tell(std::string_view note) const;
  void FinishEnding();
  // At the exit, the lines the writer had not written, from where the file ends.
  void WriteTheRestAtExit();
  bool LineEndsAt(std::uint64_t at) const;
  // The first end of a line at or after `at`, and the last one at or before it.
  std::uint64_t NextLineEnd(std::uint64_t at) const;
  std::uint64_t LastLineEnd(std::uint64_t at) const;
  char& Byte(std::uint64_t at) const { return queue_[at % kQueueBytes]; }

  const std::int64_t startUs_;
  const std::uint64_t stopAt_;  // recording::StopBefore the limit
  const std::string limitNote_;
  const Ended ended_;
  std::unique_ptr<Output> file_;

  // The queue: its bytes at counts since the file's start, so a line's count is its offset in
  // the file. [released_, appended_) holds lines not yet known to be in the file; callers append
  // after appended_, holding queueMutex_, and publish them by storing it; the writer releases
  // what reached the file by storing released_, always the end of a line.
  const std::unique_ptr<char[]> queue_;
  std::atomic<std::uint64_t> appended_{0};
  std::atomic<std::uint64_t> released_{0};
  static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
  std::size_t dropped_ = 0;      // guarded by queueMutex_: calls with no room since the last line
  FailureMarks marks_;           // guarded by queueMutex_
  std::size_t marksMade_ = 0;    // guarded by queueMutex_
  std::int64_t lastMarkUs_ = 0;  // guarded by queueMutex_
  std::size_t marksTold_ = 0;    // the writer's: the marks the file was told of

  std::atomic<State> state_{State::Recording};
  // Set before state_ becomes Ending, then only read: where the file is cut, and the note.
  std::uint64_t endAt_ = 0;
  char endNote_[recording::kLongestEndNote] = {};
  std::size_t endNoteLength_ = 0;

  threading::Mutex queueMutex_;
  threading::ConditionVariable stopRequested_;
  bool stopping_ = false;  // guarded by queueMutex_

  std::thread writer_;
  std::atomic<std::uintptr_t> writerThread_{0};  // set by the writer as it starts, for the exit
};

}  // namespace recorder
