#pragma once

// What each backend provides (ui/headless or ui/win32; one is linked in).

#include <memory>

#include "ui/ControlPeer.h"

namespace ui {

class Button;
class CheckBox;
class ComboBox;
class Form;
class GroupBox;
class Label;
class Memo;
class Panel;
class RadioButton;
class Timer;

// The peer of each kind of control, made at the end of its constructor, after its parent's: its
// state is final except what later Set* calls change. May return null.
std::unique_ptr<ControlPeer> CreatePeer(Form& form);
std::unique_ptr<ControlPeer> CreatePeer(Panel& panel);
std::unique_ptr<ControlPeer> CreatePeer(GroupBox& groupBox);
std::unique_ptr<ControlPeer> CreatePeer(Label& label);
std::unique_ptr<ControlPeer> CreatePeer(Button& button);
std::unique_ptr<ControlPeer> CreatePeer(RadioButton& radioButton);
std::unique_ptr<ControlPeer> CreatePeer(CheckBox& checkBox);
std::unique_ptr<ControlPeer> CreatePeer(ComboBox& comboBox);
std::unique_ptr<ControlPeer> CreatePeer(Memo& memo);
std::unique_ptr<TimerPeer> CreateTimerPeer(Timer& timer);

}  // namespace ui
