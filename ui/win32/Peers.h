#pragma once

// The peers of each kind of control; CreateControlPeer picks one.

#include <memory>

#include "ui/ControlPeer.h"

namespace ui {
class Control;
}  // namespace ui

namespace ui::win32 {

std::unique_ptr<ControlPeer> MakeFormPeer(Control& form);
std::unique_ptr<ControlPeer> MakePanelPeer(Control& panel);
std::unique_ptr<ControlPeer> MakeGroupBoxPeer(Control& groupBox);
// Push buttons, radio buttons and check boxes.
std::unique_ptr<ControlPeer> MakeButtonPeer(Control& button);
std::unique_ptr<ControlPeer> MakeLabelPeer(Control& label);
std::unique_ptr<ControlPeer> MakeComboBoxPeer(Control& comboBox);
std::unique_ptr<ControlPeer> MakeMemoPeer(Control& memo);

}  // namespace ui::win32
