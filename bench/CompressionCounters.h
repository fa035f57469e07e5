#pragma once

// The counters of the compressed flood's recording (RecorderBench.cpp): its text's bytes and its
// file's, whose ratio Goals.cpp holds to its goal.

namespace bench {

inline constexpr const char* kTextBytesCounter = "text_bytes";
inline constexpr const char* kCompressedBytesCounter = "compressed_bytes";
// A flood recording compressed is at least this many times smaller than its text.
inline constexpr double kCompressionGoal = 8;

}  // namespace bench
