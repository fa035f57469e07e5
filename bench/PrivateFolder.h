#pragma once

// A folder of this run's own under the temporary folder, for the files a benchmark writes: no
// other run, of this benchmark or another, can open or replace them. Removed with what it holds.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <stdlib.h>
#endif

namespace bench {

class PrivateFolder {
 public:
  PrivateFolder() {
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
#ifdef _WIN32
    // The user's temporary folder is the user's alone; a new name makes the folder this run's.
    std::random_device random;
    do {
      path_ = temp / ("irqpanel-bench-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
#else
    std::string pattern = (temp / "irqpanel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(pattern.c_str());
      // A benchmark with nowhere to write has nothing to measure.
      // NOLINTNEXTLINE(concurrency-mt-unsafe): made before the benchmark starts any thread
      std::exit(EXIT_FAILURE);
    }
    path_ = pattern;
#endif
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  // A file of that name in it.
  std::filesystem::path File(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace bench
