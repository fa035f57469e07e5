// The headless control peer, the same for every kind: it shows nothing and counts what it is told.

#include "ui/Backend.h"
#include "ui/Control.h"
#include "ui/headless/Notifications.h"

namespace ui {

namespace {

// Each override adds one whatever the change and ignores its arguments, so three ItemAdded calls
// followed by one ItemsCleared count 4: clearing the items does not reset the count.
class CountingPeer final : public ControlPeer {
 public:
  std::size_t Count() const { return count_; }

  void TextChanged() override { ++count_; }
  void VisibleChanged() override { ++count_; }
  void EnabledChanged() override { ++count_; }
  void ItemsCleared() override { ++count_; }
  void ItemAdded(std::size_t /*index*/) override { ++count_; }
  void ItemIndexChanged() override { ++count_; }
  void TextAppended(std::size_t /*from*/) override { ++count_; }
  void SelectionChanged() override { ++count_; }
  void CheckedChanged() override { ++count_; }

 private:
  // Grows with each call and is not reset here, so a test compares the values before and after a
  // setter; an equal count means the peer was not told.
  std::size_t count_ = 0;
};

std::unique_ptr<ControlPeer> Counting() { return std::make_unique<CountingPeer>(); }

}  // namespace

// The control goes unused and the peer keeps no reference to it, so one class serves each
// overload.
std::unique_ptr<ControlPeer> CreatePeer(Form& /*form*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(Panel& /*panel*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(GroupBox& /*groupBox*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(Label& /*label*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(Button& /*button*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(RadioButton& /*radioButton*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(CheckBox& /*checkBox*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(ComboBox& /*comboBox*/) { return Counting(); }
std::unique_ptr<ControlPeer> CreatePeer(Memo& /*memo*/) { return Counting(); }

// The cast yields null both for a control without a peer and for a peer of another type, so 0 can
// also mean that nothing is being counted.
std::size_t headless::Notifications(const Control& control) {
  const auto* peer = dynamic_cast<const CountingPeer*>(control.Peer());
  return peer != nullptr ? peer->Count() : 0;
}

}  // namespace ui
