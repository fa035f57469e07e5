#pragma once

// A gzip-compressed text (the recorder's .jsonl.gz, or any file gzip made) read as the text it
// holds, a piece at a time: members one after another read as one text. One that ends before
// its stream does, as a file cut by a full disk or a killed process ends, gives all it holds
// and says so (Warning); a damaged one gives what came before the damage and the problem.

#include <memory>
#include <string>
#include <string_view>

#include "sim/files/ByteSource.h"

namespace cardsim::replay {

// Whether `start`, a text's first bytes, begins as gzip's does.
bool IsCompressed(std::string_view start);

// The text `compressed` holds; `name` for its problems, as "NAME: ...".
std::unique_ptr<ByteSource> DecompressedSource(std::unique_ptr<ByteSource> compressed,
                                               std::string name);

}  // namespace cardsim::replay
