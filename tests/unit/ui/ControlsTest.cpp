// The controls' state and what of it reaches the backend.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/headless/Application.h"
#include "ui/headless/Notifications.h"

namespace {

using ui::headless::Notifications;

class ControlsTest : public ::testing::Test {
 protected:
  // Declared before the form, so the application exists first and is destroyed last.
  ui::headless::Application app;
  ui::Form form{"Form", 608, 412};
  ui::Placement place;
};

TEST_F(ControlsTest, ContainerListsEveryChildInCreationOrderUntilItGoes) {
  ui::GroupBox group(form, place, "Group");
  ui::Button button(group, place, "Button");
  ui::Label label(group, place);
  auto temporary = std::make_unique<ui::CheckBox>(group, place, "Check");
  ui::Memo memo(group, place);

  ASSERT_EQ(group.ControlCount(), 4);
  EXPECT_EQ(&group.Controls(0), &button);
  EXPECT_EQ(&group.Controls(1), &label);
  EXPECT_EQ(&group.Controls(3), &memo);
  // A control that is destroyed takes itself off its container's list, and later ones move up: the
  // memo goes from index 3 to 2.
  temporary.reset();
  ASSERT_EQ(group.ControlCount(), 3);
  EXPECT_EQ(&group.Controls(2), &memo);
  // The form lists just its direct child, the group, and not the controls inside it.
  EXPECT_EQ(form.ControlCount(), 1);
}

TEST_F(ControlsTest, CheckingARadioButtonClearsOnlyItsSiblings) {
  ui::GroupBox first(form, place, "First");
  ui::RadioButton a(first, place, "A");
  ui::CheckBox check(first, place, "Check");
  ui::RadioButton b(first, place, "B");
  ui::RadioButton c(first, place, "C");
  ui::GroupBox second(form, place, "Second");
  ui::RadioButton other(second, place, "Other");
  a.SetChecked(true);
  check.SetChecked(true);
  other.SetChecked(true);

  // The click checks b and clears a, the checked radio button in the same container. The check box
  // beside them and the radio button in the other group must keep their state.
  b.UserClick();

  EXPECT_FALSE(a.Checked());
  EXPECT_TRUE(b.Checked());
  EXPECT_FALSE(c.Checked());
  EXPECT_TRUE(check.Checked());
  EXPECT_TRUE(other.Checked());
  EXPECT_EQ(Notifications(a), 2u);  // checked, then cleared
  // Already clear, so clearing it again must not reach the backend.
  EXPECT_EQ(Notifications(c), 0u);
}

TEST_F(ControlsTest, CheckBoxClickToggles) {
  ui::CheckBox check(form, place, "Check");
  ui::CheckBox neighbour(form, place, "Neighbour");
  neighbour.SetChecked(true);

  check.UserClick();
  EXPECT_TRUE(check.Checked());
  EXPECT_TRUE(neighbour.Checked());
  check.UserClick();
  EXPECT_FALSE(check.Checked());
}

TEST_F(ControlsTest, ButtonClickRunsItsHandler) {
  ui::Button button(form, place, "Button");
  // An unset handler must be skipped, since calling an empty std::function throws.
  button.UserClick();  // no handler yet
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };

  button.UserClick();

  EXPECT_EQ(clicks, 1);
}

class ComboBoxTest : public ControlsTest {
 protected:
  ComboBoxTest() {
    combo.Add("card 0");
    combo.Add("card 1");
    // Reads the index inside the event, so a test sees whether the selection was already in place
    // when the event was raised.
    combo.OnChange = [this] { changes.push_back(combo.ItemIndex()); };
  }

  ui::ComboBox combo{form, place};
  std::vector<int> changes;  // the selection each change event saw
};

TEST_F(ComboBoxTest, SelectingFromCodeRaisesNoChange) {
  combo.SetItemIndex(1);

  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_TRUE(changes.empty());
}

TEST_F(ComboBoxTest, UserSelectionSelectsThenRaisesChange) {
  combo.UserSelect(1);
  // There are only two items, so this is ignored and raises no event.
  combo.UserSelect(5);

  EXPECT_EQ(changes, std::vector<int>{1});
}

// Valid indices run from -1, meaning no selection, to Count() - 1. With two items, 2 and -2 leave
// the selection at 1.
TEST_F(ComboBoxTest, OutOfRangeIndicesAreIgnored) {
  combo.SetItemIndex(1);
  combo.SetItemIndex(2);
  combo.SetItemIndex(-2);
  EXPECT_EQ(combo.ItemIndex(), 1);
  combo.SetItemIndex(-1);
  EXPECT_EQ(combo.ItemIndex(), -1);
}

TEST_F(ComboBoxTest, ClearEmptiesAndDeselects) {
  combo.SetItemIndex(0);

  combo.Clear();

  EXPECT_EQ(combo.Count(), 0);
  EXPECT_EQ(combo.ItemIndex(), -1);
  // Numbering starts again at 0 after a clear.
  combo.Add("card 0");
  EXPECT_EQ(combo.Item(0), "card 0");
}

// A setter given the present value must not reach the backend; a new value must, once.
struct SetterCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::function<void(ui::Control&)> set;
  // How many times the backend must be told after the control has been created.
  std::size_t notifications;
};

// GoogleTest finds this through the type's namespace and prints the name for a failing case, where
// it would otherwise dump the struct's bytes.
void PrintTo(const SetterCase& setter, std::ostream* out) { *out << setter.name; }

class SetIfChangedTest : public ControlsTest, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(SetIfChangedTest, ReachesThePeerOnlyOnChange) {
  // The text must match the SameText case, which sets it again and expects no notification.
  ui::GroupBox group(form, place, "Watchdog");

  GetParam().set(group);

  EXPECT_EQ(Notifications(group), GetParam().notifications);
}

// The counts rest on a new control being visible and enabled. A repeated value adds nothing, but
// hiding and then showing makes two real changes and counts 2, though the control ends as it
// began.
INSTANTIATE_TEST_SUITE_P(
    Setters, SetIfChangedTest,
    ::testing::Values(SetterCase{"SameText", [](ui::Control& c) { c.SetText("Watchdog"); }, 0},
                      SetterCase{"NewTextTwice",
                                 [](ui::Control& c) {
                                   c.SetText("1.5");
                                   c.SetText("1.5");
                                 },
                                 1},
                      SetterCase{"ShownWhileShown", [](ui::Control& c) { c.SetVisible(true); }, 0},
                      SetterCase{"HiddenTwice",
                                 [](ui::Control& c) {
                                   c.SetVisible(false);
                                   c.SetVisible(false);
                                 },
                                 1},
                      SetterCase{"HiddenAndShown",
                                 [](ui::Control& c) {
                                   c.SetVisible(false);
                                   c.SetVisible(true);
                                 },
                                 2},
                      SetterCase{"EnabledWhileEnabled", [](ui::Control& c) { c.SetEnabled(true); },
                                 0},
                      SetterCase{"DisabledTwice",
                                 [](ui::Control& c) {
                                   c.SetEnabled(false);
                                   c.SetEnabled(false);
                                 },
                                 1}),
    [](const ::testing::TestParamInfo<SetterCase>& info) { return info.param.name; });

TEST_F(ControlsTest, CheckingTheCheckedReachesNoPeer) {
  ui::RadioButton radio(form, place, "Radio");
  ui::CheckBox check(form, place, "Check");
  ui::ComboBox combo(form, place);
  // These three set what a new control already has: unchecked, or no selection.
  radio.SetChecked(false);
  check.SetChecked(false);
  combo.SetItemIndex(-1);
  radio.SetChecked(true);
  radio.SetChecked(true);

  EXPECT_EQ(Notifications(radio), 1u);
  EXPECT_EQ(Notifications(check), 0u);
  EXPECT_EQ(Notifications(combo), 0u);
}

class MemoTest : public ControlsTest {
 protected:
  ui::Memo memo{form, place};
};

TEST_F(MemoTest, AppendAddsAtTheEnd) {
  memo.Replace("one\r\n");
  memo.Append("two\r\n");
  memo.Append("");

  EXPECT_EQ(memo.Text(), "one\r\ntwo\r\n");
  EXPECT_EQ(Notifications(memo), 2u);  // an empty append changes nothing
}

TEST_F(MemoTest, ReplaceDropsTheUsersEdit) {
  memo.Replace("log");
  memo.UserEdit("log and typing");
  EXPECT_TRUE(memo.Modified());
  EXPECT_EQ(memo.Text(), "log and typing");
  EXPECT_EQ(Notifications(memo), 1u);  // the edit came from the peer

  // The text equals the last one set from code but not the one now shown, so it has to be sent
  // again. The comparison must be with the user's edit, and the modified mark goes with it.
  memo.Replace("log");

  EXPECT_FALSE(memo.Modified());
  EXPECT_EQ(memo.Text(), "log");
  EXPECT_EQ(Notifications(memo), 2u);
}

// Selection setters differ from the others in that they do not skip an unchanged value, because
// the call itself scrolls the caret into view. One replace and three selection calls make 4.
TEST_F(MemoTest, EverySelectionReachesThePeerToScrollTheCaret) {
  memo.Replace("0123456789");
  memo.SetSelStart(10);
  memo.SetSelLength(0);
  memo.SetSelStart(10);

  EXPECT_EQ(memo.SelStart(), 10u);
  EXPECT_EQ(memo.SelLength(), 0u);
  EXPECT_EQ(Notifications(memo), 4u);
}

}  // namespace
