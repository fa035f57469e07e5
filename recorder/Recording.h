#pragma once

// One recording: its file and the writer thread that drains a bounded queue into it. A caller
// only hands its event to the queue; the writer formats and writes what is queued every few
// milliseconds and flushes it to the system, so a crash of the program loses at most those.
// When the file cannot be written, the recording ends with one note saying so (if the file
// still takes it) and every event after is dropped; the calls themselves go on.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "recorder/Event.h"
#include "recorder/Platform.h"
#include "recorder/RecorderApi.h"
#include "threading/Mutex.h"

namespace recorder {

class CARDREC_API Recording {
 public:
  // Events the queue holds before it drops them (and notes how many it dropped).
  static constexpr std::size_t kCapacity = 4096;

  // Takes `file`, open for writing, writes the header and starts the writer thread.
  Recording(std::FILE* file, const std::string& talwdmPath, const std::string& kevra32Path);
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  // Writes what is queued, ends the writer thread and closes the file.
  ~Recording();

  // Microseconds since the recording started.
  std::int64_t NowUs() const { return MonotonicUs() - startUs_; }
  void Add(Event&& event);
  void AddNote(std::string text);
  // At process exit, when the writer thread no longer runs: writes what is queued, unless a
  // thread that was ended held one of the locks.
  void WriteAtExit();

 private:
  using Entry = std::variant<Event, Note>;

  void RunWriter();
  // Writes what is queued with `lock` released meanwhile.
  void WriteQueued(std::unique_lock<threading::Mutex>& lock);
  // False when the file failed, which ends the recording.
  bool WriteBatch(std::size_t dropped);
  bool Put(const std::string& line);

  const std::int64_t startUs_;

  threading::Mutex queueMutex_;
  threading::ConditionVariable stopRequested_;
  // Guarded by queueMutex_.
  std::vector<Entry> queued_;
  std::size_t dropped_ = 0;
  bool stopping_ = false;
  bool ended_ = false;

  threading::Mutex fileMutex_;
  // Guarded by fileMutex_; only the writer thread (or the exit) writes.
  std::vector<Entry> writing_;
  std::FILE* file_;

  std::thread writer_;
};

}  // namespace recorder
