#pragma once

// Values over a session's time, reduced to what a screen can show: at most kMostBuckets buckets
// of one width from time 0. The width starts at the finest asked for and doubles, two buckets
// becoming one, whenever a later time would not fit. A bucket keeps its count and its longest
// value, so a spike stays as long as it was, whatever the width.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cardsim::replay {

struct TimeBucket {
  std::int64_t startUs = 0;
  std::uint64_t count = 0;
  std::int64_t longestUs = 0;
};

class TimeBuckets {
 public:
  static constexpr std::size_t kMostBuckets = 2048;

  explicit TimeBuckets(std::int64_t finestWidthUs) : widthUs_(finestWidthUs) {}

  // A value at a time (a negative one counts as time 0).
  void Add(std::int64_t atUs, std::int64_t valueUs);
  // Stretched to hold `atUs` (the session's end), so that a series of counts reaches it.
  void Reach(std::int64_t atUs);

  std::int64_t WidthUs() const { return widthUs_; }
  // Every bucket from time 0 to the last one reached, the empty ones included.
  std::vector<TimeBucket> All() const;
  // The buckets that hold a value.
  std::vector<TimeBucket> Filled() const;

 private:
  struct Bucket {
    std::uint64_t count = 0;
    std::int64_t longestUs = 0;
  };

  std::size_t IndexOf(std::int64_t atUs);

  std::int64_t widthUs_;
  std::vector<Bucket> buckets_;
};

}  // namespace cardsim::replay
