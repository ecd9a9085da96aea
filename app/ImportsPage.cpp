/*
 * Runs the imports tab of a project window: a list of the project's imports and a set of fields
 * for editing the one selected. Refresh and FillList rebuild the rows from the project, and a row
 * selection shows that import through ShowImport. An edit reaches the import in two ways. Leaving
 * one field commits it through OnControlChange and CommitField, while StoreSelection writes every
 * field back before the selection moves. selection_ points at the shown import and is cleared
 * before anything could leave it pointing at a removed or replaced one. filling_ is raised
 * whenever the page itself changes the list, so the list's selection signal is ignored for those
 * changes.
 */
#include "app/ImportsPage.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <optional>
#include <utility>

#include "app/AppPreferences.h"
#include "app/CommandTable.h"
#include "app/MainWindow.h"
#include "app/Signatures.h"
#include "app/UndoHistory.h"
#include "host/Locale.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/TextConversions.h"
#include "platform/WideTextBuffer.h"
#include "preloader/ImportItem.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "preloader/ProjectTypes.h"
#include "ui/EditTextField.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/SecondsField.h"
#include "ui/ToolkitDialogs.h"

namespace {

using host::ui::FourCC;

constexpr int kFinalWidthText = 118, kFinalHeightText = 119, kWidthScaleText = 120, kHeightScaleText = 121;
constexpr int kImportXText = 122, kImportYText = 123, kImportStartTimeText = 124, kImportEndTimeText = 125;
constexpr int kImportStartPercentText = 126, kImportEndPercentText = 127, kImportQualityText = 155;
constexpr int kImportNotFoundMarkText = 10034;

// A scale as the whole percentage the fields show.
int Percent(double scale) {
  // Rounds to the nearest whole percent. For example, 1.234 gives 123.4 and then 123.
  const double v = std::round(scale * 100.0);
  // A NaN fails every comparison, so it fails the first test and v != v turns it into 0. Values
  // below the int range saturate at INT32_MIN and values above it at INT32_MAX.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return static_cast<int>(v);
}

// A limit of the scales as the refusal message gives it: times 100, truncated.
int TruncatedPercent(double scale) { return static_cast<int>(scale * 100.0); }

// Formats a millisecond time as the seconds text the time fields show. The store paths compare
// against this same text to tell an edited field from one left as shown.
WideString SecondsText(int32_t milliseconds) { return MillisecondsAsSeconds(milliseconds); }

// Narrows the parser's long long, which is capped at ±10^12 ms, to the int32 range the import's
// setters take, saturating at either end.
int32_t ClampToInt(long long value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Whether a file name's extension names a still picture, the kinds an import reads as one when
// its file is here (by its first bytes or through the media reader).
bool NamesPicture(const WideString& path) {
  // Matched against the extension once it is lowercased, so "PNG" and "png" both count.
  static const wchar_t* const kPictureExtensions[] = {L"jpg", L"jpeg", L"jpe", L"jfif", L"png",  L"gif",
                                                      L"bmp", L"dib",  L"tif", L"tiff", L"webp", L"qoi",
                                                      L"tga", L"pcx",  L"ppm", L"pgm",  L"pbm",  L"psd"};
  WideString extension = GetPathExtension(path);
  // Only ASCII capitals are folded to lowercase; any other character is compared as typed.
  for (wchar_t& c : extension) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  for (const wchar_t* known : kPictureExtensions) {
    if (extension == known) return true;
  }
  return false;
}

}  // namespace

// Reads a seconds text as whole milliseconds. Leading blanks and one sign are skipped, then digits
// up to the first other character are read, and at most three digits after the separator. For
// example, "1.5" gives 1500, "-2" gives -2000, and "0.0155" gives 15. Empty text or text with no
// digits gives 0.
long long SecondsTextToMilliseconds(const WideString& text) {
  constexpr long long kCeiling = 1000000000000LL;  // far past any time the project takes
  size_t i = 0;
  while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) negative = text[i++] == L'-';
  long long whole = 0;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    // Capping at each step keeps whole*10 and later whole*1000 inside long long, however many
    // digits are typed.
    whole = std::min(kCeiling, whole * 10 + (text[i] - L'0'));
  }
  long long fraction = 0;
  // The point or the user's decimal separator, as the field reads them.
  if (i < text.size() && (text[i] == L'.' || text[i] == host::locale::UserDecimalSeparator())) {
    ++i;
    // Always three rounds, so a short fraction is padded with zeros: ".5" becomes 500. Any digits
    // after the third are left unread.
    for (int digits = 0; digits < 3; ++digits) {
      fraction *= 10;
      if (i < text.size() && text[i] >= L'0' && text[i] <= L'9') fraction += text[i++] - L'0';
    }
  }
  const long long ms = std::min(kCeiling, whole * 1000 + fraction);
  return negative ? -ms : ms;
}

ImportsPage::ImportsPage(MainWindow& window, PreloaderData& project) : TabPage(window, project) {}

ImportsPage::~ImportsPage() = default;

bool ImportsPage::OnInitDialog() {
  // Ties each dialog item to its control member. This must run before PrepareFields and the menu
  // filling, which work through these members.
  AttachControl(imports_page::kImportsList, list_);
  AttachControl(imports_page::kImportsAdd, add_);
  AttachControl(imports_page::kImportsRemove, remove_);
  AttachControl(imports_page::kImportsPath, path_);
  AttachControl(imports_page::kImportsEmbed, embed_);
  AttachControl(imports_page::kImportsQuality, quality_);
  AttachControl(imports_page::kImportsQualityLabel, qualityLabel_);
  AttachControl(imports_page::kImportsExportType, exportType_);
  AttachControl(imports_page::kImportsExportLabel, exportLabel_);
  AttachControl(imports_page::kImportsBitmapShift, bitmapShift_);
  AttachControl(imports_page::kImportsStartWidth, startWidth_);
  AttachControl(imports_page::kImportsWidthScale, widthScale_);
  AttachControl(imports_page::kImportsFinalWidth, finalWidth_);
  AttachControl(imports_page::kImportsStartHeight, startHeight_);
  AttachControl(imports_page::kImportsHeightScale, heightScale_);
  AttachControl(imports_page::kImportsFinalHeight, finalHeight_);
  AttachControl(imports_page::kImportsX, x_);
  AttachControl(imports_page::kImportsY, y_);
  AttachControl(imports_page::kImportsAlignToDoc, alignToDoc_);
  AttachControl(imports_page::kImportsLeft, left_);
  AttachControl(imports_page::kImportsCenter, center_);
  AttachControl(imports_page::kImportsRight, right_);
  AttachControl(imports_page::kImportsTop, top_);
  AttachControl(imports_page::kImportsMiddle, middle_);
  AttachControl(imports_page::kImportsBottom, bottom_);
  AttachControl(imports_page::kImportsBrowse, browse_);
  AttachControl(imports_page::kImportsStartType, startType_);
  AttachControl(imports_page::kImportsStart, start_);
  AttachControl(imports_page::kImportsStartUnit, startUnit_);
  AttachControl(imports_page::kImportsEndType, endType_);
  AttachControl(imports_page::kImportsEnd, end_);
  AttachControl(imports_page::kImportsEndUnit, endUnit_);

  // Sets the input kind of each field. Only quality, x and y take signed integers, and the two
  // time fields take real numbers.
  PrepareFields({{&path_, EditTextField::kAnything},
                 {&quality_, EditTextField::kSignedInteger},
                 {&startWidth_, EditTextField::kInteger},
                 {&widthScale_, EditTextField::kInteger},
                 {&finalWidth_, EditTextField::kInteger},
                 {&startHeight_, EditTextField::kInteger},
                 {&heightScale_, EditTextField::kInteger},
                 {&finalHeight_, EditTextField::kInteger},
                 {&x_, EditTextField::kSignedInteger},
                 {&y_, EditTextField::kSignedInteger},
                 {&start_, EditTextField::kReal},
                 {&end_, EditTextField::kReal}});
  Alignment().SetIcons(kImportsAlignmentIcons);

  exportType_.RemoveAllItems();
  // The entries' positions are the indexes the code reads back. The export index is cast to
  // ImportImageType and compared with kImportJpeg. For startType_, index 0 means by time and 1 by
  // percentage. For endType_, index 0 means "till done".
  for (const wchar_t* entry : {L"Jpeg", L"Lossless 24", L"Lossless 15", L"Lossless 8"}) exportType_.AppendItem(entry);
  startType_.RemoveAllItems();
  startType_.AppendItem(L"Start at time");
  startType_.AppendItem(L"Start at percentage");
  endType_.RemoveAllItems();
  for (const wchar_t* entry : {L"Show till done", L"Show for time", L"Show for percentage"}) endType_.AppendItem(entry);

  // The three columns match the three cells each row's lambda in FillList returns: path, kind and
  // start.
  ListViewColumn column;
  column.flags = kListColumnHasTitle | kListColumnHasWidth;
  column.width = 380;
  column.title = L"Import";
  list_.AppendColumn(column);
  column.width = 140;
  column.title = L"Type";
  list_.AppendColumn(column);
  column.width = 180;
  column.title = L"Start Time";
  list_.AppendColumn(column);
  // Connected before Reset, which clears the rows under filling_ so this signal is ignored.
  list_.SelectionSignal().Connect(this, &ImportsPage::OnListSelection);
  Reset();
  return true;
}

// --- showing ---

bool ImportsPage::Refresh() {
  // The rows are removed under filling_ so that OnListSelection does not store or show anything
  // for them.
  filling_ = true;
  list_.RemoveAllRows();
  filling_ = false;
  // Drops the shown import without storing it, since the project may have changed beneath the
  // page. The list is then rebuilt and the project's remembered selection shown, outside any edit.
  ClearSelection();
  FillList();
  SelectRow(project_.GetImportSelection());
  OnSelectionChanged(false);
  return true;
}

void ImportsPage::FillList() {
  // The selected row index is kept across the refill and selected again, so the same position
  // stays selected even if the rows' contents moved.
  const int selected = list_.GetSelectedRow();
  filling_ = true;
  FillListRows(list_, project_.GetImportCount(), [this](int i) -> std::vector<WideString> {
    const ImportItem* item = project_.GetImport(i);
    // A file that is not on this machine (a project from another one) is marked in the list
    // with the words the background dialog marks a missing picture with, ahead of the path, so
    // that a long path cut short in the column still shows it.
    const WideString& path = item->GetPath();
    // An empty path and any path containing "://" are never checked on disk and so never marked.
    const bool missing = !path.empty() && path.find(L"://") == WideString::npos && !PathExists(path);
    WideString mark;
    if (missing) {
      const WideTextBuffer text(kImportNotFoundMarkText);
      // A mark text that cannot be loaded leaves only ": " ahead of the path.
      mark = WideString(text.GetText() != nullptr ? text.GetText() : L"") + L": ";
    }
    // The kind is read from the file, which the project does not keep; without the file the
    // name's extension tells a picture from a movie.
    const bool picture = missing ? NamesPicture(path) : item->GetSourceKind() == kImportSourceImage;
    return {mark + FirstTextLine(path), picture ? L"Image" : L"SWF",
            StartCellText(item->GetStartType(), item->GetStartTime(), item->GetStartPercent())};
  });
  filling_ = false;
  SelectRow(selected);
}

// Passes filling_ along to SelectListRowAlone.
void ImportsPage::SelectRow(int row) { SelectListRowAlone(list_, row, filling_); }

void ImportsPage::FillEndMenu(EndType endKind) {
  // Any end kind other than percent is taken as time. endKind_ records which measure the one
  // non-"till done" entry of endType_ stands for.
  endKind_ = endKind == kEndPercent ? kEndPercent : kEndTime;
  FillEndPopup(endType_, endKind_);
}

void ImportsPage::ShowImageSettings(bool image) {
  // Something other than a picture gets none of the picture settings.
  if (!image) {
    for (DialogControl* c : std::initializer_list<DialogControl*>{&embed_, &quality_, &qualityLabel_, &exportType_,
                                                                  &exportLabel_, &bitmapShift_}) {
      c->Hide();
    }
    return;
  }
  embed_.Show(true);
  const bool embedded = embed_.IsChecked();
  // The quality field and its label only show for an embedded picture exported as JPEG. The export
  // popup, its label and the bitmap shift checkbox follow the embed box alone.
  const bool jpeg = exportType_.GetSelectedItem() == kImportJpeg;
  qualityLabel_.Show(embedded && jpeg);
  quality_.Show(embedded && jpeg);
  exportType_.Show(embedded);
  exportLabel_.Show(embedded);
  bitmapShift_.Show(embedded);
}

void ImportsPage::ShowPlace() {
  // Needs a selected import; called only after selection_ is set.
  x_.SetInt(selection_->GetX(), true);
  y_.SetInt(selection_->GetY(), true);
}

void ImportsPage::ShowImport(ImportItem* item, bool storeFirst) {
  // With storeFirst, the fields still hold the previous import, so they are written back to it
  // before being overwritten.
  if (storeFirst) StoreSelection();
  if (item == nullptr) {
    // No import clears the list as well as the fields.
    Reset();
    return;
  }
  selection_ = item;
  path_.SetText(item->GetPath(), true);
  startWidth_.SetInt(item->GetStartWidth(), true);
  startHeight_.SetInt(item->GetStartHeight(), true);
  // Scales are stored as fractions and shown as whole percents, so 1.5 shows as 150.
  widthScale_.SetInt(Percent(item->GetWidthScale()), true);
  heightScale_.SetInt(Percent(item->GetHeightScale()), true);
  finalWidth_.SetInt(item->GetFinalWidth(), true);
  finalHeight_.SetInt(item->GetFinalHeight(), true);
  ShowPlace();
  alignToDoc_.SetChecked(item->GetAlignToDoc(), true);
  const int32_t h = item->GetHAlign(), v = item->GetVAlign();
  Alignment().Show(h, v);

  const bool byTime = item->GetStartType() != kStartPercent;
  // Index 0 is "Start at time" and 1 is "Start at percentage", as OnInitDialog appended them.
  startType_.SelectItem(byTime ? 0 : 1);
  // An import may end by another measure than it starts by (start at a percentage, shown for a
  // time): the end popup names the end's own kind, so showing and storing keep it.
  FillEndMenu(EndKindOf(item->GetStartType(), item->GetEndType()));
  if (byTime) {
    startUnit_.SetText(L"seconds", true);
    start_.SetText(SecondsText(item->GetStartTime()), true);
  } else {
    startUnit_.SetText(L"%", true);
    start_.SetInt(item->GetStartPercent(), true);
  }
  if (item->GetEndType() == kEndDone) {
    endType_.SelectItem(0);
    end_.Clear(true);
    endUnit_.Clear(true);
  } else {
    // Both a timed end and a percentage end sit at index 1. The unit follows endKind_, and the
    // value shown follows the item's own end type.
    endType_.SelectItem(1);
    endUnit_.SetText(endKind_ == kEndTime ? L"seconds" : L"%", true);
    if (item->GetEndType() == kEndTime)
      end_.SetText(SecondsText(item->GetEndTime()), true);
    else
      end_.SetInt(item->GetEndPercent(), true);
  }

  const bool image = item->GetSourceKind() == kImportSourceImage;
  // For anything other than a picture the picture fields keep whatever they last showed, hidden by
  // ShowImageSettings below.
  if (image) {
    embed_.SetChecked(item->GetEmbedImage(), true);
    quality_.SetInt(item->GetImageQuality(), true);
    exportType_.SelectItem(item->GetExportImageType());
    bitmapShift_.SetChecked(item->GetAdjustBitmapShift(), true);
  }
  ShowImageSettings(image);
  SetEditing(true);
}

void ImportsPage::SetEditing(bool on) {
  DialogControl* plain[] = {&path_,      &widthScale_, &finalWidth_, &heightScale_, &finalHeight_, &left_,   &center_,
                            &right_,     &top_,        &middle_,     &bottom_,      &alignToDoc_,  &browse_, &remove_,
                            &startType_, &endType_,    &embed_,      &quality_,     &start_};
  for (DialogControl* c : plain) c->Enable(on);
  // A place set by aligning to the document is not typed, so x and y stay disabled while that box
  // is checked.
  x_.Enable(on && !alignToDoc_.IsChecked());
  y_.Enable(on && !alignToDoc_.IsChecked());
  // The start sizes can only be typed when the file cannot be found. Otherwise they stay disabled,
  // and so do they always without a selection.
  const bool unmeasured = on && selection_ != nullptr && !PathExists(selection_->GetPath());
  startWidth_.Enable(unmeasured);
  startHeight_.Enable(unmeasured);
  // The end field only takes input when the end popup is past "till done".
  end_.Enable(on && endType_.GetSelectedItem() > 0);
}

void ImportsPage::ClearSelection() {
  // Cleared first, so nothing stored from here on reaches the old import.
  selection_ = nullptr;
  for (EditTextField* f : {&path_, &startWidth_, &widthScale_, &finalWidth_, &startHeight_, &heightScale_,
                           &finalHeight_, &x_, &y_, &start_, &end_}) {
    f->Clear(true);
  }
  SetEditing(false);
}

void ImportsPage::Reset() {
  selection_ = nullptr;
  // Rows are removed under filling_ so the list signal does not re-enter OnSelectionChanged.
  filling_ = true;
  list_.RemoveAllRows();
  filling_ = false;
  ShowImageSettings(false);
  ClearSelection();
}

// --- storing ---

void ImportsPage::Refuse(int detail, int minimum, int maximum, EditTextField& field) {
  // Shows the refusal with the field's allowed range, then puts focus back on the refused field.
  ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, detail,
                       {static_cast<long long>(minimum), static_cast<long long>(maximum)});
  if (ControlRef c = field.GetControlRef()) c->Focus();
}

void ImportsPage::RefuseSeconds(int detail, int minimumMs, int maximumMs, EditTextField& field) {
  // The limits are milliseconds and are shown in seconds, so 1500 appears as 1.5.
  ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, detail, {minimumMs / 1000.0, maximumMs / 1000.0});
  if (ControlRef c = field.GetControlRef()) c->Focus();
}

// Resolves the typed text against the document's own path, so the stored path and the one compared
// in OnControlChange are the same form.
WideString ImportsPage::TypedPath() const { return ProjectFilePath(path_.GetTextString(), main_.GetDocumentPath()); }

bool ImportsPage::StoreSelection() {
  ImportItem* item = selection_;
  // Nothing shown means nothing to store, which counts as success.
  if (item == nullptr) return true;
  item->SetPath(TypedPath());
  // The scales and times are shown rounded: a field the user left as shown keeps the exact
  // stored value.
  if (widthScale_.GetInt() != Percent(item->GetWidthScale()) && !item->SetWidthScale(widthScale_.GetInt() / 100.0)) {
    // Stops at the first refusal, so later fields keep their old values on the import. The path,
    // stored first, is kept even then.
    Refuse(kWidthScaleText, TruncatedPercent(ImportItem::GetWidthScaleMin()),
           TruncatedPercent(ImportItem::GetWidthScaleMax()), widthScale_);
    // The field shows what the import keeps, so the next command does not refuse it again.
    widthScale_.SetInt(Percent(item->GetWidthScale()), true);
    return false;
  }
  if (heightScale_.GetInt() != Percent(item->GetHeightScale()) &&
      !item->SetHeightScale(heightScale_.GetInt() / 100.0)) {
    Refuse(kHeightScaleText, TruncatedPercent(ImportItem::GetHeightScaleMin()),
           TruncatedPercent(ImportItem::GetHeightScaleMax()), heightScale_);
    heightScale_.SetInt(Percent(item->GetHeightScale()), true);
    return false;
  }
  // A number the field still shows stays as it is, also one a file gave outside the field's
  // range: each field is checked by its own value.
  if (x_.GetInt() != item->GetX() && !item->SetX(x_.GetInt())) {
    Refuse(kImportXText, ImportItem::GetXMin(), ImportItem::GetXMax(), x_);
    x_.SetInt(item->GetX(), true);
    return false;
  }
  if (y_.GetInt() != item->GetY() && !item->SetY(y_.GetInt())) {
    Refuse(kImportYText, ImportItem::GetYMin(), ImportItem::GetYMax(), y_);
    y_.SetInt(item->GetY(), true);
    return false;
  }
  item->SetHAlign(Alignment().ChosenHAlign());
  item->SetVAlign(Alignment().ChosenVAlign());
  item->SetAlignToDoc(alignToDoc_.IsChecked());

  const int startIndex = startType_.GetSelectedItem();
  // The start type is set before the start value, since the type decides whether the field is read
  // as seconds or as a percent.
  if (startIndex >= 0) item->SetStartType(startIndex == 0 ? kStartTime : kStartPercent);
  const bool byTime = item->GetStartType() != kStartPercent;
  if (byTime) {
    if (start_.GetTextString() != SecondsText(item->GetStartTime()) &&
        !item->SetStartTime(ClampToInt(SecondsTextToMilliseconds(start_.GetTextString())))) {
      RefuseSeconds(kImportStartTimeText, ImportItem::GetStartTimeMin(), ImportItem::GetStartTimeMax(), start_);
      start_.SetText(SecondsText(item->GetStartTime()), true);
      return false;
    }
  } else if (start_.GetInt() != item->GetStartPercent() && !item->SetStartPercent(start_.GetInt())) {
    Refuse(kImportStartPercentText, ImportItem::GetStartPercentMin(), ImportItem::GetStartPercentMax(), start_);
    start_.SetInt(item->GetStartPercent(), true);
    return false;
  }
  // The end type is set once, to what it ends as: no change is counted for an end that stays.
  const int endIndex = endType_.GetSelectedItem();
  // Index 0 is "till done". Index 1 is a time or a percentage depending on endKind_, which
  // ShowImport or OnStartTypeChosen set.
  if (endIndex == 0) {
    item->SetEndType(kEndDone);
  } else if (endIndex == 1 && endKind_ == kEndTime) {
    item->SetEndType(kEndTime);
    if (end_.GetTextString() != SecondsText(item->GetEndTime()) &&
        !item->SetEndTime(ClampToInt(SecondsTextToMilliseconds(end_.GetTextString())))) {
      RefuseSeconds(kImportEndTimeText, ImportItem::GetEndTimeMin(), ImportItem::GetEndTimeMax(), end_);
      end_.SetText(SecondsText(item->GetEndTime()), true);
      return false;
    }
  } else if (endIndex == 1) {
    item->SetEndType(kEndPercent);
    if (end_.GetInt() != item->GetEndPercent() && !item->SetEndPercent(end_.GetInt())) {
      Refuse(kImportEndPercentText, ImportItem::GetEndPercentMin(), ImportItem::GetEndPercentMax(), end_);
      end_.SetInt(item->GetEndPercent(), true);
      return false;
    }
  }

  // The picture settings are only written for a picture, matching ShowImport, which only fills
  // them for one.
  if (item->GetSourceKind() == kImportSourceImage) {
    item->SetEmbedImage(embed_.IsChecked());
    if (quality_.GetInt() != item->GetImageQuality() && !item->SetImageQuality(quality_.GetInt())) {
      Refuse(kImportQualityText, ImportItem::GetImageQualityMin(), ImportItem::GetImageQualityMax(), quality_);
      quality_.SetInt(item->GetImageQuality(), true);
      return false;
    }
    item->SetAdjustBitmapShift(bitmapShift_.IsChecked());
    const int exportIndex = exportType_.GetSelectedItem();
    // An unselected popup (-1) leaves the export type as it is.
    if (exportIndex >= 0) item->SetExportImageType(static_cast<ImportImageType>(exportIndex));
  }
  return true;
}

// --- the user's edits ---

void ImportsPage::OnListSelection(ListViewItem*) {
  // Changes the page makes to the list itself raise filling_ and are skipped here.
  if (!filling_) OnSelectionChanged(true);
}

void ImportsPage::OnSelectionChanged(bool userEdit) {
  WaitCursor wait;
  std::optional<EditTransaction> edit;
  // Only a user's click opens an edit, so storing the old import and moving the selection undo
  // together.
  if (userEdit) edit.emplace(main_, project_, L"Import");
  const int row = list_.GetSelectedRow();
  // The project remembers the row, which Refresh selects again.
  project_.SelectImport(row);
  if (ImportItem* item = project_.GetImport(row)) {
    ShowImport(item, true);
  } else {
    // No import at the row: what the old one's fields hold is stored, then the fields are emptied.
    StoreSelection();
    ClearSelection();
  }
}

void ImportsPage::AddImport() {
  // One edit: what the shown import's fields store and the new import. Left without a file,
  // the stored fields still make their own step.
  EditTransaction edit(main_, project_, L"Add Import");
  // The shown import is stored before the dialog, so a cancelled dialog still leaves those edits
  // in this edit.
  StoreSelection();
  ui::FileTypeFilterList filters;
  const OSType both[] = {MakeFourCC("SWFL"), MakeFourCC("JPEG")};
  filters.AddFilterGroup(L"Flash Animation, JPEG", 2, both, 99);
  filters.AddFileTypeFilter(MakeFourCC("SWFL"), nullptr, 99);
  filters.AddFileTypeFilter(MakeFourCC("JPEG"), nullptr, 99);
  filters.AddAllFilesFilter(99);
  ui::FileDialogOptions options;
  options.filters = &filters;
  ui::FileDialogResult reply;
  ui::OpenFileDialog chooser;
  // A cancelled or failed dialog ends here, so no import is made.
  if (!chooser.Run(reply, GetWindowRef(), &options) || !reply.chosen) return;

  auto item = std::make_unique<ImportItem>();
  item->SetPath(MakeAbsolutePath(reply.path));
  // The source kind is asked for only after the path is set, since the item gives its kind from
  // its file.
  const bool image = item->GetSourceKind() == kImportSourceImage;
  // Appended as the last row; the index it returns is the row selected below.
  const int row = project_.InsertImport(std::move(item), project_.GetImportCount());
  if (image) {
    AppPreferences& prefs = AppPreferences::Instance();
    // The notice dialog reads and writes the "warn again" flag through this byte, which is written
    // back to the preference.
    uint8_t show = prefs.warnOnImportImages ? 1 : 0;
    RunNoticeDialog(L"IDD_WARNING_IMPORT_IMAGES", GetWindowRef(), &show);
    prefs.warnOnImportImages = show != 0;
  }
  // Already stored: the selection change must not tell a refusal twice.
  selection_ = nullptr;
  FillList();
  SelectRow(row);
  OnSelectionChanged(false);
  SelectRow(row);
}

// Nothing happens without a selected import.
void ImportsPage::ChooseSource() {
  if (selection_ == nullptr) return;
  EditTransaction edit(main_, project_, L"Import Source");
  // Stored first because ShowImport below runs without storing and reloads every field from the
  // import, which would lose typed values.
  StoreSelection();
  ui::FileDialogResult reply;
  ui::OpenFileDialog chooser;
  if (!chooser.Run(reply, GetWindowRef(), nullptr) || !reply.chosen) return;
  selection_->SetPath(MakeAbsolutePath(reply.path));
  // The row's path and kind change with the file, so the list is rebuilt before the fields are
  // shown again.
  FillList();
  ShowImport(selection_, false);
}

void ImportsPage::RemoveImport() {
  const int row = list_.GetSelectedRow();
  if (row < 0) return;
  EditTransaction edit(main_, project_, L"Remove Import");
  // The import goes with the row: nothing may point at it afterwards.
  ImportItem* const shown = selection_;
  selection_ = nullptr;
  // If the project refuses the delete, the import still exists and stays shown.
  if (!project_.DeleteImport(row)) {
    selection_ = shown;
    return;
  }
  FillList();
  // The row above the removed one is selected, or the first row when the top row went.
  // OnSelectionChanged shows it in this same edit without storing, since selection_ is already
  // null.
  SelectRow(row > 0 ? row - 1 : 0);
  OnSelectionChanged(false);
}

bool ImportsPage::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  // The list's buttons and the picture settings, then the choices that change the selected
  // import, each as one edit of the row's name; without a selected import a choice does nothing.
  static constexpr EditCommand<ImportsPage> kCommands[] = {
      {imports_page::kImportsAdd, nullptr, [](ImportsPage& p) { p.AddImport(); }},
      {imports_page::kImportsBrowse, nullptr, [](ImportsPage& p) { p.ChooseSource(); }},
      {imports_page::kImportsRemove, nullptr, [](ImportsPage& p) { p.RemoveImport(); }},
      // The list tells its selection through its own signal.
      {imports_page::kImportsList, nullptr, [](ImportsPage&) {}},
      {imports_page::kImportsEmbed, nullptr, [](ImportsPage& p) { p.OnImageExportChosen(true); }},
      {imports_page::kImportsExportType, nullptr, [](ImportsPage& p) { p.OnImageExportChosen(false); }},
      {imports_page::kImportsBitmapShift, L"Adjust Bitmap Shift",
       [](ImportsPage& p) { p.selection_->SetAdjustBitmapShift(p.bitmapShift_.IsChecked()); }},
      {imports_page::kImportsStartType, L"Import Timing", [](ImportsPage& p) { p.OnStartTypeChosen(); }},
      {imports_page::kImportsEndType, L"Import Timing", [](ImportsPage& p) { p.OnEndTypeChosen(); }},
      {imports_page::kImportsAlignToDoc, L"Align to Document", [](ImportsPage& p) { p.OnAlignToDocChosen(); }},
      {imports_page::kImportsLeft, L"Import Alignment", [](ImportsPage& p) { p.AlignAcross(kHAlignLeft); }},
      {imports_page::kImportsCenter, L"Import Alignment", [](ImportsPage& p) { p.AlignAcross(kHAlignCenter); }},
      {imports_page::kImportsRight, L"Import Alignment", [](ImportsPage& p) { p.AlignAcross(kHAlignRight); }},
      {imports_page::kImportsTop, L"Import Alignment", [](ImportsPage& p) { p.AlignDown(kVAlignTop); }},
      {imports_page::kImportsMiddle, L"Import Alignment", [](ImportsPage& p) { p.AlignDown(kVAlignCenter); }},
      {imports_page::kImportsBottom, L"Import Alignment", [](ImportsPage& p) { p.AlignDown(kVAlignBottom); }},
  };
  // The last argument tells RunCommand whether an import is selected.
  return RunCommand(kCommands, command, selection_ != nullptr);
}

void ImportsPage::OnImageExportChosen(bool embedClicked) {
  // The picture settings show and hide with or without an import.
  const int exportIndex = exportType_.GetSelectedItem();
  // A popup with no entry chosen changes nothing.
  if (!embedClicked && exportIndex < 0) return;
  const bool embedded = embed_.IsChecked();
  // An index of -1 never equals kImportJpeg, so a click on the embed box with no export chosen
  // hides the quality field.
  const bool jpeg = exportIndex == kImportJpeg;
  qualityLabel_.Show(embedded && jpeg);
  quality_.Show(embedded && jpeg);
  if (embedClicked) {
    exportType_.Show(embedded);
    exportLabel_.Show(embedded);
    bitmapShift_.Show(embedded);
  }
  if (selection_ == nullptr) return;
  // The change is stored as its own edit, since the table gives these two commands no name.
  EditTransaction edit(main_, project_, L"Image Export");
  if (embedClicked)
    selection_->SetEmbedImage(embedded);
  else
    selection_->SetExportImageType(static_cast<ImportImageType>(exportIndex));
}

void ImportsPage::OnStartTypeChosen() {
  ImportItem* item = selection_;
  const int index = startType_.GetSelectedItem();
  if (index < 0) return;
  const bool byTime = index == 0;
  // A new start measure puts the end back to "till done". The end popup is rebuilt for the kind
  // EndKindOf gives this start alone.
  FillEndMenu(EndKindOf(byTime ? kStartTime : kStartPercent, kEndDone));
  item->SetStartType(byTime ? kStartTime : kStartPercent);
  startUnit_.SetText(byTime ? L"seconds" : L"%", true);
  // The Start Time column shows the start by its type, so the rows are rebuilt.
  FillList();
  endType_.SelectItem(0);
  end_.Clear(true);
  end_.Disable();
  endUnit_.Clear(true);
  item->SetEndType(kEndDone);
}

void ImportsPage::OnEndTypeChosen() {
  ImportItem* item = selection_;
  const int index = endType_.GetSelectedItem();
  // An unselected popup changes nothing.
  if (index < 0) return;
  const bool byTime = endKind_ == kEndTime;
  if (index == 0) {
    end_.Clear(true);
    endUnit_.Clear(true);
    end_.Disable();
    item->SetEndType(kEndDone);
  } else {
    endUnit_.SetText(byTime ? L"seconds" : L"%", true);
    end_.Enable(true);
    // The end takes the kind the popup was built for. The field shows the value the import already
    // holds for that kind.
    item->SetEndType(endKind_);
    if (byTime)
      end_.SetText(SecondsText(item->GetEndTime()), true);
    else
      end_.SetInt(item->GetEndPercent(), true);
  }
}

void ImportsPage::OnAlignToDocChosen() {
  const bool on = alignToDoc_.IsChecked();
  selection_->SetAlignToDoc(on);
  // The modification count taken before aligning shows whether AlignToDocument moved the import;
  // only then are x and y shown again.
  const int32_t before = PeekModificationCount();
  selection_->AlignToDocument(project_.GetStage());
  x_.Enable(!on);
  y_.Enable(!on);
  if (PeekModificationCount() != before) ShowPlace();
}

void ImportsPage::AlignAcross(HAlign h) {
  // The place is shown again only when the helper returns true.
  if (AlignItemAcross(*selection_, Alignment(), h)) ShowPlace();
}

void ImportsPage::AlignDown(VAlign v) {
  if (AlignItemDown(*selection_, Alignment(), v)) ShowPlace();
}

bool ImportsPage::OnControlChange(ControlRef hit, ControlRef previous) {
  (void)hit;
  // Runs as focus leaves previous. It commits only a field that was changed and reads as a number,
  // and only while an import is shown.
  if (selection_ == nullptr || previous == nullptr || LeftAsShown(previous) || !NumberFieldReads(previous))
    return false;
  const struct {
    const EditTextField* field;
    const wchar_t* name;
  } committed[] = {{&widthScale_, L"Import Size"},  {&heightScale_, L"Import Size"}, {&finalWidth_, L"Import Size"},
                   {&finalHeight_, L"Import Size"}, {&start_, L"Import Timing"},     {&end_, L"Import Timing"},
                   {&quality_, L"Image Quality"}};
  for (const auto& f : committed) {
    if (previous != f.field->GetControlRef()) continue;
    EditTransaction edit(main_, project_, f.name);
    // Returns true only when CommitField refused the value.
    return !CommitField(previous);
  }
  if (previous == path_.GetControlRef()) {
    // A file typed is one edit, as one chosen is: the list's row, the kind and the sizes show
    // the file named now, found where the build finds it.
    const WideString path = TypedPath();
    // The same file written another way is only shown in its resolved form, and no edit is
    // recorded.
    if (path == selection_->GetPath()) {
      path_.SetText(path, true);
      return false;
    }
    EditTransaction edit(main_, project_, L"Import Source");
    // A new path changes the row and what is read from the file, so the list is refilled and every
    // field reloaded.
    selection_->SetPath(path);
    FillList();
    ShowImport(selection_, false);
    return false;
  }
  if (previous == x_.GetControlRef() || previous == y_.GetControlRef()) {
    EditTransaction edit(main_, project_, L"Import Place");
    return !CommitField(previous);
  }
  return false;
}

bool ImportsPage::CommitField(ControlRef field) {
  ImportItem* item = selection_;
  if (field == widthScale_.GetControlRef() || field == heightScale_.GetControlRef()) {
    const bool width = field == widthScale_.GetControlRef();
    EditTextField& f = width ? widthScale_ : heightScale_;
    const double stored = width ? item->GetWidthScale() : item->GetHeightScale();
    // A scale field is compared with the rounded stored percent. For example, a stored 1.234 shows
    // 123, so a field left at 123 keeps 1.234.
    if (f.GetInt() == Percent(stored)) return true;  // left as shown
    const double scale = f.GetInt() / 100.0;
    if (!(width ? item->SetWidthScale(scale) : item->SetHeightScale(scale))) {
      Refuse(width ? kWidthScaleText : kHeightScaleText, TruncatedPercent(ImportItem::GetWidthScaleMin()),
             TruncatedPercent(ImportItem::GetWidthScaleMax()), f);
      f.SetInt(Percent(stored), true);
      return false;
    }
    // Every field is reloaded from the import, so anything the setter changed along with the scale
    // also shows.
    ShowImport(item, false);
    return true;
  }
  if (field == finalWidth_.GetControlRef() || field == finalHeight_.GetControlRef()) {
    const bool width = field == finalWidth_.GetControlRef();
    EditTextField& f = width ? finalWidth_ : finalHeight_;
    if (f.GetInt() == (width ? item->GetFinalWidth() : item->GetFinalHeight())) return true;  // left as shown
    if (!(width ? item->SetFinalWidth(f.GetInt()) : item->SetFinalHeight(f.GetInt()))) {
      Refuse(width ? kFinalWidthText : kFinalHeightText, ImportItem::GetWidthMin(), ImportItem::GetWidthMax(), f);
      f.SetInt(width ? item->GetFinalWidth() : item->GetFinalHeight(), true);
      return false;
    }
    ShowImport(item, false);
    return true;
  }
  if (field == start_.GetControlRef()) {
    const TimeFieldResult result = CommitTimeField(start_, true);
    // The list is only rebuilt when a new start was stored, since the Start Time column shows it.
    if (result == TimeFieldResult::kStored) FillList();
    return result != TimeFieldResult::kRefused;
  }
  if (field == end_.GetControlRef())
    return item->GetEndType() == kEndDone || CommitTimeField(end_, false) != TimeFieldResult::kRefused;
  if (field == x_.GetControlRef() || field == y_.GetControlRef()) {
    const bool across = field == x_.GetControlRef();
    EditTextField& f = across ? x_ : y_;
    if (f.GetInt() == (across ? item->GetX() : item->GetY())) return true;  // left as shown
    if (across ? item->SetX(f.GetInt()) : item->SetY(f.GetInt())) return true;
    if (across)
      Refuse(kImportXText, ImportItem::GetXMin(), ImportItem::GetXMax(), f);
    else
      Refuse(kImportYText, ImportItem::GetYMin(), ImportItem::GetYMax(), f);
    f.SetInt(across ? item->GetX() : item->GetY(), true);
    return false;
  }
  if (field == quality_.GetControlRef() && quality_.GetInt() != item->GetImageQuality() &&
      !item->SetImageQuality(quality_.GetInt())) {
    Refuse(kImportQualityText, ImportItem::GetImageQualityMin(), ImportItem::GetImageQualityMax(), quality_);
    quality_.SetInt(item->GetImageQuality(), true);
    return false;
  }
  return true;
}

ImportsPage::TimeFieldResult ImportsPage::CommitTimeField(EditTextField& field, bool start) {
  ImportItem* item = selection_;
  // The start is read as a time unless it is by percentage. The end is read as a time only when
  // its type is kEndTime; otherwise both are read as percents.
  if (start ? item->GetStartType() != kStartPercent : item->GetEndType() == kEndTime) {
    if (field.GetTextString() == SecondsText(start ? item->GetStartTime() : item->GetEndTime()))
      return TimeFieldResult::kUnchanged;
    const int32_t milliseconds = ClampToInt(SecondsTextToMilliseconds(field.GetTextString()));
    if (start ? item->SetStartTime(milliseconds) : item->SetEndTime(milliseconds)) {
      // The time as stored, in whole milliseconds ("0.0155" typed is 0.015 s), as the list shows it.
      field.SetText(SecondsText(start ? item->GetStartTime() : item->GetEndTime()), true);
      return TimeFieldResult::kStored;
    }
    if (start)
      RefuseSeconds(kImportStartTimeText, ImportItem::GetStartTimeMin(), ImportItem::GetStartTimeMax(), field);
    else
      RefuseSeconds(kImportEndTimeText, ImportItem::GetEndTimeMin(), ImportItem::GetEndTimeMax(), field);
    field.SetText(SecondsText(start ? item->GetStartTime() : item->GetEndTime()), true);
    return TimeFieldResult::kRefused;
  }
  // A percentage stored needs no reformatting, unlike a time, since the field already shows the
  // whole number the setter took.
  if (field.GetInt() == (start ? item->GetStartPercent() : item->GetEndPercent())) return TimeFieldResult::kUnchanged;
  if (start ? item->SetStartPercent(field.GetInt()) : item->SetEndPercent(field.GetInt()))
    return TimeFieldResult::kStored;
  if (start)
    Refuse(kImportStartPercentText, ImportItem::GetStartPercentMin(), ImportItem::GetStartPercentMax(), field);
  else
    Refuse(kImportEndPercentText, ImportItem::GetEndPercentMin(), ImportItem::GetEndPercentMax(), field);
  // After a refusal the field shows the import's kept percentage again, so the next commit does
  // not refuse the same value.
  field.SetInt(start ? item->GetStartPercent() : item->GetEndPercent(), true);
  return TimeFieldResult::kRefused;
}
