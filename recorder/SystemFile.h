#pragma once

// The recording's file as the system holds it: a handle written with WriteFile on Windows, a
// descriptor written with write elsewhere. It closes the file.

#include "recorder/Output.h"

namespace recorder {

class SystemFile final : public Output {
 public:
#if defined(_WIN32)
  using Handle = void*;
#else
  using Handle = int;
#endif

  explicit SystemFile(Handle handle) : handle_(handle) {}
  ~SystemFile() override;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;

  std::optional<std::string> Write(std::string_view bytes) override;

 private:
  Handle handle_;
};

}  // namespace recorder
