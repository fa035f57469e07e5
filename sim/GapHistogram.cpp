/*
 * Counts gaps in microseconds in a fixed number of buckets, one value wide for short gaps and
 * wider with each power of two above, and reads quantiles back from the counts. BucketOf and TopOf
 * must change together, as Quantile turns the buckets Add filled back into times.
 */
#include "sim/GapHistogram.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace cardsim {

std::size_t GapHistogram::BucketOf(std::uint64_t us) {
  constexpr std::uint64_t kExact = std::uint64_t{1} << kExactBits;
  if (us < kExact) return static_cast<std::size_t>(us);
  const auto bits = static_cast<int>(std::bit_width(us));
  if (bits > kTopBits) return kBuckets - 1;
  // The power of two's place, then the top kSubBits bits below its leading one.
  const int shift = bits - 1 - kSubBits;
  // Were kExactBits 4 and kSubBits 2, 21 us would give shift 2, sub 5 - 4 = 1 and bucket 17, which
  // holds 20 to 23; TopOf(17) gives 23.
  const std::uint64_t sub = (us >> shift) - (std::uint64_t{1} << kSubBits);
  return static_cast<std::size_t>(
      kExact + (static_cast<std::uint64_t>(bits - 1 - kExactBits) << kSubBits) + sub);
}

std::int64_t GapHistogram::TopOf(std::size_t bucket) {
  constexpr std::size_t kExact = std::size_t{1} << kExactBits;
  if (bucket < kExact) return static_cast<std::int64_t>(bucket);
  const std::size_t above = bucket - kExact;
  const int shift = static_cast<int>(above >> kSubBits) + kExactBits - kSubBits;
  const std::uint64_t lead = (std::uint64_t{1} << kSubBits) + (above & ((1U << kSubBits) - 1));
  return static_cast<std::int64_t>(((lead + 1) << shift) - 1);
}

void GapHistogram::Add(std::int64_t us) {
  us = std::max<std::int64_t>(us, 0);
  ++buckets_[BucketOf(static_cast<std::uint64_t>(us))];
  ++count_;
  worst_ = std::max(worst_, us);
}

std::int64_t GapHistogram::Quantile(double fraction) const {
  if (count_ == 0) return -1;
  // At least 1, so a fraction of 0 finds the shortest gap's bucket; 0.95 of 10 gaps rounds 9.5 up
  // to 10.
  const auto rank = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count_))));
  std::uint64_t seen = 0;
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
    seen += buckets_[bucket];
    // The last bucket has no top: it holds everything longer.
    if (seen >= rank) return bucket + 1 == kBuckets ? worst_ : std::min(TopOf(bucket), worst_);
  }
  return worst_;
}

}  // namespace cardsim
