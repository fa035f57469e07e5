/*
 * Lets the file system compare what two names lead to, answering its errors as false.
 */
#include "files/SameFile.h"

#include <filesystem>
#include <system_error>

namespace files {

namespace {

std::filesystem::path PathOf(const std::string& utf8) {
  // From char8_t the path reads UTF-8 whatever the system's narrow encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

bool IsSameFile(const std::string& first, const std::string& second) {
  std::error_code error;
  return std::filesystem::equivalent(PathOf(first), PathOf(second), error);
}

}  // namespace files
