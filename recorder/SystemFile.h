#pragma once

// The recording's file as the system holds it: a handle written with WriteFile on Windows, a
// descriptor written with write elsewhere; and beside it, when one could be made, a small file
// of its own on the same disk that holds the room for the last note until it is released (and
// is deleted then, or with the process). It closes both.

#include "recorder/Output.h"

namespace recorder {

class SystemFile final : public Output {
 public:
#if defined(_WIN32)
  using Handle = void*;
  static inline Handle const kNone = reinterpret_cast<Handle>(-1);
#else
  using Handle = int;
  static constexpr Handle kNone = -1;
#endif

  explicit SystemFile(Handle file, Handle reserve = kNone) : file_(file), reserve_(reserve) {}
  ~SystemFile() override;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  std::uint32_t Write(const char* bytes, std::size_t size, std::size_t& taken) override;
  std::optional<std::uint64_t> End() override;
  std::uint32_t CutAt(std::uint64_t size) override;
  void ReleaseReserve() override;
  std::string Describe(std::uint32_t error) override;

 private:
  Handle file_;
  Handle reserve_;
};

}  // namespace recorder
