// Discovery against arbitrary driver answers. Whatever the driver says, the panel lists one
// entry per card, up to its cap, each following the entry rule, and with no cards it takes the
// no-card path. A broken rule aborts, so the fuzzer keeps the input that broke it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "IrqPanel/MainUnit.h"
#include "driver/KEVRA32.h"
#include "fuzz/FakeDriver.h"
#include "ui/headless/Application.h"

namespace {

// The most cards the panel lists, however many the driver reports.
constexpr std::uint32_t kMaxCards = 65536;
constexpr std::uint32_t kNameBufferSize = 256;
constexpr std::size_t kMaxNameLength = 255;
constexpr std::uint32_t kPortProbe = 0x61;

void Require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "discovery broke a rule: %s\n", rule);
  std::abort();
}

// The entry the answer calls for: the name is what the driver wrote into the zero-filled buffer,
// as long as the returned size says less its terminator, at most 255 characters, up to the first
// zero; then the base in at least three upper-case hexadecimal digits.
std::string ExpectedEntry(const QueryAnswer& answer) {
  std::string buffer(kNameBufferSize + 1, '\0');
  buffer.replace(0, answer.written.size(), answer.written);
  const std::size_t length =
      answer.nameSize <= 1 ? 0 : std::min<std::size_t>(answer.nameSize - 1, kMaxNameLength);
  std::string name = buffer.substr(0, length);
  name.resize(std::min(name.size(), name.find('\0')));
  char base[16];
  std::snprintf(base, sizeof base, "[%03X]", static_cast<unsigned>(answer.base));
  return (answer.result == 0 ? "Error getting data: " : "") + name + base;
}

void CheckCards(const FakeDriver& driver, const TMainForm& form,
                const ui::headless::Application& app) {
  const std::size_t expected = std::min(driver.CardCount(), kMaxCards);
  Require(driver.Queries().size() == expected, "one query per card, up to the cap");
  Require(static_cast<std::size_t>(form.CardCombo.Count()) == expected, "one entry per card");
  Require(form.Cards.size() == expected, "one record per card");
  for (std::size_t i = 0; i < expected; ++i) {
    const QueryAnswer& answer = driver.Queries()[i];
    Require(answer.card == static_cast<std::int32_t>(i), "cards are queried in order");
    Require(answer.sizeGiven == kNameBufferSize, "every query offers a name size of 256");
    Require(answer.bufferWasZero, "every query gets a zero-filled buffer");
    Require(form.CardCombo.Item(static_cast<int>(i)) == ExpectedEntry(answer), "the entry rule");
    const TCardData& record = form.Cards[i];
    if (answer.result == 0) {
      Require(record.Base == 0 && record.COSGroups == 0 && !record.IsWatchdog &&
                  record.COSData.empty() && record.Log.empty(),
              "a failed query leaves its record zero-filled with an empty log");
    } else {
      Require(record.Base == answer.base && !record.Log.empty(),
              "a card that answered keeps its base and gets a help text");
    }
  }
  Require(form.CardCombo.ItemIndex() == 0, "card 0 is selected");
  Require(driver.PortReads().empty() && app.shownMessages.empty(),
          "with cards there is no port probe and no message box");
}

void CheckNoCards(const FakeDriver& driver, const TMainForm& form,
                  const ui::headless::Application& app) {
  Require(form.CardCombo.Count() == 0 && form.Cards.empty(), "no cards: no entries, no records");
  Require(driver.Queries().empty(), "no cards: no queries");
  Require(driver.PortReads().size() == 1 && driver.PortReads()[0].port == kPortProbe,
          "no cards: one probe of port 0x61");
  const bool missing = driver.PortReads()[0].value == kPortDriverMissing;
  Require(app.shownMessages.size() == (missing ? 1u : 0u),
          "the warning box comes up exactly when the probe reads 0xAA55");
  Require(!missing || app.shownMessages[0].caption == "Warning", "the box is the warning");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FakeDriver driver({data, size});
  ui::headless::Application app;
  TMainForm form;
  form.Create();
  if (driver.CardCount() == 0) {
    CheckNoCards(driver, form, app);
  } else {
    CheckCards(driver, form, app);
  }
  return 0;
}
