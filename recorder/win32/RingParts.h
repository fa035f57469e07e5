#pragma once

// The ring's parts on the disk: beside the recording's first file, named after it
// (PartPath), each the user's alone with its room for the last note, each compressed when the
// first is. A mark's parts are kept beside them as NAME-markN-DATE-TIME.jsonl (.jsonl.gz), then
// .part2 and on.

#include <string>

#include "recorder/Ring.h"

namespace recorder::win32 {

class RingParts final : public PartFiles {
 public:
  RingParts(std::wstring first, bool compressed)
      : first_(std::move(first)), compressed_(compressed) {}

  std::unique_ptr<Output> Make(std::uint32_t number, std::uint32_t& error) override;
  void Remove(std::uint32_t number) override;
  std::string KeptName(std::size_t mark) override;
  std::string Keep(std::uint32_t first, std::uint32_t last, const std::string& name) override;

 private:
  std::wstring first_;
  bool compressed_;
};

}  // namespace recorder::win32
