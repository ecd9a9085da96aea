/*
 * Wraps host controls as dialog buttons and finds their icons. An icon comes first from an
 * icon-family resource in the main resource file, reduced to its first embedded PNG. Failing that,
 * it comes from a table naming a theme icon and a drawing in the bundle. Each Create runs
 * DialogControl::Create, makes the host control, then registers it with the window. Most other
 * methods check Live first and otherwise do nothing or return false, -1 or an empty value.
 */
#include "ui/Buttons.h"

#include <cstring>

#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "platform/FileSystem.h"
#include "platform/ResourceFile.h"
#include "platform/WideTextBuffer.h"

namespace {

constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Reads the most significant byte first, so bytes 00 00 01 00 give 256. The caller must keep at +
// 3 inside the string.
uint32_t BigEndian32(const std::string& s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint32_t(uint8_t(s[at + 3]));
}

}  // namespace

std::string IconImageFromIconFamily(const std::string& resource) {
  if (resource.compare(0, 8, kPngSignature, 8) == 0) return resource;
  if (resource.size() < 8 || resource.compare(0, 4, "icns") != 0) return {};
  // The declared total is capped at the real size, so entries are never read past the string.
  const size_t total = std::min<size_t>(BigEndian32(resource, 4), resource.size());
  size_t at = 8;
  while (at + 8 <= total) {
    const uint32_t length = BigEndian32(resource, at + 4);
    // Each entry length counts its own eight-byte header. A length under 8 would never advance at,
    // and one past total would overrun, so both end the search.
    if (length < 8 || length > total - at) return {};
    // The payload follows the header: an entry at 8 with length 1000 yields 992 bytes from offset
    // 16. Entries that are not PNG are skipped.
    if (length >= 16 && resource.compare(at + 8, 8, kPngSignature, 8) == 0) return resource.substr(at + 8, length - 8);
    at += length;
  }
  return {};
}

// Returns the first match in a static table, so the pointer stays valid for the program's life. A
// null theme name means only the bundle's drawing is used, and an unknown id gives null.
const BundleIcon* FindBundleIcon(int iconResourceId) {
  // The desktop theme's icon where a standard one fits, the bundle's own drawing otherwise.
  static const BundleIcon kIcons[] = {
      {1000, "document-new", L"new.svg"},
      {1001, "document-open", L"open.svg"},
      {1002, "document-save", L"save.svg"},
      {1003, nullptr, L"preloaders.svg"},
      {1004, "media-playback-start", L"preview.svg"},
      {1005, nullptr, L"build.svg"},
      {1007, "help-contents", L"help.svg"},
      {2100, nullptr, L"display.svg"},
      // Text placed within its box. Our own drawings, as a theme's icons keep the colours of
      // their own theme, which may not be the palette's, and the six of a set should match.
      {kTextAlignmentIcons, nullptr, L"text-left.svg"},
      {kTextAlignmentIcons + 1, nullptr, L"text-center.svg"},
      {kTextAlignmentIcons + 2, nullptr, L"text-right.svg"},
      {kTextAlignmentIcons + 3, nullptr, L"text-top.svg"},
      {kTextAlignmentIcons + 4, nullptr, L"text-middle.svg"},
      {kTextAlignmentIcons + 5, nullptr, L"text-bottom.svg"},
      // Objects placed against the stage's edges or centre lines.
      {kStageAlignmentIcons, nullptr, L"align-left.svg"},
      {kStageAlignmentIcons + 1, nullptr, L"align-hcenter.svg"},
      {kStageAlignmentIcons + 2, nullptr, L"align-right.svg"},
      {kStageAlignmentIcons + 3, nullptr, L"align-top.svg"},
      {kStageAlignmentIcons + 4, nullptr, L"align-vcenter.svg"},
      {kStageAlignmentIcons + 5, nullptr, L"align-bottom.svg"},
  };
  for (const BundleIcon& icon : kIcons)
    if (icon.id == iconResourceId) return &icon;
  return nullptr;
}

WideString BundleIconPath(const BundleIcon& icon) {
  WideString path;
  if (!GetBundleResourcePath(path, WideString(L"icons/") + icon.file)) path.clear();
  return path;
}

bool SetButtonIconFromResource(ControlRef control, int iconResourceId) {
  if (control == nullptr) return false;
  std::string data;
  // The icon family of this id is tried first. A missing resource, one without a PNG, or an image
  // the control rejects falls back to the table; an id absent from both gives false.
  if (GetMainRsrcResource(uint32_t('i') << 24 | uint32_t('c') << 16 | uint32_t('n') << 8 | uint32_t('s'),
                          iconResourceId, data)) {
    const std::string image = IconImageFromIconFamily(data);
    if (!image.empty() && control->SetIconImage(image)) return true;
  }
  const BundleIcon* icon = FindBundleIcon(iconResourceId);
  return icon != nullptr &&
         control->SetThemeIcon(icon->themeName != nullptr ? icon->themeName : "", WideToUtf8(BundleIconPath(*icon)));
}

// Push button.

bool PushButton::Create(DialogWindow& window, int number, const UiRect& bounds, const WideString& title) {
  if (!DialogControl::Create(window, number, bounds, title)) return false;
  return MakeControl(window, host::ui::Control::kPush, bounds, title) && Register(window, number);
}

bool PushButton::SetTitle(const WideString& title, bool redraw) {
  if (!Live() || !control_->SetText(title)) return false;
  if (redraw) control_->Redraw();
  return true;
}

WideString PushButton::GetTitle() const { return Live() ? WideString(control_->Text()) : WideString(); }

bool PushButton::SetIconFromResource(int iconResourceId, uint32_t iconKey) {
  iconKey_ = iconKey;
  return SetButtonIconFromResource(GetControlRef(), iconResourceId);
}

// Check box.

bool CheckBox::Create(DialogWindow& window, int number, const UiRect& bounds, const WideString& title) {
  if (!DialogControl::Create(window, number, bounds, title)) return false;
  if (!MakeControl(window, host::ui::Control::kCheck, bounds, title)) return false;
  control_->SetValue(0);
  return Register(window, number);
}

void CheckBox::Toggle(bool redraw) { SetChecked(!IsChecked(), redraw); }

void CheckBox::SetChecked(bool checked, bool redraw) {
  if (!Live()) return;
  control_->SetValue(checked ? 1 : 0);
  if (redraw) control_->Redraw();
}

bool CheckBox::IsChecked() const { return Live() && control_->Value() != 0; }

// Popup.

int PopupButton::CountItems() const { return Live() ? control_->ItemCount() : 0; }

bool PopupButton::RemoveAllItems() {
  if (!Live() || !control_->RemoveAllItems()) return false;
  // Host values are 1-based with 0 for nothing, so an empty popup ranges from 0 to 0.
  control_->SetMinimum(0);
  control_->SetMaximum(0);
  return true;
}

int PopupButton::AppendItem(const WideString& text) {
  if (!Live() || !control_->AppendItem(text)) {
    lastStatus_ = -1;
    return -1;
  }
  // The returned count is the new item's 1-based value, and the range becomes 1 to count.
  const int count = control_->ItemCount();
  control_->SetMinimum(1);
  control_->SetMaximum(count);
  return count;
}

int PopupButton::AppendItemById(int stringNumber) {
  WideTextBuffer text(stringNumber);
  return AppendItem(WideString(text.GetText() != nullptr ? text.GetText() : L""));
}

bool PopupButton::SelectItem(int index) {
  if (!Live()) return false;
  const int count = control_->ItemCount();
  // An empty popup gets value 0. With 3 items, index 7 clamps to 2 and sets value 3, and index -1
  // clamps to 0 and sets value 1.
  if (count == 0) return control_->SetValue(0);
  // Clamped to the last item: a value past it would select nothing.
  if (index < 0) index = 0;
  if (index > count - 1) index = count - 1;
  return control_->SetValue(index + 1);
}

int PopupButton::GetSelectedItem(WideString* text) const {
  // A dead control returns -1 and leaves text untouched.
  if (!Live()) return -1;
  const int value = control_->Value();
  // Values outside 1..count select nothing: the result is -1 and text is cleared.
  if (value < 1 || value > control_->ItemCount()) {
    if (text != nullptr) text->clear();
    return -1;
  }
  if (text != nullptr) *text = WideString(control_->ItemText(value - 1));
  return value - 1;
}

// Colour button.

ColorButton::~ColorButton() {
  // The handler captures this, so it is removed while the control still lives.
  if (handlerId_ != 0 && Live()) control_->Target().RemoveHandler(handlerId_);
}

bool ColorButton::Create(DialogWindow& window, int number, const UiRect& bounds, const WideString& title) {
  if (!DialogControl::Create(window, number, bounds, title)) return false;
  if (!MakeControl(window, host::ui::Control::kBevel, bounds, title)) return false;
  return OnAttach() && Register(window, number);
}

bool ColorButton::OnAttach() {
  if (!Live()) return false;
  // Removing the old handler first keeps a repeated attach from installing two.
  if (handlerId_ != 0) control_->Target().RemoveHandler(handlerId_);
  handlerId_ = control_->Target().InstallHandler({{host::ui::kClassControl, host::ui::kControlHit}},
                                                 [this](host::ui::Event&) { return OnClick(); });
  SetColor(color_, false);
  return true;
}

int ColorButton::OnClick() {
  if (!enabled_) return host::ui::kEventNotHandled;
  uint32_t chosen = color_;
  // Only the low 24 bits of the picked colour are kept.
  if (host::ui::PickColor(L"Choose a colour", color_, chosen)) SetColor(chosen & 0x00FFFFFF, true);
  // Passed on, so the window still sees the click.
  return host::ui::kEventNotHandled;
}

void ColorButton::SetColor(uint32_t color, bool redraw) {
  // Stored before the Live check, so OnAttach can apply it later; the redraw happens only when the
  // control is visible.
  color_ = color;
  if (!Live()) return;
  control_->SetSwatch(color);
  if (redraw && control_->IsVisible()) control_->Redraw();
}
