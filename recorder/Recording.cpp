#include "recorder/Recording.h"

#include <cerrno>
#include <chrono>
#include <mutex>
#include <system_error>
#include <utility>

#include "recorder/EventLine.h"

namespace recorder {

namespace {

// How long an event may wait in the queue before it reaches the system.
constexpr auto kFlushEvery = std::chrono::milliseconds(5);

struct LineOf {
  const std::string& operator()(const Event& event) const { return EventLine(event); }
  const std::string& operator()(const Note& note) const { return NoteLine(note); }
};

}  // namespace

Recording::Recording(std::FILE* file, const std::string& talwdmPath, const std::string& kevra32Path)
    : startUs_(MonotonicUs()), file_(file) {
  queued_.reserve(kCapacity);
  writing_.reserve(kCapacity);
  if (!Put(HeaderLine(UtcNow(), talwdmPath, kevra32Path)) || std::fflush(file_) != 0) {
    ended_ = true;
  }
  writer_ = std::thread([this] { RunWriter(); });
}

Recording::~Recording() {
  {
    const std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  stopRequested_.notify_one();
  writer_.join();
  if (file_ != nullptr) std::fclose(file_);
}

void Recording::Add(Event&& event) {
  const std::lock_guard lock(queueMutex_);
  if (ended_) return;
  if (queued_.size() >= kCapacity) {
    ++dropped_;
    return;
  }
  queued_.emplace_back(std::move(event));
}

void Recording::AddNote(std::string text) {
  const std::int64_t atUs = NowUs();
  const std::lock_guard lock(queueMutex_);
  if (!ended_) queued_.emplace_back(Note{std::move(text), atUs});
}

void Recording::RunWriter() {
  std::unique_lock lock(queueMutex_);
  for (bool last = false; !last;) {
    stopRequested_.wait_until(lock, std::chrono::steady_clock::now() + kFlushEvery,
                              [this] { return stopping_; });
    last = stopping_;
    WriteQueued(lock);
  }
}

void Recording::WriteQueued(std::unique_lock<threading::Mutex>& lock) {
  if (ended_ || (queued_.empty() && dropped_ == 0)) return;
  std::unique_lock file(fileMutex_);
  writing_.swap(queued_);
  const std::size_t dropped = std::exchange(dropped_, 0);
  lock.unlock();
  const bool written = WriteBatch(dropped);
  file.unlock();
  lock.lock();
  if (!written) {
    ended_ = true;
    queued_.clear();
  }
}

void Recording::WriteAtExit() {
  std::unique_lock queue(queueMutex_, std::try_to_lock);
  if (!queue.owns_lock() || ended_) return;
  std::unique_lock file(fileMutex_, std::try_to_lock);
  if (!file.owns_lock()) return;
  writing_.swap(queued_);
  WriteBatch(std::exchange(dropped_, 0));
}

bool Recording::WriteBatch(std::size_t dropped) {
  bool written = true;
  for (const Entry& entry : writing_) {
    written = written && Put(std::visit(LineOf{}, entry));
  }
  writing_.clear();
  if (dropped > 0) {
    written = written &&
              Put(NoteLine(
                  {std::to_string(dropped) + " calls not recorded: the queue was full", NowUs()}));
  }
  if (written && std::fflush(file_) == 0) return true;
  const std::string reason = std::generic_category().message(errno);
  std::clearerr(file_);
  Put(NoteLine({"recording ended: the file could not be written (" + reason + ")", NowUs()}));
  std::fflush(file_);
  std::fclose(file_);
  file_ = nullptr;
  return false;
}

bool Recording::Put(const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), file_) == line.size();
}

}  // namespace recorder
