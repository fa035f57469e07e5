#pragma once

// One recording: its file and the writer thread that drains a bounded queue into it. A caller
// only hands its event to the queue; every few milliseconds the writer takes what is queued as
// one batch, formats it and hands it to the system in one write, so a crash of the program
// loses at most those milliseconds. At the process's exit, when the system has ended the writer
// wherever it was, what had not reached the file is written then (WriteAtExit). When the file
// cannot be written, the recording ends with one note saying so (if the file still takes it)
// and every event after is dropped; the calls themselves go on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "recorder/Output.h"
#include "recorder/Platform.h"
#include "recorder/RecorderApi.h"
#include "recording/Event.h"
#include "threading/Mutex.h"

namespace recorder {

class CARDREC_API Recording {
 public:
  // Events the queue holds before it drops them (and notes how many it dropped).
  static constexpr std::size_t kCapacity = 4096;

  // Takes `file`, writes the header and starts the writer thread.
  Recording(std::unique_ptr<Output> file, const std::string& talwdmPath,
            const std::string& kevra32Path);
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;
  // Writes what is queued, ends the writer thread and closes the file.
  ~Recording();

  // Microseconds since the recording started.
  std::int64_t NowUs() const { return MonotonicUs() - startUs_; }
  void Add(recording::Event&& event);
  void AddNote(std::string text);
  // At the process's exit, when every other thread is gone, wherever it was: writes, in
  // order, every event that had not reached the file, taking no lock. Only a batch the
  // writer was ended in the middle of handing to the system is not written again: that one
  // write call went whole, in part or not at all.
  void WriteAtExit();

 private:
  using Entry = std::variant<recording::Event, recording::Note>;

  struct Batch {
    std::vector<Entry> entries;
    std::size_t dropped = 0;  // calls the queue had no room for after these
  };

  // How far the writer thread has gone with its batch, so that the exit knows what reached the
  // file: Taken (stored before the batch leaves the queue) while it is formatted, Handed (stored
  // before the write) until it is emptied, None after.
  enum class Stage { None, Taken, Handed };

  void RunWriter();
  // Writes the queued batch with `lock` released meanwhile.
  void WriteQueued(std::unique_lock<threading::Mutex>& lock);
  // Appends the batch's lines to `text`.
  void Format(const Batch& batch, std::string& text) const;
  // Hands `text` to the file; when it fails, ends the recording with a note.
  void Put(const std::string& text);

  const std::int64_t startUs_;

  threading::Mutex queueMutex_;
  threading::ConditionVariable stopRequested_;
  bool stopping_ = false;  // guarded by queueMutex_

  // The queue is batches_[queue_], guarded by queueMutex_; the other is the writer thread's.
  // Only the writer flips queue_, holding queueMutex_; the exit reads both without it.
  Batch batches_[2];
  std::atomic<int> queue_{0};
  std::atomic<Stage> stage_{Stage::None};
  // Set once the file has failed; read without a lock by the callers and the exit.
  std::atomic<bool> ended_{false};

  std::string text_;  // the writer thread's: its batch's lines
  std::unique_ptr<Output> file_;

  std::thread writer_;
};

}  // namespace recorder
