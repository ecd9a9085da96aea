/*
 * Shared helpers for the main window's tab pages. PrepareFields records a page's fields, and the
 * number checks and the left-as-shown query read only those records, so it must run before they
 * are asked. RunAsEdit wraps a page's change in one EditTransaction. The free functions format
 * list cells, fill end popups and list rows, and drive the six alignment radio buttons a page
 * shows for a placed item.
 */
#include "app/TabPage.h"

#include <algorithm>
#include <string>

#include "app/MainWindow.h"
#include "app/UndoHistory.h"
#include "host/ui/Control.h"
#include "platform/TextConversions.h"
#include "preloader/PreloaderData.h"
#include "ui/Buttons.h"
#include "ui/EditTextField.h"
#include "ui/ListView.h"

// Each field goes into fields_, and number-mode fields also go into numberFields_; a field listed
// twice is recorded and checked twice.
void TabPage::PrepareFields(std::initializer_list<FieldMode> fields) {
  for (const FieldMode& f : fields) {
    f.field->SetInputMode(f.mode);
    f.field->SetCommitNotifiesWindow(this);
    fields_.push_back(f.field);
    if (EditTextField::IsNumberMode(f.mode)) numberFields_.push_back(f.field);
  }
}

bool TabPage::NumberFieldsRead() {
  for (EditTextField* field : numberFields_) {
    // A field with no control, or with a disabled one, is skipped, so a greyed-out field's stale
    // text never blocks a Commit. The loop stops at the first field that fails CheckNumber.
    if (field->GetControlRef() != nullptr && field->GetControlRef()->IsEnabled() && !field->CheckNumber()) return false;
  }
  return true;
}

bool TabPage::NumberFieldReads(ControlRef control) {
  for (EditTextField* field : numberFields_) {
    // Only the first field with this control decides the result.
    if (field->GetControlRef() == control) return field->CheckNumber();
  }
  return true;
}

bool TabPage::LeftAsShown(ControlRef control) const {
  for (const EditTextField* field : fields_) {
    // A control that is none of the page's fields gives false, so it is never taken as left
    // unchanged.
    if (field->GetControlRef() == control) return !field->Edited();
  }
  return false;
}

void TabPage::RunAsEdit(const wchar_t* name, const std::function<void()>& run) {
  // The transaction's destructor finishes it when run returns, so everything run changes becomes
  // one step, or part of an enclosing edit.
  EditTransaction edit(main_, project_, name);
  run();
}

WideString FirstTextLine(const WideString& text) {
  // Example: L"\r\nHello\nWorld" gives start 2 and end 7, so length is 5 and the result is
  // "Hello". Empty text, or text of line breaks only, gives an empty string.
  size_t start = text.find_first_not_of(L"\r\n");
  if (start == WideString::npos) return WideString();
  const size_t end = text.find_first_of(L"\r\n", start);
  const size_t length = (end == WideString::npos ? text.size() : end) - start;
  return text.substr(start, std::min<size_t>(length, 255));
}

WideString StartCellText(int32_t startType, int32_t milliseconds, int32_t percent) {
  // The percent branch adds no localisation: 25 becomes "25%".
  if (startType == kStartPercent) return Utf8ToWide(std::to_string(percent)) + L"%";
  wchar_t code[64];
  // The buffer size is passed in characters, not bytes.
  FormatTimeCode(milliseconds, code, sizeof code / sizeof code[0]);
  WideString text = code;
  // A time with a thousandth shows it, as its field does ("00:00.015" where the field shows
  // 0.015), so the list and the field agree.
  if (milliseconds > 0 && milliseconds % 10 != 0) text += static_cast<wchar_t>(L'0' + milliseconds % 10);
  return EditTextField::LocalNumberText(text);
}

EndType EndKindOf(int32_t startType, int32_t endType) {
  // Any other end type, such as show till done, takes the start's measure: a percentage start
  // gives kEndPercent, and any other start gives kEndTime.
  if (endType == kEndTime || endType == kEndPercent) return static_cast<EndType>(endType);
  return startType == kStartPercent ? kEndPercent : kEndTime;
}

void FillEndPopup(PopupButton& popup, EndType endKind) {
  // Clearing first keeps the popup at exactly two entries however often it is refilled: index 0 is
  // till done and index 1 is the measure.
  popup.RemoveAllItems();
  popup.AppendItem(L"Show till done");
  popup.AppendItem(endKind == kEndPercent ? L"Show for percentage" : L"Show for time");
}

StageSize TabPage::Stage() const { return project_.GetStage(); }

void SelectListRowAlone(ListView& list, int row, bool& filling) {
  // The earlier value of filling is restored rather than cleared, so a call made during a fill
  // leaves it set.
  const bool was = filling;
  filling = true;
  // The selected row is deselected until none is reported. n caps the passes at the row count, so
  // a list that keeps reporting a selection cannot loop forever.
  for (int n = 0, selected = list.GetSelectedRow(); selected >= 0 && n < list.GetRowCount();
       ++n, selected = list.GetSelectedRow()) {
    list.SetRowSelected(selected, false);
  }
  if (row >= 0 && row < list.GetRowCount()) list.SetRowSelected(row, true);
  filling = was;
}

void FillListRows(ListView& list, int count, const std::function<std::vector<WideString>(int row)>& cells) {
  // Column 0 inserts the row and later columns fill cells of it. A row whose vector is empty is
  // never inserted.
  list.RemoveAllRows();
  for (int row = 0; row < count; ++row) {
    ListViewItem cell;
    cell.flags = kListItemText;
    cell.row = row;
    const std::vector<WideString> texts = cells(row);
    for (size_t column = 0; column < texts.size(); ++column) {
      cell.column = static_cast<int>(column);
      cell.text = texts[column];
      if (column == 0) {
        list.InsertRow(cell);
      } else {
        list.SetCell(cell);
      }
    }
  }
}

void AlignmentButtons::Show(int32_t h, int32_t v) const {
  // Example: kHAlignRight shows the right button, while an out-of-range value such as -1 shows
  // left.
  ShowAcross(h == kHAlignCenter || h == kHAlignRight ? static_cast<HAlign>(h) : kHAlignLeft);
  ShowDown(v == kVAlignCenter || v == kVAlignBottom ? static_cast<VAlign>(v) : kVAlignTop);
}

void AlignmentButtons::ShowAcross(HAlign h) const {
  // Button i is selected when h equals i, so the buttons' order follows the enum's values.
  for (int i = 0; i < 3; ++i) across[i]->SetSelected(i == h, true);
}

void AlignmentButtons::ShowDown(VAlign v) const {
  for (int i = 0; i < 3; ++i) down[i]->SetSelected(i == v, true);
}

HAlign AlignmentButtons::ChosenHAlign() const {
  // Centre is checked before right. With neither selected, the result is left.
  return across[1]->IsSelected() ? kHAlignCenter : across[2]->IsSelected() ? kHAlignRight : kHAlignLeft;
}

VAlign AlignmentButtons::ChosenVAlign() const {
  return down[1]->IsSelected() ? kVAlignCenter : down[2]->IsSelected() ? kVAlignBottom : kVAlignTop;
}

void AlignmentButtons::SetIcons(const AlignmentIcons& icons) const {
  // An icon button says in its tool tip what it does, and is named so for screen readers: the
  // same six names on every page, whatever letter the button would show without its icon.
  static const wchar_t* const kNames[] = {L"Align left", L"Centre horizontally", L"Align right",
                                          L"Align top",  L"Centre vertically",   L"Align bottom"};
  // Indices 0 to 2 are the across buttons and 3 to 5 are the down buttons, matching kNames.
  for (int i = 0; i < 6; ++i) {
    RadioButton* button = i < 3 ? across[i] : down[i - 3];
    if (ControlRef control = button->GetControlRef(); control != nullptr) {
      // A tool tip the button already has is kept, but the accessible name is always set.
      if (control->ToolTip().empty()) control->SetToolTip(kNames[i]);
      control->SetAccessibleName(kNames[i]);
    }
    // Icon resource ids are icons.first plus the index, so a set's six icons sit at consecutive
    // ids. The icon is set even when the button has no control.
    button->SetIconFromResource(icons.first + i, icons.keys[i]);
  }
}
