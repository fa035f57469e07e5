#include "IRQThreadUnit.h"

#include "LastError.h"
#include "TALWDM.h"

namespace {
constexpr std::uint32_t kErrorOperationAborted = 995;
constexpr std::uint32_t kErrorAlreadyPending = 1;
}  // namespace

const char* IRQFinalMessage(std::uint32_t errorCode) {
  switch (errorCode) {
    case kErrorOperationAborted:
      return "IRQ request aborted.";
    case kErrorAlreadyPending:
      return "Error: this card already has a pending IRQ request. IRQ request aborted.";
    default:
      return "Some error occurred in the driver. IRQ request aborted.";
  }
}

void TIRQThread::Execute() {
  static_assert(sizeof(TCOSGroup) == 3, "the driver fills groups × 3 contiguous bytes");
  COSData.assign(COSGroups, TCOSGroup{});
  // Once the window is gone nobody is left to report to, and a wait begun after the close
  // aborted every card would never end: stop instead of waiting again.
  while (!Terminated()) {
    const std::uint32_t result =
        COSGroups != 0
            ? COSWaitForIRQ(CardNum, COSGroups, reinterpret_cast<std::uint8_t*>(COSData.data()))
            : WaitForIRQ(CardNum);
    if (result == 0) {
      ErrorCode = GetLastError();
      Synchronize([this] { form_.AddLog(CardNum, IRQFinalMessage(ErrorCode)); });
      return;
    }
    const bool delivered = COSGroups != 0
                               ? Synchronize([this] { form_.UpdateCOSData(CardNum, COSData); })
                               : Synchronize([this] { form_.CountIRQ(CardNum); });
    if (!delivered) return;
  }
}
