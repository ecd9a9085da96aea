/*
 * A label control made once per object. Text can be set directly, from an int through "%d", or
 * from a numbered string. Every setter goes through SetText, which fails while the control isn't
 * live.
 */
#include "ui/StaticText.h"

#include "host/ui/Control.h"
#include "platform/WideTextBuffer.h"

bool StaticText::Create(DialogWindow& window, int number, const UiRect& bounds, const WideString& text) {
  // A second Create on a live label is refused.
  if (Live()) return false;
  return MakeControl(window, host::ui::Control::kStatic, bounds, text) && Register(window, number);
}

bool StaticText::SetText(const WideString& text, bool redraw) {
  if (!Live() || !control_->SetText(text)) return false;
  if (redraw) control_->Redraw();
  return true;
}

bool StaticText::SetInt(int value, bool redraw) {
  WideTextBuffer text;
  return text.Format(L"%d", value) && SetText(WideString(text.GetText()), redraw);
}

bool StaticText::SetTextById(int stringNumber, bool redraw) {
  WideTextBuffer text(stringNumber);
  // A string number with no text gives an empty label.
  return SetText(WideString(text.GetText() != nullptr ? text.GetText() : L""), redraw);
}

WideString StaticText::GetText() const { return Live() ? WideString(control_->Text()) : WideString(); }

bool StaticText::SetBuddy(const DialogControl& field) {
  return Live() && field.GetControlRef() != nullptr && control_->SetBuddy(*field.GetControlRef());
}
