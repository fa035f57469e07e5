#include "sim/replay/Divergences.h"

#include "sim/files/RecordingSummary.h"

namespace cardsim::replay {

std::string Grouped(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string grouped;
  for (std::size_t index = 0; index < digits.size(); ++index) {
    if (index > 0 && (digits.size() - index) % 3 == 0) grouped += ',';
    grouped += digits[index];
  }
  return grouped;
}

void Divergences::Append(const Divergences& other) {
  for (const Kind& kind : other.order_) {
    const Run& run = other.runs_.at(kind);
    Add(kind, run.count, run.firstUs, run.lastUs, run.firstLine, run.lastLine,
        [&] { return run.words; });
  }
}

std::vector<std::string> Divergences::Lines(std::size_t mostKinds) const {
  std::vector<std::string> lines{Grouped(total_) +
                                 (total_ == 1 ? " divergence:" : " divergences:")};
  std::size_t shown = 0;
  for (const Kind& kind : order_) {
    if (shown == mostKinds) break;
    ++shown;
    const Run& run = runs_.at(kind);
    if (run.count == 1) {
      lines.push_back(run.words.one);
      continue;
    }
    std::string line =
        (kind.card < 0 ? std::string("other calls") : "card " + std::to_string(kind.card)) + ": " +
        Grouped(run.count) + " " + run.words.many + ", " + Seconds(run.firstUs) + " to " +
        Seconds(run.lastUs);
    if (run.firstLine != 0) {
      line += ", lines " + Grouped(run.firstLine) + " to " + Grouped(run.lastLine);
    }
    lines.push_back(std::move(line));
  }
  if (shown < order_.size()) {
    std::size_t rest = 0;
    for (std::size_t index = shown; index < order_.size(); ++index)
      rest += runs_.at(order_[index]).count;
    lines.push_back("and " + Grouped(order_.size() - shown) + " more kinds: " + Grouped(rest) +
                    (rest == 1 ? " divergence" : " divergences") + " not shown");
  }
  return lines;
}

}  // namespace cardsim::replay
