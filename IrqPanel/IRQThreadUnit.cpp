#include "IrqPanel/IRQThreadUnit.h"

#include <optional>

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
  if (WaitUntilAWaitFails()) {
    Synchronize([this] {
      LogAbortAnswers();
      reports_.addLog(CardNum, IRQFinalMessage(ErrorCode));
    });
  }
  workers_->Ended(CardNum, WorkerId);
}

bool TIRQThread::WaitUntilAWaitFails() {
  for (;;) {
    // The look for an abort comes last before the wait: an abort after it finds this worker
    // past it and ends the wait from the window's side. Once the window is gone nobody is left
    // to report to, and a wait begun after the close aborted every card would never end; the
    // close sees this worker past its look from here on, and aborts its card again.
    if (!workers_->BeginWait(CardNum, WorkerId)) {
      ErrorCode = driver::kAborted;
      return !Terminated();
    }
    if (Terminated()) return false;
    const std::uint32_t result =
        COSGroups != 0
            ? COSWaitForIRQ(CardNum, COSGroups, reinterpret_cast<std::uint8_t*>(COSData.data()))
            : WaitForIRQ(CardNum);
    if (result == 0) {
      ErrorCode = GetLastError();
      workers_->WaitReturned(CardNum, WorkerId, ErrorCode);
      return !Terminated();
    }
    workers_->WaitReturned(CardNum, WorkerId, std::nullopt);
    const bool delivered = Synchronize([this] {
      LogAbortAnswers();
      if (COSGroups != 0) {
        reports_.updateCOSData(CardNum, COSData);
      } else {
        reports_.countIRQ(CardNum);
      }
    });
    if (!delivered) return false;
  }
}

void TIRQThread::LogAbortAnswers() {
  reports_.logAbortAnswers(CardNum, workers_->Answers(CardNum, WorkerId));
}
