#pragma once

// What the panel says, as the tests expect it: the messages of a card's log, the help a card's
// log starts with, the text of the no-card view and of the warning box.

#include <string>

// A worker's start, the abort, and a worker's final messages.
inline const std::string kGenericStart =
    "Detecting generic IRQs; generate IRQs to see this sample count them. Press \"Abort IRQ "
    "Detect\" to cancel when done.";
inline const std::string kCOSStart =
    "Detecting COS IRQs; change the input data to see the COS data update. Press \"Abort IRQ "
    "Detect\" to cancel when done.";
inline const std::string kAborting = "Aborting IRQ detection...";
inline const std::string kNothingToAbort = "No IRQ request to abort.";
inline const std::string kAborted = "IRQ request aborted.";
inline const std::string kRefused =
    "Error: this card already has a pending IRQ request. IRQ request aborted.";
inline const std::string kDriverError = "Some error occurred in the driver. IRQ request aborted.";

// The watchdog's handler, timing test and reboot.
inline const std::string kWDGHandlerStarted =
    "Watchdog IRQ handler started, press \"Abort IRQ Detect\" to cancel.";
inline const std::string kTimingStarted = "Watchdog timing started...";
inline std::string Petting(int pet) {
  return "Petting watchdog, pet " + std::to_string(pet) + " of 3...";
}
inline const std::string kWaitingForTimeOut = "Waiting for timeout...";
inline const std::string kTimedOut = "Watchdog timed out.";
inline const std::string kTimedOutEarly = "Watchdog timed out early!";
inline const std::string kTimingCancelled = "Watchdog timing cancelled.";
inline const std::string kRebooting = "Rebooting...";
inline const std::string kRebootFailed = "Reboot failed.";

// Discovery: each kind's help, the no-card view, the warning when the port driver is missing.
inline const std::string kCOSHelp =
    "TALWDM provides generic IRQ-handling functions for all cards and special IRQ-handling "
    "functions for COS cards like this one.\r\n\r\nClick \"Detect Generic IRQs\" to handle IRQs "
    "generically for the card selected above, or \"Detect COS IRQs\" to handle IRQs for the card "
    "selected above by updating COS data.\r\n\r\n";
inline const std::string kWDGHelp =
    "TALWDM provides generic IRQ-handling functions for all cards and special functions for "
    "watchdog cards like this one.\r\n\r\nClick \"Detect Generic IRQs\" to handle IRQs "
    "generically for the card selected above, or \"Handle Watchdog IRQ\" to handle the next IRQ "
    "for the card selected above with the selected action.\r\n\r\nYou can also click \"Test "
    "Watchdog Timing\" to set the watchdog timer, pet it a few times, then let it time out, "
    "\"Read Temp\" to read the temperature(if installed), \"Read Status\" to read the card's "
    "status byte, or \"Reboot\" to quickly reboot your computer.\r\n\r\n";
inline const std::string kGenericHelp =
    "TALWDM provides generic IRQ-handling functions for all cards.\r\n\r\nClick \"Detect Generic "
    "IRQs\" to handle IRQs for the card selected above.\r\n\r\n";
inline const std::string kNoCards =
    "No cards found. The cards may not be installed, or they may be installed using a driver "
    "other than TALWDM.sys.";
inline const std::string kNoPortDriver =
    "DADAZAV.SYS not detected. Please copy DADAZAV.SYS into [NT]/system32/drivers and re-run "
    "this sample.";
