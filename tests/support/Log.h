#pragma once

// A card's log as the panel writes it: each message followed by a blank line.

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kLogSeparator = "\r\n\r\n";

// The log text of these messages, in order.
inline std::string LogText(std::initializer_list<std::string_view> messages) {
  std::string text;
  for (const std::string_view message : messages) {
    text += message;
    text += kLogSeparator;
  }
  return text;
}

// The messages of a log, in order.
inline std::vector<std::string> MessagesIn(std::string_view log) {
  std::vector<std::string> messages;
  for (std::size_t start = 0; start < log.size();) {
    const std::size_t end = std::min(log.find(kLogSeparator, start), log.size());
    messages.emplace_back(log.substr(start, end - start));
    start = end + kLogSeparator.size();
  }
  return messages;
}

// How often each message stands in a log.
inline std::map<std::string, int> CountMessages(std::string_view log) {
  std::map<std::string, int> counts;
  for (const std::string& message : MessagesIn(log)) ++counts[message];
  return counts;
}
