#include "IrqPanel/IRQThreadUnit.h"

#include "driver/Errors.h"
#include "driver/LastError.h"
#include "driver/TALWDM.h"

namespace {

// The worker's last log message for the OS error code of its failed wait.
const char* IRQFinalMessage(std::uint32_t errorCode) {
  switch (errorCode) {
    case driver::kAborted:
      return "IRQ request aborted.";
    case driver::kAlreadyPending:
      return "Error: this card already has a pending IRQ request. IRQ request aborted.";
    default:
      return "Some error occurred in the driver. IRQ request aborted.";
  }
}

}  // namespace

void TIRQThread::Execute() {
  static_assert(sizeof(TCOSGroup) == 3, "the driver fills groups × 3 contiguous bytes");
  COSData.assign(COSGroups, TCOSGroup{});
  // Once the window is gone nobody is left to report to, and a wait begun after the close
  // aborted every card would never end: stop instead of waiting again. An abort that found this
  // worker between two waits ends it as an aborted wait would.
  bool mayWait = true;
  while (mayWait) {
    // Counted from before the look at the window, so a close that finds no wait counted on a
    // card knows that no worker will begin one there.
    driverWaits_->Enter(CardNum);
    if (Terminated()) {
      driverWaits_->Leave(CardNum);
      return;
    }
    const std::uint32_t result =
        COSGroups != 0
            ? COSWaitForIRQ(CardNum, COSGroups, reinterpret_cast<std::uint8_t*>(COSData.data()))
            : WaitForIRQ(CardNum);
    driverWaits_->Leave(CardNum);
    if (result == 0) {
      ErrorCode = GetLastError();
      // Before its last report waits for the window's thread, where an abort may come first.
      workers_->WaitEnded(CardNum, AbortRound);
      break;
    }
    const bool delivered = Synchronize([this, &mayWait] {
      if (COSGroups != 0) {
        form_.UpdateCOSData(CardNum, COSData);
      } else {
        form_.CountIRQ(CardNum);
      }
      mayWait = workers_->MayWait(CardNum, AbortRound);
    });
    if (!delivered) return;
    if (!mayWait) ErrorCode = driver::kAborted;
  }
  if (Terminated()) return;
  Synchronize([this] { form_.AddLog(CardNum, IRQFinalMessage(ErrorCode)); });
}
