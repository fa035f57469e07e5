#pragma once

// Where the recording's bytes go: straight to the system, never through the C runtime's
// streams, whose lock a thread ended at the process's exit may still hold. Every call but
// Describe allocates nothing and takes no lock of the process's, so that the exit may make it.
// An error is the system's code for it (0: none).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace recorder {

class Output {
 public:
  Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  virtual ~Output() = default;

  // Hands `size` bytes to the system at the file's end, in as many calls as it takes; how many
  // it took in `taken`, all unless it fails.
  virtual std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) = 0;
  // How many bytes the file holds as far as this output knows: its end.
  virtual std::optional<std::uint64_t> End() = 0;
  // Cuts the file at `size`, which becomes its end.
  virtual std::uint32_t CutAt(std::uint64_t size) = 0;
  // Gives back the room kept on the disk for the recording's last note.
  virtual void ReleaseReserve() = 0;
  // The system's words for an error; may allocate.
  virtual std::string Describe(std::uint32_t error) = 0;
  // The process's exit has begun: from now on only what the exit may do.
  virtual void AtExit() {}
  // No bytes come after these: the file gets what ends it (a compressed one its trailer).
  virtual void Finish() {}
  // On the writer thread, before it writes them: how many bytes of lines the recording's queue
  // holds for it, of its kQueueBytes.
  virtual void Queued(std::uint64_t /*bytes*/) {}
  // On the writer thread: the recording's mark `number` was made at `atUs`.
  virtual void Marked(std::int64_t /*atUs*/, std::size_t /*number*/) {}
};

}  // namespace recorder
