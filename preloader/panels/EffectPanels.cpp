/*
 * Effect property panels: the base has no controls and stores nothing. SpeedEffectPanel shows one
 * row, "Speed:" with a real-number field and "sec", and edits a message's effect speed, kept in
 * milliseconds, as seconds. CreatePanel makes the row, LoadPanel fills the field from a message
 * and ApplyPanel stores it back. MakeEffectPanel picks the panel by the effect's settings kind.
 */
#include "preloader/panels/EffectPanels.h"

#include <algorithm>
#include <cstdint>

#include "preloader/Messages.h"
#include "preloader/TextEffect.h"
#include "ui/EditTextField.h"
#include "ui/SecondsField.h"
#include "ui/StaticText.h"

bool EffectPanel::CreatePanel(DialogWindow&, ControlRef, const UiRect&) { return true; }
bool EffectPanel::DestroyPanel() { return true; }
void EffectPanel::LoadPanel(const LoadMessage&) {}
bool EffectPanel::ApplyPanel(LoadMessage&) { return true; }

SpeedEffectPanel::SpeedEffectPanel() = default;

// The controls are destroyed even when the owner never called DestroyPanel.
SpeedEffectPanel::~SpeedEffectPanel() { SpeedEffectPanel::DestroyPanel(); }

bool SpeedEffectPanel::CreatePanel(DialogWindow& host, ControlRef, const UiRect& origin) {
  // A second CreatePanel replaces the previous controls.
  DestroyPanel();
  label_ = std::make_unique<StaticText>();
  field_ = std::make_unique<EditTextField>();
  unit_ = std::make_unique<StaticText>();
  const int top = origin.top, left = origin.left;
  const int height = field_->DefaultHeight(), gap = field_->HorizontalGap();
  // Label at least 40 wide, field 50, unit at least 20, each after a gap; the texts are
  // never cut, whatever the font.
  if (!label_->Create(host, kLabelNumber, UiRect{left, top, left + 40, top + height}, L"&Speed:")) {
    // Any failure destroys what was made and returns false, leaving no half-built row.
    DestroyPanel();
    return false;
  }
  const int labelWidth = std::max(40, label_->GetPreferredWidth());
  label_->SetWidth(labelWidth);
  // With left 0, a preferred label width of 52 and a gap of 4, the field starts at 56 and the unit
  // at 110.
  const int fieldLeft = left + labelWidth + gap, unitLeft = fieldLeft + 50 + gap;
  if (!field_->Create(host, kSpeedNumber, UiRect{fieldLeft, top, fieldLeft + 50, top + height}, L"") ||
      !unit_->Create(host, kUnitNumber, UiRect{unitLeft, top, unitLeft + 20, top + height}, L"sec")) {
    DestroyPanel();
    return false;
  }
  unit_->SetWidth(std::max(20, unit_->GetPreferredWidth()));
  label_->SetBuddy(*field_);
  field_->SetInputMode(EditTextField::kReal);
  // Return, Enter and Tab in the field tell the host, which applies the panel.
  field_->SetCommitNotifiesWindow(&host);
  return true;
}

bool SpeedEffectPanel::DestroyPanel() {
  // The null checks let this run before CreatePanel or twice.
  for (DialogControl* c : {static_cast<DialogControl*>(label_.get()), static_cast<DialogControl*>(field_.get()),
                           static_cast<DialogControl*>(unit_.get())}) {
    if (c != nullptr) c->Destroy();
  }
  label_.reset();
  field_.reset();
  unit_.reset();
  return true;
}

void SpeedEffectPanel::LoadPanel(const LoadMessage& message) {
  // This does nothing before CreatePanel.
  if (field_ != nullptr) field_->SetText(MillisecondsAsSeconds(message.GetEffectSpeed()), true);
}

bool SpeedEffectPanel::ApplyPanel(LoadMessage& message) {
  // An empty field, or no field, leaves the speed and counts as stored.
  if (field_ == nullptr || field_->IsEmpty()) return true;
  // While the field shows the message's speed, that stays; any other text is the speed typed.
  if (field_->GetTextString() == MillisecondsAsSeconds(message.GetEffectSpeed())) return true;
  const double seconds = field_->GetReal();
  // Negatives, NaN and speeds over INT32_MAX milliseconds are refused: "3000000" seconds would be
  // 3e9 ms. The field keeps the typed text.
  if (!(seconds >= 0.0) || seconds * 1000.0 > static_cast<double>(INT32_MAX)) return false;
  const bool taken = message.SetEffectSpeed(SecondsToMilliseconds(seconds));
  // The speed as stored, in whole milliseconds ("0.0155" typed is 0.015 s).
  field_->SetText(MillisecondsAsSeconds(message.GetEffectSpeed()), true);
  return taken;
}

std::unique_ptr<EffectPanel> MakeEffectPanel(const TextEffect& effect) {
  switch (effect.GetSettingsKind()) {
    case TextEffect::SettingsKind::kSpeed: return std::make_unique<SpeedEffectPanel>();
    case TextEffect::SettingsKind::kNone: break;
  }
  // kNone and any kind not listed get the base panel.
  return std::make_unique<EffectPanel>();
}
