/*
 * Takes a form from its one OnCreate to its close, where OnCloseQuery may refuse; an accepted
 * close, or destruction without one, closes the current hand-off.
 */
#include "ui/Form.h"

#include <utility>

#include "ui/Backend.h"
#include "ui/HandOff.h"

namespace ui {

namespace {

Placement OuterSize(int width, int height) {
  Placement placement;
  placement.bounds = {0, 0, width, height};
  return placement;
}

}  // namespace

Form::Form(std::string caption, int outerWidth, int outerHeight)
    : Container(ControlKind::Form, nullptr, OuterSize(outerWidth, outerHeight),
                std::move(caption)) {
  SetPeer(CreatePeer(*this));
}

void Form::Create() {
  if (created_) return;
  // Set before the handler runs, so a Create called from inside it returns at once.
  created_ = true;
  if (OnCreate) OnCreate();
}

Form::~Form() {
  if (!closed_) CloseHandOff();
}

bool Form::UserClose() {
  if (closed_) return true;
  // A refusal changes nothing, so the next attempt asks again.
  if (OnCloseQuery && !OnCloseQuery()) return false;
  closed_ = true;
  CloseHandOff();
  return true;
}

void Form::CloseHandOff() {
  // Workers still running must not reach the window from now on.
  if (const std::shared_ptr<HandOff> handOff = CurrentHandOff()) handOff->Close();
}

}  // namespace ui
