#pragma once

// Recordings written by hand for the tests, line by line, as the recorder writes them.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>

inline const std::string kHeader =
    R"({"format":"irqpanel-recording","version":1,"started":"2026-12-21T04:10:00.123Z",)"
    R"("clock":"us since start, monotonic high-resolution",)"
    R"("TALWDM":"C:\\windows\\system32\\TALWDM.dll","KEVRA32":"C:\\windows\\system32\\KEVRA32.dll"})";

// The header and these lines, each ended by '\n'.
inline std::string RecordingOf(std::initializer_list<std::string> lines) {
  std::string text = kHeader + "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One call from `callMs` to `returnMs` after the recording's start, with its other fields.
inline std::string CallLine(std::string_view op, double callMs, double returnMs,
                            std::string_view fields = {}) {
  const auto us = [](double ms) { return std::to_string(static_cast<std::int64_t>(ms * 1000)); };
  return R"({"op":")" + std::string(op) + R"(","thread":1234,"call_us":)" + us(callMs) +
         R"(,"return_us":)" + us(returnMs) + (fields.empty() ? "" : ",") + std::string(fields) +
         "}";
}

// A name as QueryCardInfo's recorded bytes: upper-case hex pairs, its terminator included.
inline std::string NameHex(std::string_view name) {
  std::string hex;
  char pair[3];
  for (const char c : name) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    hex += pair;
  }
  return hex + "00";
}

inline std::string QueryLine(int card, std::uint32_t deviceId, std::uint32_t base,
                             std::string_view name, double atMs = 0.02) {
  return CallLine("QueryCardInfo", atMs, atMs,
                  R"("card":)" + std::to_string(card) + R"(,"nameSizeIn":256,"result":1,)" +
                      R"("deviceId":)" + std::to_string(deviceId) + R"(,"base":)" +
                      std::to_string(base) + R"(,"nameSize":)" + std::to_string(name.size() + 1) +
                      R"(,"name":")" + NameHex(name) + R"(")");
}

// A file of the test's own, removed when it goes.
class TextFile {
 public:
  TextFile(std::string_view name, std::string_view text)
      : path_(std::filesystem::temp_directory_path() /
              (std::to_string(std::random_device{}()) + "-" + std::string(name))) {
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~TextFile() { std::filesystem::remove(path_); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};
