#include "sim/FileText.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace cardsim {

FileText ReadFileText(const std::string& path) {
  const auto cannotRead = [&](int error) {
    return FileText{{},
                    path + ": cannot read the file (" +
                        std::error_code(error, std::generic_category()).message() + ")"};
  };
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return cannotRead(errno);
  std::string text;
  char chunk[4096];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) return cannotRead(error);
  return {std::move(text), {}};
}

}  // namespace cardsim
