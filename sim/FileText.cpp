/*
 * Opens a file and reads it whole within fixed bounds, giving either its text or a one-line
 * problem. The path is opened first and the handle examined after, so the check and the reading
 * concern the same file even if the path changes meanwhile. The size is tested before memory is
 * set aside, and the bytes are counted again chunk by chunk as they arrive.
 */
#include "sim/FileText.h"

#include <sys/stat.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

namespace cardsim {

namespace {

#if defined(_WIN32)
using Status = struct _stat64;
int StatusOf(std::FILE* file, Status& status) { return _fstat64(_fileno(file), &status); }
// The system opens a pipe without waiting for its writer.
std::FILE* Open(const std::string& path) { return std::fopen(path.c_str(), "rb"); }
#else
using Status = struct stat;
int StatusOf(std::FILE* file, Status& status) { return fstat(fileno(file), &status); }
// Opening a pipe would wait for a writer; this never waits (and reading a file never does).
std::FILE* Open(const std::string& path) {
  // O_NONBLOCK lets a pipe with no writer open at once, to be refused by the regular-file check in
  // OpenRegularFile; O_CLOEXEC keeps the descriptor from programs this process executes.
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return nullptr;
  std::FILE* file = fdopen(descriptor, "rb");
  // When fdopen fails, the descriptor still belongs to this function.
  if (file == nullptr) close(descriptor);
  return file;
}
#endif

std::string Sized(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Reads `file` into `text`, stopping at the first line longer than kMostLineBytes or at
// kMostFileBytes (a file may grow while it is read); the problem, or empty.
std::string ReadBounded(std::FILE* file, const std::string& path, std::string& text) {
  char chunk[1 << 16];
  std::size_t lineLength = 0;  // of the line not yet ended
  std::size_t line = 1;
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Tested before the append, so text never grows past the limit.
    if (text.size() + got > kMostFileBytes) {
      return path + ": the file is too large: more than " + Sized(kMostFileBytes) +
             ", the most a scenario holds";
    }
    for (std::size_t at = 0; at < got;) {
      const void* end = std::memchr(chunk + at, '\n', got - at);
      const std::size_t stop =
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - chunk) : got;
      lineLength += stop - at;
      // The count runs on across chunks and leaves out the newline. A line of 70000 bytes at the
      // file's start counts 65536 after a first full chunk, which is still allowed, and is refused
      // in a later one.
      if (lineLength > kMostLineBytes) {
        return path + ":" + std::to_string(line) + ": the line is longer than " +
               std::to_string(kMostLineBytes) + " bytes";
      }
      if (!end) break;
      lineLength = 0;
      ++line;
      at = stop + 1;
    }
    text.append(chunk, got);
  }
  // fread gives 0 at the end and on an error alike; ferror tells them apart.
  if (std::ferror(file)) {
    return path + ": cannot read the file (" +
           std::error_code(errno, std::generic_category()).message() + ")";
  }
  return {};
}

}  // namespace

std::string OutOfMemory(const std::string& path) {
  return path + ": the file is too large: there is not memory enough to load it";
}

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile opened;
  opened.file.reset(Open(path));
  if (!opened.file) {
    opened.problem = path + ": cannot read the file (" +
                     std::error_code(errno, std::generic_category()).message() + ")";
    return opened;
  }
  Status status{};
  // A negative size is refused here because the unsigned cast below would make it huge.
  if (StatusOf(opened.file.get(), status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
    opened.file.reset();
    opened.problem = path + ": not a regular file; a scenario or a recording is a file, never a " +
                     "device, a folder or a pipe";
    return opened;
  }
  opened.size = static_cast<std::uint64_t>(status.st_size);
  return opened;
}

FileText ReadFileText(const std::string& path) {
  OpenedFile opened = OpenRegularFile(path);
  if (!opened.file) return {{}, std::move(opened.problem)};
  return ReadFileText(opened, path);
}

FileText ReadFileText(OpenedFile& opened, const std::string& path) {
  const auto problem = [](std::string text) { return FileText{{}, std::move(text)}; };
  if (opened.size > kMostFileBytes) {
    return problem(path + ": the file is too large: " + std::to_string(opened.size) +
                   " bytes; a scenario holds at most " + Sized(kMostFileBytes));
  }
  try {
    std::string text;
    // Sets aside room for the size seen at opening; if the file has grown since, the appends
    // enlarge the text.
    text.reserve(static_cast<std::size_t>(opened.size));
    std::string refused = ReadBounded(opened.file.get(), path, text);
    if (!refused.empty()) return problem(std::move(refused));
    return {std::move(text), {}};
  } catch (const std::bad_alloc&) {
    return problem(OutOfMemory(path));
  }
}

}  // namespace cardsim
