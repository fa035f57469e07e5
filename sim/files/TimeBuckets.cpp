/*
 * Keeps a series within its bucket limit by folding it in place. Add and Reach both go through
 * IndexOf, which widens and grows the vector before an index is used.
 */
#include "sim/files/TimeBuckets.h"

#include <algorithm>

namespace cardsim::replay {

std::size_t TimeBuckets::IndexOf(std::int64_t atUs) {
  atUs = std::max<std::int64_t>(atUs, 0);
  // From width 1, time 5000 doubles it twice: 5000 and 2500 are too high, 1250 fits.
  while (static_cast<std::uint64_t>(atUs / widthUs_) >= kMostBuckets) {
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
      Bucket& into = buckets_[i / 2];
      const Bucket from = buckets_[i];
      // The even bucket of a pair overwrites its target, clearing old contents, and the odd one
      // joins it. Writing at i / 2 never overtakes reading at i.
      if (i % 2 == 0) {
        into = from;
      } else {
        into.count += from.count;
        into.longestUs = std::max(into.longestUs, from.longestUs);
      }
    }
    // Rounds up so an unpaired last bucket survives: 5 become 3.
    buckets_.resize((buckets_.size() + 1) / 2);
    widthUs_ *= 2;
  }
  const auto index = static_cast<std::size_t>(atUs / widthUs_);
  if (index >= buckets_.size()) buckets_.resize(index + 1);
  return index;
}

void TimeBuckets::Add(std::int64_t atUs, std::int64_t valueUs) {
  Bucket& bucket = buckets_[IndexOf(atUs)];
  ++bucket.count;
  bucket.longestUs = std::max(bucket.longestUs, valueUs);
}

void TimeBuckets::Reach(std::int64_t atUs) { IndexOf(atUs); }

std::vector<TimeBucket> TimeBuckets::All() const {
  std::vector<TimeBucket> all;
  all.reserve(buckets_.size());
  for (std::size_t i = 0; i < buckets_.size(); ++i) {
    all.push_back(
        {static_cast<std::int64_t>(i) * widthUs_, buckets_[i].count, buckets_[i].longestUs});
  }
  return all;
}

std::vector<TimeBucket> TimeBuckets::Filled() const {
  std::vector<TimeBucket> filled = All();
  std::erase_if(filled, [](const TimeBucket& bucket) { return bucket.count == 0; });
  return filled;
}

}  // namespace cardsim::replay
