/*
 * A push button that shows a font as its label and opens a font chooser when clicked. Create makes
 * the host control, then OnAttach installs the click handler and sets the label. The chooser
 * writes into font_ directly; on a change the label and accessible description are refreshed and
 * the change callback is told. The chooser's window rectangle is kept between clicks, so it
 * reopens where it last was.
 */
#include "ui/FontButton.h"

#include "host/ui/Control.h"
#include "ui/FontChooserDialog.h"
#include "ui/MessageFormat.h"

FontButton::FontButton(ChangeCallback callback, void* userData) : callback_(callback), userData_(userData) {}

FontButton::~FontButton() {
  // The handler is removed only while the control still lives.
  if (handlerId_ != 0 && Live()) control_->Target().RemoveHandler(handlerId_);
}

bool FontButton::Create(DialogWindow& window, int number, const UiRect& bounds, const WideString& title) {
  if (!DialogControl::Create(window, number, bounds, title)) return false;
  if (!MakeControl(window, host::ui::Control::kPush, bounds, title)) return false;
  return OnAttach() && Register(window, number);
}

bool FontButton::OnAttach() {
  if (!Live()) return false;
  // Removing any earlier handler first keeps a single click handler when the field is attached
  // again.
  if (handlerId_ != 0) control_->Target().RemoveHandler(handlerId_);
  handlerId_ = control_->Target().InstallHandler({{host::ui::kClassControl, host::ui::kControlHit}},
                                                 [this](host::ui::Event&) { return OnClick(); });
  Relabel(false);
  return true;
}

void FontButton::SetChangeCallback(ChangeCallback callback, void* userData) {
  callback_ = callback;
  userData_ = userData;
}

void FontButton::SetPlatformFont(const PlatformFont& font, bool redraw) {
  font_ = font;
  Relabel(redraw);
}

WideString FontButton::LabelFor(const PlatformFont& font) {
  std::wstring text;
  const ui::MessageArg args[] = {std::wstring(font.GetName()), std::wstring(font.GetStyleName()),
                                 static_cast<long long>(font.GetSize())};
  // Example: name "Helvetica", style "Bold" and size 12 give "Helvetica Bold 12 pt".
  ui::FormatMessage(L"%ls %ls %d pt", args, text);
  return text;
}

void FontButton::Relabel(bool redraw) {
  const WideString label = LabelFor(font_);
  SetTitle(label, redraw);
  // The button is named by what it is for (its interface file says); the font is its value.
  if (Live()) control_->SetAccessibleDescription(label);
}

int FontButton::OnClick() {
  // A disabled button opens no chooser and passes the click on.
  if (!enabled_) return host::ui::kEventNotHandled;
  const PlatformFont before = font_;
  {
    FontChooserDialog chooser;
    // The chooser edits font_ in place and starts from the last saved rectangle, which is read
    // back once Run returns.
    chooser.Run(font_, GetWindow(), &chooserRect_);
    chooserRect_ = chooser.GetWindowRect();
  }
  // "Apply" changes the font even when the chooser is then cancelled.
  if (!font_.Equals(before)) {
    Relabel(true);
    if (callback_ != nullptr) callback_(font_, userData_);
  }
  // Passed on, so the window still sees the click.
  return host::ui::kEventNotHandled;
}
