/*
 * Builds and runs the property panels of the display types. MakeDisplayPanel picks the panel class
 * by the display's settings kind. CreatePanel records the host and lays out rows top-down from the
 * origin, each row a label with a control whose number is the label's plus one. Apply stores
 * control values into the display and sets its changed flag only for values that differ, while
 * colour commands and field commits store at once. SegmentsPanel builds on the colour pair and
 * puts its field rows below GetColorRowsBottom.
 */
#include "preloader/panels/DisplayPanels.h"

#include <algorithm>

#include "host/ui/Control.h"
#include "preloader/SegmentsDisplay.h"
#include "ui/MessageBox.h"

namespace {

// These are the minimum label widths and the fixed button and field widths, in the host's layout
// units.
constexpr int kLabelWidth = 50;
constexpr int kButtonWidth = 32;
constexpr int kCountLabelWidth = 90;
constexpr int kSpacingLabelWidth = 60;
constexpr int kFieldWidth = 40;

// Numbered texts.
constexpr int kRefusedHeading = 10001;
// Texts 168 and 169 refuse the count and the spacing; each is shown with a minimum and a maximum.
constexpr int kCountRefusedText = 168, kSpacingRefusedText = 169;

// Makes the control at the bounds in the host and embeds it in the parent.
template <typename C>
bool MakeIn(C& control, DialogWindow& host, ControlRef parent, int number, const UiRect& bounds,
            const WideString& title) {
  if (!control.Create(host, number, bounds, title)) return false;
  if (parent != nullptr) control.EmbedIn(parent);
  return true;
}

// Makes a label at the row's top left, at least `width` wide and as wide as its whole text
// needs in its font; its bounds.
UiRect MakeLabel(StaticText& label, DialogWindow& host, ControlRef parent, int number, const wchar_t* text, int top,
                 int left, int width) {
  UiRect bounds{left, top, left + width, top + label.DefaultHeight()};
  // When the label can't be made, the requested bounds come back, so the row's layout still goes
  // on.
  if (!MakeIn(label, host, parent, number, bounds, text)) return bounds;
  // With width 50, a text needing 64 gives right = left + 64, while a text needing 30 keeps left +
  // 50.
  bounds.right = left + std::max(width, label.GetPreferredWidth());
  label.SetWidth(bounds.Width());
  return bounds;
}

// A label and a colour button side by side, from the row's top left; returns the row's bottom.
int MakeColorRow(StaticText& label, ColorButton& button, DialogWindow& host, ControlRef parent, int labelNumber,
                 const wchar_t* text, int top, int left) {
  const UiRect labelBounds = MakeLabel(label, host, parent, labelNumber, text, top, left, kLabelWidth);
  // The button sits one gap after the label's actual right edge, so a wide label pushes it right.
  const int buttonLeft = labelBounds.right + button.HorizontalGap();
  const UiRect buttonBounds{buttonLeft, top, buttonLeft + kButtonWidth, top + button.DefaultHeight()};
  // The button's number is the label's plus one: kFgLabel 10000 gives kFgButton 10001, and
  // kBgLabel 10002 gives kBgButton 10003.
  MakeIn(button, host, parent, labelNumber + 1, buttonBounds, WideString());
  label.SetBuddy(button);
  // The taller of label and button ends the row.
  return std::max(labelBounds.bottom, buttonBounds.bottom);
}

// Stores the button's colour into the field when it differs; true when it did. A button that
// still holds the display's colour leaves it whole, bits above the 24 of a colour that a file
// gave included (the build takes its low 24 bits); a colour picked is 24 bits.
bool TakeColor(const ColorButton& button, uint32_t current, void (ColorPairDisplay::*set)(uint32_t),
               ColorPairDisplay& display) {
  // Comparing before masking keeps a file's colour such as 0x01FF0000 while the button still shows
  // it; a picked 0xFF0000 then differs and is stored as 0xFF0000.
  if (button.GetColor() == current) return false;
  const uint32_t color = button.GetColor() & 0xFFFFFF;
  // Nothing changes when only the high bits differ: a button at 0x02123456 against a stored
  // 0x123456.
  if (color == current) return false;
  (display.*set)(color);
  return true;
}

}  // namespace

// --- the base: no controls ---

bool DisplayPanel::CreatePanel(DialogWindow& host, ControlRef parent, const UiRect& origin) {
  // The host is recorded before the type's controls are made; outside CreatePanel and
  // DestroyPanel, GetPanelHost is null.
  panelHost_ = &host;
  CreateTypeControls(host, parent, origin);
  return true;
}

bool DisplayPanel::DestroyPanel() {
  // The host is cleared first, so nothing the controls report while being destroyed reaches it.
  panelHost_ = nullptr;
  DestroyTypeControls();
  return true;
}

// These are the base's defaults: nothing to enable or store, and no command of its own, where
// false leaves the command to the caller.
bool DisplayPanel::EnablePanel(bool) { return true; }
bool DisplayPanel::OnPanelControlChanged(int, ControlRef) { return true; }
bool DisplayPanel::HandleTypeCommand(uint32_t) { return false; }
bool DisplayPanel::CreateTypeControls(DialogWindow&, ControlRef, const UiRect&) { return true; }
bool DisplayPanel::DestroyTypeControls() { return true; }
bool DisplayPanel::ApplyTypeControls() { return true; }

// --- the colour pair ---

ColorPairPanel::ColorPairPanel(ColorPairDisplay& display) : DisplayPanel(display), display_(display) {}

bool ColorPairPanel::CreateTypeControls(DialogWindow& host, ControlRef parent, const UiRect& origin) {
  // This qualified call destroys only the colour controls, even in a SegmentsPanel, so a re-create
  // starts without old rows.
  ColorPairPanel::DestroyTypeControls();
  // Without either row, GetColorRowsBottom stays at the origin's top.
  rowsBottom_ = origin.top;
  if (display_.HasFgRow()) {
    rowsBottom_ = MakeColorRow(fgLabel_, fgButton_, host, parent, kFgLabel, L"Fg &Colour:", origin.top, origin.left);
  }
  // The bg row goes one gap below the fg row, or one gap below the origin's top when there is no
  // fg row.
  if (display_.HasBgRow()) {
    rowsBottom_ = MakeColorRow(bgLabel_, bgButton_, host, parent, kBgLabel, L"&Bg Colour:",
                               rowsBottom_ + bgButton_.VerticalGap(), origin.left);
  }
  // The colours are shown only once both rows exist.
  if (display_.HasBgRow()) bgButton_.SetColor(display_.GetBgColor(), true);
  if (display_.HasFgRow()) fgButton_.SetColor(display_.GetFgColor(), true);
  return true;
}

bool ColorPairPanel::DestroyTypeControls() {
  fgLabel_.Destroy();
  fgButton_.Destroy();
  bgLabel_.Destroy();
  bgButton_.Destroy();
  return true;
}

bool ColorPairPanel::EnablePanel(bool on) {
  // Only the rows the display has are enabled or disabled.
  if (display_.HasFgRow()) {
    fgLabel_.Enable(on);
    fgButton_.Enable(on);
  }
  if (display_.HasBgRow()) {
    bgLabel_.Enable(on);
    bgButton_.Enable(on);
  }
  return true;
}

bool ColorPairPanel::ApplyTypeControls() {
  // The colours are taken as the buttons show them; only the changed flag tells of a
  // difference.
  if (display_.HasFgRow() && !fgButton_.IsEmpty() &&
      TakeColor(fgButton_, display_.GetFgColor(), &ColorPairDisplay::SetFgColor, display_))
    display_.SetChanged(true);
  if (display_.HasBgRow() && !bgButton_.IsEmpty() &&
      TakeColor(bgButton_, display_.GetBgColor(), &ColorPairDisplay::SetBgColor, display_))
    display_.SetChanged(true);
  // Colours are never refused, so the result is always true.
  return true;
}

bool ColorPairPanel::HandleTypeCommand(uint32_t command) {
  // A colour button's own command stores its colour at once, without waiting for Apply; it counts
  // as handled whether or not the colour changed.
  if (command == uint32_t(kFgButton)) {
    if (!fgButton_.IsEmpty() && TakeColor(fgButton_, display_.GetFgColor(), &ColorPairDisplay::SetFgColor, display_))
      display_.SetChanged(true);
    return true;
  }
  if (command == uint32_t(kBgButton)) {
    if (!bgButton_.IsEmpty() && TakeColor(bgButton_, display_.GetBgColor(), &ColorPairDisplay::SetBgColor, display_))
      display_.SetChanged(true);
    return true;
  }
  // Any other number is left to the caller.
  return false;
}

// --- the segments ---

SegmentsPanel::SegmentsPanel(SegmentsDisplay& display) : ColorPairPanel(display), display_(display) {}

void SegmentsPanel::OnFieldCommit(EditTextField* field, uint32_t) {
  // Only the fields made by CreateTypeControls register this callback, and they are PanelFields,
  // so the downcast holds.
  auto* panelField = static_cast<PanelField*>(field);
  if (panelField->owner != nullptr) panelField->owner->OnPanelControlChanged(0, field->GetControlRef());
}

bool SegmentsPanel::CreateTypeControls(DialogWindow& host, ControlRef parent, const UiRect& origin) {
  // This dispatches to the most derived DestroyTypeControls, removing the fields and colour rows
  // before rebuilding.
  DestroyTypeControls();
  ColorPairPanel::CreateTypeControls(host, parent, origin);
  // Field rows start below the colour rows, and the lambda moves bottom down as each row is added.
  int bottom = GetColorRowsBottom();
  const auto fieldRow = [&](StaticText& label, PanelField& field, int labelNumber, const wchar_t* text, int labelWidth,
                            int mode, int value) {
    const int top = bottom + field.VerticalGap();
    const UiRect labelBounds = MakeLabel(label, host, parent, labelNumber, text, top, origin.left, labelWidth);
    // The field starts right at the label's right edge and is kFieldWidth wide.
    const UiRect fieldBounds{labelBounds.right, top, labelBounds.right + kFieldWidth, top + field.DefaultHeight()};
    // Numbers pair as a label and that number plus one: kCountLabel 10006 gives kCountField 10007,
    // and kSpacingLabel 10004 gives kSpacingField 10005.
    MakeIn(field, host, parent, labelNumber + 1, fieldBounds, WideString());
    label.SetBuddy(field);
    field.SetInputMode(mode);
    // The owner and the callback together let a commit reach OnPanelControlChanged.
    field.owner = this;
    field.SetCommitCallback(&SegmentsPanel::OnFieldCommit, 0);
    field.SetInt(value, true);
    bottom = std::max(labelBounds.bottom, fieldBounds.bottom);
  };
  fieldRow(countLabel_, countField_, kCountLabel, L"Max Segme&nts:", kCountLabelWidth, EditTextField::kInteger,
           display_.GetMaxSegs());
  // The spacing row is made only when the gap can be set; its field accepts negatives, unlike the
  // count field.
  if (display_.IsHgapEditable()) {
    fieldRow(spacingLabel_, spacingField_, kSpacingLabel, L"Sp&acing:", kSpacingLabelWidth,
             EditTextField::kSignedInteger, display_.GetHgap());
  }
  return true;
}

bool SegmentsPanel::DestroyTypeControls() {
  ColorPairPanel::DestroyTypeControls();
  countLabel_.Destroy();
  countField_.Destroy();
  spacingLabel_.Destroy();
  spacingField_.Destroy();
  return true;
}

bool SegmentsPanel::EnablePanel(bool on) {
  ColorPairPanel::EnablePanel(on);
  countLabel_.Enable(on);
  countField_.Enable(on);
  if (display_.IsHgapEditable()) {
    spacingLabel_.Enable(on);
    spacingField_.Enable(on);
  }
  return true;
}

bool SegmentsPanel::OnPanelControlChanged(int, ControlRef control) {
  // Only the count field, or the spacing field when it is editable, marks the display changed;
  // other controls leave the flag.
  if (control != nullptr && (control == countField_.GetControlRef() ||
                             (display_.IsHgapEditable() && control == spacingField_.GetControlRef())))
    display_.SetChanged(true);
  // The host is told whenever the display is changed, including by an earlier edit; the null
  // arguments name no particular control.
  if (display_.IsChanged() && GetPanelHost() != nullptr) GetPanelHost()->OnControlChange(nullptr, nullptr);
  return true;
}

bool SegmentsPanel::ApplyTypeControls() {
  // Its result is ignored because colours are never refused.
  ColorPairPanel::ApplyTypeControls();
  // A refused value is shown with its limits; the field gets the display's value back.
  const auto refuse = [this](PanelField& field, int text, int minimum, int maximum, int32_t stored) {
    // The error box's parent is the host window, or none once the panel is detached.
    WindowRef parent = GetPanelHost() != nullptr ? GetPanelHost()->GetWindowRef() : nullptr;
    ui::ShowErrorBoxById(parent, kRefusedHeading, text, {(long long)minimum, (long long)maximum});
    // The stored value is restored and the field focused so the value can be typed again.
    field.SetInt(stored, true);
    if (field.GetControlRef() != nullptr) field.GetControlRef()->Focus();
    return false;
  };
  // A field left as shown keeps the display's value, whatever it is.
  if (!countField_.IsEmpty() && countField_.Edited() && !display_.SetMaxSegs(countField_.GetInt()))
    return refuse(countField_, kCountRefusedText, SegmentsDisplay::GetMaxSegsMin(), SegmentsDisplay::GetMaxSegsMax(),
                  display_.GetMaxSegs());
  // A refused count returns before the spacing is read, so one store shows at most one error. The
  // spacing's minimum is 1 minus the segment width, so a width of 8 allows down to -7.
  if (display_.IsHgapEditable() && !spacingField_.IsEmpty() && spacingField_.Edited() &&
      !display_.SetHgap(spacingField_.GetInt()))
    return refuse(spacingField_, kSpacingRefusedText, 1 - display_.GetSegWidth(), SegmentsDisplay::GetWidthMax(),
                  display_.GetHgap());
  return true;
}

// --- the panel of a kind ---

std::unique_ptr<DisplayPanel> MakeDisplayPanel(PreloaderDisplay& display) {
  // kGeometryOnly and any kind not listed get the base panel, which has no controls.
  switch (display.GetSettingsKind()) {
    case PreloaderDisplay::SettingsKind::kColorPair:
      return std::make_unique<ColorPairPanel>(static_cast<ColorPairDisplay&>(display));
    case PreloaderDisplay::SettingsKind::kSegments:
      return std::make_unique<SegmentsPanel>(static_cast<SegmentsDisplay&>(display));
    case PreloaderDisplay::SettingsKind::kGeometryOnly: break;
  }
  return std::make_unique<DisplayPanel>(display);
}
