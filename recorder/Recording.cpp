#include "recorder/Recording.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "recorder/EventLine.h"

namespace recorder {

namespace {

// How long an event may wait in the queue before it reaches the system.
constexpr auto kFlushEvery = std::chrono::milliseconds(5);

struct LineOf {
  const std::string& operator()(const recording::Event& event) const { return EventLine(event); }
  const std::string& operator()(const recording::Note& note) const { return NoteLine(note); }
};

}  // namespace

Recording::Recording(std::unique_ptr<Output> file, const std::string& talwdmPath,
                     const std::string& kevra32Path)
    : startUs_(MonotonicUs()), file_(std::move(file)) {
  // Full room in both from the start: a caller ended in the middle of adding leaves the queue
  // as it was, never in the middle of growing.
  for (Batch& batch : batches_) batch.entries.reserve(kCapacity);
  Put(HeaderLine(UtcNow(), talwdmPath, kevra32Path));
  writer_ = std::thread([this] { RunWriter(); });
}

Recording::~Recording() {
  {
    const std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  stopRequested_.notify_one();
  writer_.join();
}

void Recording::Add(recording::Event&& event) {
  const std::lock_guard lock(queueMutex_);
  if (ended_) return;
  Batch& queued = batches_[queue_];
  if (queued.entries.size() >= kCapacity) {
    ++queued.dropped;
    return;
  }
  queued.entries.emplace_back(std::move(event));
}

void Recording::AddNote(std::string text) {
  const std::int64_t atUs = NowUs();
  const std::lock_guard lock(queueMutex_);
  if (!ended_) batches_[queue_].entries.emplace_back(recording::Note{std::move(text), atUs});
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
  Batch& batch = batches_[queue_];
  if (ended_ || (batch.entries.empty() && batch.dropped == 0)) return;
  // Taken before the flip: until then the writer's batch is the empty one.
  stage_ = Stage::Taken;
  queue_ = 1 - queue_;
  lock.unlock();
  text_.clear();
  Format(batch, text_);
  stage_ = Stage::Handed;
  Put(text_);
  batch.entries.clear();
  batch.dropped = 0;
  stage_ = Stage::None;
  lock.lock();
}

void Recording::WriteAtExit() {
  if (ended_) return;
  const int queue = queue_;
  std::string text;
  if (stage_ == Stage::Taken) Format(batches_[1 - queue], text);
  Format(batches_[queue], text);
  if (!text.empty()) Put(text);
}

void Recording::Format(const Batch& batch, std::string& text) const {
  for (const Entry& entry : batch.entries) text += std::visit(LineOf{}, entry);
  if (batch.dropped > 0) {
    text += NoteLine(
        {std::to_string(batch.dropped) + " calls not recorded: the queue was full", NowUs()});
  }
}

void Recording::Put(const std::string& text) {
  const auto problem = file_->Write(text);
  if (!problem) return;
  ended_ = true;
  file_->Write(
      NoteLine({"recording ended: the file could not be written (" + *problem + ")", NowUs()}));
}

}  // namespace recorder
