/*
 * Changes the controls' state, both for code and for the user's actions. The state is stored
 * before the peer, if there is one, hears of it, so a peer that reads back sees the new value.
 * Handlers run from the user's operations, not from the setters.
 */
#include "ui/Controls.h"

#include <utility>

namespace ui {

void Button::UserClick() {
  if (OnClick) OnClick();
}

void RadioButton::SetChecked(bool checked) {
  if (checked == checked_) return;
  // Unchecking a sibling skips this block, so the recursion goes one level deep.
  if (checked) {
    // Clear the others first, so the group never shows two checked.
    const Container& group = *Parent();
    for (int i = 0; i < group.ControlCount(); ++i) {
      Control& sibling = group.Controls(i);
      if (&sibling != this && sibling.Kind() == ControlKind::RadioButton) {
        static_cast<RadioButton&>(sibling).SetChecked(false);
      }
    }
  }
  checked_ = checked;
  if (Peer() != nullptr) Peer()->CheckedChanged();
}

void CheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (Peer() != nullptr) Peer()->CheckedChanged();
}

void ComboBox::Clear() {
  items_.clear();
  // Set directly, so the peer gets ItemsCleared alone, with no ItemIndexChanged.
  itemIndex_ = -1;
  if (Peer() != nullptr) Peer()->ItemsCleared();
}

void ComboBox::Add(std::string item) {
  items_.push_back(std::move(item));
  if (Peer() != nullptr) Peer()->ItemAdded(items_.size() - 1);
}

void ComboBox::SetItemIndex(int index) {
  // With three entries, -1 to 2 are accepted; 3 leaves the selection as it was.
  if (index == itemIndex_ || index < -1 || index >= Count()) return;
  itemIndex_ = index;
  if (Peer() != nullptr) Peer()->ItemIndexChanged();
}

void ComboBox::UserSelect(int index) {
  if (index < 0 || index >= Count()) return;
  // Choosing the entry already selected changes nothing here, yet OnChange still runs.
  SetItemIndex(index);
  if (OnChange) OnChange();
}

void Memo::Replace(std::string text) {
  MutableText() = std::move(text);
  modified_ = false;
  if (Peer() != nullptr) Peer()->TextChanged();
}

void Memo::Append(std::string_view text) {
  if (text.empty()) return;
  // The old length is where the new text starts: adding "cd" to "ab" passes 2.
  const std::size_t from = Text().size();
  MutableText().append(text);
  if (Peer() != nullptr) Peer()->TextAppended(from);
}

// Always told to the peer, even unchanged: it scrolls the caret back into view.
void Memo::SetSelStart(std::size_t start) {
  selStart_ = start;
  if (Peer() != nullptr) Peer()->SelectionChanged();
}

void Memo::SetSelLength(std::size_t length) {
  selLength_ = length;
  if (Peer() != nullptr) Peer()->SelectionChanged();
}

// The change came from the peer, so it is not told.
void Memo::UserEdit(std::string text) {
  MutableText() = std::move(text);
  modified_ = true;
}

}  // namespace ui
