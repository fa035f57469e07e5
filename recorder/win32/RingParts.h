#pragma once

// The ring's parts on the disk: beside the recording's first file, named after it
// (PartPath), each the user's alone with its room for the last note.

#include <string>

#include "recorder/Ring.h"

namespace recorder::win32 {

class RingParts final : public PartFiles {
 public:
  explicit RingParts(std::wstring first) : first_(std::move(first)) {}

  std::unique_ptr<Output> Make(std::uint32_t number, std::uint32_t& error) override;
  void Remove(std::uint32_t number) override;

 private:
  std::wstring first_;
};

}  // namespace recorder::win32
