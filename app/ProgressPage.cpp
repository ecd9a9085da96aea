/*
 * A tab page that edits the project's progress messages. Each message gets a list row showing its
 * format text and a rendered example, and the fields show the selected message's text, font,
 * colour, alpha, position, alignment, leading and rotation or skew. Data flows from the project
 * into the fields through Refresh, FillList and ShowMessage. It flows back through StoreSelection
 * when the selection changes or a message is added, and through OnControlChange and OnCommand for
 * single edits, each inside a named EditTransaction. selection_ points at the message the fields
 * show and is cleared before anything that may delete it. filling_ is set while rows are rebuilt
 * so that the list's selection signal is ignored.
 */
#include "app/ProgressPage.h"

#include <cwchar>
#include <memory>
#include <optional>
#include <utility>

#include "app/AngleText.h"
#include "app/AppPreferences.h"
#include "app/CommandTable.h"
#include "app/MainWindow.h"
#include "app/Signatures.h"
#include "app/UndoHistory.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "media/FontCollection.h"
#include "platform/TextConversions.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectTypes.h"
#include "ui/EditTextField.h"
#include "ui/MessageBox.h"

namespace {

using host::ui::FourCC;

// The numbered texts shown when a field's value is refused, one per range-checked field.
constexpr int kProgressXText = 141, kProgressYText = 142, kProgressAlphaText = 143, kProgressLeadingText = 144;

struct Placeholder {
  const wchar_t* name;
  const wchar_t* sample;
};

// Tried in this order at every '%'.
constexpr Placeholder kPlaceholders[] = {
    {L"%percent", L"100"},     {L"%bytes", L"250"},  {L"%kbytes", L"300.2"},    {L"%totalbytes", L"800"},
    {L"%totalkbytes", L"900"}, {L"%frames", L"120"}, {L"%totalframes", L"220"}, {L"%%", L"%"},
};

}  // namespace

// Fills in the placeholders with fixed sample values: "%kbytes / %totalkbytes kb" gives "300.2 /
// 900 kb", and an unknown "%x" loses its '%' and keeps "x".
WideString RenderProgressFormatExample(const WideString& text) {
  WideString out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != L'%') {
      out += text[i++];
      continue;
    }
    bool matched = false;
    for (const Placeholder& p : kPlaceholders) {
      const std::wstring_view name(p.name);
      // Near the end of the text, compare only sees the remaining characters, so a shorter tail
      // never matches a longer name.
      if (text.compare(i, name.size(), name) == 0) {
        out += p.sample;
        i += name.size();
        matched = true;
        break;
      }
    }
    if (!matched) ++i;  // a lone '%' is dropped
  }
  return out;
}

ProgressPage::ProgressPage(MainWindow& window, PreloaderData& project) : TabPage(window, project) {}

ProgressPage::~ProgressPage() = default;

bool ProgressPage::OnInitDialog() {
  AttachControl(progress_page::kProgressList, list_);
  AttachControl(progress_page::kProgressAdd, add_);
  AttachControl(progress_page::kProgressRemove, remove_);
  AttachControl(progress_page::kProgressFormat, format_);
  AttachControl(progress_page::kProgressText, text_);
  AttachControl(progress_page::kProgressFont, font_);
  AttachControl(progress_page::kProgressColor, color_);
  AttachControl(progress_page::kProgressAlpha, alpha_);
  AttachControl(progress_page::kProgressX, x_);
  AttachControl(progress_page::kProgressY, y_);
  AttachControl(progress_page::kProgressAlignToDoc, alignToDoc_);
  AttachControl(progress_page::kProgressLeft, left_);
  AttachControl(progress_page::kProgressCenter, center_);
  AttachControl(progress_page::kProgressRight, right_);
  AttachControl(progress_page::kProgressTop, top_);
  AttachControl(progress_page::kProgressMiddle, middle_);
  AttachControl(progress_page::kProgressBottom, bottom_);
  AttachControl(progress_page::kProgressLeading, leading_);
  AttachControl(progress_page::kProgressRotate, rotate_);
  AttachControl(progress_page::kProgressSkew, skew_);
  AttachControl(progress_page::kProgressRotation, rotation_);
  AttachControl(progress_page::kProgressSkew0, skew0_);
  AttachControl(progress_page::kProgressSkew1, skew1_);

  // Each field's kind limits what it accepts: signed integers for the position, reals for the
  // angles.
  PrepareFields({{&text_, EditTextField::kAnything},
                 {&alpha_, EditTextField::kInteger},
                 {&x_, EditTextField::kSignedInteger},
                 {&y_, EditTextField::kSignedInteger},
                 {&leading_, EditTextField::kInteger},
                 {&rotation_, EditTextField::kSignedReal},
                 {&skew0_, EditTextField::kSignedReal},
                 {&skew1_, EditTextField::kSignedReal}});
  Alignment().SetIcons(kProgressAlignmentIcons);

  // The callback is a plain function, with this page handed back as its user data.
  font_.SetChangeCallback(&ProgressPage::OnFontChosen, this);
  FillProgressFormatTemplates();
  ListViewColumn column;
  column.flags = kListColumnHasTitle | kListColumnHasWidth;
  column.width = 400;
  column.title = L"Format";
  list_.AppendColumn(column);
  column.width = 300;
  column.title = L"Example";
  list_.AppendColumn(column);
  list_.SelectionSignal().Connect(this, &ProgressPage::OnListSelection);
  // The page starts empty, with its fields disabled, until Refresh fills it.
  Reset();
  return true;
}

void ProgressPage::FillProgressFormatTemplates() {
  // Entry 0 is the custom choice: its empty format is never matched by MatchFormatTemplate, which
  // starts at 1. The popup shows the examples, not the formats.
  templates_ = {{L"", L"Custom"},
                {L"%percent%%", L"100%"},
                {L"%percent percent", L"100 percent"},
                {L"%kbytes / %totalkbytes kb", L"0 / 250 kb"},
                {L"%bytes / %totalbytes bytes", L"0 / 1024 bytes"},
                {L"%frames / %totalframes frames", L"0 / 200 frames"}};
  format_.RemoveAllItems();
  // Popup item indexes equal templates_ indexes, which OnFormatChosen relies on.
  for (const ProgressFormatTemplate& t : templates_) format_.AppendItem(t.example);
}

// --- showing ---

bool ProgressPage::Refresh() {
  // Order matters: clear the fields, rebuild the rows, select the project's stored row, then show
  // it without opening an edit.
  ClearSelection();
  FillList();
  SelectRow(project_.GetProgressMessageSelection());
  OnSelectionChanged(false);
  return true;
}

void ProgressPage::FillList() {
  // The selected row is remembered across the rebuild; filling_ keeps the rebuild's selection
  // changes from reaching OnSelectionChanged.
  const int selected = list_.GetSelectedRow();
  filling_ = true;
  FillListRows(list_, project_.GetProgressMessageCount(), [this](int i) -> std::vector<WideString> {
    const WideString line = FirstTextLine(project_.GetProgressMessage(i)->GetText());
    // Only the first line of a message's text is listed, and its example is cut to 255 characters.
    return {line, RenderProgressFormatExample(line).substr(0, 255)};
  });
  filling_ = false;
  SelectRow(selected);
}

void ProgressPage::SelectRow(int row) { SelectListRowAlone(list_, row, filling_); }

void ProgressPage::MatchFormatTemplate(const WideString* text) {
  if (text == nullptr) return;
  // A text equal to a template's format selects that template and locks the text field; any other
  // text selects Custom and leaves the field editable.
  for (size_t i = 1; i < templates_.size(); ++i) {
    if (templates_[i].format == *text) {
      format_.SelectItem(static_cast<int>(i));
      text_.Disable();
      return;
    }
  }
  format_.SelectItem(0);
  text_.Enable(true);
}

void ProgressPage::ShowPlace() {
  x_.SetInt(selection_->GetX(), true);
  y_.SetInt(selection_->GetY(), true);
}

void ProgressPage::ShowRotation() {
  skew0_.SetText(AngleText(selection_->GetSkew0()), true);
  skew1_.SetText(AngleText(selection_->GetSkew1()), true);
  // The rotation field shows the first skew angle; StoreSelection and OnControlChange compare it
  // with that same stored value.
  rotation_.SetText(AngleText(selection_->GetSkew0()), true);
}

void ProgressPage::ShowMessage(ProgressMessage* message) {
  // The previous message's fields are stored before the new one replaces them; a refusal there is
  // reported, but the switch still goes on.
  StoreSelection();
  if (message == nullptr) {
    Reset();
    return;
  }
  selection_ = message;
  const WideString text = message->GetText();
  text_.SetText(text, true);
  ShowPlace();
  alignToDoc_.SetChecked(message->GetAlignToDoc(), true);
  const int32_t h = message->GetHAlign(), v = message->GetVAlign();
  Alignment().Show(h, v);
  ShowRotation();
  const bool skew = message->GetRotateType() == kRotateSkew;
  skew_.SetSelected(skew, true);
  rotate_.SetSelected(!skew, true);
  alpha_.SetInt(message->GetAlpha(), true);
  leading_.SetInt(message->GetLeading(), true);
  font_.SetPlatformFont(message->GetFont(), true);
  color_.SetColor(message->GetColor(), true);
  // SetEditing enables the text field first, so MatchFormatTemplate can then disable it for a
  // template's format.
  SetEditing(true);
  MatchFormatTemplate(&text);
}

void ProgressPage::SetEditing(bool on) {
  DialogControl* plain[] = {&format_, &text_,   &font_,   &color_,      &alpha_,   &left_,   &center_, &right_,
                            &top_,    &middle_, &bottom_, &alignToDoc_, &leading_, &rotate_, &skew_};
  for (DialogControl* c : plain) c->Enable(on);
  // Position fields stay disabled while the message is aligned to the document, since that
  // alignment sets the position.
  x_.Enable(on && !alignToDoc_.IsChecked());
  y_.Enable(on && !alignToDoc_.IsChecked());
  // The radio choice decides which angle fields can be edited: one rotation angle or two skew
  // angles.
  rotation_.Enable(on && rotate_.IsSelected());
  skew0_.Enable(on && skew_.IsSelected());
  skew1_.Enable(on && skew_.IsSelected());
}

void ProgressPage::ClearSelection() {
  selection_ = nullptr;
  // The colour swatch shows 0 while no message is selected.
  for (EditTextField* f : {&text_, &alpha_, &x_, &y_, &leading_, &rotation_, &skew0_, &skew1_}) f->Clear(true);
  color_.SetColor(0, true);
  SetEditing(false);
}

void ProgressPage::Reset() {
  selection_ = nullptr;
  filling_ = true;
  // Rows are removed with filling_ set, so the emptied list raises no selection change.
  list_.RemoveAllRows();
  filling_ = false;
  ClearSelection();
}

// --- storing ---

void ProgressPage::Refuse(int detail, int minimum, int maximum, EditTextField& field, int32_t stored) {
  // The detail text takes the allowed minimum and maximum as its two arguments.
  ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, detail,
                       {static_cast<long long>(minimum), static_cast<long long>(maximum)});
  // The field shows the value the message keeps, so the next command does not refuse it again.
  field.SetInt(stored, true);
  // Focus goes back to the refused field.
  if (ControlRef c = field.GetControlRef()) c->Focus();
}

bool ProgressPage::StoreSelection() {
  ProgressMessage* m = selection_;
  // With no message shown there is nothing to store, and that counts as success.
  if (m == nullptr) return true;
  // The text is stored unchecked.
  m->SetText(text_.GetTextString());
  // A number the field still shows stays as it is, also one a file gave outside the field's
  // range: each field is checked by its own value.
  if (x_.GetInt() != m->GetX() && !m->SetX(x_.GetInt())) {
    Refuse(kProgressXText, ProgressMessage::GetXMin(), ProgressMessage::GetXMax(), x_, m->GetX());
    return false;
  }
  if (y_.GetInt() != m->GetY() && !m->SetY(y_.GetInt())) {
    Refuse(kProgressYText, ProgressMessage::GetYMin(), ProgressMessage::GetYMax(), y_, m->GetY());
    return false;
  }
  if (leading_.GetInt() != m->GetLeading() && !m->SetLeading(leading_.GetInt())) {
    Refuse(kProgressLeadingText, ProgressMessage::GetLeadingMin(), ProgressMessage::GetLeadingMax(), leading_,
           m->GetLeading());
    return false;
  }
  // Font and colour have no range to check.
  m->SetFont(FontSpec(font_.GetPlatformFont()));
  m->SetColor(color_.GetColor());
  if (alpha_.GetInt() != m->GetAlpha() && !m->SetAlpha(alpha_.GetInt())) {
    Refuse(kProgressAlphaText, ProgressMessage::GetAlphaMin(), ProgressMessage::GetAlphaMax(), alpha_, m->GetAlpha());
    return false;
  }
  m->SetHAlign(Alignment().ChosenHAlign());
  m->SetVAlign(Alignment().ChosenVAlign());
  m->SetAlignToDoc(alignToDoc_.IsChecked());
  // A field left as shown keeps the stored angle as it is; any other text is the angle typed.
  if (rotate_.IsSelected()) {
    // Rotation is stored through SetSkew, but compared with the first skew angle.
    if (rotation_.GetTextString() != AngleText(m->GetSkew0())) m->SetSkew(rotation_.GetReal());
    m->SetRotateType(kRotateNormal);
  } else if (skew_.IsSelected()) {
    if (skew0_.GetTextString() != AngleText(m->GetSkew0())) m->SetSkew0(skew0_.GetReal());
    if (skew1_.GetTextString() != AngleText(m->GetSkew1())) m->SetSkew1(skew1_.GetReal());
    m->SetRotateType(kRotateSkew);
  } else {
    // With neither radio selected, the type falls back to plain rotation.
    m->SetRotateType(kRotateNormal);
  }
  return true;
}

// --- the user's edits ---

void ProgressPage::OnListSelection(ListViewItem*) {
  if (!filling_) OnSelectionChanged(true);
}

void ProgressPage::OnSelectionChanged(bool userEdit) {
  WaitCursor wait;
  std::optional<EditTransaction> edit;
  // Only a selection the user made opens its own edit; Refresh, add and remove call this with
  // false.
  if (userEdit) edit.emplace(main_, project_, L"Progress Message");
  const int row = list_.GetSelectedRow();
  // The project remembers the row, which Refresh selects again.
  project_.SelectProgressMessage(row);
  if (ProgressMessage* message = project_.GetProgressMessage(row)) {
    ShowMessage(message);
  } else {
    // For a row that holds no message, the previous message is still stored before the fields are
    // cleared.
    StoreSelection();
    ClearSelection();
  }
}

void ProgressPage::AddMessage() {
  EditTransaction edit(main_, project_, L"Add Progress Message");
  // Stored once: a refused value is told once, and the add goes on.
  StoreSelection();
  // With selection_ null, the ShowMessage reached through OnSelectionChanged below stores nothing
  // a second time.
  selection_ = nullptr;
  auto message = std::make_unique<ProgressMessage>();
  // A new message shows the percentage, uses the preferred default font and is placed on the
  // stage.
  message->SetText(L"%percent%%");
  message->SetFont(FontSpec(AppPreferences::Instance().defaultFont));
  message->AlignToDocument(project_.GetStage());
  // Appended after the last message; the row it lands in is then selected.
  const int row = project_.InsertProgressMessage(std::move(message), project_.GetProgressMessageCount());
  FillList();
  SelectRow(row);
  OnSelectionChanged(false);
}

void ProgressPage::RemoveMessage() {
  const int row = list_.GetSelectedRow();
  if (row < 0) return;
  EditTransaction edit(main_, project_, L"Remove Progress Message");
  // The message goes with the row: nothing may point at it afterwards.
  ProgressMessage* const shown = selection_;
  selection_ = nullptr;
  // If the delete fails, the selection is restored and the page is left as it was.
  if (!project_.DeleteProgressMessage(row)) {
    selection_ = shown;
    return;
  }
  FillList();
  // The row above is selected: removing row 3 selects row 2, and removing row 0 selects row 0
  // again.
  SelectRow(row > 0 ? row - 1 : 0);
  OnSelectionChanged(false);
}

void ProgressPage::OnFontChosen(const PlatformFont& font, void* page) {
  auto* self = static_cast<ProgressPage*>(page);
  // A font chosen with no message selected is dropped.
  if (self->selection_ == nullptr) return;
  EditTransaction edit(self->main_, self->project_, L"Font");
  self->selection_->SetFont(FontSpec(font));
}

bool ProgressPage::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  // The list's buttons, then the choices that change the selected message, each as one edit of
  // the row's name; without a selected message a choice does nothing.
  static constexpr EditCommand<ProgressPage> kCommands[] = {
      {progress_page::kProgressAdd, nullptr, [](ProgressPage& p) { p.AddMessage(); }},
      {progress_page::kProgressRemove, nullptr, [](ProgressPage& p) { p.RemoveMessage(); }},
      // The list tells its selection through its own signal.
      {progress_page::kProgressList, nullptr, [](ProgressPage&) {}},
      {progress_page::kProgressFormat, L"Progress Format", [](ProgressPage& p) { p.OnFormatChosen(); }},
      {progress_page::kProgressColor, L"Text Colour",
       [](ProgressPage& p) { p.selection_->SetColor(p.color_.GetColor()); }},
      {progress_page::kProgressRotate, L"Message Rotation", [](ProgressPage& p) { p.ChooseRotateType(false); }},
      {progress_page::kProgressSkew, L"Message Rotation", [](ProgressPage& p) { p.ChooseRotateType(true); }},
      {progress_page::kProgressAlignToDoc, L"Align to Document",
       [](ProgressPage& p) {
         const bool on = p.alignToDoc_.IsChecked();
         p.selection_->SetAlignToDoc(on);
         // The modification count shows whether AlignToDocument moved the message, so the position
         // fields are refreshed only then.
         const int32_t before = PeekModificationCount();
         p.selection_->AlignToDocument(p.project_.GetStage());
         p.x_.Enable(!on);
         p.y_.Enable(!on);
         if (PeekModificationCount() != before) p.ShowPlace();
       }},
      {progress_page::kProgressLeft, L"Message Alignment", [](ProgressPage& p) { p.AlignAcross(kHAlignLeft); }},
      {progress_page::kProgressCenter, L"Message Alignment", [](ProgressPage& p) { p.AlignAcross(kHAlignCenter); }},
      {progress_page::kProgressRight, L"Message Alignment", [](ProgressPage& p) { p.AlignAcross(kHAlignRight); }},
      {progress_page::kProgressTop, L"Message Alignment", [](ProgressPage& p) { p.AlignDown(kVAlignTop); }},
      {progress_page::kProgressMiddle, L"Message Alignment", [](ProgressPage& p) { p.AlignDown(kVAlignCenter); }},
      {progress_page::kProgressBottom, L"Message Alignment", [](ProgressPage& p) { p.AlignDown(kVAlignBottom); }},
  };
  // RunCommand is told whether a message is selected.
  return RunCommand(kCommands, command, selection_ != nullptr);
}

void ProgressPage::OnFormatChosen() {
  const int index = format_.GetSelectedItem();
  // A popup with no entry chosen changes nothing.
  if (index < 0 || static_cast<size_t>(index) >= templates_.size()) return;
  // A template writes its format into the text; Custom keeps the current text and unlocks the
  // field.
  if (index > 0) text_.SetText(templates_[static_cast<size_t>(index)].format, true);
  text_.Enable(index == 0);
  // The list is refilled so the row shows the new format and example.
  StoreSelection();
  FillList();
}

void ProgressPage::ChooseRotateType(bool skew) {
  skew_.SetSelected(skew, true);
  rotate_.SetSelected(!skew, true);
  // The angle fields follow the chosen type, as in SetEditing.
  rotation_.Enable(!skew);
  skew0_.Enable(skew);
  skew1_.Enable(skew);
  selection_->SetRotateType(skew ? kRotateSkew : kRotateNormal);
}

void ProgressPage::AlignAcross(HAlign h) {
  // The position fields are refreshed only when the alignment moved the message.
  if (AlignItemAcross(*selection_, Alignment(), h)) ShowPlace();
}

void ProgressPage::AlignDown(VAlign v) {
  if (AlignItemDown(*selection_, Alignment(), v)) ShowPlace();
}

bool ProgressPage::OnControlChange(ControlRef hit, ControlRef previous) {
  (void)hit;
  ProgressMessage* m = selection_;
  // Handles only a control in `previous` that holds a changed value which reads as a number;
  // anything else returns false.
  if (m == nullptr || previous == nullptr || LeftAsShown(previous) || !NumberFieldReads(previous)) return false;
  // One row per range-checked field: its setter, getter, refusal text, range and edit name.
  struct Checked {
    EditTextField* field;
    bool (ProgressMessage::*set)(int32_t);
    int32_t (ProgressMessage::*get)() const;
    int detail, minimum, maximum;
    const wchar_t* name;
  };
  const Checked checked[] = {
      {&x_, &ProgressMessage::SetX, &ProgressMessage::GetX, kProgressXText, ProgressMessage::GetXMin(),
       ProgressMessage::GetXMax(), L"Message Position"},
      {&y_, &ProgressMessage::SetY, &ProgressMessage::GetY, kProgressYText, ProgressMessage::GetYMin(),
       ProgressMessage::GetYMax(), L"Message Position"},
      {&leading_, &ProgressMessage::SetLeading, &ProgressMessage::GetLeading, kProgressLeadingText,
       ProgressMessage::GetLeadingMin(), ProgressMessage::GetLeadingMax(), L"Leading"},
      {&alpha_, &ProgressMessage::SetAlpha, &ProgressMessage::GetAlpha, kProgressAlphaText,
       ProgressMessage::GetAlphaMin(), ProgressMessage::GetAlphaMax(), L"Alpha"},
  };
  // The text is stored unchecked, and the list is refilled to show its new row and example.
  if (previous == text_.GetControlRef()) {
    EditTransaction edit(main_, project_, L"Message Text");
    m->SetText(text_.GetTextString());
    FillList();
    return true;
  }
  for (const Checked& c : checked) {
    if (previous != c.field->GetControlRef()) continue;
    EditTransaction edit(main_, project_, c.name);
    // As in StoreSelection, an unchanged value is not set again, so a value from a file outside
    // the range survives; a refused one is reported and reset.
    if (c.field->GetInt() != (m->*c.get)() && !(m->*c.set)(c.field->GetInt()))
      Refuse(c.detail, c.minimum, c.maximum, *c.field, (m->*c.get)());
    return true;
  }
  // Angles are compared as shown text, so a field left unedited never rounds the stored angle.
  if (previous == rotation_.GetControlRef()) {
    EditTransaction edit(main_, project_, L"Message Rotation");
    if (rotation_.GetTextString() != AngleText(m->GetSkew0())) m->SetSkew(rotation_.GetReal());
    return true;
  }
  if (previous == skew0_.GetControlRef()) {
    EditTransaction edit(main_, project_, L"Message Rotation");
    if (skew0_.GetTextString() != AngleText(m->GetSkew0())) m->SetSkew0(skew0_.GetReal());
    return true;
  }
  if (previous == skew1_.GetControlRef()) {
    EditTransaction edit(main_, project_, L"Message Rotation");
    if (skew1_.GetTextString() != AngleText(m->GetSkew1())) m->SetSkew1(skew1_.GetReal());
    return true;
  }
  return false;
}
