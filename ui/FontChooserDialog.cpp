/*
 * Runs a modal font chooser over a caller's PlatformFont. Run keeps a pointer to the font and
 * builds the window from the main nib. OnInitDialog attaches the controls, fills the family and
 * size lists and connects each list's selection signal to a handler. Selecting a family refills
 * the typeface list and selects its first row, and each handler copies its row's text into the
 * field above and redraws the sample. SelectFont drives the same path from a font and ApplyToFont
 * reads the selections back. ShowSample applies them to a copy, so only OK and Apply touch the
 * caller's font, and a global responder replaces the whole window when one is set.
 */
#include "ui/FontChooserDialog.h"

#include <algorithm>
#include <cwctype>

#include "host/FontFaces.h"
#include "host/ui/Control.h"
#include "host/ui/DataBrowser.h"
#include "host/ui/Window.h"
#include "ui/NibReference.h"

namespace {

namespace font_chooser_dialog {

// Packs four characters big-endian, the first in the top byte: "ok  " gives 0x6F6B2020, the same
// value as the message box's OK result.
constexpr uint32_t Code(const char (&c)[5]) {
  return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8) |
         uint32_t(uint8_t(c[3]));
}

// Command codes of the three buttons; kOk and kCancel also serve as Run's results.
constexpr uint32_t kOk = Code("ok  "), kCancel = Code("not!"), kApply = Code("aply");

}  // namespace font_chooser_dialog
constexpr wchar_t kWindowName[] = L"IDD_FONT_CHOOSER";

FontChooserResponder g_responder;

// Compares character by character through towlower, and names of different lengths never match:
// "Arial" equals "ARIAL" but not "Arial ".
bool SameName(const WideString& a, const WideString& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(wint_t(x)) == std::towlower(wint_t(y));
         });
}

// Makes the row the list's only selected row (which tells the list's slots).
void SelectOnly(ListView& list, int row) {
  // Returning early when the row is already selected means the slots are not told a second time.
  const int current = list.GetSelectedRow();
  if (current == row) return;
  if (current >= 0) list.SetRowSelected(current, false);
  list.SetRowSelected(row, true);
}

}  // namespace

// An empty function makes Run fall through to the real window.
void SetFontChooserResponder(FontChooserResponder responder) { g_responder = std::move(responder); }

FontChooserDialog::FontChooserDialog() = default;

// The lists' slots call into this object: they go before the window and the lists do.
FontChooserDialog::~FontChooserDialog() {
  familyList_.SelectionSignal().DisconnectAll();
  typefaceList_.SelectionSignal().DisconnectAll();
  sizeList_.SelectionSignal().DisconnectAll();
}

int FontChooserDialog::Run(PlatformFont& font, WindowRef parent, const UiRect* rect) {
  // The rectangle is stored even when a responder answers, so GetWindowRect reports it.
  if (rect != nullptr) rect_ = *rect;
  // With a responder no window is made and font_ is left as it was.
  if (g_responder) return int(g_responder(font));
  font_ = &font;
  if (!CreateModeless(GetMainNib(), kWindowName, parent, 0)) {
    Destroy();
    return -1;
  }
  SetTitle(L"Font");
  // SelectFont needs families_ and the list rows that OnInitDialog loads.
  SelectFont(font);
  if (rect != nullptr) {
    MoveTo(rect->left, rect->top);
    SetSize(rect->Width(), rect->Height());
    if (window_) window_->FlushBoundsChange();
  }
  return RunModal();
}

bool FontChooserDialog::OnInitDialog() {
  struct Binding {
    const char (&signature)[5];
    DialogControl& control;
  };
  const Binding bindings[] = {
      {"ok  ", ok_},           {"aply", apply_},      {"not!", cancel_},        {"tFnt", familyLabel_},
      {"eFnt", familyField_},  {"lFnt", familyList_}, {"tSiz", typefaceLabel_}, {"eStl", typefaceField_},
      {"lStl", typefaceList_}, {"tStl", sizeLabel_},  {"eSiz", sizeField_},     {"lSiz", sizeList_},
      {"tPrv", sample_},
  };
  for (const Binding& b : bindings) {
    // A control missing from the window fails the whole initialisation.
    if (!AttachControl(font_chooser_dialog::Code(b.signature), b.control)) return false;
  }
  // The size field takes integers of at most four characters, and its commit (Return or Tab)
  // reaches OnControlChange through this window.
  sizeField_.SetInputMode(EditTextField::kInteger);
  sizeField_.SetCommitNotifiesWindow(this);
  if (ControlRef c = sizeField_.GetControlRef()) c->SetMaxLength(4);

  ListView* lists[] = {&familyList_, &typefaceList_, &sizeList_};
  for (ListView* list : lists) {
    ListViewColumn column;
    column.flags = kListColumnHasWidth;
    // The size column is 82 wide, the family and typeface columns 300, and each header is hidden.
    column.width = list == &sizeList_ ? 82 : 300;
    list->AppendColumn(column);
    if (list->Browser() != nullptr) list->Browser()->SetHeaderVisible(false);
  }
  // From here a selection in any list calls back into this object, which the destructor undoes.
  familyList_.SelectionSignal().Connect(this, &FontChooserDialog::OnFamilySelected);
  typefaceList_.SelectionSignal().Connect(this, &FontChooserDialog::OnStyleSelected);
  sizeList_.SelectionSignal().Connect(this, &FontChooserDialog::OnSizeSelected);

  // Family rows follow families_ order, so row i is families_[i] in every handler.
  families_ = ListFontFamilies();
  shownFamily_ = -1;
  std::vector<WideString> names;
  for (const FontFamilyEntry& f : families_) names.push_back(f.name);
  SetListRows(familyList_, names);
  // Every family's whole name shows; the window's layout makes the list that wide.
  if (familyList_.Browser() != nullptr) familyList_.Browser()->FitWidthToItems();
  std::vector<WideString> sizes;
  // Size rows follow kListedSizes in order, so row 3 reads "12".
  for (int size : kListedSizes) sizes.push_back(std::to_wstring(size));
  SetListRows(sizeList_, sizes);
  if (sizeList_.Browser() != nullptr) sizeList_.Browser()->FitWidthToItems(false);
  return true;
}

void FontChooserDialog::SetListRows(ListView& list, const std::vector<WideString>& rows) {
  list.RemoveAllRows();
  ListViewItem item;
  item.flags = kListItemText;
  for (const WideString& text : rows) {
    // Each row is appended at the current count, so the rows keep the vector's order.
    item.row = list.GetRowCount();
    item.text = text;
    list.InsertRow(item);
  }
}

void FontChooserDialog::OnFamilySelected(ListViewItem* item) {
  // A selection of a row that is gone changes nothing.
  if (item == nullptr || item->row < 0 || size_t(item->row) >= families_.size()) return;
  const FontFamilyEntry& family = families_[size_t(item->row)];
  shownFamily_ = item->row;
  familyField_.SetText(family.name, true);
  std::vector<WideString> typefaces;
  for (const FontStyleEntry& t : family.typefaces) typefaces.push_back(t.name);
  // A family without typefaces still gets one "Regular" row; ApplyToFont then finds no typeface
  // for row 0 and writes the plain style.
  if (typefaces.empty()) typefaces.push_back(L"Regular");
  SetListRows(typefaceList_, typefaces);
  if (typefaceList_.Browser() != nullptr) typefaceList_.Browser()->FitWidthToItems();
  // Selecting row 0 runs OnStyleSelected through the list's slot, which sets the typeface field;
  // SelectFont may then pick another row.
  SelectOnly(typefaceList_, 0);
  ShowSample();
}

void FontChooserDialog::OnStyleSelected(ListViewItem* item) {
  if (item == nullptr) return;
  ListViewItem cell;
  cell.flags = kListItemText;
  cell.row = item->row;
  // A row that no longer exists leaves the field and the sample alone.
  if (!typefaceList_.GetCell(cell)) return;
  typefaceField_.SetText(cell.text, true);
  ShowSample();
}

void FontChooserDialog::OnSizeSelected(ListViewItem* item) {
  if (item == nullptr) return;
  ListViewItem cell;
  cell.flags = kListItemText;
  cell.row = item->row;
  if (!sizeList_.GetCell(cell)) return;
  sizeField_.SetText(cell.text, true);
  ShowSample();
}

void FontChooserDialog::SelectFont(const PlatformFont& font) {
  // A generic name ("Sans") stands for the family it is configured to be.
  WideString other;
  // The face's family name is tried only when the font's own name matches no family.
  if (auto face = font.GetFace()) other = Utf8ToWide(face->FamilyName());
  int row = -1;
  // The first match wins; the loop stops once row is set.
  for (size_t i = 0; i < families_.size() && row < 0; ++i) {
    if (SameName(families_[i].name, font.GetName())) row = int(i);
  }
  for (size_t i = 0; i < families_.size() && row < 0 && !other.empty(); ++i) {
    if (SameName(families_[i].name, other)) row = int(i);
  }
  if (row >= 0) {
    // This refills the typeface list through OnFamilySelected, so the loop below searches that
    // family's rows.
    SelectOnly(familyList_, row);
    const auto& typefaces = families_[size_t(row)].typefaces;
    // Only bold and italic count: a bold italic font looks for a typeface whose style is exactly
    // both bits, and with no exact match the typeface selection stays as it was.
    const uint16_t wanted = font.GetStyleBits() & (PlatformFont::kBold | PlatformFont::kItalic);
    for (size_t j = 0; j < typefaces.size(); ++j) {
      if (typefaces[j].style == wanted) {
        SelectOnly(typefaceList_, int(j));
        break;
      }
    }
  }
  // The size is selected even when no family matched.
  SelectSize(font.GetSize());
}

void FontChooserDialog::SelectSize(int size) {
  int row = -1;
  // A size of 12 finds row 3, while 15 finds none.
  for (size_t i = 0; i < std::size(kListedSizes); ++i) {
    if (kListedSizes[i] == size) row = int(i);
  }
  if (row >= 0) {
    SelectOnly(sizeList_, row);
  } else {
    const int current = sizeList_.GetSelectedRow();
    if (current >= 0) sizeList_.SetRowSelected(current, false);
    sizeField_.SetInt(size, true);
    ShowSample();
  }
}

void FontChooserDialog::ApplyToFont(PlatformFont& font) {
  uint16_t style = 0;
  // With no family row selected the style stays 0, so the font keeps its family but becomes plain.
  const int row = familyList_.GetSelectedRow();
  if (row >= 0 && size_t(row) < families_.size()) {
    const FontFamilyEntry& family = families_[size_t(row)];
    font.SetFontByName(family.name);
    const int t = typefaceList_.GetSelectedRow();
    if (t >= 0 && size_t(t) < family.typefaces.size()) style = family.typefaces[size_t(t)].style;
  }
  font.SetStyleBits(style);
  // An empty field or a size of 0 would leave a font nothing can be measured with.
  const int size = sizeField_.GetInt();
  if (size >= 1) font.SetSize(size);
}

void FontChooserDialog::ShowSample() {
  PlatformFont shown;
  // The sample works on a copy of the caller's font, so browsing changes nothing until OK or
  // Apply.
  if (font_ != nullptr) shown = *font_;
  ApplyToFont(shown);
  // The drawn size is clamped to 1..kLargestSampleSize: a 72-point choice draws at 48.
  const int size = std::clamp(int(shown.GetSize()), 1, kLargestSampleSize);
  if (ControlRef c = sample_.GetControlRef()) {
    c->SetTextFont(shown.GetName(), size, shown.IsBold(), shown.IsItalic());
    // Every line of the sample shows: the window grows as it needs.
    c->FitHeightToText();
  }
}

bool FontChooserDialog::OnClose() {
  // The bounds are kept for GetWindowRect before the window goes.
  GetContentBounds(&rect_);
  // Closed by its window's close box: as Cancel.
  if (modal_ && result_ == -1) result_ = int(font_chooser_dialog::kCancel);
  return DialogWindow::OnClose();
}

bool FontChooserDialog::OnCommand(uint32_t command, UiEvent&) {
  // Cancel writes nothing, but what an earlier Apply wrote into the font stays.
  if (command == font_chooser_dialog::kCancel) return EndDialog(int(font_chooser_dialog::kCancel));
  if (command == font_chooser_dialog::kOk) {
    if (font_ != nullptr) ApplyToFont(*font_);
    return EndDialog(int(font_chooser_dialog::kOk));
  }
  if (command == font_chooser_dialog::kApply) {
    if (font_ != nullptr) ApplyToFont(*font_);
    // Apply leaves the window open.
    return true;
  }
  // False: the command is not handled here.
  return false;
}

bool FontChooserDialog::OnControlChange(ControlRef hit, ControlRef previous) {
  // The size typed into its field (committed with Return or Tab).
  if (hit == nullptr && previous == sizeField_.GetControlRef()) {
    const int current = sizeList_.GetSelectedRow();
    const int typed = sizeField_.GetInt();
    // A typed size that differs from the selected row, e.g. 13 while "12" is selected, clears the
    // list's selection so list and field don't disagree; the sample then takes the size from the
    // field.
    if (current >= 0 && kListedSizes[current] != typed) sizeList_.SetRowSelected(current, false);
    ShowSample();
    return true;
  }
  return false;
}
