// The property panels of the display types: the controls the Display page shows for the
// settings a display type has of its own. The display keeps the settings; its panel, made by
// MakeDisplayPanel for the display's settings kind, edits them in the page. A panel exists
// between CreatePanel and DestroyPanel (the page destroys the old display's panel before it
// creates the new one's).
#pragma once

#include <cstdint>
#include <memory>

#include "preloader/PreloaderDisplay.h"
#include "ui/Buttons.h"
#include "ui/DialogWindow.h"
#include "ui/EditTextField.h"
#include "ui/StaticText.h"

class ColorPairDisplay;
class SegmentsDisplay;

// The panel of a display without settings of its own: no controls.
class DisplayPanel {
 public:
  explicit DisplayPanel(PreloaderDisplay& display) : display_(display) {}
  virtual ~DisplayPanel() = default;
  DisplayPanel(const DisplayPanel&) = delete;
  DisplayPanel& operator=(const DisplayPanel&) = delete;

  // Makes the type's controls in the host window, embedded in the parent control, their
  // rows starting at the origin's top left; the host is told of changes until
  // DestroyPanel. True.
  bool CreatePanel(DialogWindow& host, ControlRef parent, const UiRect& origin);
  // Disposes the controls and forgets the host. True.
  bool DestroyPanel();
  // Stores what the controls show into the display (setting the changed flag for every
  // value that differs); false when a control holds a value the display refuses.
  bool ApplyPanel() { return ApplyTypeControls(); }
  // A command of a panel control (its number); false when it is none of the panel's.
  bool HandlePanelCommand(uint32_t command) { return HandleTypeCommand(command); }
  virtual bool EnablePanel(bool on);
  // A control of the panel committed its value (the first argument is unused).
  virtual bool OnPanelControlChanged(int unused, ControlRef control);
  DialogWindow* GetPanelHost() const { return panelHost_; }
  PreloaderDisplay& GetDisplay() const { return display_; }

 protected:
  // The panel operations of the type (the base has no controls).
  virtual bool HandleTypeCommand(uint32_t command);
  virtual bool CreateTypeControls(DialogWindow& host, ControlRef parent, const UiRect& origin);
  virtual bool DestroyTypeControls();
  virtual bool ApplyTypeControls();

 private:
  PreloaderDisplay& display_;
  DialogWindow* panelHost_ = nullptr;
};

// The colour pair: a row "Fg Colour:" with a colour button for a foreground colour the
// display applies, and a row "Bg Colour:" below it for a background colour.
class ColorPairPanel : public DisplayPanel {
 public:
  explicit ColorPairPanel(ColorPairDisplay& display);

  // Panel control numbers: the labels and colour buttons of the two colour rows.
  static constexpr int kFgLabel = 10000, kFgButton = 10001, kBgLabel = 10002, kBgButton = 10003;
  bool EnablePanel(bool on) override;

 protected:
  bool HandleTypeCommand(uint32_t command) override;
  bool CreateTypeControls(DialogWindow& host, ControlRef parent, const UiRect& origin) override;
  bool DestroyTypeControls() override;
  bool ApplyTypeControls() override;
  // The bottom of the colour rows made by CreateTypeControls (its origin's top without any).
  int GetColorRowsBottom() const { return rowsBottom_; }

 private:
  ColorPairDisplay& display_;
  StaticText fgLabel_, bgLabel_;
  ColorButton fgButton_, bgButton_;
  int rowsBottom_ = 0;
};

// The segments: the colour rows, then "Max Segments:" with its field and, when the library
// movie lets the gap be set, "Spacing:" with its field.
class SegmentsPanel : public ColorPairPanel {
 public:
  explicit SegmentsPanel(SegmentsDisplay& display);

  // Panel control numbers beyond the colour rows: the spacing row and the count row.
  static constexpr int kSpacingLabel = 10004, kSpacingField = 10005, kCountLabel = 10006, kCountField = 10007;
  bool EnablePanel(bool on) override;
  // A commit (Return, Enter, Tab) in the count or spacing field marks the display changed and
  // has the host store the panel.
  bool OnPanelControlChanged(int unused, ControlRef control) override;

 protected:
  bool CreateTypeControls(DialogWindow& host, ControlRef parent, const UiRect& origin) override;
  bool DestroyTypeControls() override;
  // The colours, the count and the gap; a count or gap the display refuses is reported
  // (heading 10001, text 168 or 169 with the limits) and stops the store with false.
  bool ApplyTypeControls() override;

 private:
  // An edit field of the panel that tells its panel of a commit.
  class PanelField : public EditTextField {
   public:
    SegmentsPanel* owner = nullptr;
  };
  static void OnFieldCommit(EditTextField* field, uint32_t unused);

  SegmentsDisplay& display_;
  StaticText countLabel_, spacingLabel_;
  PanelField countField_, spacingField_;
};

// The panel that edits the display's own settings, by its settings kind.
std::unique_ptr<DisplayPanel> MakeDisplayPanel(PreloaderDisplay& display);
