#pragma once

// cardctl's report as one page that needs nothing beside it: the recording's header and summary
// in words, and the plots its script draws from the report's data with the dygraphs library,
// both inlined. Every text from the recording is escaped for where it stands.

#include <string>

#include "sim/files/SessionReport.h"

std::string ReportPage(const std::string& path, const cardsim::replay::SessionReport& report);
