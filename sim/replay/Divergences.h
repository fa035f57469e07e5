#pragma once

// The divergences of a replay, one entry a run of the same: divergences of one kind on one card
// and one operation are counted together, with the first and last times and lines, so that a
// flood that diverges a million times reads as one line. Not thread-safe: the replay's owner
// guards it.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace cardsim::replay {

class Divergences {
 public:
  // What makes two divergences the same: their kind (the replay's own numbering), their card
  // (-1: none), and the operation and card or port they are about.
  struct Kind {
    int what = 0;
    std::int64_t card = -1;
    std::size_t operation = 0;
    std::int64_t on = -1;
    auto operator<=>(const Kind&) const = default;
  };
  // The words for one of them ("at 9.412 s: the panel asked ..."), and for a run of them after
  // its count ("recorded WaitForIRQ(0) never begun").
  struct Words {
    std::string one;
    std::string many;
  };

  // `count` divergences of `kind`, the first at `firstUs` and line `firstLine`, the last at
  // `lastUs` and `lastLine` (line 0: none). `words` makes the words, once for each kind.
  template <class MakeWords>
  void Add(const Kind& kind, std::size_t count, std::int64_t firstUs, std::int64_t lastUs,
           std::uint32_t firstLine, std::uint32_t lastLine, const MakeWords& words) {
    if (count == 0) return;
    total_ += count;
    auto [found, added] = runs_.try_emplace(kind);
    Run& run = found->second;
    if (added) {
      run.words = words();
      run.firstUs = firstUs;
      run.firstLine = firstLine;
      order_.push_back(kind);
    }
    run.count += count;
    run.lastUs = lastUs;
    if (lastLine != 0) run.lastLine = lastLine;
    if (run.firstLine == 0) run.firstLine = firstLine;
  }
  template <class MakeWords>
  void Add(const Kind& kind, std::int64_t atUs, std::uint32_t line, const MakeWords& words) {
    Add(kind, 1, atUs, atUs, line, line, words);
  }
  // Those of `other` after these.
  void Append(const Divergences& other);

  std::size_t Count() const { return total_; }
  // "3 divergences:", then a line for each of the first `mostKinds` kinds in the order they
  // came, then how many more of the others there are.
  std::vector<std::string> Lines(std::size_t mostKinds) const;

 private:
  struct Run {
    Words words;
    std::size_t count = 0;
    std::int64_t firstUs = 0;
    std::int64_t lastUs = 0;
    std::uint32_t firstLine = 0;
    std::uint32_t lastLine = 0;
  };

  std::map<Kind, Run> runs_;
  std::vector<Kind> order_;  // the runs' kinds, in the order they came
  std::size_t total_ = 0;
};

// "42,283".
std::string Grouped(std::size_t count);

}  // namespace cardsim::replay
