// The effect properties window, "IDD_FX_PROPERTIES": a dialog of the Message page in which
// the text effect of the selected message shows its property panel. It opens over its
// parent and is modal; Close, Escape and the close box close it, and so does a quit. What
// the user sets reaches the message when Return, Enter or Tab is pressed in a field of the
// panel and when the window closes; a value the message refuses is said and put back.
#pragma once

#include <functional>
#include <memory>

#include "preloader/panels/EffectPanels.h"
#include "ui/DialogWindow.h"

class LoadMessage;
class NibReference;
class TextEffect;

class PageHostDialog : public DialogWindow {
 public:
  // The window's dialog number, and the panel's origin in it.
  static constexpr int kDialogNumber = 1100;
  static constexpr UiRect kPanelRect{12, 12, 288, 52};

  PageHostDialog() = default;
  ~PageHostDialog() override;

  // Shows the window over `parent` with the effect's panel holding the message's settings
  // and runs it until it closes. `store` hands the panel's values to the message (through
  // ApplyPanel, as the owner's undo step) and says whether the message took them.
  void Run(const NibReference& nib, WindowRef parent, TextEffect& effect, LoadMessage& message,
           std::function<bool()> store);

  TextEffect* GetEffect() const { return effect_; }
  // The panel's values into the message; true without a panel.
  bool ApplyPanel();

  bool OnInitDialog() override { return true; }
  bool OnCommand(uint32_t command, UiEvent& event) override;
  // The close box: the values are stored and the window closes (a refused value keeps it open).
  bool OnClose() override;
  bool OnKeyDown(UiEvent& event) override;
  // A field of the panel committed: its values go to the message.
  bool OnControlChange(ControlRef hit, ControlRef previous) override;

 private:
  // Stores the values; a refused one is said, and the message's value is shown again.
  bool Store();
  void Close();

  TextEffect* effect_ = nullptr;
  // The property panel of the hosted effect's settings.
  std::unique_ptr<EffectPanel> panel_;
  LoadMessage* message_ = nullptr;
  std::function<bool()> store_;
  bool closed_ = false;  // by the user, with the values stored
};
