#pragma once

// A recording into a temporary file, read back as lines once it has ended; the times and the
// thread of each call replaced by T, which the tests check on their own.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "recorder/Recording.h"
#include "recorder/SystemFile.h"

inline std::string Masked(const std::string& line) {
  static const std::regex kVarying(R"re("thread":\d+,"call_us":\d+,"return_us":\d+)re");
  return std::regex_replace(line, kVarying, R"("thread":T,"call_us":T,"return_us":T)");
}

// The recording closes the file it is given: it gets a second descriptor of the same file.
class RecordedFile {
 public:
  RecordedFile() : file_(std::tmpfile()) {
    recording_ = std::make_unique<recorder::Recording>(
        std::make_unique<recorder::SystemFile>(dup(fileno(file_))),
        recorder::HeaderFields{{"TALWDM", "C:\\T\\TALWDM.dll"}, {"KEVRA32", "C:\\T\\KEVRA32.dll"}});
  }
  ~RecordedFile() {
    recording_.reset();
    std::fclose(file_);
  }
  RecordedFile(const RecordedFile&) = delete;
  RecordedFile& operator=(const RecordedFile&) = delete;

  recorder::Recording& Recording() { return *recording_; }

  // Ends the recording and returns its lines, without their ends.
  std::vector<std::string> Lines() {
    recording_.reset();
    std::rewind(file_);
    std::vector<std::string> lines;
    std::string line;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
  }

 private:
  std::FILE* file_;
  std::unique_ptr<recorder::Recording> recording_;
};
