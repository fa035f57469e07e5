#include "sim/files/FileText.h"

#include <cstring>
#include <new>

namespace cardsim {

namespace {

std::string Sized(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Reads `file` into `text`, stopping at the first line longer than kMostLineBytes or at
// kMostFileBytes (a file may grow while it is read); the problem, or empty.
std::string ReadBounded(files::InputFile& file, const std::string& path, std::string& text) {
  char chunk[1 << 16];
  std::size_t lineLength = 0;  // of the line not yet ended
  std::size_t line = 1;
  std::optional<std::size_t> got;
  while ((got = file.Read(chunk, sizeof chunk)) && *got > 0) {
    if (text.size() + *got > kMostFileBytes) return TooLarge(path);
    for (std::size_t at = 0; at < *got;) {
      const void* end = std::memchr(chunk + at, '\n', *got - at);
      const std::size_t stop =
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - chunk) : *got;
      lineLength += stop - at;
      if (lineLength > kMostLineBytes) {
        return path + ":" + std::to_string(line) + ": the line is longer than " +
               std::to_string(kMostLineBytes) + " bytes";
      }
      if (!end) break;
      lineLength = 0;
      ++line;
      at = stop + 1;
    }
    text.append(chunk, *got);
  }
  return got ? std::string() : file.Problem();
}

}  // namespace

std::string OutOfMemory(const std::string& path) {
  return path + ": the file is too large: there is not memory enough to load it";
}

std::string TooLarge(const std::string& path, std::optional<std::uint64_t> bytes) {
  if (!bytes) {
    return path + ": the file is too large: more than " + Sized(kMostFileBytes) +
           ", the most a scenario or a recording holds";
  }
  return path + ": the file is too large: " + std::to_string(*bytes) +
         " bytes; a scenario holds at most " + Sized(kMostFileBytes);
}

FileText ReadFileText(const std::string& path) {
  std::string problem;
  files::InputFile file = files::InputFile::Open(path, problem);
  if (!file.IsOpen()) return {{}, std::move(problem)};
  return ReadFileText(file, path);
}

FileText ReadFileText(files::InputFile& file, const std::string& path) {
  const auto problem = [](std::string text) { return FileText{{}, std::move(text)}; };
  if (file.Size() > kMostFileBytes) return problem(TooLarge(path, file.Size()));
  try {
    std::string text;
    text.reserve(static_cast<std::size_t>(file.Size()));
    std::string refused = ReadBounded(file, path, text);
    if (!refused.empty()) return problem(std::move(refused));
    return {std::move(text), {}};
  } catch (const std::bad_alloc&) {
    return problem(OutOfMemory(path));
  }
}

}  // namespace cardsim
