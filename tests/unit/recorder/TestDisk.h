#pragma once

// A disk whose file the test controls: it holds `capacity` bytes, of which the recording's
// reserve takes some until it is released; a write past the room takes what fits and fails as a
// full disk does. A write can be held at a given byte of the file, as a thread the exit ended
// there; once the process has "exited", that thread's writes go nowhere.

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "recorder/Output.h"

// A text's lines, without their ends; the last one also when it has none.
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

class TestDisk {
 public:
  explicit TestDisk(std::size_t capacity = SIZE_MAX, std::size_t reserve = 0)
      : capacity_(capacity), reserve_(reserve) {}

  // The file the recording writes, on this disk.
  std::unique_ptr<recorder::Output> File() { return std::make_unique<OnDisk>(*this); }

  // The next write that would take the file past `at` bytes takes them up to it and stops
  // there until Release.
  void HoldAt(std::size_t at) {
    const std::lock_guard lock(mutex_);
    holdAt_ = at;
  }
  // The next write takes all its bytes, then stops until Release.
  void HoldAfterNextWrite() {
    const std::lock_guard lock(mutex_);
    holdAfter_ = true;
  }
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_; });
  }
  // The process ends: the held writer never goes on, and other writes (the exit's) pass.
  void Exit() {
    const std::lock_guard lock(mutex_);
    exited_ = true;
    holdAt_.reset();
    holdAfter_ = false;
  }
  void Release() {
    {
      const std::lock_guard lock(mutex_);
      holdAt_.reset();
      holdAfter_ = false;
    }
    changed_.notify_all();
  }

  std::string Text() const {
    const std::lock_guard lock(mutex_);
    return text_;
  }
  std::size_t Size() const {
    const std::lock_guard lock(mutex_);
    return text_.size();
  }
  std::vector<std::string> Lines() const { return LinesOf(Text()); }

 private:
  class OnDisk final : public recorder::Output {
   public:
    explicit OnDisk(TestDisk& disk) : disk_(disk) {}
    std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) override {
      return disk_.Write(bytes, size, taken);
    }
    std::optional<std::uint64_t> End() override { return disk_.Text().size(); }
    std::uint32_t CutAt(std::uint64_t size) override {
      const std::lock_guard lock(disk_.mutex_);
      disk_.text_.resize(static_cast<std::size_t>(size));
      return 0;
    }
    void ReleaseReserve() override {
      const std::lock_guard lock(disk_.mutex_);
      disk_.reserve_ = 0;
    }
    std::string Describe(std::uint32_t error) override {
      return error == ENOSPC ? "No space left on device" : "error " + std::to_string(error);
    }

   private:
    TestDisk& disk_;
  };

  std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) {
    std::unique_lock lock(mutex_);
    taken = 0;
    if (holdAt_ && text_.size() + size > *holdAt_ && !exited_) {
      const std::size_t before = *holdAt_ > text_.size() ? *holdAt_ - text_.size() : 0;
      text_.append(bytes, before);
      Stop(lock);
      bytes += before;
      size -= before;
      taken = before;
    }
    const std::size_t room = capacity_ - reserve_ - std::min(capacity_ - reserve_, text_.size());
    const std::size_t fits = std::min(room, size);
    text_.append(bytes, fits);
    taken += fits;
    if (holdAfter_) Stop(lock);
    return fits < size ? ENOSPC : 0;
  }

  // Held until Release; ended there for good by Exit.
  void Stop(std::unique_lock<std::mutex>& lock) {
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !(holdAt_ || holdAfter_) || exited_; });
    if (exited_) changed_.wait(lock, [] { return false; });
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t capacity_;
  std::size_t reserve_;
  std::optional<std::size_t> holdAt_;
  bool holdAfter_ = false;
  bool held_ = false;
  bool exited_ = false;
  std::string text_;
};
