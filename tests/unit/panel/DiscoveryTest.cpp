/*
 * Opens the panel on simulated banks of cards and checks what discovery left behind. Bank text
 * built by Card goes through Open, and the tests then compare the card list, the records in
 * form->Cards, the log and, in two of the tests, the driver calls in order. List entries and
 * records share one index, so a card whose query fails still holds its place in both. The last
 * test covers a bank that yields no cards, with and without the port driver.
 */
#include "IrqPanel/CardText.h"
#include "tests/support/CardBank.h"
#include "tests/support/Messages.h"
#include "tests/support/PanelFixture.h"

namespace {

using DiscoveryTest = PanelTest;

TEST_F(DiscoveryTest, FailedQueryGetsAnErrorEntryAndAZeroRecord) {
  // The failing card sits between two good ones, so the checks on entries 1 and 2 show that a
  // failure neither stops discovery nor shifts the cards after it.
  Open(Card(0x7B00, 0x2C0, "First") + Card(0x7A20, 0x2E0, "Second", "query_fails = true") +
       Card(0x1234, 0x80, "Third"));

  ASSERT_EQ(form->CardCombo.Count(), 3);
  EXPECT_EQ(form->CardCombo.Item(0), "First[2C0]");
  // The bank writes nothing on a failed query, so the name is empty and the base is 0.
  EXPECT_EQ(form->CardCombo.Item(1), "Error getting data: [000]");
  EXPECT_EQ(form->CardCombo.Item(2), "Third[080]");
  const TCardData& failed = form->Cards[1];
  EXPECT_EQ(failed.Base, 0u);
  EXPECT_EQ(failed.COSGroups, 0u);
  EXPECT_FALSE(failed.IsWatchdog);
  EXPECT_TRUE(failed.COSData.empty());
  EXPECT_EQ(failed.Log, "");
  EXPECT_EQ(form->CardCombo.ItemIndex(), 0);
  // Card 0 is selected, and its id 0x7B00 makes it a watchdog card, hence this help text.
  EXPECT_EQ(form->LogMemo.Text(), kWDGHelp);
}

TEST_F(DiscoveryTest, DeviceIdsSortCardsIntoKinds) {
  struct Case {
    std::uint32_t deviceId;
    std::uint32_t groups;
    bool watchdog;
    const std::string& help;
  };
  // Near misses matter here: 0x7A11 differs by one from the change-of-state id 0x7A10 yet is
  // generic, while 0x7B11 is still a watchdog.
  const Case cases[] = {
      {0x7A10, 1, false, kCOSHelp}, {0x7A18, 1, false, kCOSHelp},     {0x7A20, 2, false, kCOSHelp},
      {0x7B00, 0, true, kWDGHelp},  {0x7B08, 0, true, kWDGHelp},      {0x7B10, 0, true, kWDGHelp},
      {0x7B11, 0, true, kWDGHelp},  {0x7A11, 0, false, kGenericHelp}, {0, 0, false, kGenericHelp},
  };
  std::string bank;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Bases step by 0x20 from 0x100, so every card has its own. Card 0 gets 0x100, which puts the
    // acknowledge write expected below at base + 0xB = 0x10B.
    bank += Card(cases[i].deviceId, 0x100 + 0x20 * static_cast<std::uint32_t>(i), "Card");
  }
  Open(bank);

  std::vector<std::string> expectedCalls = {"GetNumCards()"};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(Hex(cases[i].deviceId, 4));
    const TCardData& card = form->Cards[i];
    EXPECT_EQ(card.COSGroups, cases[i].groups);
    // One untouched entry per group: two for 0x7A20, none for generic and watchdog cards.
    EXPECT_EQ(card.COSData, TCOSData(cases[i].groups));
    EXPECT_EQ(card.IsWatchdog, cases[i].watchdog);
    EXPECT_EQ(card.Log, cases[i].help);
    expectedCalls.push_back("QueryCardInfo(" + std::to_string(i) + ", 256)");
    // Initialisation follows directly on that card's own query, before the next card is queried,
    // so the two calls interleave in the expected list.
    if (cases[i].watchdog) expectedCalls.push_back("WDGInit(" + std::to_string(i) + ")");
  }
  // Discovery ends with the refresh of card 0, a change-of-state card: its acknowledge write.
  expectedCalls.push_back("OutPortB(0x10B, 0x00)");
  EXPECT_EQ(Calls(), expectedCalls);
}

TEST_F(DiscoveryTest, ListEntriesShowTheReportedNameAndBase) {
  // Longer than the 256 bytes discovery offers for a name: 255 characters and the terminator fit,
  // so the entry shows 255.
  const std::string longName(300, 'n');
  Open(Card(0x1234, 0x2C0, "") + Card(0x1234, 0xABCDE, "Wide") + Card(0x1234, 0x80, longName));

  EXPECT_EQ(form->CardCombo.Item(0), "[2C0]");  // a name size of 1: the empty name
  // Three hex digits are a minimum width: 0x80 is padded to 080, but 0xABCDE keeps all five.
  EXPECT_EQ(form->CardCombo.Item(1), "Wide[ABCDE]");
  // Appended, not added: g++ 12 at -O2 sees the move of a 255-byte temporary in operator+ as
  // out of bounds (-Warray-bounds), which it is not.
  EXPECT_EQ(form->CardCombo.Item(2), std::string(255, 'n').append("[080]"));
}

struct NoCardCase {
  const char* name;
  bool portDriverMissing;
};

class NoCardTest : public PanelTest, public ::testing::WithParamInterface<NoCardCase> {};

TEST_P(NoCardTest, HidesTheGroupsDisablesTheirControlsAndExplains) {
  Open(GetParam().portDriverMissing ? "port_driver_missing = true\n" : "");

  for (ui::GroupBox* group : {&form->GenGroup, &form->COSGroup, &form->WDGGroup}) {
    EXPECT_FALSE(group->Visible()) << group->Text();
    // The group box itself stays enabled; it is hidden, and its controls are disabled one by one.
    EXPECT_TRUE(group->Enabled()) << group->Text();
    for (int i = 0; i < group->ControlCount(); ++i) {
      EXPECT_FALSE(group->Controls(i).Enabled()) << group->Text() << " control " << i;
    }
  }
  EXPECT_EQ(form->LogMemo.Text(), kNoCards);
  EXPECT_EQ(form->CardCombo.Count(), 0);
  EXPECT_TRUE(form->Cards.empty());

  if (GetParam().portDriverMissing) {
    ASSERT_EQ(app->shownMessages.size(), 1u);
    const ui::headless::ShownMessage& box = app->shownMessages[0];
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.text, kNoPortDriver);
    EXPECT_EQ(box.buttons, ui::MessageButtons::OkCancel);
  } else {
    EXPECT_TRUE(app->shownMessages.empty());
  }
  // Both cases make the same two calls: with no cards counted, no card is queried or initialised.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"GetNumCards()", "InPortB(0x61)"}));
}

void PrintTo(const NoCardCase& c, std::ostream* out) { *out << c.name; }

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(PortDriver, NoCardTest,
                         ::testing::Values(NoCardCase{"Loaded", false},
                                           NoCardCase{"Missing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
