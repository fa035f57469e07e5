#pragma once

// cardctl's commands on a recording's file besides its check. Each prints its answer on standard
// output and a problem as one line on standard error; false when there was one.

#include <string>
#include <vector>

#include "sim/files/RecordingReader.h"

// `cardctl summary FILE`.
bool Summarize(const std::string& path);
// `cardctl cut FILE FROM TO OUT`, FROM and TO in seconds from the recording's start.
bool Cut(const std::string& path, const std::string& from, const std::string& to,
         const std::string& out);
// `cardctl report FILE OUT`: a page of plots of the recording, OUT an HTML file.
bool WriteReport(const std::string& path, const std::string& out);
// `cardctl cut FILE mark:N BEFORE AFTER OUT`: the seconds from BEFORE to AFTER around the
// recorder's mark N, such as -60s and +10s.
bool CutAroundMark(const std::string& path, const std::string& mark, const std::string& before,
                   const std::string& after, const std::string& out);
// What `cardctl check` says of a recording besides its first line: the reader's warnings and the
// recorder's notes.
void PrintWarningsAndNotes(const std::string& path, const std::vector<std::string>& warnings,
                           const std::vector<cardsim::replay::PlacedNote>& notes);
