#pragma once

// A recording kept as a ring of parts, so that a session of hours keeps its last minutes in
// bounded room: the lines go to the newest part until it passes its size, at the end of a line;
// then a new part begins, and the oldest goes once the parts after it still hold the last
// `keepBytes`: the disk holds at most that and one part more. Each part begins with what a replay
// needs to start there, the recording's header and the panel's discovery (its first lines while
// they are GetNumCards, QueryCardInfo, WDGInit and the port probe's InPortB, with the notes among
// them), then a note saying where in the session it begins: a part read alone is a whole recording.
// A wait pending as a part begins has its line in that part, written at its return with the time it
// was begun.
//
// A mark keeps the parts around it: from the oldest kept as it is made (the last `keepBytes`
// before it) to the part written `afterMarkUs` after it, which then ends. They leave the ring
// under names of their own beside it, with the mark's time (PartFiles::Keep: a rename each,
// nothing copied on the writer thread), and `told` says where, or why not. Until then no part is
// removed.
//
// To the recording the ring is one file whose end counts the lines written through it. It makes
// a part only on the writer thread; at the exit (AtExit), and once a part could not be made, the
// newest part takes what is left, and the ring allocates nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recorder/Output.h"

namespace recorder {

// Where a ring's parts are made and removed, by their numbers from 1.
class PartFiles {
 public:
  PartFiles() = default;
  PartFiles(const PartFiles&) = delete;
  PartFiles& operator=(const PartFiles&) = delete;
  virtual ~PartFiles() = default;

  // A new part, or null with the system's error.
  virtual std::unique_ptr<Output> Make(std::uint32_t number, std::uint32_t& error) = 0;
  virtual void Remove(std::uint32_t number) = 0;
  // The name the parts around mark `mark`, made now, are to be kept under: beside the ring, with
  // the time in it.
  virtual std::string KeptName(std::size_t mark) = 0;
  // Moves the parts `first` to `last` out of the ring, under `name` (its first part) and the
  // names of its parts after; the problem in words, or empty.
  virtual std::string Keep(std::uint32_t first, std::uint32_t last, const std::string& name) = 0;
};

class Ring final : public Output {
 public:
  // The most of the discovery a part begins with.
  static constexpr std::size_t kMostPrelude = std::size_t{256} << 10;

  using Told = std::function<void(const std::string& text)>;

  // `first` is part 1. `nowUs` says the recording's time for a part's note.
  Ring(std::unique_ptr<PartFiles> parts, std::unique_ptr<Output> first, std::uint64_t keepBytes,
       std::function<std::int64_t()> nowUs, std::int64_t afterMarkUs, Told told);

  // The size a part grows to before the next begins.
  static std::uint64_t PartBytes(std::uint64_t keepBytes);

  std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) override;
  std::optional<std::uint64_t> End() override;
  std::uint32_t CutAt(std::uint64_t size) override;
  void ReleaseReserve() override { part_->ReleaseReserve(); }
  std::string Describe(std::uint32_t error) override { return part_->Describe(error); }
  void AtExit() override {
    lastPart_ = true;
    part_->AtExit();
  }
  void Finish() override { part_->Finish(); }
  void Queued(std::uint64_t bytes) override { part_->Queued(bytes); }
  void Marked(std::int64_t atUs, std::size_t number) override;

 private:
  // Keeps the header and the discovery's lines of `size` bytes written.
  void Capture(const char* bytes, std::size_t size);
  std::uint32_t BeginPart();
  // Removes the oldest parts while the parts after them hold the last keepBytes_.
  void DropOldest();
  // The parts around the mark out of the ring, once the time after it has passed.
  void KeepMarked();

  const std::unique_ptr<PartFiles> parts_;
  const std::uint64_t keepBytes_;
  const std::uint64_t partBytes_;
  const std::function<std::int64_t()> nowUs_;
  const std::int64_t afterMarkUs_;
  const Told told_;
  std::unique_ptr<Output> part_;
  std::uint32_t number_ = 1;
  std::uint32_t oldest_ = 1;
  std::uint64_t written_ = 0;         // the lines written through the ring
  std::uint64_t partStart_ = 0;       // where in them the newest part's lines begin
  std::uint64_t preludeBytes_ = 0;    // the newest part's own first lines
  std::uint64_t keptBefore_ = 0;      // the bytes of the parts before the newest, kept
  std::vector<std::uint64_t> sizes_;  // of the parts kept before the newest, oldest first
  // A mark's parts being kept: from keepFrom_ on, until keepUntilUs_, under keptName_.
  std::optional<std::uint32_t> keepFrom_;
  std::int64_t keepUntilUs_ = 0;
  std::size_t keptMark_ = 0;
  std::string keptName_;
  std::string prelude_;        // the header and the discovery's lines
  std::size_t lineStart_ = 0;  // in prelude_, of the line being kept
  bool capturing_ = true;
  bool atLineStart_ = true;
  bool lastPart_ = false;  // at the exit, or once a part failed: the newest takes the rest
};

}  // namespace recorder
