#include "sim/files/HeaderLine.h"

#include "recording/Format.h"

namespace cardsim::replay {

void ReadHeader(LineFields& fields, RecordingHeader& header) {
  using namespace recording::header;  // NOLINT(google-build-using-namespace): the header's names
  if (fields.Text(kFormat) != recording::kFormatName) {
    fields.Fail("the first line must name the format \"" + std::string(recording::kFormatName) +
                "\"");
    return;
  }
  if (fields.Integer(kVersion, 0, 0x7FFFFFFF) != recording::kFormatVersion && !fields.Problem()) {
    fields.Fail("version " + std::to_string(recording::kFormatVersion) +
                " is the one this bank reads");
  }
  for (const std::string_view name : kFields) {
    if (name == kFormat || name == kVersion || (name != kStarted && !fields.Has(name))) continue;
    std::string* const kept = name == kStarted   ? &header.started
                              : name == kClock   ? &header.clock
                              : name == kTalwdm  ? &header.talwdm
                              : name == kKevra32 ? &header.kevra32
                                                 : nullptr;
    std::string text = fields.Text(name);
    header.texts.emplace_back(name, text);
    if (kept != nullptr) *kept = std::move(text);
  }
  fields.OnlyThese(kFields);
}

}  // namespace cardsim::replay
