#pragma once

// A recorder export's body: the call goes to the maker's operation and into the recording.

#include "recorder/Capture.h"
#include "recorder/win32/Session.h"

namespace recorder::win32 {

template <class Operation, class... Arguments>
typename Operation::Result Forward(Arguments... arguments) {
  const Session& session = Session::Get();
  static const auto real = reinterpret_cast<typename Operation::Function>(
      session.Find(Operation::kLibrary, Operation::kName.data()));
  Recording* recording = session.Recorded();
  if (recording == nullptr) return Pass<Operation>(real, arguments...);
  return Capture<Operation>(*recording, real, arguments...);
}

}  // namespace recorder::win32
