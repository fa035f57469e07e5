#pragma once

// A call captured around its pass to the real operation: the time at the call and at its
// return, the thread, what went in, the result, what came back and the last error, which it
// leaves as the call left it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "driver/Errors.h"
#include "driver/LastError.h"
#include "driver/Operations.h"
#include "driver/Values.h"
#include "recorder/Platform.h"
#include "recorder/Recording.h"
#include "recording/Event.h"
#include "recording/Format.h"

namespace recorder {

template <class T>
void CaptureOutput(recording::Event& event, std::size_t index, driver::Role role, T argument) {
  if constexpr (std::is_pointer_v<T>) {
    if (argument == nullptr) return;
    if (role == driver::Role::Out || role == driver::Role::SizeInOut) {
      event.outputs[index] = static_cast<std::int64_t>(*argument);
    }
  }
}

template <class T>
void CaptureBytes(recording::Event& event, driver::Role role, T argument) {
  if constexpr (std::is_pointer_v<T>) {
    if (argument == nullptr) return;
    if (role == driver::Role::NameBytes || role == driver::Role::GroupBytes) {
      // How many bytes the call wrote, by the format's own rule; of more than a line holds, one
      // more, to tell them apart (EventLine leaves them out).
      event.bytes.emplace(reinterpret_cast<const char*>(argument),
                          static_cast<std::size_t>(std::min(recording::BufferLength(event),
                                                            recording::kLongestBuffer + 1)));
    }
  }
}

template <class Operation, class... Arguments>
typename Operation::Result Pass(typename Operation::Function real, Arguments... arguments) {
  if (real != nullptr) return real(arguments...);
  SetLastError(driver::kMissingOperation);
  return typename Operation::Result();
}

// Hands the finished call to `recording`, with what it wrote back, and leaves the last error
// as the call left it.
template <class Operation, class... Arguments>
void Hand(Recording& recording, recording::Event& event, Arguments... arguments) {
  constexpr auto& parameters = Operation::kParameters;
  std::size_t index = 0;
  ((CaptureOutput(event, index, parameters[index].role, arguments), ++index), ...);
  index = 0;
  ((CaptureBytes(event, parameters[index].role, arguments), ++index), ...);
  const std::uint32_t lastError = event.lastError;
  recording.Add(event);
  SetLastError(lastError);
}

// Passes the call to `real` and records it.
template <class Operation, class... Arguments>
typename Operation::Result Capture(Recording& recording, typename Operation::Function real,
                                   Arguments... arguments) {
  using Result = typename Operation::Result;
  recording::Event event;
  event.operation = &driver::kDescription<Operation>;
  event.thread = CurrentThreadId();
  event.inputs = driver::InputsOf<Operation>(arguments...);
  event.callUs = recording.NowUs();
  if constexpr (std::is_void_v<Result>) {
    Pass<Operation>(real, arguments...);
    event.returnUs = recording.NowUs();
    event.lastError = GetLastError();
    Hand<Operation>(recording, event, arguments...);
  } else {
    const Result result = Pass<Operation>(real, arguments...);
    event.returnUs = recording.NowUs();
    event.lastError = GetLastError();
    event.result = driver::ValueOf(result);
    Hand<Operation>(recording, event, arguments...);
    return result;
  }
}

}  // namespace recorder
