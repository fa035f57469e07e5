#pragma once

// A recorder export's body: the call goes to the maker's operation and into the recording.

#include <cstdint>

#include "driver/LastError.h"
#include "recorder/Capture.h"
#include "recorder/win32/Session.h"

namespace recorder::win32 {

template <class Operation, class... Arguments>
typename Operation::Result Forward(Arguments... arguments) {
  // The first call makes the session and looks the operation up, which may leave other errors.
  const std::uint32_t callersError = GetLastError();
  const Session& session = Session::Get();
  static const auto real = reinterpret_cast<typename Operation::Function>(
      session.Find(Operation::kLibrary, Operation::kName.data()));
  Recording* recording = session.Recorded();
  SetLastError(callersError);
  if (recording == nullptr) return Pass<Operation>(real, arguments...);
  return Capture<Operation>(*recording, real, arguments...);
}

}  // namespace recorder::win32
