// Every control is a real window of a standard class (or one of ours for the form and panels).

#include "ui/Backend.h"

#include "ui/Control.h"
#include "ui/win32/Peers.h"

namespace ui {

std::unique_ptr<ControlPeer> CreateControlPeer(Control& control) {
  switch (control.Kind()) {
    case ControlKind::Form:
      return win32::MakeFormPeer(control);
    case ControlKind::Panel:
      return win32::MakePanelPeer(control);
    case ControlKind::GroupBox:
      return win32::MakeGroupBoxPeer(control);
    case ControlKind::Button:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
      return win32::MakeButtonPeer(control);
    case ControlKind::Label:
      return win32::MakeLabelPeer(control);
    case ControlKind::ComboBox:
      return win32::MakeComboBoxPeer(control);
    case ControlKind::Memo:
      return win32::MakeMemoPeer(control);
  }
  return nullptr;
}

}  // namespace ui
