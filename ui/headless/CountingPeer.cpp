// The headless control peer shows nothing; it counts what it is told.

#include "ui/Backend.h"
#include "ui/Control.h"
#include "ui/headless/Notifications.h"

namespace ui {

namespace {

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
  std::size_t count_ = 0;
};

}  // namespace

std::unique_ptr<ControlPeer> CreateControlPeer(Control& /*control*/) {
  return std::make_unique<CountingPeer>();
}

std::size_t headless::Notifications(const Control& control) {
  const auto* peer = dynamic_cast<const CountingPeer*>(control.Peer());
  return peer != nullptr ? peer->Count() : 0;
}

}  // namespace ui
