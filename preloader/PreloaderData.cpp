/*
 * Holds and edits one preloader project: the stage and build settings, three owned lists (progress
 * messages, load messages, imports) each with a selected index, the background image, and pointers
 * to a display and a removal effect taken from the libraries this object owns. Setters and list
 * edits go through ChangeValue or the local helpers, which add to the shared modification counter.
 * A stage size change also realigns every placed part between the before-size and after-size
 * signals. ReadXml resets everything, reads the root attributes, then hands each child element to
 * a reader that appends entries in document order. WriteXml emits the same elements in a fixed
 * order, naming each part with the same place name its reading uses.
 */
#include "preloader/PreloaderData.h"

#include <algorithm>
#include <utility>

#include "platform/XmlText.h"
#include "swf/SwfFileInfo.h"

namespace {

// Clamps the requested index instead of rejecting it: zero or a negative index puts the element
// first, and an index at or past the end appends it. On a list of 3, index 7 gives at = 3 and
// returns 3, while index -2 gives 0. A null element returns -1 before anything is counted.
template <typename T>
int InsertInto(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> element, int index) {
  if (element == nullptr) return -1;
  size_t at = list.size();
  if (index <= 0) {
    at = 0;
  } else if (static_cast<size_t>(index) < list.size()) {
    at = static_cast<size_t>(index);
  }
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(element));
  // Counted only after the element is in the list, so a refused null element leaves the
  // modification counter unchanged.
  CountModification();
  return static_cast<int>(at);
}

// An index outside the list returns false without counting. The list's selection index is not
// adjusted here, so callers that keep a selection must update it themselves.
template <typename T>
bool DeleteFrom(std::vector<std::unique_ptr<T>>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return false;
  list.erase(list.begin() + index);
  CountModification();
  return true;
}

// Checks both bounds. The returned pointer stays owned by the list and is valid until that entry
// is erased or Reset clears the list.
template <typename T>
T* ElementOf(const std::vector<std::unique_ptr<T>>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

// Writes the selection through the reference and returns the list length, so the caller gets both
// from one call. An invalid index, such as 3 on a list of 3, sets the selection to -1 rather than
// keeping the old one.
template <typename T>
int SelectIn(const std::vector<std::unique_ptr<T>>& list, int index, int& selection) {
  selection = index >= 0 && static_cast<size_t>(index) < list.size() ? index : -1;
  return static_cast<int>(list.size());
}

// The readers append at this index.
constexpr int kAppend = 65535;

}  // namespace

// The libraries are filled before Reset because Reset looks up the removal effect named Remove, so
// the removal library must already hold its entries.
PreloaderData::PreloaderData() {
  textEffectLibrary_.Fill();
  removalEffectLibrary_.Fill();
  Reset();
}

PreloaderData::~PreloaderData() = default;

// Assigns fields directly rather than through the setters, so nothing is counted and no size
// signal fires. It also empties the number notes and spellings of the last document read. The skip
// button pointer and the libraries' entries are left as they are.
void PreloaderData::Reset() {
  targetUrl_.clear();
  targetWidth_ = 300;
  targetHeight_ = 200;
  targetXPos_ = targetYPos_ = 0;
  targetOriginX_ = targetOriginY_ = 0;
  backgroundColor_ = 0xFFFFFF;
  targetFps_ = 12.0f;
  preloadMode_ = kPreloadSimple;
  percent_ = 100;
  bufferFactor_ = 1.0;
  targetType_ = kTargetExternal7;
  forcedMinDisplayMsec_ = 0;
  loopType_ = kLoopNoChange;
  display_ = nullptr;
  unresolvedDisplay_.clear();
  numberNotes_.clear();
  numberSpellings_.clear();
  displayEnabled_ = false;
  skipButtonEnabled_ = false;
  preview_ = displayOnlyPreview_ = false;
  protect_ = false;
  compress_ = false;
  useRelativeSwfPath_ = false;
  lockRoot_ = true;
  backgroundImage_.Reset();
  // A new project starts with the removal library's entry named Remove chosen.
  removalEffect_ = removalEffectLibrary_.FindByName(L"Remove");
  progressMessages_.clear();
  loadMessages_.clear();
  imports_.clear();
  progressSelection_ = loadSelection_ = importSelection_ = -1;
}

// Any text is accepted, the empty string included, and the result is always true.
bool PreloaderData::SetTargetUrl(const WideString& url) {
  ChangeValue(targetUrl_, url);
  return true;
}

// Both sides are checked before anything is stored, so a pair with one bad side changes neither:
// 6000 by 200 returns false and keeps the old size.
bool PreloaderData::SetTargetSize(int32_t width, int32_t height) {
  if (width < GetTargetWidthMin() || width > GetTargetWidthMax() || height < GetTargetHeightMin() ||
      height > GetTargetHeightMax())
    return false;
  return StoreTargetSize(width, height);
}

// Only the new width is range-checked; the stored height is passed on to StoreTargetSize
// unchecked. SetTargetHeight does the same the other way round.
bool PreloaderData::SetTargetWidth(int32_t width) {
  if (width < GetTargetWidthMin() || width > GetTargetWidthMax()) return false;
  return StoreTargetSize(width, targetHeight_);
}

bool PreloaderData::SetTargetHeight(int32_t height) {
  if (height < GetTargetHeightMin() || height > GetTargetHeightMax()) return false;
  return StoreTargetSize(targetWidth_, height);
}

// An unchanged size returns true early, so neither signal fires and nothing is counted. The before
// signal is emitted while the old width and height are still stored, so listeners can read them.
// The display, the lists and the background image are realigned to the new stage before the after
// signal, so its listeners see the parts already placed.
bool PreloaderData::StoreTargetSize(int32_t width, int32_t height) {
  if (width == targetWidth_ && height == targetHeight_) return true;
  CountModification();
  beforeSizeChange_.Emit(this);
  targetWidth_ = width;
  targetHeight_ = height;
  // The display is optional and the lists may be empty, in which case the Align calls have nothing
  // to move.
  if (display_ != nullptr) display_->AlignToDocument(GetStage());
  AlignProgressMessages();
  AlignLoadMessages();
  AlignImports();
  backgroundImage_.FitToStage(GetStage());
  afterSizeChange_.Emit(this);
  return true;
}

bool PreloaderData::SetTargetOriginX(int32_t x) {
  ChangeValue(targetOriginX_, x);
  return true;
}

bool PreloaderData::SetTargetOriginY(int32_t y) {
  ChangeValue(targetOriginY_, y);
  return true;
}

// The accepted range comes from GetTargetFpsMin and GetTargetFpsMax, 1.0 to 120.0.
bool PreloaderData::SetTargetFps(float fps) {
  return ChangeValueInRange(targetFps_, fps, GetTargetFpsMin(), GetTargetFpsMax());
}

// No range check. The enum setters store the enum cast to int32_t, which is the type of these
// fields.
void PreloaderData::SetBackgroundColor(uint32_t color) { ChangeValue(backgroundColor_, color); }
void PreloaderData::SetPreloadMode(PreloadMode mode) { ChangeValue(preloadMode_, static_cast<int32_t>(mode)); }
void PreloaderData::SetTargetType(TargetType type) { ChangeValue(targetType_, static_cast<int32_t>(type)); }
void PreloaderData::SetTargetLoopType(TargetLoopType type) { ChangeValue(loopType_, static_cast<int32_t>(type)); }

bool PreloaderData::SetPercent(int32_t percent) {
  return ChangeValueInRange(percent_, percent, GetPercentMin(), GetPercentMax());
}

// No range is applied: any double, including zero or a negative one, is stored.
bool PreloaderData::SetBufferFactor(double factor) {
  ChangeValue(bufferFactor_, factor);
  return true;
}

void PreloaderData::SetProtect(bool on) { ChangeValue(protect_, on); }
void PreloaderData::SetCompress(bool on) { ChangeValue(compress_, on); }
void PreloaderData::SetUseRelativeSwfPath(bool on) { ChangeValue(useRelativeSwfPath_, on); }
void PreloaderData::SetLockRoot(bool on) { ChangeValue(lockRoot_, on); }
void PreloaderData::SetDisplayEnabled(bool on) { ChangeValue(displayEnabled_, on); }

void PreloaderData::SetDisplay(PreloaderDisplay* display) {
  // Choosing a display (or none) replaces a display that was saved but is not in the
  // library.
  if (ChangeValue(display_, display)) unresolvedDisplay_.clear();
}

void PreloaderData::SetRemovalEffect(RemovalEffect* effect) { ChangeValue(removalEffect_, effect); }

// Assigns directly, unlike the other setters: the preview flags are not counted, and WriteXml does
// not save them.
void PreloaderData::SetPreviewMode(bool preview, bool displayOnly) {
  preview_ = preview;
  displayOnlyPreview_ = displayOnly;
}

int PreloaderData::SelectProgressMessage(int index) { return SelectIn(progressMessages_, index, progressSelection_); }
int PreloaderData::SelectLoadMessage(int index) { return SelectIn(loadMessages_, index, loadSelection_); }
int PreloaderData::SelectImport(int index) { return SelectIn(imports_, index, importSelection_); }

ProgressMessage* PreloaderData::GetProgressMessage(int index) const { return ElementOf(progressMessages_, index); }
LoadMessage* PreloaderData::GetLoadMessage(int index) const { return ElementOf(loadMessages_, index); }
ImportItem* PreloaderData::GetImport(int index) const { return ElementOf(imports_, index); }

int PreloaderData::InsertProgressMessage(std::unique_ptr<ProgressMessage> message, int index) {
  return InsertInto(progressMessages_, std::move(message), index);
}

// The null check is needed here because the message is dereferenced before InsertInto would refuse
// it. A message without a text effect is given the library entry named None.
int PreloaderData::InsertLoadMessage(std::unique_ptr<LoadMessage> message, int index) {
  if (message == nullptr) return -1;
  if (message->GetTextEffect() == nullptr) message->SetTextEffect(textEffectLibrary_.FindByName(L"None"));
  return InsertInto(loadMessages_, std::move(message), index);
}

int PreloaderData::InsertImport(std::unique_ptr<ImportItem> item, int index) {
  return InsertInto(imports_, std::move(item), index);
}

bool PreloaderData::DeleteProgressMessage(int index) { return DeleteFrom(progressMessages_, index); }
bool PreloaderData::DeleteLoadMessage(int index) { return DeleteFrom(loadMessages_, index); }
bool PreloaderData::DeleteImport(int index) { return DeleteFrom(imports_, index); }

// Places each entry against the current stage. StoreTargetSize calls these three methods only
// after the new size is stored.
void PreloaderData::AlignProgressMessages() {
  for (auto& m : progressMessages_) m->AlignToDocument(GetStage());
}

void PreloaderData::AlignLoadMessages() {
  for (auto& m : loadMessages_) m->AlignToDocument(GetStage());
}

void PreloaderData::AlignImports() {
  for (auto& i : imports_) i->AlignToDocument(GetStage());
}

// The count is read before the reset, so with reset true the caller gets the count accumulated so
// far and the counter then starts again from 0.
int32_t PreloaderData::GetModificationCount(bool reset) {
  const int32_t count = PeekModificationCount();
  if (reset) ResetModificationCount();
  return count;
}

// A missing url or a header that cannot be read leaves targetVersion at 0, which has no effect on
// the maximum taken in GetSwfVersionForTarget.
int PreloaderData::GetSwfVersion() const {
  uint8_t targetVersion = 0;
  if (targetUrl_.empty() || !ReadSwfFileInfo(targetUrl_, nullptr, nullptr, nullptr, &targetVersion, nullptr, nullptr))
    targetVersion = 0;
  return GetSwfVersionForTarget(targetVersion);
}

// Starts at 7 for the kTargetExternal7 type and at 5 otherwise. It rises to 6 when any image
// import is not embedded, then takes the larger of that and the target's version. For example, a
// type other than kTargetExternal7 with one unembedded image import gives 6, which stays 6 for
// target version 4 and becomes 8 for target version 8.
int PreloaderData::GetSwfVersionForTarget(int targetVersion) const {
  int version = targetType_ == kTargetExternal7 ? 7 : 5;
  for (const auto& item : imports_) {
    if (item->GetSourceKind() == kImportSourceImage && !item->GetEmbedImage() && version <= 5) version = 6;
  }
  return std::max(version, targetVersion);
}

// --- document ---

bool PreloaderData::WriteXml(XmlWriter& w) const {
  using namespace projectxml;
  // Each element is written in the place its reading names (NumbersAsWritten).
  const WritingPlace project("");
  // The root attributes are written inside the opening tag, which stays open until " >" after the
  // last one. ReadXml looks attributes up by name, so their order here does not matter for
  // reading.
  w.WriteRaw(L"<preloader_data");
  Path(w, L"target_url", targetUrl_);
  Int(w, L"target_width", targetWidth_);
  Int(w, L"target_height", targetHeight_);
  Int(w, L"target_xpos", targetXPos_);
  Int(w, L"target_ypos", targetYPos_);
  Float(w, L"target_fps", targetFps_);
  UInt(w, L"bg_color", backgroundColor_);
  Bool(w, L"protect", protect_);
  Bool(w, L"compress", compress_);
  Bool(w, L"use_relative_swf_path", useRelativeSwfPath_);
  UInt(w, L"forced_min_display_msec", forcedMinDisplayMsec_);
  Bool(w, L"lock_root", lockRoot_);
  Word(w, L"type", preloadMode_, kPreloadModeWords);
  Int(w, L"percent", percent_);
  Double(w, L"buffer_factor", bufferFactor_);
  Word(w, L"target_type", targetType_, kTargetTypeWords);
  Word(w, L"target_loop_type", loopType_, kLoopTypeWords);
  w.WriteRaw(L" >\n");

  {
    const WritingPlace place("the background image");
    backgroundImage_.WriteXml(w);
  }

  // The removal element is always written. Its enable attribute records whether an effect is
  // chosen, and the effect's own attributes follow in the same tag only when there is one.
  w.WriteRaw(L"<preloader_fx_remove");
  Bool(w, L"enable", removalEffect_ != nullptr);
  if (removalEffect_ != nullptr) {
    const WritingPlace place("the removal effect");
    removalEffect_->WriteXml(w);
  }
  w.WriteRaw(L" />\n");

  // With no display resolved, the attributes kept from the last read are written back as text, so
  // a project whose display is missing from this library keeps it across a save.
  w.WriteRaw(L"<display");
  Bool(w, L"enable", displayEnabled_);
  if (display_ != nullptr) {
    const WritingPlace place("the display");
    display_->WriteXml(w);
  } else {
    for (const auto& [name, value] : unresolvedDisplay_) Text(w, name.c_str(), value);
  }
  w.WriteRaw(L" />\n");

  // Each list writes its stored selection, -1 included, as an attribute of the list element,
  // followed by one child per entry in list order. Place names count from 1, matching the reading
  // side.
  w.WriteRaw(L"<progress_messages");
  WriteListSelection(w, progressSelection_);
  w.WriteRaw(L" >\n");
  for (size_t i = 0; i < progressMessages_.size(); ++i) {
    const WritingPlace place("progress message " + std::to_string(i + 1));
    progressMessages_[i]->WriteXml(w);
  }
  w.WriteRaw(L"</progress_messages>\n");

  w.WriteRaw(L"<load_messages");
  WriteListSelection(w, loadSelection_);
  w.WriteRaw(L" >\n");
  for (size_t i = 0; i < loadMessages_.size(); ++i) {
    const WritingPlace place("load message " + std::to_string(i + 1));
    loadMessages_[i]->WriteXml(w);
  }
  w.WriteRaw(L"</load_messages>\n");

  w.WriteRaw(L"<imports");
  WriteListSelection(w, importSelection_);
  w.WriteRaw(L" >\n");
  for (size_t i = 0; i < imports_.size(); ++i) {
    const WritingPlace place("import " + std::to_string(i + 1));
    imports_[i]->WriteXml(w);
  }
  w.WriteRaw(L"</imports>\n");

  w.WriteRaw(L"</preloader_data>\n");
  return true;
}

// Uses only the writer, which is why it can be static. The place name "the list" matches the one
// ReadListSelection reads under.
void PreloaderData::WriteListSelection(XmlWriter& w, int selection) {
  const projectxml::WritingPlace place("the list");
  projectxml::Int(w, L"selection", selection);
}

// Compares against the decimal text of the current value, so a spelling is used only while the
// value still equals the one read. If a spelling was noted with taken "7" and written "007" and
// the value later becomes 8, this returns "8".
std::string PreloaderData::NumberAsWritten(const std::string& where, const char* attribute, int64_t value) const {
  const std::string decimal = std::to_string(value);
  for (const projectxml::NumberNote& spelling : numberSpellings_)
    if (spelling.where == where && spelling.attribute == attribute && spelling.taken == decimal)
      return spelling.written;
  return decimal;
}

// The noted value is narrowed to float before the equality test, because the frame rate is held as
// a float. A text that was read as a wider real still matches the stored float it rounds to.
std::string PreloaderData::RealAsWritten(const std::string& where, const char* attribute, float value) const {
  for (const projectxml::NumberNote& spelling : numberSpellings_) {
    if (spelling.where == where && spelling.attribute == attribute && static_cast<float>(spelling.TakenReal()) == value)
      return spelling.written;
  }
  return XmlFormatFloat(value);
}

// Reset comes first, so every attribute or element absent from the document keeps its new-project
// default and the lists start empty before entries are appended. The NumberNotes object is built
// over numberNotes_ and numberSpellings_ and lives for the whole read. Most attributes go straight
// into their fields, bypassing the setters' ranges and counting, so a width of 0 or a percent of
// 150 from a file is kept as read.
bool PreloaderData::ReadXml(const XmlElement& element) {
  Reset();
  const projectxml::NumberNotes notes(numberNotes_, numberSpellings_);
  const projectxml::ReadingPlace place("");
  projectxml::Attributes a;
  if (a.Load(element)) {
    WideString text;
    // Only target_url goes through its setter, which counts a change.
    if (a.Path("target_url", text)) SetTargetUrl(text);
    a.Int("target_width", targetWidth_);
    a.Int("target_height", targetHeight_);
    a.Int("target_xpos", targetXPos_);
    a.Int("target_ypos", targetYPos_);
    a.Int("percent", percent_);
    a.UInt("forced_min_display_msec", forcedMinDisplayMsec_);
    a.UInt("bg_color", backgroundColor_);
    a.Float("target_fps", targetFps_);
    a.Double("buffer_factor", bufferFactor_);
    a.Bool("protect", protect_);
    a.Bool("compress", compress_);
    a.Bool("use_relative_swf_path", useRelativeSwfPath_);
    a.Bool("lock_root", lockRoot_);
    a.Word("type", kPreloadModeWords, preloadMode_);
    a.Word("target_type", kTargetTypeWords, targetType_);
    // The older switch: present means loop, whatever its value; the newer attribute wins.
    if (a.Has("allow_target_loop")) loopType_ = kLoopLoop;
    a.Word("target_loop_type", kLoopTypeWords, loopType_);
  }

  // Children are dispatched by name and unknown names are skipped. A repeated list element appends
  // to the entries already read and overwrites that list's selection.
  for (const XmlElement& child : element.ChildElements()) {
    const WideString name = child.GetName();
    if (name == L"bg_image") {
      const projectxml::ReadingPlace place("the background image");
      backgroundImage_.ReadXml(child);
    } else if (name == L"preloader_fx_remove") {
      const projectxml::ReadingPlace place("the removal effect");
      ReadRemovalEffectXml(child);
    } else if (name == L"display") {
      const projectxml::ReadingPlace place("the display");
      ReadDisplayXml(child);
    } else if (name == L"progress_messages") {
      ReadProgressMessagesXml(child);
    } else if (name == L"load_messages") {
      ReadLoadMessagesXml(child);
    } else if (name == L"imports") {
      ReadImportsXml(child);
    }
  }
  return true;
}

// The chosen effect is stored first, null included, so an element the library cannot match clears
// the Remove default that Reset set. Only a found effect then reads its own attributes from the
// element.
bool PreloaderData::ReadRemovalEffectXml(const XmlElement& element) {
  RemovalEffect* effect = removalEffectLibrary_.ReadXml(element);
  SetRemovalEffect(effect);
  if (effect == nullptr) return false;
  effect->ReadXml(element);
  return true;
}

// An element without attributes or without enable is ignored, leaving the display unset as Reset
// left it. Otherwise the library looks the display up by name and, when it finds one, reads the
// element's attributes into that library entry.
bool PreloaderData::ReadDisplayXml(const XmlElement& element) {
  XmlAttributes attributes;
  XmlElement value;
  if (!element.GetAttributes(attributes) || !attributes.Find("enable", value)) return true;
  SetDisplayEnabled(value.GetBool());
  SetDisplay(preloaderLibrary_.ReadDisplayXml(element));
  // When the name is missing or unknown, every attribute except enable, the name included, is
  // copied in document order, so WriteXml can reproduce them.
  if (display_ == nullptr) {
    // A display this machine's library does not hold: keep what was saved, so that saving
    // again writes it back unchanged.
    unresolvedDisplay_.clear();
    WideString name, text;
    for (int i = 0; attributes.GetAt(i, name, text); ++i) {
      if (name != L"enable") unresolvedDisplay_.emplace_back(name, text);
    }
  }
  return true;
}

// The selection is taken as read, without checking it against the list length, which is not known
// yet because the entries are read after it. A missing attribute leaves the -1 that Reset set.
void PreloaderData::ReadListSelection(const XmlElement& element, int& selection) {
  const projectxml::ReadingPlace place("the list");
  projectxml::Attributes a;
  int32_t saved = -1;
  if (a.Load(element) && a.Int("selection", saved)) selection = saved;
}

// Each child element becomes one entry whatever its name. The place name uses the current count
// plus one, so the third entry read is named "progress message 3".
bool PreloaderData::ReadProgressMessagesXml(const XmlElement& element) {
  ReadListSelection(element, progressSelection_);
  for (const XmlElement& child : element.ChildElements()) {
    const projectxml::ReadingPlace place("progress message " + std::to_string(GetProgressMessageCount() + 1));
    auto message = std::make_unique<ProgressMessage>();
    message->ReadXml(child);
    InsertProgressMessage(std::move(message), kAppend);
  }
  return true;
}

// Load messages read their text effect through the library. InsertLoadMessage then gives "None" to
// any message left without one.
bool PreloaderData::ReadLoadMessagesXml(const XmlElement& element) {
  ReadListSelection(element, loadSelection_);
  for (const XmlElement& child : element.ChildElements()) {
    const projectxml::ReadingPlace place("load message " + std::to_string(GetLoadMessageCount() + 1));
    auto message = std::make_unique<LoadMessage>();
    message->ReadXml(child, textEffectLibrary_);
    InsertLoadMessage(std::move(message), kAppend);
  }
  return true;
}

// Reads imports the same way as the other lists: each child is appended at kAppend, so document
// order is kept.
bool PreloaderData::ReadImportsXml(const XmlElement& element) {
  ReadListSelection(element, importSelection_);
  for (const XmlElement& child : element.ChildElements()) {
    const projectxml::ReadingPlace place("import " + std::to_string(GetImportCount() + 1));
    auto item = std::make_unique<ImportItem>();
    item->ReadXml(child);
    InsertImport(std::move(item), kAppend);
  }
  return true;
}
