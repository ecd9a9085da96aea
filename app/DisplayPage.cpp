#include "app/DisplayPage.h"

#include <cstdio>

#include "app/AngleText.h"
#include "app/CommandTable.h"
#include "app/MainWindow.h"
#include "app/Signatures.h"
#include "app/UndoHistory.h"
#include "host/StringTable.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "host/ui/Window.h"
#include "platform/FileSystem.h"
#include "platform/TempFolder.h"
#include "platform/TextConversions.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/panels/DisplayPanels.h"
#include "ui/MessageBox.h"
#include "ui/MessageFormat.h"

namespace {

// Numbered texts.
constexpr int kDisplayPreviewFailedText = 111;
constexpr int kDisplayWidthText = 147, kDisplayHeightText = 148, kDisplayXText = 149, kDisplayYText = 150;

}  // namespace

DisplayPage::DisplayPage(MainWindow& window, PreloaderData& project) : TabPage(window, project) {}

DisplayPage::~DisplayPage() {
  DestroyPanel();
  if (!previewPath_.empty()) DeleteFileAtPath(previewPath_, false);
}

bool DisplayPage::OnInitDialog() {
  AttachControl(display_page::kUseDisplay, useDisplay_);
  AttachControl(display_page::kDisplayPreview, preview_);
  AttachControl(display_page::kDisplayName, name_);
  AttachControl(display_page::kDisplayNotice, notice_);
  AttachControl(display_page::kDisplayWidth, width_);
  AttachControl(display_page::kDisplayHeight, height_);
  AttachControl(display_page::kDisplayX, x_);
  AttachControl(display_page::kDisplayY, y_);
  AttachControl(display_page::kDisplayAlignLeft, hLeft_);
  AttachControl(display_page::kDisplayAlignCenter, hCenter_);
  AttachControl(display_page::kDisplayAlignRight, hRight_);
  AttachControl(display_page::kDisplayAlignTop, vTop_);
  AttachControl(display_page::kDisplayAlignMiddle, vMiddle_);
  AttachControl(display_page::kDisplayAlignBottom, vBottom_);
  AttachControl(display_page::kDisplayAlignToDoc, alignToDoc_);
  AttachControl(display_page::kDisplayRotate, rotate_);
  AttachControl(display_page::kDisplaySkew, skew_);
  AttachControl(display_page::kDisplayAngle, angle_);
  AttachControl(display_page::kDisplaySkew0, skew0_);
  AttachControl(display_page::kDisplaySkew1, skew1_);

  PrepareFields({{&width_, EditTextField::kInteger},
                 {&height_, EditTextField::kInteger},
                 {&x_, EditTextField::kSignedInteger},
                 {&y_, EditTextField::kSignedInteger},
                 {&angle_, EditTextField::kSignedReal},
                 {&skew0_, EditTextField::kSignedReal},
                 {&skew1_, EditTextField::kSignedReal}});
  Alignment().SetIcons(kDisplayAlignmentIcons);

  if (GetWindowRef() != nullptr)
    panelParent_ = GetWindowRef()->FindControl(display_page::kDisplayTypePanel, GetDialogNumber());
  if (!GetTempFilePath(previewPath_, L"loadem.swf", true)) previewPath_.clear();
  Reset();
  return true;
}

// --- what the main window asks ---

void DisplayPage::Reset() {
  // The panel goes with the display: a later show may be of another display.
  DestroyPanel();
  if (panelParent_) panelParent_->FitToControls(0);
  display_ = nullptr;
  preview_.Clear();
  name_.SetText(L"N/A", true);
  notice_.SetText(L"", true);
  previewFailed_ = false;
  for (EditTextField* f : {&width_, &height_, &x_, &y_}) f->Clear(true);
}

bool DisplayPage::CommitToProject() {
  if (!NumberFieldsRead()) return false;
  project_.SetDisplayEnabled(useDisplay_.IsChecked());
  if (!ApplyToDisplay()) return false;
  // A page that shows no display (a folder row chosen in the palette) leaves the project's.
  if (display_ != nullptr) project_.SetDisplay(display_);
  return true;
}

bool DisplayPage::RefreshFromProject() {
  useDisplay_.SetChecked(project_.IsDisplayEnabled(), true);
  ShowDisplay(project_.GetDisplay());
  EnableControls(project_.IsDisplayEnabled());
  return true;
}

void DisplayPage::SelectDisplay(PreloaderDisplay* display) {
  if (display == nullptr) {
    // No type chosen (a folder row): the page goes on showing the display a build makes.
    if (display_ != project_.GetDisplay()) ShowDisplay(project_.GetDisplay());
    return;
  }
  // Choosing, aligning and showing the display are one step.
  EditTransaction edit(main_, project_, L"Display");
  project_.SetDisplayEnabled(true);
  project_.SetDisplay(display);
  useDisplay_.SetChecked(true, true);
  EnableControls(true);
  ShowDisplay(display);
}

// --- showing ---

void DisplayPage::ShowDisplay(PreloaderDisplay* display) {
  ApplyToDisplay();
  DestroyPanel();
  if (display == nullptr) {
    Reset();
    return;
  }
  display->AlignToDocument(project_.GetStage());
  display_ = display;

  width_.SetInt(display->GetStoredWidth(), true);
  height_.SetInt(display->GetStoredHeight(), true);
  ShowPosition();
  alignToDoc_.SetChecked(display->GetAlignToDoc(), true);
  const int h = display->GetHAlign(), v = display->GetVAlign();
  Alignment().Show(h, v);
  skew0_.SetText(AngleText(display->GetSkew0()), true);
  skew1_.SetText(AngleText(display->GetSkew1()), true);
  angle_.SetText(AngleText(display->GetSkew0()), true);
  const bool skewed = display->GetRotateType() == kRotateSkew;
  skew_.SetSelected(skewed, true);
  rotate_.SetSelected(!skewed, true);
  angle_.Enable(!skewed);
  skew0_.Enable(skewed);
  skew1_.Enable(skewed);

  BuildPreview(display);
  panel_ = MakeDisplayPanel(*display);
  // The type's controls start at the pane's top left, and the pane makes room for them; they are
  // read (and tabbed through) where they stand, before Rotate and Skew.
  panel_->CreatePanel(*this, panelParent_.get(), panelParent_ ? panelParent_->Bounds() : UiRect{});
  if (panelParent_) {
    panelParent_->FitToControls(0);
    // Ordered with the settings around the pane, not only among themselves.
    if (const std::shared_ptr<host::ui::Control> around = panelParent_->Container())
      around->OrderFocusByPlace();
    else
      panelParent_->OrderFocusByPlace();
  }
  EnableControls(true);
}

void DisplayPage::DestroyPanel() {
  if (panel_ != nullptr) panel_->DestroyPanel();
  panel_.reset();
}

void DisplayPage::ShowPosition() {
  if (display_ == nullptr) return;
  x_.SetInt(display_->GetX(), true);
  y_.SetInt(display_->GetY(), true);
}

void DisplayPage::EnableControls(bool on) {
  const bool state = on && display_ != nullptr;
  const bool aligned = alignToDoc_.IsChecked();
  for (DialogControl* c : std::initializer_list<DialogControl*>{&width_, &height_, &alignToDoc_, &rotate_, &skew_})
    c->Enable(state);
  x_.Enable(state && !aligned);
  y_.Enable(state && !aligned);
  for (RadioButton* b : {&hLeft_, &hCenter_, &hRight_, &vTop_, &vMiddle_, &vBottom_}) b->Enable(state && aligned);
  angle_.Enable(state && rotate_.IsSelected());
  skew0_.Enable(state && skew_.IsSelected());
  skew1_.Enable(state && skew_.IsSelected());
  if (display_ != nullptr && panel_ != nullptr) panel_->EnablePanel(on);
}

void DisplayPage::EnableAlignment() {
  const bool aligned = alignToDoc_.IsChecked();
  x_.Enable(!aligned);
  y_.Enable(!aligned);
  for (RadioButton* b : {&hLeft_, &hCenter_, &hRight_, &vTop_, &vMiddle_, &vBottom_}) b->Enable(aligned);
}

WideString DisplayPage::FormatNameAndSize(const WideString& name, uint32_t bytes) {
  // "%ls (%.2f KB)" with the user's decimal separator, at most 256 characters.
  const unsigned long long hundredths = (static_cast<unsigned long long>(bytes) * 100 + 512) / 1024;
  char size[48];
  std::snprintf(size, sizeof size, " (%llu.%02llu KB)", hundredths / 100, hundredths % 100);
  WideString text = name + EditTextField::LocalNumberText(Utf8ToWide(size));
  if (text.size() > 256) text.resize(256);
  return text;
}

bool DisplayPage::BuildPreview(PreloaderDisplay* display) {
  if (display == nullptr) return true;
  // The preview is no edit: whatever the temporary project's setters count is forgotten.
  const int32_t counted = PeekModificationCount();
  bool built = false;
  std::string why;
  {
    PreloaderData preview;
    preview.SetDisplay(display);
    preview.SetPreviewMode(true, true);
    preview.SetDisplayEnabled(true);
    preview.SetBackgroundColor(display->GetBackgroundColor() & 0xFFFFFF);
    previewSize_ = 0;
    PreloaderBuilder builder;
    built = !previewPath_.empty() && builder.Build(previewPath_, preview, true);
    previewSize_ = builder.GetWrittenSize();
    why = previewPath_.empty() ? std::string("There is no private temporary folder.") : builder.GetError();
  }
  SetModificationCount(counted);
  name_.SetText(FormatNameAndSize(display->GetName(), previewSize_), true);
  previewFailed_ = !built;
  if (!built) {
    // Said once, beside where the display would show, and left there: the user goes on
    // editing, and every later edit that fails the same way says nothing new.
    preview_.Clear();
    const std::wstring* format = host::strings::MainStringTable().Find(kDisplayPreviewFailedText);
    const ui::MessageArg reason[] = {Utf8ToWide(why)};
    std::wstring text;
    if (format == nullptr || !ui::FormatMessage(*format, reason, text)) text = Utf8ToWide(why);
    notice_.SetText(text, true);
    return false;
  }
  notice_.SetText(L"", true);
  (void)preview_.LoadMovie(previewPath_);
  return true;
}

void DisplayPage::OnLibraryChanged() {
  if (display_ != nullptr) BuildPreview(display_);
}

// --- storing ---

bool DisplayPage::ApplyToDisplay() {
  if (display_ == nullptr) return true;
  display_->SetChanged(false);
  if (panel_ != nullptr && !panel_->ApplyPanel()) return false;
  const struct {
    EditTextField* field;
    bool (PreloaderDisplay::*set)(int32_t);
    int32_t (PreloaderDisplay::*get)() const;
    int text, minimum, maximum;
  } fields[] = {
      {&x_, &PreloaderDisplay::SetX, &PreloaderDisplay::GetX, kDisplayXText, PreloaderDisplay::GetXMin(),
       PreloaderDisplay::GetXMax()},
      {&y_, &PreloaderDisplay::SetY, &PreloaderDisplay::GetY, kDisplayYText, PreloaderDisplay::GetYMin(),
       PreloaderDisplay::GetYMax()},
      {&width_, &PreloaderDisplay::SetWidth, &PreloaderDisplay::GetStoredWidth, kDisplayWidthText,
       PreloaderDisplay::GetWidthMin(), PreloaderDisplay::GetWidthMax()},
      {&height_, &PreloaderDisplay::SetHeight, &PreloaderDisplay::GetStoredHeight, kDisplayHeightText,
       PreloaderDisplay::GetHeightMin(), PreloaderDisplay::GetHeightMax()},
  };
  for (const auto& f : fields) {
    // A field left as shown keeps the display's value, one the file gave out of range included:
    // each field is checked by its own value, so another can be mended meanwhile.
    if (!f.field->Edited()) continue;
    if (!(display_->*f.set)(f.field->GetInt())) {
      ui::ShowErrorBoxById(main_.GetWindowRef(), ui::kRefusedHeading, f.text,
                           {(long long)f.minimum, (long long)f.maximum});
      // The field shows what the display keeps, so the next command does not refuse it again.
      f.field->SetInt((display_->*f.get)(), true);
      return false;
    }
  }
  display_->SetHAlign(Alignment().ChosenHAlign());
  display_->SetVAlign(Alignment().ChosenVAlign());
  display_->SetAlignToDoc(alignToDoc_.IsChecked());
  if (rotate_.IsSelected()) {
    StoreAngle(angle_);
    display_->SetRotateType(kRotateNormal);
  } else if (skew_.IsSelected()) {
    StoreAngle(skew0_);
    StoreAngle(skew1_);
    display_->SetRotateType(kRotateSkew);
  } else {
    display_->SetRotateType(kRotateNormal);
  }
  return true;
}

void DisplayPage::StoreAngle(const EditTextField& field) {
  // A field that still shows the stored angle leaves it as it is (a value only a file writes,
  // such as -0, stays so); any other text is the angle typed.
  if (&field == &angle_) {
    if (field.GetTextString() != AngleText(display_->GetSkew0())) display_->SetSkew(field.GetReal());
  } else if (&field == &skew0_) {
    if (field.GetTextString() != AngleText(display_->GetSkew0())) display_->SetSkew0(field.GetReal());
  } else if (field.GetTextString() != AngleText(display_->GetSkew1())) {
    display_->SetSkew1(field.GetReal());
  }
}

void DisplayPage::UpdateAlignedPosition() {
  // A display aligned to the stage moves with its new size in the same step: the place is
  // stored, not only shown (a place only shown would be stored by the next step instead, and
  // Undo would then restore each size with the place of the size before it).
  if (display_ == nullptr || !alignToDoc_.IsChecked()) return;
  display_->AlignToDocument(project_.GetStage());
  ShowPosition();
}

void DisplayPage::CountDisplayChange() {
  // The display's changed flag decides: colours and segment settings count nothing of
  // their own, so the step is made to count.
  if (display_ != nullptr && display_->IsChanged()) CountModification();
}

// --- commands and commits ---

bool DisplayPage::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  // The page's own buttons, each as one edit of the row's name, and the controls of a
  // display's panel (numbered from 10000); every other command is the main window's.
  static constexpr EditCommand<DisplayPage> kCommands[] = {
      {display_page::kDisplayAlignLeft, L"Display Alignment",
       [](DisplayPage& p) { p.OnHAlignClick(display_page::kDisplayAlignLeft); }},
      {display_page::kDisplayAlignCenter, L"Display Alignment",
       [](DisplayPage& p) { p.OnHAlignClick(display_page::kDisplayAlignCenter); }},
      {display_page::kDisplayAlignRight, L"Display Alignment",
       [](DisplayPage& p) { p.OnHAlignClick(display_page::kDisplayAlignRight); }},
      {display_page::kDisplayAlignTop, L"Display Alignment",
       [](DisplayPage& p) { p.OnVAlignClick(display_page::kDisplayAlignTop); }},
      {display_page::kDisplayAlignMiddle, L"Display Alignment",
       [](DisplayPage& p) { p.OnVAlignClick(display_page::kDisplayAlignMiddle); }},
      {display_page::kDisplayAlignBottom, L"Display Alignment",
       [](DisplayPage& p) { p.OnVAlignClick(display_page::kDisplayAlignBottom); }},
      {display_page::kDisplayAlignToDoc, L"Align to Document", [](DisplayPage& p) { p.OnAlignToDocClick(); }},
      // The check box has toggled itself.
      {display_page::kUseDisplay, L"Show Display", [](DisplayPage& p) { p.OnDisplayEnabledClick(); }},
      {display_page::kDisplayRotate, L"Display Rotation",
       [](DisplayPage& p) { p.OnRotateTypeClick(display_page::kDisplayRotate); }},
      {display_page::kDisplaySkew, L"Display Rotation",
       [](DisplayPage& p) { p.OnRotateTypeClick(display_page::kDisplaySkew); }},
  };

  const auto* row = FindCommand(kCommands, command);
  if (row == nullptr && !(command >= 10000 && command < 11000)) return false;
  if (display_ != nullptr) display_->SetChanged(false);
  EditTransaction edit(main_, project_, row != nullptr ? row->edit : L"Display Settings");
  const bool panel = display_ != nullptr && panel_ != nullptr && panel_->HandlePanelCommand(command);
  if (!panel) {
    if (row == nullptr) return false;
    row->run(*this);
  }
  if (display_ != nullptr && display_->IsChanged()) {
    // Storing the page clears the flag: the step is decided by what the command changed.
    if (ApplyToDisplay()) BuildPreview(display_);
    CountModification();
  }
  return true;
}

void DisplayPage::OnHAlignClick(uint32_t command) {
  if (display_ == nullptr) return;
  const HAlign h = command == display_page::kDisplayAlignLeft     ? kHAlignLeft
                   : command == display_page::kDisplayAlignCenter ? kHAlignCenter
                                                                  : kHAlignRight;
  Alignment().ShowAcross(h);
  display_->SetHAlign(h);
  display_->AlignToDocument(project_.GetStage());
  ShowPosition();
}

void DisplayPage::OnVAlignClick(uint32_t command) {
  if (display_ == nullptr) return;
  const VAlign v = command == display_page::kDisplayAlignTop      ? kVAlignTop
                   : command == display_page::kDisplayAlignMiddle ? kVAlignCenter
                                                                  : kVAlignBottom;
  Alignment().ShowDown(v);
  display_->SetVAlign(v);
  display_->AlignToDocument(project_.GetStage());
  ShowPosition();
}

void DisplayPage::OnAlignToDocClick() {
  if (display_ == nullptr) return;
  display_->SetAlignToDoc(alignToDoc_.IsChecked());
  display_->AlignToDocument(project_.GetStage());
  EnableAlignment();
  ShowPosition();
}

void DisplayPage::OnDisplayEnabledClick() {
  const bool on = useDisplay_.IsChecked();
  project_.SetDisplayEnabled(on);
  main_.GetPalette().Show(on);
  EnableControls(on);
}

void DisplayPage::OnRotateTypeClick(uint32_t command) {
  if (display_ == nullptr) return;
  const bool skewed = command == display_page::kDisplaySkew;
  rotate_.SetSelected(!skewed, true);
  skew_.SetSelected(skewed, true);
  angle_.Enable(!skewed);
  skew0_.Enable(skewed);
  skew1_.Enable(skewed);
  // The fields now in use show the angles as they stand.
  if (skewed) {
    skew0_.SetText(AngleText(display_->GetSkew0()), true);
    skew1_.SetText(AngleText(display_->GetSkew1()), true);
  } else {
    angle_.SetText(AngleText(display_->GetSkew0()), true);
    // Turned as a whole by the angle the field shows, to the last digit.
    display_->SetSkew(display_->GetSkew0());
  }
  display_->SetRotateType(skewed ? kRotateSkew : kRotateNormal);
}

bool DisplayPage::CommitGeometryField(EditTextField& field, int text) {
  const struct {
    EditTextField* field;
    bool (PreloaderDisplay::*set)(int32_t);
    int32_t (PreloaderDisplay::*get)() const;
    int minimum, maximum;
  } kinds[] = {
      {&width_, &PreloaderDisplay::SetWidth, &PreloaderDisplay::GetStoredWidth, PreloaderDisplay::GetWidthMin(),
       PreloaderDisplay::GetWidthMax()},
      {&height_, &PreloaderDisplay::SetHeight, &PreloaderDisplay::GetStoredHeight, PreloaderDisplay::GetHeightMin(),
       PreloaderDisplay::GetHeightMax()},
      {&x_, &PreloaderDisplay::SetX, &PreloaderDisplay::GetX, PreloaderDisplay::GetXMin(), PreloaderDisplay::GetXMax()},
      {&y_, &PreloaderDisplay::SetY, &PreloaderDisplay::GetY, PreloaderDisplay::GetYMin(), PreloaderDisplay::GetYMax()},
  };
  for (const auto& k : kinds) {
    if (k.field != &field) continue;
    if ((display_->*k.set)(field.GetInt())) return true;
    ui::ShowErrorBoxById(main_.GetWindowRef(), ui::kRefusedHeading, text, {(long long)k.minimum, (long long)k.maximum});
    if (field.GetControlRef() != nullptr) field.GetControlRef()->Focus();
    field.SetInt((display_->*k.get)(), true);
    return false;
  }
  return false;
}

bool DisplayPage::OnControlChange(ControlRef hit, ControlRef previous) {
  // Only commits count: a field's (no hit, the field) or a panel's (neither).
  if (hit != nullptr || display_ == nullptr || LeftAsShown(previous)) return false;
  const ControlRef field = previous;
  const auto is = [field](const EditTextField& f) { return field != nullptr && field == f.GetControlRef(); };
  const wchar_t* name = is(width_) || is(height_)                ? L"Display Size"
                        : is(x_) || is(y_)                       ? L"Display Position"
                        : is(angle_) || is(skew0_) || is(skew1_) ? L"Display Rotation"
                                                                 : L"Display Settings";
  EditTransaction edit(main_, project_, name);
  if (field != nullptr && (field == width_.GetControlRef() || field == height_.GetControlRef())) {
    const bool width = field == width_.GetControlRef();
    // The preview keeps its movie while the size changes; a preview that could not be built
    // (a size out of range, say) is tried again, so that its notice does not outlive the reason.
    if (CommitGeometryField(width ? width_ : height_, width ? kDisplayWidthText : kDisplayHeightText) && previewFailed_)
      BuildPreview(display_);
    UpdateAlignedPosition();
  } else if (field != nullptr && field == x_.GetControlRef()) {
    CommitGeometryField(x_, kDisplayXText);
  } else if (field != nullptr && field == y_.GetControlRef()) {
    CommitGeometryField(y_, kDisplayYText);
  } else if (field != nullptr && field == angle_.GetControlRef()) {
    StoreAngle(angle_);
    if (ApplyToDisplay()) BuildPreview(display_);
  } else if (field != nullptr && (field == skew0_.GetControlRef() || field == skew1_.GetControlRef())) {
    StoreAngle(field == skew0_.GetControlRef() ? skew0_ : skew1_);
    if (ApplyToDisplay()) BuildPreview(display_);
  } else {
    // A control of the display's property panel.
    if (ApplyToDisplay() && display_->IsChanged()) {
      BuildPreview(display_);
      CountDisplayChange();
    }
    return false;
  }
  return true;
}
