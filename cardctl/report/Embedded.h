#pragma once

// The texts the report's page inlines, made into the program at build time
// (cmake/EmbedText.cmake): the dygraphs library of Debian's libjs-dygraphs, and the page's own
// script and style beside this file.

extern const char kDygraphsScript[];
extern const char kDygraphsStyle[];
extern const char kReportScript[];
extern const char kReportStyle[];
