/*
 * Turns one driver query into the card list's entry and the card's starting record. The driver
 * fills a local buffer, and the entry is built from it before the result is checked, so a failed
 * query still yields a line to list. Only a successful query goes on to look up the device's kind,
 * which sizes the change-of-state data and picks the help text that opens the log.
 */
#include "IrqPanel/CardQuery.h"

#include <algorithm>
#include <cstring>

#include "IrqPanel/CardText.h"
#include "driver/DeviceKinds.h"
#include "driver/TALWDM.h"

namespace {

// The name buffer of one query: 256 characters and a terminating zero the driver never sees.
constexpr std::uint32_t kNameBufferSize = 256;
constexpr std::size_t kMaxNameLength = 255;

constexpr const char* kCOSHelpText =
    "TALWDM provides generic IRQ-handling functions for all cards and special IRQ-handling "
    "functions for COS cards like this one.\r\n\r\n"
    "Click \"Detect Generic IRQs\" to handle IRQs generically for the card selected above, or "
    "\"Detect COS IRQs\" to handle IRQs for the card selected above by updating COS data.\r\n\r\n";

constexpr const char* kWDGHelpText =
    "TALWDM provides generic IRQ-handling functions for all cards and special functions for "
    "watchdog cards like this one.\r\n\r\n"
    "Click \"Detect Generic IRQs\" to handle IRQs generically for the card selected above, or "
    "\"Handle Watchdog IRQ\" to handle the next IRQ for the card selected above with the "
    "selected action.\r\n\r\n"
    "You can also click \"Test Watchdog Timing\" to set the watchdog timer, pet it a few times, "
    "then let it time out, \"Read Temp\" to read the temperature(if installed), \"Read Status\" "
    "to read the card's status byte, or \"Reboot\" to quickly reboot your computer.\r\n\r\n";

constexpr const char* kGenericHelpText =
    "TALWDM provides generic IRQ-handling functions for all cards.\r\n\r\n"
    "Click \"Detect Generic IRQs\" to handle IRQs for the card selected above.\r\n\r\n";

// The name a query returned: its reported length less the terminator, at most 255 characters,
// and never past the first zero.
std::string TakeName(const char* buffer, std::uint32_t nameSize) {
  // Zero is tested first because nameSize - 1 would wrap around to the largest unsigned value; a
  // size of 6 allows 5 characters, and 300 is cut to 255.
  const std::size_t length =
      nameSize == 0 ? 0 : std::min<std::size_t>(nameSize - 1, kMaxNameLength);
  return std::string(buffer, strnlen(buffer, length));
}

}  // namespace

TCardQuery QueryCard(std::int32_t index) {
  // Zero-filled, so a call that writes nothing leaves an empty name.
  char name[kNameBufferSize + 1] = {};
  std::uint32_t nameSize = kNameBufferSize;
  std::uint32_t deviceId = 0;
  std::uint32_t base = 0;
  const std::uint32_t ok = QueryCardInfo(index, &deviceId, &base, &nameSize, name);
  // The name is taken whatever the answer, and the base is whatever the call left there.
  TCardQuery query{TakeName(name, nameSize) + "[" + Hex(base, 3) + "]", {}};
  if (ok == 0) {
    // With name and base left untouched, the entry reads "Error getting data: [000]"; the record
    // keeps its defaults.
    query.entry.insert(0, "Error getting data: ");
    return query;
  }
  TCardData& record = query.record;
  const driver::DeviceKind kind = driver::KindOfDevice(deviceId);
  record.Base = base;
  record.COSGroups = kind.cosGroups;
  // One zeroed entry per group, so two groups show as six 00 bytes until a worker reports.
  record.COSData.assign(kind.cosGroups, TCOSGroup{});
  record.IsWatchdog = kind.isWatchdog;
  record.Log = record.COSGroups != 0 ? kCOSHelpText
               : record.IsWatchdog   ? kWDGHelpText
                                     : kGenericHelpText;
  return query;
}
