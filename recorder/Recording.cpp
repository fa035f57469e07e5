#include "recorder/Recording.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <utility>

namespace recorder {

namespace {

// How long a line may wait in the queue before it reaches the system.
constexpr auto kFlushEvery = std::chrono::milliseconds(5);
// Room on the stack for a usual line; a longer one is written on the heap.
constexpr std::size_t kUsualLine = 1024;
constexpr std::string_view kEnded = "recording ended: ";
// How long the exit waits for the writer to have ended before it writes.
constexpr unsigned kWriterEndMs = 2000;

}  // namespace

Recording::Recording(std::unique_ptr<Output> file, const HeaderFields& header,
                     std::uint32_t maxMegabytes, Ended ended)
    : startUs_(MonotonicUs()),
      stopAt_(recording::StopBefore(std::uint64_t{maxMegabytes} << 20)),
      limitNote_(std::string(kEnded) + "the file reached its limit of " +
                 std::to_string(maxMegabytes) + " MB"),
      ended_(std::move(ended)),
      file_(std::move(file)),
      queue_(new char[kQueueBytes]) {
  std::size_t bound = LineBound(std::string_view());
  for (const auto& field : header) bound += LineBound(field.second);
  std::string line(bound, '\0');
  line.resize(HeaderLine(UtcNow(), header, line));
  {
    const std::lock_guard lock(queueMutex_);
    Append(line);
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
}

void Recording::Add(const recording::Event& event) {
  char usual[kUsualLine];
  std::string longer;
  std::span<char> room(usual);
  if (LineBound(event) > room.size()) {
    longer.resize(LineBound(event));
    room = longer;
  }
  const std::size_t length = EventLine(event, room);
  const std::optional<std::string> leftOut = LeftOut(event);
  std::string note;
  if (leftOut) {
    note.resize(LineBound(*leftOut));
    note.resize(NoteLine(*leftOut, NowUs(), note));
  }
  const std::lock_guard lock(queueMutex_);
  Append(std::string_view(room.data(), length));
  if (leftOut) Append(note);
  if (const std::optional<std::string> mark = marks_.Of(event)) AppendMark(*mark);
}

void Recording::AppendMark(const std::string& text) {
  std::string line(LineBound(text), '\0');
  lastMarkUs_ = NowUs();
  line.resize(NoteLine(text, lastMarkUs_, line));
  Append(line);
  ++marksMade_;
}

void Recording::AddNote(std::string_view text) {
  std::string line(LineBound(text), '\0');
  line.resize(NoteLine(text, NowUs(), line));
  const std::lock_guard lock(queueMutex_);
  Append(line);
}

std::string Recording::Mark(const std::string& what) {
  const std::lock_guard lock(queueMutex_);
  std::string text = marks_.Made(what);
  AppendMark(text);
  return text;
}

bool Recording::Room(std::size_t bytes) const {
  return appended_.load(std::memory_order_relaxed) - released_.load(std::memory_order_acquire) +
             bytes <=
         kQueueBytes;
}

void Recording::Append(std::string_view line) {
  if (state_.load(std::memory_order_acquire) != State::Recording || line.empty()) return;
  if (dropped_ > 0) {
    const std::string text = std::to_string(dropped_) + " calls not recorded: the queue was full";
    char note[256];
    const std::size_t length = NoteLine(text, NowUs(), note);
    if (!Room(length + line.size())) {
      ++dropped_;
      return;
    }
    Put(std::string_view(note, length));
    dropped_ = 0;
  }
  if (!Room(line.size())) {
    ++dropped_;
    return;
  }
  Put(line);
}

void Recording::Put(std::string_view bytes) {
  const std::uint64_t at = appended_.load(std::memory_order_relaxed);
  const std::size_t start = at % kQueueBytes;
  const std::size_t first = std::min(bytes.size(), kQueueBytes - start);
  std::memcpy(queue_.get() + start, bytes.data(), first);
  std::memcpy(queue_.get(), bytes.data() + first, bytes.size() - first);
  appended_.store(at + bytes.size(), std::memory_order_release);
}

void Recording::RunWriter() {
  writerThread_ = OwnThread();
  std::unique_lock lock(queueMutex_);
  for (bool last = false; !last;) {
    stopRequested_.wait_until(lock, std::chrono::steady_clock::now() + kFlushEvery,
                              [this] { return stopping_; });
    last = stopping_;
    const std::size_t marks = marksMade_;
    const std::int64_t markUs = lastMarkUs_;
    lock.unlock();
    WriteQueued();
    if (marks != marksTold_) {
      marksTold_ = marks;
      file_->Marked(markUs, marks);
    }
    lock.lock();
  }
}

void Recording::WriteQueued() {
  if (state_.load(std::memory_order_acquire) != State::Recording) return;
  const std::uint64_t from = released_.load(std::memory_order_relaxed);
  const std::uint64_t to = appended_.load(std::memory_order_acquire);
  if (from == to) return;
  file_->Queued(to - from);
  const Drained drained = Drain(from, to);
  if (drained.error != 0) {
    const std::string text =
        std::string(kEnded) + "the file could not be written: " + file_->Describe(drained.error);
    EndAt(LastLineEnd(drained.reached), text);
    Tell(text);
    return;
  }
  released_.store(drained.reached, std::memory_order_release);
  if (drained.full) {
    EndAt(drained.reached, limitNote_);
    Tell(limitNote_);
  }
}

void Recording::Tell(std::string_view note) const {
  if (ended_) ended_(std::string(note.substr(kEnded.size())));
}

Recording::Drained Recording::Drain(std::uint64_t from, std::uint64_t to) {
  std::uint64_t end = to;
  const bool full = to > stopAt_;
  // The line that crosses the stop still goes whole: the limit keeps room for it and the note.
  if (full) end = NextLineEnd(std::max(from, stopAt_));
  while (from < end) {
    const std::size_t start = from % kQueueBytes;
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(end - from, kQueueBytes - start));
    std::size_t taken = 0;
    const std::uint32_t error = file_->Write(queue_.get() + start, piece, taken);
    from += taken;
    if (error != 0) return {from, error, false};
  }
  return {from, 0, full};
}

void Recording::EndAt(std::uint64_t at, std::string_view text) {
  endNoteLength_ = NoteLine(text, NowUs(), endNote_);
  endAt_ = at;
  state_.store(State::Ending, std::memory_order_release);
  FinishEnding();
}

// Made twice (by the writer, and by the exit that ended it in the middle), it ends the same.
void Recording::FinishEnding() {
  // The room kept for the note, given back before the note needs it.
  file_->ReleaseReserve();
  file_->CutAt(endAt_);
  std::size_t taken = 0;
  if (file_->Write(endNote_, endNoteLength_, taken) != 0) file_->CutAt(endAt_);
  state_.store(State::Ended, std::memory_order_release);
}

void Recording::WriteAtExit() {
  // Not a lock: the writer is ended by now, or within moments. (Its handle stays open for as
  // long as the process lives.)
  AwaitEnd(writerThread_, kWriterEndMs);
  file_->AtExit();
  switch (state_.load(std::memory_order_acquire)) {
    case State::Ending:
      FinishEnding();
      break;
    case State::Ended:
      break;
    case State::Recording:
      WriteTheRestAtExit();
      break;
  }
  file_->Finish();
}

void Recording::WriteTheRestAtExit() {
  const auto end = file_->End();
  const std::uint64_t to = appended_.load(std::memory_order_acquire);
  if (!end || *end < released_.load(std::memory_order_acquire) || *end > to) return;
  const Drained drained = Drain(*end, to);
  if (drained.error != 0) {
    // No words from the system here: they could take a lock a thread ended with.
    char text[128];
    const std::string_view start =
        "recording ended: the file could not be written at the exit (system error ";
    std::memcpy(text, start.data(), start.size());
    char* tail = std::to_chars(text + start.size(), text + sizeof text - 1, drained.error).ptr;
    *tail++ = ')';
    EndAt(LastLineEnd(drained.reached),
          std::string_view(text, static_cast<std::size_t>(tail - text)));
  } else if (drained.full) {
    EndAt(drained.reached, limitNote_);
  }
}

bool Recording::LineEndsAt(std::uint64_t at) const {
  return at == released_.load(std::memory_order_acquire) || Byte(at - 1) == '\n';
}

std::uint64_t Recording::NextLineEnd(std::uint64_t at) const {
  while (!LineEndsAt(at)) ++at;
  return at;
}

std::uint64_t Recording::LastLineEnd(std::uint64_t at) const {
  while (!LineEndsAt(at)) --at;
  return at;
}

}  // namespace recorder
