// The base of the five pages of the main window's tab control. Each page lives in a pane of
// the main window, stores its controls into the project (Commit; false when a value was
// refused and the page has said why) and shows the project in its controls (Refresh). Every
// edit a page makes to the project runs as one EditTransaction.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "app/CommandTable.h"
#include "host/ui/Event.h"
#include "platform/WideString.h"
#include "preloader/ProjectTypes.h"
#include "ui/Buttons.h"
#include "ui/DialogWindow.h"
#include "ui/RadioButton.h"

class EditTextField;
class ListView;
class MainWindow;
class PopupButton;
class PreloaderData;
struct AlignmentButtons;

class TabPage : public DialogWindow {
 public:
  TabPage(MainWindow& window, PreloaderData& project) : main_(window), project_(project) {}

 protected:
  struct FieldMode {
    EditTextField* field;
    int mode;  // EditTextField's input mode
  };
  // Gives each field its input mode and has its commits (Return, Tab, a click elsewhere) reach
  // this page.
  void PrepareFields(std::initializer_list<FieldMode> fields);
  // Whether every enabled number field's text reads as a number; at the first that does not,
  // an error box says so and the field takes the focus. A page's Commit asks this first, so a
  // text like "12,5x" is never stored as what a lenient reading makes of it.
  bool NumberFieldsRead();
  // The same for the one field a control change reports (a click elsewhere after typing); true
  // for any other control.
  bool NumberFieldReads(ControlRef control);
  // Whether the control is a field of the page whose text is as the page showed it: a field
  // left (a click elsewhere after a click into it) or committed so stores nothing.
  bool LeftAsShown(ControlRef control) const;
  // Carries out the table's row of the command; false when the table has none. A row without
  // an edit name runs as it is; one with a name runs as one edit of that name while `editable`
  // (the page shows an item to change) and does nothing otherwise.
  template <typename Page, size_t N>
  bool RunCommand(const EditCommand<Page> (&table)[N], uint32_t command, bool editable) {
    const EditCommand<Page>* row = FindCommand(table, command);
    if (row == nullptr) return false;
    Page& page = static_cast<Page&>(*this);
    if (row->edit == nullptr)
      row->run(page);
    else if (editable)
      RunAsEdit(row->edit, [&] { row->run(page); });
    return true;
  }
  // Runs the function as one edit of that name.
  void RunAsEdit(const wchar_t* name, const std::function<void()>& run);
  // The stage the project aligns its items to.
  StageSize Stage() const;
  // A placed item (an import, a message) aligned to the stage again; true when that moved it,
  // so that the page shows its new place.
  template <typename Item>
  bool PlaceItemByAlignment(Item& item) {
    const int32_t before = PeekModificationCount();
    item.AlignToDocument(Stage());
    return PeekModificationCount() != before;
  }
  // The item takes the alignment across (or down), the buttons show it and the item is placed
  // again by it; true when it moved.
  template <typename Item>
  bool AlignItemAcross(Item& item, const AlignmentButtons& buttons, HAlign h);
  template <typename Item>
  bool AlignItemDown(Item& item, const AlignmentButtons& buttons, VAlign v);

  MainWindow& main_;
  PreloaderData& project_;

 private:
  std::vector<EditTextField*> fields_, numberFields_;
};

// Selects the row alone (none when it is outside the list). `filling` is set meanwhile, so that
// the page takes the selection change for its own and not for the user's.
void SelectListRowAlone(ListView& list, int row, bool& filling);

// The first line of a text that holds anything (leading line breaks skipped), at most 255
// characters: what a page's list shows of a message or a path.
WideString FirstTextLine(const WideString& text);
// A list's start column: the start time as a time code (its hundredths after the user's decimal
// separator, and its thousandths where it has them: "00:01.505"), or the percentage with its sign.
WideString StartCellText(int32_t startType, int32_t milliseconds, int32_t percent);
// The measure an item's end is shown and stored by (kEndTime or kEndPercent): its own when it
// ends after a time or at a percentage, which need not be the measure of its start; an item
// shown till done is offered the measure of its start.
EndType EndKindOf(int32_t startType, int32_t endType);
// An end popup's entries: "Show till done", then "Show for time" or "Show for percentage" as the
// end's measure says.
void FillEndPopup(PopupButton& popup, EndType endKind);
// Replaces the list's rows by `count` rows of text cells, which `cells` gives for each row from
// the first column on.
void FillListRows(ListView& list, int count, const std::function<std::vector<WideString>(int row)>& cells);

// The icons of a page's alignment buttons: the first of the six of its set, and the six keys
// the buttons carry, in the buttons' order.
struct AlignmentIcons {
  int first;
  uint32_t keys[6];
};
inline constexpr AlignmentIcons kDisplayAlignmentIcons = {kStageAlignmentIcons, {1000, 1001, 1002, 1003, 1004, 1005}};
inline constexpr AlignmentIcons kProgressAlignmentIcons = {
    kTextAlignmentIcons,
    {host::ui::FourCC("iLfp"), host::ui::FourCC("iHcp"), host::ui::FourCC("iRtp"), host::ui::FourCC("iTpp"),
     host::ui::FourCC("iVcp"), host::ui::FourCC("iBtp")}};
inline constexpr AlignmentIcons kMessageAlignmentIcons = {
    kTextAlignmentIcons,
    {host::ui::FourCC("iLfl"), host::ui::FourCC("iHcl"), host::ui::FourCC("iRtl"), host::ui::FourCC("iTpl"),
     host::ui::FourCC("iVcl"), host::ui::FourCC("iBtl")}};
inline constexpr AlignmentIcons kImportsAlignmentIcons = {
    kStageAlignmentIcons,
    {host::ui::FourCC("iLfi"), host::ui::FourCC("iHci"), host::ui::FourCC("iRti"), host::ui::FourCC("iTpi"),
     host::ui::FourCC("iVci"), host::ui::FourCC("iBti")}};

// The six alignment buttons a page shows for a placed item: left, centre, right across, then
// top, middle, bottom down.
struct AlignmentButtons {
  RadioButton* across[3];
  RadioButton* down[3];

  // Selects the buttons of the alignment; a value none of them names shows as left or top.
  void Show(int32_t h, int32_t v) const;
  // Selects the one button of the alignment across, or down.
  void ShowAcross(HAlign h) const;
  void ShowDown(VAlign v) const;
  HAlign ChosenHAlign() const;
  VAlign ChosenVAlign() const;
  // Puts the six icons of the set on the buttons in the order above, with their keys; a button
  // whose icon is missing keeps its label.
  void SetIcons(const AlignmentIcons& icons) const;
};

template <typename Item>
bool TabPage::AlignItemAcross(Item& item, const AlignmentButtons& buttons, HAlign h) {
  buttons.ShowAcross(h);
  item.SetHAlign(h);
  return PlaceItemByAlignment(item);
}

template <typename Item>
bool TabPage::AlignItemDown(Item& item, const AlignmentButtons& buttons, VAlign v) {
  buttons.ShowDown(v);
  item.SetVAlign(v);
  return PlaceItemByAlignment(item);
}
