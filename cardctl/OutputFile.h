#pragma once

// An output of cardctl's, made as every output here is: written whole to a new file beside its
// name that only its user may open, then renamed over the name (a link there is replaced, never
// followed).

#include <string>
#include <string_view>

// The one-line problem, or empty when `path` holds `text`.
std::string WriteOutputFile(const std::string& path, std::string_view text);
