#pragma once

// A recording's file kept gzip-compressed, over the file its bytes go to, so that
// `zcat FILE | grep` reads it. The lines are compressed as they come, on the thread that writes
// them (the recording's writer); each write is flushed at its last line's end (a sync flush), so
// that the file cut at such a point decompresses to whole lines. Cut back (CutAt, or a write that
// failed) it ends at the last such point at or before the cut, and what follows, the exit's
// lines and the last note included, goes as stored blocks, which need neither the compressor's
// state nor an allocation; Finish ends the stream with its trailer. Its offsets (End, CutAt,
// `taken`) count the text, as the recording's do.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "recorder/Output.h"

struct z_stream_s;

namespace recorder {

class CompressedFile final : public Output {
 public:
  explicit CompressedFile(std::unique_ptr<Output> file);
  ~CompressedFile() override;
  CompressedFile(const CompressedFile&) = delete;
  CompressedFile& operator=(const CompressedFile&) = delete;

  std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) override;
  std::optional<std::uint64_t> End() override;
  std::uint32_t CutAt(std::uint64_t size) override;
  void ReleaseReserve() override { file_->ReleaseReserve(); }
  std::string Describe(std::uint32_t error) override { return file_->Describe(error); }
  void AtExit() override;
  void Finish() override;
  void Marked(std::int64_t atUs, std::size_t number) override { file_->Marked(atUs, number); }
  // Near the queue's room the callers outrun the compressor: until they stop, their lines go
  // through it stored, as fast as plain, rather than fill the queue and be dropped.
  void Queued(std::uint64_t bytes) override;

 private:
  // A place the file may be cut at: all before it decompresses, and the stream goes on there.
  struct FlushPoint {
    std::uint64_t text;  // the text's bytes before it
    std::uint64_t file;  // the file's
    std::uint32_t crc;   // of the text before it
  };

  // Compresses `size` bytes, flushed at their end when `flush`; the system's error, or 0.
  std::uint32_t Compress(const char* bytes, std::size_t size, bool flush);
  // The same as stored blocks.
  std::uint32_t Store(const char* bytes, std::size_t size);
  std::uint32_t Put(const void* bytes, std::size_t size);
  // The compressor's level from now on; what it holds so far is written.
  std::uint32_t Level(int level);
  std::uint32_t PutHeader();
  void Reached();
  const FlushPoint& Latest() const;
  // Back to the last point at or before `text`: the file cut there, stored blocks from then on.
  std::uint32_t CutBack(std::uint64_t text);

  std::unique_ptr<Output> file_;
  const std::unique_ptr<z_stream_s> stream_;
  bool stored_ = false;  // from a cut on, or without the compressor's memory
  std::unique_ptr<unsigned char[]> out_;
  int level_;  // zlib's
  bool behind_ = false;
  std::uint64_t text_ = 0;  // taken into the stream
  std::uint64_t fileEnd_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;
  // The last points reached, the latest at reached_: the exit reads them wherever the writer
  // was ended, so a point is written before it is published, and the one being written is
  // never read.
  std::array<FlushPoint, 4> points_{};
  std::atomic<std::size_t> reached_{0};
};

}  // namespace recorder
