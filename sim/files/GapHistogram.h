#pragma once

// Durations in microseconds, counted into fixed buckets: adding one is a few instructions and
// never allocates, so it can sit on the path of every wait. Below 64 µs a bucket holds one value;
// above, each power of two is cut into 32, so a quantile is off by at most 1/32 of itself. The
// worst is kept exactly.

#include <array>
#include <cstdint>
#include <vector>

namespace cardsim {

class GapHistogram {
 public:
  void Add(std::int64_t us);
  std::uint64_t Count() const { return count_; }
  // The smallest bucket's top that `fraction` (0 to 1) of the durations reach, never above the
  // worst; -1 when there are none.
  std::int64_t Quantile(double fraction) const;
  std::int64_t Worst() const { return count_ == 0 ? -1 : worst_; }

  struct Bin {
    std::int64_t topUs;  // the longest duration it holds, never above the worst
    std::uint64_t count;
  };
  // The buckets that hold durations, shortest first.
  std::vector<Bin> Filled() const;

 private:
  static constexpr int kExactBits = 6;  // 0..63 exactly
  static constexpr int kSubBits = 5;    // 32 buckets a power of two above
  static constexpr int kTopBits = 37;   // about 38 hours; longer ones share the last bucket
  static constexpr std::size_t kBuckets =
      (std::size_t{1} << kExactBits) + std::size_t{kTopBits - kExactBits} * (1U << kSubBits);

  static std::size_t BucketOf(std::uint64_t us);
  static std::int64_t TopOf(std::size_t bucket);

  std::array<std::uint64_t, kBuckets> buckets_{};
  std::uint64_t count_ = 0;
  std::int64_t worst_ = 0;
};

}  // namespace cardsim
