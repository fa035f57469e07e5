/*
 * Checks that the window shows the selected card's record and nothing of another card's. Each test
 * opens the mixed bank, selects a card, then changes records through the form's own report methods
 * or edits the view as a user would. A report changes its card's record first, and the controls
 * follow only if that card is the one shown. The driver trace and the controls' notification
 * counts reveal work that the texts alone would not.
 */
#include "tests/support/CardBank.h"
#include "tests/support/PanelFixture.h"
#include "ui/headless/Notifications.h"

namespace {

class CardViewTest : public PanelTest {
 protected:
  void SetUp() override { Open(kMixedBank); }

  // What the view must show after any refresh: exactly the card's log, caret at its end.
  void ExpectViewShows(int card) {
    EXPECT_EQ(form->LogMemo.Text(), LogOf(card));
    EXPECT_EQ(form->LogMemo.SelStart(), LogOf(card).size());
    EXPECT_EQ(form->LogMemo.SelLength(), 1u);
  }
};

TEST_F(CardViewTest, EachKindShowsItsGroups) {
  struct Case {
    int card;
    bool cos;
    bool watchdog;
    const char* cosText;
    std::vector<std::string> portWrites;
  };
  const Case cases[] = {
      {0, false, false, "", {}},
      {1, true, false, "  00 00 00", {"OutPortB(0x2AB, 0x00)"}},
      {2, true, false, "  00 00 00  00 00 00", {"OutPortB(0x2CB, 0x00)"}},
      {3, false, true, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    // Drops the calls traced so far, so that the check below sees only the port writes this
    // selection caused.
    Calls();
    Select(c.card);
    EXPECT_TRUE(form->GenGroup.Visible());
    EXPECT_EQ(form->COSGroup.Visible(), c.cos);
    EXPECT_EQ(form->WDGGroup.Visible(), c.watchdog);
    // The label is compared only for cards that have the group; for the others the table's empty
    // text is a filler.
    if (c.cos) {
      EXPECT_EQ(form->COSDataLabel.Text(), c.cosText);
    }
    EXPECT_EQ(Calls("OutPortB"), c.portWrites);
    ExpectViewShows(c.card);
  }
}

// Card 0 stays selected while cards 2 and 3 get reports, so nothing visible may move. Selecting
// those cards afterwards proves that the reports were kept in their records.
TEST_F(CardViewTest, ReportsToAnotherCardChangeOnlyItsRecord) {
  Select(0);
  const std::string shown = form->LogMemo.Text();
  form->AddLog(3, "For the watchdog card");
  form->CountIRQ(3);
  form->UpdateCOSData(2, {{0x12, 0x34, 0x56}, {0xAB, 0xCD, 0xEF}});

  EXPECT_EQ(form->LogMemo.Text(), shown);
  EXPECT_EQ(form->GenIRQLabel.Text(), "");
  EXPECT_TRUE(LogEndsWith(3, {"For the watchdog card"}));

  Select(3);
  ExpectViewShows(3);
  EXPECT_EQ(form->GenIRQLabel.Text(), "1 IRQ(s) detected");
  Select(2);
  EXPECT_EQ(form->COSDataLabel.Text(), "  12 34 56  AB CD EF");
  // The interrupt count belongs to one card: card 3 counted one, so card 2 still shows no count.
  EXPECT_EQ(form->GenIRQLabel.Text(), "");
}

TEST_F(CardViewTest, TheViewHoldsTheLogAfterEveryKindOfRefresh) {
  Select(1);
  form->AddLog(1, "appended");
  ExpectViewShows(1);
  form->CountIRQ(1);
  ExpectViewShows(1);
  form->UpdateCOSData(1, {{1, 2, 3}});
  ExpectViewShows(1);

  Select(2);
  ExpectViewShows(2);
  form->AddLog(2, "on the second");
  Select(1);
  ExpectViewShows(1);

  // What the user types is replaced by the log at the next refresh, however it changed.
  for (const char* typed : {"", "typed over", "x"}) {
    form->LogMemo.UserEdit(typed);
    form->AddLog(1, "after an edit");
    ExpectViewShows(1);
    // This edit keeps the whole log as its beginning, so a refresh that compared only that part
    // would leave the extra word in place.
    form->LogMemo.UserEdit(LogOf(1) + "more");
    form->CountIRQ(1);
    ExpectViewShows(1);
  }
}

// The temperature and status are not part of what a refresh restores: a new message on the same
// card is enough to clear them.
TEST_F(CardViewTest, ARefreshEmptiesTheReadOuts) {
  Select(3);
  form->TempButton.UserClick();
  form->StatusButton.UserClick();
  EXPECT_EQ(form->TempLabel.Text(), "36.5");
  EXPECT_EQ(form->StatusLabel.Text(), "1A3");

  form->AddLog(3, "any message");
  EXPECT_EQ(form->TempLabel.Text(), "");
  EXPECT_EQ(form->StatusLabel.Text(), "");
}

TEST_F(CardViewTest, LabelsAndGroupsChangeOnlyWhenTheirValueDoes) {
  Select(2);
  // Reads the notification count at the moment of the call, so the same helper gives both the
  // baseline and the later values.
  const auto before = [&](const ui::Control& control) {
    return ui::headless::Notifications(control);
  };
  // The baselines are taken after the selection, whose own changes to the controls must not be
  // counted.
  const std::size_t cosLabel = before(form->COSDataLabel);
  const std::size_t irqLabel = before(form->GenIRQLabel);
  const std::size_t cosGroup = before(form->COSGroup);
  const std::size_t wdgGroup = before(form->WDGGroup);
  const std::size_t tempLabel = before(form->TempLabel);

  form->AddLog(2, "same values");
  form->AddLog(2, "again");
  EXPECT_EQ(before(form->COSDataLabel), cosLabel);
  EXPECT_EQ(before(form->GenIRQLabel), irqLabel);
  EXPECT_EQ(before(form->COSGroup), cosGroup);
  EXPECT_EQ(before(form->WDGGroup), wdgGroup);
  EXPECT_EQ(before(form->TempLabel), tempLabel);

  // A new count changes one label, which must notify exactly once while its neighbour stays quiet.
  form->CountIRQ(2);
  EXPECT_EQ(before(form->GenIRQLabel), irqLabel + 1);
  EXPECT_EQ(before(form->COSDataLabel), cosLabel);
}

}  // namespace
