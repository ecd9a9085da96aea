/*
 * Edits the project's load messages: a list of the messages and, beside it, the fields of the one
 * selected. Refresh fills the list from the project and selects the project's remembered row.
 * ShowMessage then copies that message into the controls and records, in the shown* strings, the
 * text each free-form field was given. Changes reach the message in three ways: a field that focus
 * leaves goes through OnControlChange to CommitField, a popup or button goes through OnCommand's
 * table, and Commit or a change of selection stores every field at once through StoreSelection. A
 * refused number puts up a box through Refuse, which also puts the stored value back. The flag
 * filling_ mutes the list's own selection signal while the page itself changes rows.
 */
#include "app/MessagePage.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "app/AngleText.h"
#include "app/AppPreferences.h"
#include "app/CommandTable.h"
#include "app/MainWindow.h"
#include "app/Signatures.h"
#include "app/UndoHistory.h"
#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "platform/TextConversions.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/TextEffect.h"
#include "ui/EditTextField.h"
#include "ui/MessageBox.h"
#include "ui/NibReference.h"
#include "ui/SecondsField.h"

namespace {

using host::ui::FourCC;

// Numbered texts: the details of a refused value, field by field.
constexpr int kMessageXText = 134, kMessageYText = 135, kMessageLeadingText = 136, kMessageTrackingText = 137,
              kMessageAlphaText = 138;
constexpr int kMessageStartTimeText = 139, kMessageEndTimeText = 140, kMessageStartPercentText = 145,
              kMessageEndPercentText = 146;

// Text for new messages, taken in turn by AddMessage; textCounter_ indexes it and wraps after the
// third.
const wchar_t* const kNewTexts[] = {L"Loading", L"Please Wait", L"Just a moment"};

// The longest text the list shows of a message.

WideString Whole(int value) { return Utf8ToWide(std::to_string(value)); }

}  // namespace

MessagePage::MessagePage(MainWindow& window, PreloaderData& project) : TabPage(window, project) {}

MessagePage::~MessagePage() = default;

bool MessagePage::OnInitDialog() {
  // Each control object of the page's interface is bound to its member here. Every later call on
  // these members depends on this having run first.
  AttachControl(message_page::kMessageList, list_);
  AttachControl(message_page::kAddMessage, add_);
  AttachControl(message_page::kRemoveMessage, remove_);
  AttachControl(message_page::kMessageText, text_);
  AttachControl(message_page::kMessageFont, font_);
  AttachControl(message_page::kMessageColor, color_);
  AttachControl(message_page::kMessageAlpha, alpha_);
  AttachControl(message_page::kMessageX, x_);
  AttachControl(message_page::kMessageY, y_);
  AttachControl(message_page::kMessageAlignToStage, alignToDoc_);
  AttachControl(message_page::kMessageAlignHal, hLeft_);
  AttachControl(message_page::kMessageAlignHac, hCenter_);
  AttachControl(message_page::kMessageAlignHar, hRight_);
  AttachControl(message_page::kMessageAlignVat, vTop_);
  AttachControl(message_page::kMessageAlignVac, vCenter_);
  AttachControl(message_page::kMessageAlignVab, vBottom_);
  AttachControl(message_page::kMessageTracking, tracking_);
  AttachControl(message_page::kMessageLeading, leading_);
  AttachControl(message_page::kMessageEffect, effect_);
  AttachControl(message_page::kMessageEffectProperties, effectProperties_);
  AttachControl(message_page::kMessageStartType, startType_);
  AttachControl(message_page::kMessageStart, start_);
  AttachControl(message_page::kMessageStartUnit, startUnit_);
  AttachControl(message_page::kMessageEndType, endType_);
  AttachControl(message_page::kMessageEnd, end_);
  AttachControl(message_page::kMessageEndUnit, endUnit_);
  AttachControl(message_page::kMessageRotate, rotate_);
  AttachControl(message_page::kMessageSkew, skew_);
  AttachControl(message_page::kMessageRotation, rotation_);
  AttachControl(message_page::kMessageSkew0, skew0_);
  AttachControl(message_page::kMessageSkew1, skew1_);

  // Sets the kind of input each typed field accepts. Positions, tracking and leading may be
  // negative but alpha may not. Times are real numbers, and angles are signed reals.
  PrepareFields({{&text_, EditTextField::kAnything},
                 {&alpha_, EditTextField::kInteger},
                 {&x_, EditTextField::kSignedInteger},
                 {&y_, EditTextField::kSignedInteger},
                 {&tracking_, EditTextField::kSignedInteger},
                 {&leading_, EditTextField::kSignedInteger},
                 {&start_, EditTextField::kReal},
                 {&end_, EditTextField::kReal},
                 {&rotation_, EditTextField::kSignedReal},
                 {&skew0_, EditTextField::kSignedReal},
                 {&skew1_, EditTextField::kSignedReal}});
  // Return and Enter also reach the text, which may run over several lines.
  text_.SetPassCommitKeys(true);
  // The chooser calls the static OnFontChosen and passes this page back as its void pointer.
  font_.SetChangeCallback(&MessagePage::OnFontChosen, this);
  Alignment().SetIcons(kMessageAlignmentIcons);

  FillEffectMenu();
  startType_.RemoveAllItems();
  startType_.AppendItem(L"Start at time");
  startType_.AppendItem(L"Start at percentage");
  endType_.RemoveAllItems();
  endType_.AppendItem(L"Show till done");
  endType_.AppendItem(L"Show for time");
  endType_.AppendItem(L"Show for percentage");

  // Two columns: the message's first text line (600 wide) and its start (180 wide). The second
  // column copies the first's flags and only changes width and title.
  ListViewColumn text;
  text.flags = kListColumnHasTitle | kListColumnHasWidth;
  text.width = 600;
  text.title = L"Text";
  list_.AppendColumn(text);
  ListViewColumn start = text;
  start.width = 180;
  start.title = L"Start Time";
  list_.AppendColumn(start);
  list_.SelectionSignal().Connect(this, &MessagePage::OnListSelection);

  // Reset leaves no selection, so the unit labels are emptied here rather than shown for a
  // message.
  Reset();
  startUnit_.Clear(true);
  endUnit_.Clear(true);
  return true;
}

// --- the page and the project ---

bool MessagePage::Commit() {
  // The fields are read as numbers before anything is stored. When NumberFieldsRead says no,
  // nothing reaches the project.
  if (!NumberFieldsRead()) return false;
  return StoreAsEdit();
}

bool MessagePage::StoreAsEdit() {
  // Without a selected message there is nothing to store, and no edit is opened.
  if (selection_ == nullptr) return true;
  // The whole store is one edit named "Load Message", open for as long as this scope lasts.
  EditTransaction edit(main_, project_, L"Load Message");
  return StoreSelection();
}

void MessagePage::Refresh() {
  // The selection is dropped before the rows are rebuilt. OnSelectionChanged goes through
  // ShowMessage and StoreAsEdit, and with selection_ null that store does nothing. Without this,
  // controls showing the old message would be written into the project that has just been shown.
  ClearSelection();
  FillList();
  const int row = project_.GetLoadMessageSelection();
  SelectRow(row);
  OnSelectionChanged();
}

// Deselects every other row and selects the one asked for, so at most one row stays selected. A
// row out of range, such as -1 or one past the end, leaves none selected. filling_ keeps these
// changes from reaching OnSelectionChanged through the list's signal.
void MessagePage::SelectRow(int row) {
  filling_ = true;
  for (int i = 0; i < list_.GetRowCount(); ++i)
    if (i != row) list_.SetRowSelected(i, false);
  if (row >= 0 && row < list_.GetRowCount()) list_.SetRowSelected(row, true);
  filling_ = false;
}

bool MessagePage::SelectionAlive() const {
  if (selection_ == nullptr) return false;
  for (int i = 0; i < project_.GetLoadMessageCount(); ++i)
    if (project_.GetLoadMessage(i) == selection_) return true;
  return false;
}

void MessagePage::FillList() {
  // The selected row is kept by index, not by message. After a refill the same position is
  // selected again, even if it now holds another message.
  const int selected = list_.GetSelectedRow();
  filling_ = true;
  FillListRows(list_, project_.GetLoadMessageCount(), [this](int i) -> std::vector<WideString> {
    const LoadMessage* message = project_.GetLoadMessage(i);
    return {FirstTextLine(message->GetText()),
            StartCellText(message->GetStartType(), message->GetStartTime(), message->GetStartPercent())};
  });
  filling_ = false;
  SelectRow(selected);
}

void MessagePage::FillEffectMenu() {
  effect_.RemoveAllItems();
  const TextEffectLibrary& library = project_.GetTextEffectLibrary();
  for (int i = 0; i < library.GetCount(); ++i) effect_.AppendItem(library.Get(i)->GetName());
}

void MessagePage::SetEditing(bool on) {
  // Controls that follow only the on/off state. The controls after the loop also depend on other
  // choices.
  DialogControl* always[] = {&text_,    &font_,    &color_,   &alpha_,      &hLeft_,    &hCenter_,         &hRight_,
                             &vTop_,    &vCenter_, &vBottom_, &alignToDoc_, &tracking_, &leading_,         &startType_,
                             &endType_, &start_,   &rotate_,  &skew_,       &effect_,   &effectProperties_};
  for (DialogControl* c : always) c->Enable(on);
  font_.SetChooserEnabled(on);
  color_.SetPickerEnabled(on);
  // Positions can be typed only while the message is not aligned to the document.
  x_.Enable(on && !alignToDoc_.IsChecked());
  y_.Enable(on && !alignToDoc_.IsChecked());
  // The end field is used only when the end popup is past its first item ("Show till done").
  end_.Enable(on && endType_.GetSelectedItem() > 0);
  rotation_.Enable(on && rotate_.IsSelected());
  skew0_.Enable(on && skew_.IsSelected());
  skew1_.Enable(on && skew_.IsSelected());
  EnableEffectProperties();
}

void MessagePage::EnableEffectProperties() {
  const TextEffect* effect = project_.GetTextEffectLibrary().Get(effect_.GetSelectedItem());
  // The properties button needs a selected message and an effect that has settings.
  effectProperties_.Enable(selection_ != nullptr && effect != nullptr && effect->HasSettings());
}

void MessagePage::ClearSelection() {
  selection_ = nullptr;
  for (EditTextField* f : {&text_, &alpha_, &x_, &y_, &tracking_, &leading_, &rotation_, &skew0_, &skew1_})
    f->Clear(true);
  // With no message selected, the colour control shows 0.
  color_.SetColor(0, true);
  SetEditing(false);
}

// Puts the page in its empty state: no rows, no selection, and the first item of each popup. The
// list is emptied with filling_ set, so removing rows triggers no selection handling.
void MessagePage::Reset() {
  selection_ = nullptr;
  filling_ = true;
  list_.RemoveAllRows();
  filling_ = false;
  ClearSelection();
  effect_.SelectItem(0);
  startType_.SelectItem(0);
  endType_.SelectItem(0);
  // The next message added gets the first text of kNewTexts again.
  textCounter_ = 0;
}

void MessagePage::OnListSelection(ListViewItem*) {
  // Row changes the page makes itself are ignored; only the user's choices go on.
  if (filling_) return;
  OnSelectionChanged();
}

// The project remembers the chosen row. With a message there, ShowMessage stores the previous
// message and shows this one. With no message at that row, the previous message is still stored
// and the fields are then emptied.
void MessagePage::OnSelectionChanged() {
  WaitCursor busy;
  const int row = list_.GetSelectedRow();
  project_.SelectLoadMessage(row);
  LoadMessage* message = project_.GetLoadMessage(row);
  if (message != nullptr) {
    ShowMessage(message);
    return;
  }
  StoreAsEdit();
  ClearSelection();
}

// --- showing a message ---

void MessagePage::Shown(EditTextField& field, const WideString& text) {
  field.SetText(text, true);
  // What the field holds may differ from the text (its own line breaks): what it read back
  // is what counts as unchanged.
  const WideString back = field.GetTextString();
  if (&field == &text_) shownText_ = back;
  if (&field == &start_) shownStart_ = back;
  if (&field == &end_) shownEnd_ = back;
  if (&field == &rotation_) shownRotation_ = back;
  if (&field == &skew0_) shownSkew0_ = back;
  if (&field == &skew1_) shownSkew1_ = back;
}

// Used to store text only when it differs from what the page put there, so an unchanged field
// never overwrites the stored value (for instance with a rounded one). Fields without a recorded
// text always count as edited: x, y, alpha, tracking and leading are compared with the message's
// own values instead.
bool MessagePage::Edited(const EditTextField& field) const {
  const WideString now = field.GetTextString();
  if (&field == &text_) return now != shownText_;
  if (&field == &start_) return now != shownStart_;
  if (&field == &end_) return now != shownEnd_;
  if (&field == &rotation_) return now != shownRotation_;
  if (&field == &skew0_) return now != shownSkew0_;
  if (&field == &skew1_) return now != shownSkew1_;
  return true;
}

void MessagePage::ShowPosition() {
  x_.SetInt(selection_->GetX(), true);
  y_.SetInt(selection_->GetY(), true);
}

void MessagePage::ShowAlignment() {
  // Alignment() both shows the pair and later gives it back through ChosenHAlign and ChosenVAlign.
  const int h = selection_->GetHAlign(), v = selection_->GetVAlign();
  Alignment().Show(h, v);
}

void MessagePage::ShowRotation() {
  Shown(skew0_, AngleText(selection_->GetSkew0()));
  Shown(skew1_, AngleText(selection_->GetSkew1()));
  Shown(rotation_, AngleText(selection_->GetSkew0()));
  // The radio pair and the enabled angle fields follow the stored rotation type. The rotation
  // field is usable only for normal rotation, and the two skew fields only for skew.
  const bool skewed = selection_->GetRotateType() == kRotateSkew;
  rotate_.SetSelected(!skewed, true);
  skew_.SetSelected(skewed, true);
  rotation_.Enable(!skewed);
  skew0_.Enable(skewed);
  skew1_.Enable(skewed);
}

void MessagePage::FillEndMenu(EndType endKind) {
  // Only a percentage stays a percentage; any other kind, kEndDone included, counts as a time.
  // endKind_ is what storing and EnableEndField read.
  endKind_ = endKind == kEndPercent ? kEndPercent : kEndTime;
  FillEndPopup(endType_, endKind_);
}

// Turning the field off empties it and records the empty text as shown. When it is turned on
// again, OnEndTypeChosen sees it as unedited and fills in the stored value.
void MessagePage::EnableEndField(bool on) {
  end_.Enable(on);
  if (on) {
    endUnit_.SetText(endKind_ == kEndTime ? L"seconds" : L"%", true);
  } else {
    Shown(end_, WideString());
    endUnit_.Clear(true);
  }
}

void MessagePage::ShowStartAndEnd() {
  const bool byTime = selection_->GetStartType() == kStartTime;
  startType_.SelectItem(byTime ? 0 : 1);
  // A message may end by another measure than it starts by (start at a percentage, shown for a
  // time): the end popup names the end's own kind, so showing and storing keep it.
  const int end = selection_->GetEndType();
  FillEndMenu(EndKindOf(selection_->GetStartType(), end));
  startUnit_.SetText(byTime ? L"seconds" : L"%", true);
  // A time is shown as seconds made from the stored milliseconds, and a percentage as a whole
  // number.
  Shown(start_, byTime ? MillisecondsAsSeconds(selection_->GetStartTime()) : Whole(selection_->GetStartPercent()));
  // Item 0 means no end, and item 1 is the end of the kind just put into the popup.
  endType_.SelectItem(end == kEndDone ? 0 : 1);
  if (end == kEndDone) {
    EnableEndField(false);
    return;
  }
  EnableEndField(true);
  Shown(end_, end == kEndTime ? MillisecondsAsSeconds(selection_->GetEndTime()) : Whole(selection_->GetEndPercent()));
}

void MessagePage::ShowStart() {
  Shown(start_, selection_->GetStartType() == kStartTime ? MillisecondsAsSeconds(selection_->GetStartTime())
                                                         : Whole(selection_->GetStartPercent()));
}

void MessagePage::ShowEnd() {
  Shown(end_,
        endKind_ == kEndTime ? MillisecondsAsSeconds(selection_->GetEndTime()) : Whole(selection_->GetEndPercent()));
}

void MessagePage::ShowMessage(LoadMessage* message) {
  // The controls still hold the previous message, so they are stored into it before selection_
  // moves on. Doing this later would write one message's fields into another.
  StoreAsEdit();
  if (message == nullptr) {
    Reset();
    return;
  }
  selection_ = message;
  Shown(text_, message->GetText());
  ShowPosition();
  alignToDoc_.SetChecked(message->GetAlignToDoc(), true);
  ShowAlignment();
  alpha_.SetInt(message->GetAlpha(), true);
  tracking_.SetInt(message->GetTracking(), true);
  leading_.SetInt(message->GetLeading(), true);
  font_.SetPlatformFont(message->GetFont(), true);
  color_.SetColor(message->GetColor(), true);
  ShowRotation();
  // An effect not found in the library by name leaves the popup on whatever it showed before.
  if (message->GetTextEffect() != nullptr) {
    const int index = project_.GetTextEffectLibrary().IndexOf(message->GetTextEffect()->GetName());
    if (index >= 0) effect_.SelectItem(index);
  }
  ShowStartAndEnd();
  SetEditing(true);
}

// --- storing ---

void MessagePage::Refuse(EditTextField& field, int detail, bool real, double low, double high) {
  // Real ranges are shown as they are. Whole-number ranges are passed as integers, so a refused x
  // shows, say, -100 to 100 rather than decimals.
  if (real)
    ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, detail, {low, high});
  else
    ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, detail,
                         {static_cast<long long>(low), static_cast<long long>(high)});
  // Focus goes back to the refused field so it can be corrected straight away.
  if (ControlRef c = field.GetControlRef()) c->Focus();
  if (selection_ == nullptr) return;
  if (&field == &x_) x_.SetInt(selection_->GetX(), true);
  if (&field == &y_) y_.SetInt(selection_->GetY(), true);
  if (&field == &leading_) leading_.SetInt(selection_->GetLeading(), true);
  if (&field == &tracking_) tracking_.SetInt(selection_->GetTracking(), true);
  if (&field == &alpha_) alpha_.SetInt(selection_->GetAlpha(), true);
  // The detail number says which kind the start was checked as, so the stored time or the stored
  // percentage is put back to match.
  if (&field == &start_)
    Shown(start_, detail == kMessageStartTimeText ? MillisecondsAsSeconds(selection_->GetStartTime())
                                                  : Whole(selection_->GetStartPercent()));
  if (&field == &end_)
    Shown(end_, detail == kMessageEndTimeText ? MillisecondsAsSeconds(selection_->GetEndTime())
                                              : Whole(selection_->GetEndPercent()));
}

// Writes every control into the selected message and stops at the first refused number, returning
// false. Values stored before the refusal stay stored.
bool MessagePage::StoreSelection() {
  if (selection_ == nullptr) return true;
  // A selected message that is no longer among the project's messages is dropped without storing
  // anything.
  if (!SelectionAlive()) {
    selection_ = nullptr;
    return true;
  }
  LoadMessage& m = *selection_;
  if (Edited(text_)) {
    m.SetText(text_.GetTextString());
    shownText_ = text_.GetTextString();
  }
  // A number the field still shows stays as it is, also one a file gave outside the field's
  // range: each field is checked by its own value.
  if (x_.GetInt() != m.GetX() && !m.SetX(x_.GetInt()))
    return Refuse(x_, kMessageXText, false, m.GetXMin(), m.GetXMax()), false;
  if (y_.GetInt() != m.GetY() && !m.SetY(y_.GetInt()))
    return Refuse(y_, kMessageYText, false, m.GetYMin(), m.GetYMax()), false;
  if (leading_.GetInt() != m.GetLeading() && !m.SetLeading(leading_.GetInt()))
    return Refuse(leading_, kMessageLeadingText, false, m.GetLeadingMin(), m.GetLeadingMax()), false;
  if (tracking_.GetInt() != m.GetTracking() && !m.SetTracking(tracking_.GetInt()))
    return Refuse(tracking_, kMessageTrackingText, false, m.GetTrackingMin(), m.GetTrackingMax()), false;
  // Font, colour, alignment and the align-to-document check are always copied; they cannot be
  // refused.
  m.SetFont(FontSpec(font_.GetPlatformFont()));
  m.SetColor(color_.GetColor());
  if (alpha_.GetInt() != m.GetAlpha() && !m.SetAlpha(alpha_.GetInt()))
    return Refuse(alpha_, kMessageAlphaText, false, m.GetAlphaMin(), m.GetAlphaMax()), false;
  m.SetHAlign(Alignment().ChosenHAlign());
  m.SetVAlign(Alignment().ChosenVAlign());
  m.SetAlignToDoc(alignToDoc_.IsChecked());
  const int startItem = startType_.GetSelectedItem();
  // A start popup with nothing chosen (-1) keeps the message's start type.
  if (startItem >= 0) m.SetStartType(startItem == 0 ? kStartTime : kStartPercent);
  // The start value is checked against the start type just stored. With item 1 chosen, "12" is
  // stored as 12 percent, not as 12 seconds.
  const bool byTime = m.GetStartType() == kStartTime;
  if (Edited(start_)) {
    if (byTime ? !m.SetStartTime(FieldMilliseconds(start_)) : !m.SetStartPercent(start_.GetInt())) {
      if (byTime)
        return Refuse(start_, kMessageStartTimeText, true, m.GetStartTimeMin() / 1000.0, m.GetStartTimeMax() / 1000.0),
               false;
      return Refuse(start_, kMessageStartPercentText, false, m.GetStartPercentMin(), m.GetStartPercentMax()), false;
    }
    ShowStart();
  }
  const int endItem = endType_.GetSelectedItem();
  // Item 0 means no end. Item 1 stores the end as the kind the popup was filled with, either time
  // or percentage.
  if (endItem == 0) m.SetEndType(kEndDone);
  if (endItem == 1) {
    const bool endByTime = endKind_ == kEndTime;
    m.SetEndType(endKind_);
    if (Edited(end_)) {
      if (endByTime ? !m.SetEndTime(FieldMilliseconds(end_)) : !m.SetEndPercent(end_.GetInt())) {
        if (endByTime)
          return Refuse(end_, kMessageEndTimeText, true, m.GetEndTimeMin() / 1000.0, m.GetEndTimeMax() / 1000.0), false;
        return Refuse(end_, kMessageEndPercentText, false, m.GetEndPercentMin(), m.GetEndPercentMax()), false;
      }
      ShowEnd();
    }
  }
  // Only the angles of the chosen rotation type are stored. With neither radio selected, the type
  // becomes normal and no angle changes.
  if (rotate_.IsSelected()) {
    if (Edited(rotation_)) m.SetSkew(rotation_.GetReal());
    m.SetRotateType(kRotateNormal);
  } else if (skew_.IsSelected()) {
    if (Edited(skew0_)) m.SetSkew0(skew0_.GetReal());
    if (Edited(skew1_)) m.SetSkew1(skew1_.GetReal());
    m.SetRotateType(kRotateSkew);
  } else {
    m.SetRotateType(kRotateNormal);
  }
  if (TextEffect* effect = project_.GetTextEffectLibrary().Get(effect_.GetSelectedItem())) m.SetTextEffect(effect);
  return true;
}

// --- commands ---

bool MessagePage::OnCommand(uint32_t command, UiEvent&) {
  // The list's buttons, then the choices that change the selected message, each as one edit of
  // the row's name; without a selected message a choice does nothing.
  static constexpr EditCommand<MessagePage> kCommands[] = {
      {message_page::kAddMessage, nullptr, [](MessagePage& p) { p.AddMessage(); }},
      {message_page::kRemoveMessage, nullptr, [](MessagePage& p) { p.RemoveMessage(); }},
      {message_page::kMessageEffectProperties, nullptr, [](MessagePage& p) { p.ShowEffectProperties(); }},
      // The list tells its selection through its own signal.
      {message_page::kMessageList, nullptr, [](MessagePage&) {}},
      {message_page::kMessageEffect, L"Text Effect",
       [](MessagePage& p) {
         // Nothing chosen (-1) changes nothing.
         if (TextEffect* effect = p.project_.GetTextEffectLibrary().Get(p.effect_.GetSelectedItem()))
           p.selection_->SetTextEffect(effect);
         p.EnableEffectProperties();
       }},
      {message_page::kMessageStartType, L"Message Timing", [](MessagePage& p) { p.OnStartTypeChosen(); }},
      {message_page::kMessageEndType, L"Message Timing", [](MessagePage& p) { p.OnEndTypeChosen(); }},
      {message_page::kMessageAlignToStage, L"Align to Document",
       [](MessagePage& p) {
         LoadMessage& m = *p.selection_;
         const int32_t before = p.project_.GetModificationCount(false);
         m.SetAlignToDoc(p.alignToDoc_.IsChecked());
         m.AlignToDocument(p.project_.GetStage());
         p.x_.Enable(!p.alignToDoc_.IsChecked());
         p.y_.Enable(!p.alignToDoc_.IsChecked());
         if (p.project_.GetModificationCount(false) != before) p.ShowPosition();
       }},
      {message_page::kMessageAlignHal, L"Message Alignment", [](MessagePage& p) { p.AlignAcross(kHAlignLeft); }},
      {message_page::kMessageAlignHac, L"Message Alignment", [](MessagePage& p) { p.AlignAcross(kHAlignCenter); }},
      {message_page::kMessageAlignHar, L"Message Alignment", [](MessagePage& p) { p.AlignAcross(kHAlignRight); }},
      {message_page::kMessageAlignVat, L"Message Alignment", [](MessagePage& p) { p.AlignDown(kVAlignTop); }},
      {message_page::kMessageAlignVac, L"Message Alignment", [](MessagePage& p) { p.AlignDown(kVAlignCenter); }},
      {message_page::kMessageAlignVab, L"Message Alignment", [](MessagePage& p) { p.AlignDown(kVAlignBottom); }},
      {message_page::kMessageRotate, L"Message Rotation", [](MessagePage& p) { p.ChooseRotateType(false); }},
      {message_page::kMessageSkew, L"Message Rotation", [](MessagePage& p) { p.ChooseRotateType(true); }},
      {message_page::kMessageColor, L"Text Colour",
       [](MessagePage& p) { p.selection_->SetColor(p.color_.GetColor()); }},
  };
  // The table runs the handler for the command. The last argument tells RunCommand whether a
  // message is selected, which the entries that use selection_ rely on.
  return RunCommand(kCommands, command, selection_ != nullptr);
}

// Choosing a start kind also changes the end popup, since its end kind comes from the start. The
// end is reset to "till done" in the controls and in the message.
void MessagePage::OnStartTypeChosen() {
  LoadMessage& m = *selection_;
  const int item = startType_.GetSelectedItem();
  if (item < 0) return;
  FillEndMenu(EndKindOf(item == 0 ? kStartTime : kStartPercent, kEndDone));
  startUnit_.SetText(item == 0 ? L"seconds" : L"%", true);
  m.SetStartType(item == 0 ? kStartTime : kStartPercent);
  // A value the user typed stays to be stored; one the page showed gives way to the
  // stored value of the new kind.
  if (!Edited(start_)) Shown(start_, item == 0 ? MillisecondsAsSeconds(m.GetStartTime()) : Whole(m.GetStartPercent()));
  // The list's second column shows the start, so it is rebuilt.
  FillList();
  endType_.SelectItem(0);
  EnableEndField(false);
  m.SetEndType(kEndDone);
}

void MessagePage::OnEndTypeChosen() {
  LoadMessage& m = *selection_;
  // A popup with nothing chosen (-1) changes nothing.
  const int item = endType_.GetSelectedItem();
  if (item < 0) return;
  if (item == 0) {
    EnableEndField(false);
    m.SetEndType(kEndDone);
  } else {
    EnableEndField(true);
    const bool byTime = endKind_ == kEndTime;
    m.SetEndType(endKind_);
    if (!Edited(end_)) Shown(end_, byTime ? MillisecondsAsSeconds(m.GetEndTime()) : Whole(m.GetEndPercent()));
  }
}

// Only the type is stored here; the angles reach the message when their fields are left or the
// page is stored.
void MessagePage::ChooseRotateType(bool skewed) {
  rotate_.SetSelected(!skewed, true);
  skew_.SetSelected(skewed, true);
  rotation_.Enable(!skewed);
  skew0_.Enable(skewed);
  skew1_.Enable(skewed);
  selection_->SetRotateType(skewed ? kRotateSkew : kRotateNormal);
}

// The stage alignment may move the message. The position fields are redrawn only when the
// project's modification count shows that something changed.
void MessagePage::AlignAcross(HAlign h) {
  const int32_t before = project_.GetModificationCount(false);
  Alignment().ShowAcross(h);
  selection_->SetHAlign(h);
  selection_->AlignToDocument(project_.GetStage());
  if (project_.GetModificationCount(false) != before) ShowPosition();
}

void MessagePage::AlignDown(VAlign v) {
  const int32_t before = project_.GetModificationCount(false);
  Alignment().ShowDown(v);
  selection_->SetVAlign(v);
  selection_->AlignToDocument(project_.GetStage());
  if (project_.GetModificationCount(false) != before) ShowPosition();
}

// Called by the font chooser with the page as the void pointer. A font chosen while no message is
// selected is ignored; otherwise it is stored as its own "Font" edit.
void MessagePage::OnFontChosen(const PlatformFont& font, void* page) {
  auto* self = static_cast<MessagePage*>(page);
  if (self->selection_ == nullptr) return;
  EditTransaction edit(self->main_, self->project_, L"Font");
  self->selection_->SetFont(FontSpec(font));
}

// The current message is stored inside the same edit as the addition, so both are undone together.
// The new message goes at the end and is aligned to the stage.
void MessagePage::AddMessage() {
  int row = 0;
  {
    EditTransaction edit(main_, project_, L"Add Load Message");
    StoreSelection();
    auto message = std::make_unique<LoadMessage>();
    // The counter runs 0, 1, 2, then wraps: the fourth new message gets "Loading" again.
    if (textCounter_ > 2) textCounter_ = 0;
    message->SetText(kNewTexts[textCounter_++]);
    message->SetFont(FontSpec(AppPreferences::Instance().defaultFont));
    message->AlignToDocument(project_.GetStage());
    row = project_.InsertLoadMessage(std::move(message), project_.GetLoadMessageCount());
    FillList();
  }
  // Selecting the new row happens after the edit's scope has closed. OnSelectionChanged then shows
  // the new message, and its own store of the old one has nothing left to change.
  SelectRow(row);
  OnSelectionChanged();
  // What is typed next is the new message's text: it replaces the one the message got.
  if (ControlRef field = text_.GetControlRef(); field != nullptr && field->Focus())
    host::ui::EditFocusedText(host::ui::TextEdit::kSelectAll);
}

// Nothing is removed without a selected row. A refused deletion ends the edit with nothing else
// done.
void MessagePage::RemoveMessage() {
  const int row = list_.GetSelectedRow();
  if (row < 0) return;
  {
    EditTransaction edit(main_, project_, L"Remove Load Message");
    if (!project_.DeleteLoadMessage(row)) return;
    selection_ = nullptr;
    FillList();
  }
  // The row above the removed one is selected. Removing row 3 selects row 2; removing row 0
  // selects the new row 0. When no rows are left, none is selected and the fields are cleared.
  SelectRow(row > 0 ? row - 1 : 0);
  OnSelectionChanged();
}

// The effect chosen in the popup is stored as its own edit before the panel opens, so the panel
// works on that effect. Each time the panel's settings are applied, they become a further "Text
// Effect" edit.
void MessagePage::ShowEffectProperties() {
  if (selection_ == nullptr) return;
  {
    EditTransaction edit(main_, project_, L"Text Effect");
    if (TextEffect* effect = project_.GetTextEffectLibrary().Get(effect_.GetSelectedItem()))
      selection_->SetTextEffect(effect);
  }
  TextEffect* effect = selection_->GetTextEffect();
  if (effect == nullptr || !effect->HasSettings()) return;
  properties_.Run(GetMainNib(), GetWindowRef(), *effect, *selection_, [this] {
    EditTransaction edit(main_, project_, L"Text Effect");
    return properties_.ApplyPanel();
  });
}

// --- field commits ---

bool MessagePage::OnControlChange(ControlRef hit, ControlRef previous) {
  // Acts only when there is no hit control, a previous control, a selected message, and a field
  // that LeftAsShown does not report. Then the field that focus left is committed as one edit,
  // under the name its row in the table gives it.
  if (hit != nullptr || previous == nullptr || selection_ == nullptr || LeftAsShown(previous)) return false;
  const struct {
    EditTextField* field;
    const wchar_t* name;
  } fields[] = {{&text_, L"Message Text"},      {&alpha_, L"Alpha"},           {&x_, L"Message Position"},
                {&y_, L"Message Position"},     {&tracking_, L"Tracking"},     {&leading_, L"Leading"},
                {&start_, L"Message Timing"},   {&end_, L"Message Timing"},    {&rotation_, L"Message Rotation"},
                {&skew0_, L"Message Rotation"}, {&skew1_, L"Message Rotation"}};
  for (const auto& f : fields) {
    if (f.field->GetControlRef() != previous) continue;
    EditTransaction edit(main_, project_, f.name);
    CommitField(*f.field);
    return true;
  }
  return false;
}

// Stores one field into the selected message. It returns false only when Refuse has turned the
// value down. A number equal to the stored one is not passed to its setter, so a value the file
// gave outside the range stays.
bool MessagePage::CommitField(EditTextField& field) {
  LoadMessage& m = *selection_;
  if (&field == &text_) {
    m.SetText(text_.GetTextString());
    shownText_ = text_.GetTextString();
    // The list's first column shows the text, so the row is rebuilt.
    FillList();
  } else if (&field == &x_) {
    if (x_.GetInt() != m.GetX() && !m.SetX(x_.GetInt()))
      return Refuse(x_, kMessageXText, false, m.GetXMin(), m.GetXMax()), false;
  } else if (&field == &y_) {
    if (y_.GetInt() != m.GetY() && !m.SetY(y_.GetInt()))
      return Refuse(y_, kMessageYText, false, m.GetYMin(), m.GetYMax()), false;
  } else if (&field == &leading_) {
    if (leading_.GetInt() != m.GetLeading() && !m.SetLeading(leading_.GetInt()))
      return Refuse(leading_, kMessageLeadingText, false, m.GetLeadingMin(), m.GetLeadingMax()), false;
  } else if (&field == &tracking_) {
    if (tracking_.GetInt() != m.GetTracking() && !m.SetTracking(tracking_.GetInt()))
      return Refuse(tracking_, kMessageTrackingText, false, m.GetTrackingMin(), m.GetTrackingMax()), false;
  } else if (&field == &alpha_) {
    if (alpha_.GetInt() != m.GetAlpha() && !m.SetAlpha(alpha_.GetInt()))
      return Refuse(alpha_, kMessageAlphaText, false, m.GetAlphaMin(), m.GetAlphaMax()), false;
  } else if (&field == &start_) {
    // A field that still shows the stored value stores nothing.
    if (!Edited(start_)) return true;
    // The start popup's current item decides whether the field is read as seconds or as a
    // percentage.
    if (startType_.GetSelectedItem() == 0) {
      if (!m.SetStartTime(FieldMilliseconds(start_)))
        return Refuse(start_, kMessageStartTimeText, true, m.GetStartTimeMin() / 1000.0, m.GetStartTimeMax() / 1000.0),
               false;
    } else if (!m.SetStartPercent(start_.GetInt())) {
      return Refuse(start_, kMessageStartPercentText, false, m.GetStartPercentMin(), m.GetStartPercentMax()), false;
    }
    // The field and the list show what was stored: a time in whole milliseconds.
    ShowStart();
    // The list's second column shows the start, so it is rebuilt.
    FillList();
  } else if (&field == &end_) {
    if (!Edited(end_)) return true;
    if (endKind_ == kEndTime) {
      if (!m.SetEndTime(FieldMilliseconds(end_)))
        return Refuse(end_, kMessageEndTimeText, true, m.GetEndTimeMin() / 1000.0, m.GetEndTimeMax() / 1000.0), false;
    } else if (!m.SetEndPercent(end_.GetInt())) {
      return Refuse(end_, kMessageEndPercentText, false, m.GetEndPercentMin(), m.GetEndPercentMax()), false;
    }
    ShowEnd();
  } else if (&field == &rotation_) {
    if (Edited(rotation_)) m.SetSkew(rotation_.GetReal());
    // What the field now holds becomes the unchanged text, so leaving the field again stores
    // nothing.
    shownRotation_ = rotation_.GetTextString();
  } else if (&field == &skew0_) {
    if (Edited(skew0_)) m.SetSkew0(skew0_.GetReal());
    shownSkew0_ = skew0_.GetTextString();
  } else if (&field == &skew1_) {
    if (Edited(skew1_)) m.SetSkew1(skew1_.GetReal());
    shownSkew1_ = skew1_.GetTextString();
  }
  return true;
}
