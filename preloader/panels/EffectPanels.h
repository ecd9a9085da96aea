// The property panels of the text effects, shown by the effect properties window. The
// settings belong to each message; an effect only says which it has, and MakeEffectPanel
// builds the panel for that kind.
#pragma once

#include <memory>

#include "ui/DialogWindow.h"

class EditTextField;
class LoadMessage;
class StaticText;
class TextEffect;

// The panel of an effect without settings ("None" and the like): no controls.
class EffectPanel {
 public:
  EffectPanel() = default;
  virtual ~EffectPanel() = default;
  EffectPanel(const EffectPanel&) = delete;
  EffectPanel& operator=(const EffectPanel&) = delete;

  // CreatePanel makes the effect's controls in the host window from the top-left corner of
  // `origin` (the parent control is not used); LoadPanel shows the message's settings in
  // them; ApplyPanel stores what they show into the message (false, nothing changed, for a
  // value the message can't take); DestroyPanel disposes them.
  virtual bool CreatePanel(DialogWindow& host, ControlRef parent, const UiRect& origin);
  virtual bool DestroyPanel();
  virtual void LoadPanel(const LoadMessage& message);
  virtual bool ApplyPanel(LoadMessage& message);
};

// The speed of an effect that takes its time ("Fade In"): "Speed:", a field of seconds and
// the unit.
class SpeedEffectPanel : public EffectPanel {
 public:
  // The numbers of the panel's controls: the label, the speed field (seconds), the unit.
  static constexpr int kLabelNumber = 7000, kSpeedNumber = 7001, kUnitNumber = 7002;

  SpeedEffectPanel();
  ~SpeedEffectPanel() override;

  bool CreatePanel(DialogWindow& host, ControlRef parent, const UiRect& origin) override;
  bool DestroyPanel() override;
  void LoadPanel(const LoadMessage& message) override;
  // The field's seconds as the message's speed in milliseconds; false for a value the
  // message refuses (the speed then stays). Without a panel nothing happens and it is true.
  bool ApplyPanel(LoadMessage& message) override;

 private:
  std::unique_ptr<StaticText> label_;
  std::unique_ptr<EditTextField> field_;
  std::unique_ptr<StaticText> unit_;
};

// The panel that edits the effect's settings, by its settings kind.
std::unique_ptr<EffectPanel> MakeEffectPanel(const TextEffect& effect);
