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
  for (;;) {
    const std::uint32_t result =
        COSGroups != 0
            ? COSWaitForIRQ(CardNum, COSGroups, reinterpret_cast<std::uint8_t*>(COSData.data()))
            : WaitForIRQ(CardNum);
    if (result == 0) break;
    const bool delivered = COSGroups != 0
                               ? Synchronize([this] { form_.UpdateCOSData(CardNum, COSData); })
                               : Synchronize([this] { form_.CountIRQ(CardNum); });
    // The window is gone: nobody is left to report to, and waiting again could block forever.
    if (!delivered) return;
  }
  ErrorCode = GetLastError();
  Synchronize([this] { form_.AddLog(CardNum, IRQFinalMessage(ErrorCode)); });
}
