#include "recorder/CompressedFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "recorder/Recording.h"

namespace recorder {

namespace {

constexpr std::size_t kOutBytes = std::size_t{64} << 10;
// The text between two flush points at most, but for a longer line: a full disk loses no more
// (each flush costs a few bytes, and a little of the compression).
constexpr std::size_t kSlice = std::size_t{8} << 10;
// The gzip header: deflate, no name, no time, an unknown system.
constexpr unsigned char kHeader[] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0xFF};
constexpr int kLevel = Z_BEST_SPEED;
constexpr int kWindowBits = 12;
// The writer is behind once the queue holds this much for it.
constexpr std::uint64_t kBehindBytes = std::uint64_t{Recording::kQueueBytes} / 4 * 3;
constexpr int kMemoryLevel = 5;
// A stored block holds at most this much.
constexpr std::size_t kMostStored = 0xFFFF;

void PutLittleEndian(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Where the last line of `size` bytes ends: the bytes up to its '\n', or 0 when none ends.
std::size_t WholeLines(const char* bytes, std::size_t size) {
  for (std::size_t end = size; end > 0; --end) {
    if (bytes[end - 1] == '\n') return end;
  }
  return 0;
}

}  // namespace

CompressedFile::CompressedFile(std::unique_ptr<Output> file)
    : file_(std::move(file)),
      stream_(std::make_unique<z_stream_s>()),
      out_(new unsigned char[kOutBytes]),
      level_(kLevel) {
  // Raw deflate: the header and the trailer are this file's own, so that it can end the stream
  // at any point it reached. The fastest level, with a window of 4 KiB and some 32 KiB of memory
  // in all: a recording's lines repeat within a few lines, and a flood's still comes out some 20
  // times smaller (panel_bench).
  stored_ = deflateInit2(stream_.get(), kLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK;
}

// Not at the exit, which never destroys it: the compressor's memory goes back to the heap.
CompressedFile::~CompressedFile() {
  Finish();
  deflateEnd(stream_.get());
}

const CompressedFile::FlushPoint& CompressedFile::Latest() const {
  return points_[reached_.load(std::memory_order_acquire) % points_.size()];
}

void CompressedFile::Reached() {
  const std::size_t next = reached_.load(std::memory_order_relaxed) + 1;
  points_[next % points_.size()] = {text_, fileEnd_, crc_};
  reached_.store(next, std::memory_order_release);
}

std::uint32_t CompressedFile::Put(const void* bytes, std::size_t size) {
  std::size_t taken = 0;
  const std::uint32_t error = file_->Write(static_cast<const char*>(bytes), size, taken);
  fileEnd_ += taken;
  return error;
}

std::uint32_t CompressedFile::PutHeader() {
  if (fileEnd_ > 0) return 0;
  const std::uint32_t error = Put(kHeader, sizeof kHeader);
  if (error == 0) Reached();
  return error;
}

std::uint32_t CompressedFile::Write(const char* bytes, std::size_t size, std::size_t& taken) {
  const std::uint64_t from = text_;
  std::uint32_t error = PutHeader();
  if (error == 0 && !stored_) error = Level(behind_ ? Z_NO_COMPRESSION : kLevel);
  for (std::size_t at = 0; error == 0 && at < size;) {
    // A slice's whole lines, or the line that passes it, flushed at its end; a line that goes on
    // in the next write is not.
    std::size_t piece = WholeLines(bytes + at, std::min(size - at, kSlice));
    if (piece == 0) {
      const void* end = std::memchr(bytes + at, '\n', size - at);
      piece = end != nullptr
                  ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) + 1 - at
                  : size - at;
    }
    const bool flush = bytes[at + piece - 1] == '\n';
    error = stored_ ? Store(bytes + at, piece) : Compress(bytes + at, piece, flush);
    if (error == 0 && flush) Reached();
    at += piece;
  }
  if (error == 0) {
    taken = size;
    return 0;
  }
  // What the file holds for sure: the text up to the last point reached.
  CutBack(text_);
  taken = static_cast<std::size_t>(Latest().text > from ? Latest().text - from : 0);
  return error;
}

std::uint32_t CompressedFile::Level(int level) {
  if (level == level_) return 0;
  z_stream_s& stream = *stream_;
  // What the compressor holds is compressed at the level it was taken at.
  for (int result = Z_BUF_ERROR; result == Z_BUF_ERROR;) {
    stream.next_out = out_.get();
    stream.avail_out = kOutBytes;
    result = deflateParams(&stream, level, Z_DEFAULT_STRATEGY);
    if (const std::size_t produced = kOutBytes - stream.avail_out; produced > 0) {
      if (const std::uint32_t error = Put(out_.get(), produced); error != 0) return error;
    }
    if (result == Z_BUF_ERROR && stream.avail_out > 0) return 0;  // a level it keeps
  }
  level_ = level;
  return 0;
}

std::uint32_t CompressedFile::Compress(const char* bytes, std::size_t size, bool flush) {
  z_stream_s& stream = *stream_;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
  stream.avail_in = static_cast<uInt>(size);
  if (size > 0) crc_ = static_cast<std::uint32_t>(crc32(crc_, stream.next_in, stream.avail_in));
  text_ += size;
  do {
    stream.next_out = out_.get();
    stream.avail_out = kOutBytes;
    deflate(&stream, flush ? Z_SYNC_FLUSH : Z_NO_FLUSH);
    const std::size_t produced = kOutBytes - stream.avail_out;
    if (produced > 0) {
      if (const std::uint32_t error = Put(out_.get(), produced); error != 0) return error;
    }
  } while (stream.avail_in > 0 || stream.avail_out == 0);
  return 0;
}

std::uint32_t CompressedFile::Store(const char* bytes, std::size_t size) {
  for (std::size_t at = 0; at < size;) {
    const auto length = static_cast<std::uint16_t>(std::min(size - at, kMostStored));
    const unsigned char block[] = {
        0, static_cast<unsigned char>(length), static_cast<unsigned char>(length >> 8),
        static_cast<unsigned char>(~length), static_cast<unsigned char>(~length >> 8)};
    if (const std::uint32_t error = Put(block, sizeof block); error != 0) return error;
    if (const std::uint32_t error = Put(bytes + at, length); error != 0) return error;
    crc_ =
        static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(bytes + at), length));
    text_ += length;
    at += length;
  }
  return 0;
}

void CompressedFile::Queued(std::uint64_t bytes) { behind_ = bytes > kBehindBytes; }

std::optional<std::uint64_t> CompressedFile::End() { return Latest().text; }

std::uint32_t CompressedFile::CutAt(std::uint64_t size) { return CutBack(size); }

std::uint32_t CompressedFile::CutBack(std::uint64_t text) {
  // The latest point at or before `text` that may still be read: the one being written may not.
  const std::size_t latest = reached_.load(std::memory_order_acquire);
  FlushPoint point{};
  for (std::size_t back = 0; back + 1 < points_.size() && back <= latest; ++back) {
    point = points_[(latest - back) % points_.size()];
    if (point.text <= text) break;
  }
  if (point.text > text) point = {};
  // The compressor's state is past the cut: from here on, stored blocks.
  stored_ = true;
  text_ = point.text;
  fileEnd_ = point.file;
  crc_ = point.crc;
  Reached();
  return file_->CutAt(point.file);
}

void CompressedFile::AtExit() {
  file_->AtExit();
  // The writer may have been ended anywhere, in the compressor too: the file goes back to where
  // it last held whole lines, and the exit goes on from there.
  CutBack(Latest().text);
}

void CompressedFile::Finish() {
  if (finished_) return;
  finished_ = true;
  if (PutHeader() != 0) return;
  // A line cut short, compressed but not flushed.
  if (!stored_ && text_ > Latest().text && Compress(nullptr, 0, true) != 0) CutBack(text_);
  // An empty last block, then the text's CRC-32 and size, as gzip ends a stream.
  unsigned char end[13] = {1, 0, 0, 0xFF, 0xFF};
  PutLittleEndian(end + 5, crc_);
  PutLittleEndian(end + 9, static_cast<std::uint32_t>(text_));
  Put(end, sizeof end);
}

}  // namespace recorder
