#pragma once

// The recorder's lines as strings, for tests and fuzzers that write recordings as the recorder
// does: each line made in a buffer of its bound, as the recorder makes it.

#include <string>
#include <string_view>

#include "recorder/EventLine.h"
#include "recording/Format.h"

inline std::string WrittenHeader(std::string_view talwdmPath, std::string_view kevra32Path) {
  const recorder::HeaderFields fields = {{recording::header::kTalwdm, std::string(talwdmPath)},
                                         {recording::header::kKevra32, std::string(kevra32Path)}};
  std::string line(recorder::LineBound(talwdmPath) + recorder::LineBound(kevra32Path), '\0');
  line.resize(recorder::HeaderLine("2026-12-21T04:10:00.123Z", fields, line));
  return line;
}

inline std::string WrittenLine(const recording::Event& event) {
  std::string line(recorder::LineBound(event), '\0');
  line.resize(recorder::EventLine(event, line));
  return line;
}

inline std::string WrittenNote(const recording::Note& note) {
  std::string line(recorder::LineBound(note.text), '\0');
  line.resize(recorder::NoteLine(note.text, note.atUs, line));
  return line;
}
