#include "app/DocumentPage.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "app/AppPreferences.h"
#include "app/BackgroundImageDialog.h"
#include "app/CommandTable.h"
#include "app/MainWindow.h"
#include "app/Signatures.h"
#include "app/UndoHistory.h"
#include "host/MainLoopQueue.h"
#include "host/ui/Control.h"
#include "host/ui/Event.h"
#include "platform/Paths.h"
#include "platform/TextConversions.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "swf/ControlTags.h"
#include "swf/SwfHeader.h"
#include "swf/SwfReader.h"
#include "swf/Twips.h"
#include "ui/EditTextField.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/NibReference.h"
#include "ui/SecondsField.h"
#include "ui/ToolkitDialogs.h"

namespace {

constexpr int kStageWidthText = 113, kStageHeightText = 114, kFpsText = 115, kNoTargetText = 116, kPercentText = 117;
constexpr int kEffectLengthText = 192;
constexpr int kMissingMergeTargetText = 128, kUnreadableTargetText = 129, kTargetNotFoundText = 10033;
constexpr int kMissingTargetHeading = 182, kNoTargetHeading = 10087, kUnreadableTargetHeading = 10088;
constexpr int kBackgroundDialogNumber = 2005;

// Tags looked through for the background colour before giving up.
constexpr int kMaxTagsBeforeBackground = 4096;

// The facts shown of a target (its header and the background colour among its first tags)
// are read from the head of its file: a large or compressed movie, or one in a slow folder,
// costs no more to look at than a small one.
constexpr size_t kTargetHeadBytes = 64 * 1024;

WideString TwoDecimals(double value) { return EditTextField::LocalNumberText(FormatFixedDecimals(value, 2)); }

// The buffer factor as its field shows it: exactly, with two decimals at least.
WideString BufferText(double factor) { return EditTextField::LocalNumberText(FormatExactDecimals(factor, 2)); }

// The frame rate as its field shows it: exactly, by the fewest decimals that give the float the
// project holds back ("29.97" for 29.97, not the digits of its double; "29.96875" for the rate a
// movie's header gives as 29.97; "12" for 12), in the person's locale.
WideString FpsText(float fps) {
  // The largest float has 39 integer digits, the smallest subnormal 149 decimals.
  char digits[200];
  const auto result = std::to_chars(digits, digits + sizeof digits, fps, std::chars_format::fixed);
  return EditTextField::LocalNumberText(WideString(std::wstring(digits, result.ptr)));
}

}  // namespace

class DocumentPage::SizingScope {
 public:
  explicit SizingScope(DocumentPage& page) : page_(page), was_(page.sizing_) { page.sizing_ = true; }
  ~SizingScope() { page_.sizing_ = was_; }
  SizingScope(const SizingScope&) = delete;
  SizingScope& operator=(const SizingScope&) = delete;

 private:
  DocumentPage& page_;
  bool was_;
};

bool DocumentPage::OnInitDialog() {
  AttachControl(document_page::kChooseTarget, browse_);
  AttachControl(document_page::kReadTargetAgain, sync_);
  AttachControl(document_page::kTargetWidth, targetWidth_);
  AttachControl(document_page::kTargetHeight, targetHeight_);
  AttachControl(document_page::kTargetRate, targetFps_);
  AttachControl(document_page::kTargetVersion, targetVersion_);
  AttachControl(document_page::kTargetSize, targetSize_);
  AttachControl(document_page::kTargetFrames, targetFrames_);
  AttachControl(document_page::kTargetPath, target_);
  AttachControl(document_page::kStageWidth, width_);
  AttachControl(document_page::kStageHeight, height_);
  AttachControl(document_page::kStageRate, fps_);
  AttachControl(document_page::kBackgroundColor, bgColor_);
  AttachControl(document_page::kBackgroundImage, bgImage_);
  AttachControl(document_page::kBackgroundImageSettings, bgSettings_);
  AttachControl(document_page::kPreloadSimple, simple_);
  AttachControl(document_page::kPreloadSmart, smart_);
  AttachControl(document_page::kPreloadPercent, percent_);
  AttachControl(document_page::kPreloadBuffer, buffer_);
  AttachControl(document_page::kTargetExternal7, external7_);
  AttachControl(document_page::kTargetExternal, external_);
  AttachControl(document_page::kTargetMerge, merge_);
  AttachControl(document_page::kLoopNoChange, noChange_);
  AttachControl(document_page::kLoopLoop, loop_);
  AttachControl(document_page::kLoopNoLoop, noLoop_);
  AttachControl(document_page::kProtectMovie, protect_);
  AttachControl(document_page::kCompressMovie, compress_);
  AttachControl(document_page::kBuiltSize, outputSizeLabel_);
  AttachControl(document_page::kRemovalEffect, effect_);
  AttachControl(document_page::kRemovalTime, effectTime_);

  PrepareFields({{&target_, EditTextField::kAnything},
                 {&width_, EditTextField::kInteger},
                 {&height_, EditTextField::kInteger},
                 {&fps_, EditTextField::kReal},
                 {&percent_, EditTextField::kInteger},
                 {&buffer_, EditTextField::kReal},
                 {&effectTime_, EditTextField::kReal}});
  FillRemovalEffects();
  ClearTargetInfo();
  return true;
}

void DocumentPage::FillRemovalEffects() {
  effect_.RemoveAllItems();
  const RemovalEffectLibrary& library = project_.GetRemovalEffectLibrary();
  for (int i = 0; i < library.GetCount(); ++i) {
    const RemovalEffect* effect = library.Get(i);
    effect_.AppendItem(effect != nullptr ? effect->GetName() : WideString());
  }
}

void DocumentPage::SetTargetInfoLabels(const WideString& text) {
  for (StaticText* label : {&targetWidth_, &targetHeight_, &targetFps_, &targetVersion_, &targetSize_, &targetFrames_})
    label->SetText(text, true);
}

void DocumentPage::ClearTargetInfo() {
  SetTargetInfoLabels(L"N/A");
  outputSizeLabel_.SetText(L"N/A", true);
}

// --- showing the project ---

void DocumentPage::SelectPreloadMode(bool smart) {
  simple_.SetSelected(!smart, true);
  smart_.SetSelected(smart, true);
  percent_.Enable(!smart);
  buffer_.Enable(smart);
}

void DocumentPage::SelectTargetType(int type) {
  external7_.SetSelected(type == kTargetExternal7, true);
  external_.SetSelected(type == kTargetExternal, true);
  merge_.SetSelected(type == kTargetMerge, true);
  // Only a movie carried inside the output can be told how to loop.
  const bool merged = type == kTargetMerge;
  for (RadioButton* button : {&noChange_, &loop_, &noLoop_}) button->Enable(merged);
}

void DocumentPage::SelectLoopType(int type) {
  noChange_.SetSelected(type == kLoopNoChange, true);
  loop_.SetSelected(type == kLoopLoop, true);
  noLoop_.SetSelected(type == kLoopNoLoop, true);
}

void DocumentPage::Refresh() {
  protect_.SetChecked(project_.GetProtect(), true);
  compress_.SetChecked(project_.GetCompress(), true);
  const bool imageOn = project_.GetBackgroundImage().IsEnabled();
  bgImage_.SetChecked(imageOn, true);
  bgSettings_.Enable(imageOn);
  target_.SetText(project_.GetTargetUrl(), true);
  ReadTargetInfo(project_.GetTargetUrl(), false);
  width_.SetInt(project_.GetTargetWidth(), true);
  height_.SetInt(project_.GetTargetHeight(), true);
  fps_.SetText(FpsText(project_.GetTargetFps()), true);
  bgColor_.SetColor(project_.GetBackgroundColor(), true);
  percent_.SetInt(project_.GetPercent(), true);
  buffer_.SetText(BufferText(project_.GetBufferFactor()), true);
  SelectPreloadMode(project_.GetPreloadMode() == kPreloadSmart);
  const int loopType = project_.GetTargetLoopType();
  SelectLoopType(loopType == kLoopLoop || loopType == kLoopNoLoop ? loopType : kLoopNoChange);
  const int targetType = project_.GetTargetType();
  SelectTargetType(targetType == kTargetExternal7 || targetType == kTargetExternal ? targetType : kTargetMerge);
  if (const RemovalEffect* effect = project_.GetRemovalEffect()) {
    const int index = project_.GetRemovalEffectLibrary().IndexOf(effect->GetName());
    if (index >= 0) effect_.SelectItem(index);
    effectTime_.SetText(MillisecondsAsSeconds(effect->GetDuration()), true);
  } else if (effect_.GetControlRef() != nullptr) {
    // A project without a removal effect: nothing is selected, so a commit keeps it so.
    effect_.GetControlRef()->SetValue(0);
    effectTime_.Clear(true);
  }
}

// --- storing the controls ---

bool DocumentPage::Commit(bool requireTarget) {
  // A commit made while the page itself changes the stage (the main window commits every
  // page first) stores the other controls only; the target was chosen already.
  const bool nested = sizing_;
  if (nested) requireTarget = false;
  if (!NumberFieldsRead()) return false;
  WindowRef window = GetWindowRef();

  project_.SetProtect(protect_.IsChecked());
  project_.SetCompress(compress_.IsChecked());
  project_.GetBackgroundImage().SetEnabled(bgImage_.IsChecked());

  const WideString target = TypedTarget();
  if (requireTarget && target.empty()) {
    ui::ShowErrorBoxById(window, kNoTargetHeading, kNoTargetText);
    return false;
  }
  project_.SetTargetUrl(target);

  // A refused value gives way to the stored one, so the next command does not meet it again. A
  // field not changed stores nothing: a value the file holds out of range is the build's to
  // refuse, never a reason to keep the window open.
  if (fps_.Edited() && !project_.SetTargetFps(static_cast<float>(fps_.GetReal()))) {
    RefuseFps();
    return false;
  }
  project_.SetBackgroundColor(bgColor_.GetColor());
  project_.SetPreloadMode(!simple_.IsSelected() && smart_.IsSelected() ? kPreloadSmart : kPreloadSimple);
  if (percent_.GetInt() != project_.GetPercent() && !project_.SetPercent(percent_.GetInt())) {
    Refuse(percent_, kPercentText, PreloaderData::GetPercentMin(), PreloaderData::GetPercentMax(),
           project_.GetPercent());
    return false;
  }
  // While the field still shows the stored factor, that stays as it is.
  if (buffer_.GetTextString() != BufferText(project_.GetBufferFactor())) project_.SetBufferFactor(buffer_.GetReal());

  if (external7_.IsSelected()) {
    project_.SetTargetType(kTargetExternal7);
  } else if (external_.IsSelected()) {
    project_.SetTargetType(kTargetExternal);
  } else if (merge_.IsSelected()) {
    // A movie to be carried inside the preloader must exist to build it; the project is kept
    // (and saved) whether it exists or not.
    if (requireTarget && !PathExists(project_.GetTargetUrl())) {
      const WideString& path = project_.GetTargetUrl();
      ui::ShowErrorBoxById(window, kMissingTargetHeading, kMissingMergeTargetText,
                           {std::wstring(GetFileName(path)), std::wstring(MakeAbsolutePath(path))});
      return false;
    }
    project_.SetTargetType(kTargetMerge);
  } else {
    project_.SetTargetType(kTargetExternal);
  }
  if (noChange_.IsSelected())
    project_.SetTargetLoopType(kLoopNoChange);
  else if (loop_.IsSelected())
    project_.SetTargetLoopType(kLoopLoop);
  else if (noLoop_.IsSelected())
    project_.SetTargetLoopType(kLoopNoLoop);
  if (!StoreRemovalEffect()) return false;

  if (nested) return true;
  // Each side is checked by its own value: a side the field still shows stays as it is, in range
  // or not, so a good value typed for one side is taken while the other is out of range.
  const int width = width_.GetInt(), height = height_.GetInt();
  const bool widthTyped = width != project_.GetTargetWidth(), heightTyped = height != project_.GetTargetHeight();
  if (widthTyped && (width < PreloaderData::GetTargetWidthMin() || width > PreloaderData::GetTargetWidthMax())) {
    Refuse(width_, kStageWidthText, PreloaderData::GetTargetWidthMin(), PreloaderData::GetTargetWidthMax(),
           project_.GetTargetWidth());
    return false;
  }
  if (heightTyped && (height < PreloaderData::GetTargetHeightMin() || height > PreloaderData::GetTargetHeightMax())) {
    Refuse(height_, kStageHeightText, PreloaderData::GetTargetHeightMin(), PreloaderData::GetTargetHeightMax(),
           project_.GetTargetHeight());
    return false;
  }
  SizingScope sizing(*this);
  if (widthTyped && heightTyped) return project_.SetTargetSize(width, height);
  if (widthTyped) return project_.SetTargetWidth(width);
  if (heightTyped) return project_.SetTargetHeight(height);
  return true;
}

bool DocumentPage::StoreRemovalEffect() {
  const int index = effect_.GetSelectedItem();
  // Nothing selected: the project keeps its effect.
  if (index < 0) return true;
  RemovalEffect* effect = project_.GetRemovalEffectLibrary().Get(index);
  if (effect == nullptr) return true;
  const bool same = effect == project_.GetRemovalEffect();
  project_.SetRemovalEffect(effect);
  // While the field still shows the effect's duration, that stays.
  const WideString shown = effectTime_.GetTextString();
  if (same && shown == MillisecondsAsSeconds(effect->GetDuration())) return true;
  // A length outside the effect's range is refused like any other value: the field shows the
  // effect's own length again.
  const double seconds = effectTime_.GetReal();
  if (!(seconds * 1000.0 >= RemovalEffect::GetDurationMin() && seconds * 1000.0 <= RemovalEffect::GetDurationMax())) {
    ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, kEffectLengthText,
                         {RemovalEffect::GetDurationMin() / 1000.0, RemovalEffect::GetDurationMax() / 1000.0});
    effectTime_.SetText(MillisecondsAsSeconds(effect->GetDuration()), true);
    FocusAgain(effectTime_);
    return false;
  }
  effect->SetDuration(SecondsToMilliseconds(seconds));
  // The length as stored: whole milliseconds ("0.0155" typed is 0.015 s).
  effectTime_.SetText(MillisecondsAsSeconds(effect->GetDuration()), true);
  return true;
}

int32_t DocumentPage::SecondsToMilliseconds(double seconds) {
  // A duration is never negative.
  return std::max(0, ::SecondsToMilliseconds(seconds));
}

// --- the edits ---

bool DocumentPage::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  static constexpr EditCommand<DocumentPage> kCommands[] = {
      {document_page::kChooseTarget, nullptr, [](DocumentPage& p) { p.ChooseTarget(); }},
      // Reading the movie again may change the stage: an edit like any other.
      {document_page::kReadTargetAgain, L"Target Movie",
       [](DocumentPage& p) { p.ReadTargetInfo(p.TypedTarget(), true); }},
      // The button's picker has run before the page sees the click.
      {document_page::kBackgroundColor, L"Background Colour",
       [](DocumentPage& p) { p.project_.SetBackgroundColor(p.bgColor_.GetColor()); }},
      {document_page::kBackgroundImage, nullptr,
       [](DocumentPage& p) {
         const bool on = p.bgImage_.IsChecked();
         p.RunAsEdit(L"Background Image", [&] { p.project_.GetBackgroundImage().SetEnabled(on); });
         p.bgSettings_.Enable(on);
       }},
      {document_page::kBackgroundImageSettings, nullptr, [](DocumentPage& p) { p.ShowBackgroundImageDialog(); }},
      {document_page::kPreloadSimple, nullptr, [](DocumentPage& p) { p.ChoosePreloadMode(false); }},
      {document_page::kPreloadSmart, nullptr, [](DocumentPage& p) { p.ChoosePreloadMode(true); }},
      {document_page::kTargetExternal7, nullptr, [](DocumentPage& p) { p.ChooseTargetType(kTargetExternal7); }},
      {document_page::kTargetExternal, nullptr, [](DocumentPage& p) { p.ChooseTargetType(kTargetExternal); }},
      {document_page::kTargetMerge, nullptr, [](DocumentPage& p) { p.ChooseTargetType(kTargetMerge); }},
      {document_page::kLoopNoChange, nullptr, [](DocumentPage& p) { p.ChooseLoopType(kLoopNoChange); }},
      {document_page::kLoopLoop, nullptr, [](DocumentPage& p) { p.ChooseLoopType(kLoopLoop); }},
      {document_page::kLoopNoLoop, nullptr, [](DocumentPage& p) { p.ChooseLoopType(kLoopNoLoop); }},
      {document_page::kProtectMovie, L"Protect",
       [](DocumentPage& p) { p.project_.SetProtect(p.protect_.IsChecked()); }},
      {document_page::kCompressMovie, L"Compress",
       [](DocumentPage& p) { p.project_.SetCompress(p.compress_.IsChecked()); }},
      {document_page::kRemovalEffect, L"Removal Effect", [](DocumentPage& p) { p.StoreRemovalEffect(); }},
  };
  return RunCommand(kCommands, command, true);
}

void DocumentPage::ChoosePreloadMode(bool smart) {
  SelectPreloadMode(smart);
  EditTransaction edit(main_, project_, L"Preload Mode");
  project_.SetPreloadMode(smart ? kPreloadSmart : kPreloadSimple);
}

void DocumentPage::ChooseTargetType(TargetType type) {
  SelectTargetType(type);
  if (type == kTargetExternal7 || type == kTargetExternal) ShowExternalTargetNotice();
  EditTransaction edit(main_, project_, L"Target Type");
  project_.SetTargetType(type);
}

void DocumentPage::ChooseLoopType(TargetLoopType type) {
  SelectLoopType(type);
  EditTransaction edit(main_, project_, L"Looping");
  project_.SetTargetLoopType(type);
}

bool DocumentPage::OnControlChange(ControlRef hit, ControlRef previous) {
  (void)hit;
  if (previous != nullptr && !LeftAsShown(previous) && NumberFieldReads(previous)) ApplyField(previous);
  return false;
}

void DocumentPage::ApplyField(ControlRef field) {
  if (field == target_.GetControlRef()) {
    EditTransaction edit(main_, project_, L"Target Movie");
    // The facts shown are those of the movie named now ("N/A" when it can't be read), found
    // where the build finds it; the field shows the whole path the project keeps.
    const WideString path = TypedTarget();
    target_.SetText(path, true);
    ReadTargetInfo(path, false);
    project_.SetTargetUrl(path);
  } else if (field == width_.GetControlRef() || field == height_.GetControlRef()) {
    const bool isWidth = field == width_.GetControlRef();
    EditTextField& edited = isWidth ? width_ : height_;
    if (edited.GetInt() == (isWidth ? project_.GetTargetWidth() : project_.GetTargetHeight())) return;
    bool taken = false;
    {
      EditTransaction edit(main_, project_, L"Stage Size");
      SizingScope sizing(*this);
      taken = isWidth ? project_.SetTargetWidth(edited.GetInt()) : project_.SetTargetHeight(edited.GetInt());
    }
    if (!taken && isWidth) {
      Refuse(width_, kStageWidthText, PreloaderData::GetTargetWidthMin(), PreloaderData::GetTargetWidthMax(),
             project_.GetTargetWidth());
    } else if (!taken) {
      Refuse(height_, kStageHeightText, PreloaderData::GetTargetHeightMin(), PreloaderData::GetTargetHeightMax(),
             project_.GetTargetHeight());
    }
  } else if (field == fps_.GetControlRef()) {
    // The field shows the rate exactly: its text as shown (left by a click, Tab or Return) keeps
    // the rate as it is, and any other text is the rate typed.
    if (!fps_.Edited()) return;
    bool taken = false;
    {
      EditTransaction edit(main_, project_, L"Frame Rate");
      taken = project_.SetTargetFps(static_cast<float>(fps_.GetReal()));
    }
    if (!taken) {
      RefuseFps();
      return;
    }
    // The rate as the project holds it ("29.970001" typed is 29.97).
    fps_.SetText(FpsText(project_.GetTargetFps()), true);
  } else if (field == percent_.GetControlRef()) {
    if (percent_.GetInt() == project_.GetPercent()) return;
    bool taken = false;
    {
      EditTransaction edit(main_, project_, L"Preload Percent");
      taken = project_.SetPercent(percent_.GetInt());
    }
    if (!taken)
      Refuse(percent_, kPercentText, PreloaderData::GetPercentMin(), PreloaderData::GetPercentMax(),
             project_.GetPercent());
  } else if (field == buffer_.GetControlRef()) {
    if (buffer_.GetTextString() == BufferText(project_.GetBufferFactor())) return;
    {
      EditTransaction edit(main_, project_, L"Buffer Factor");
      project_.SetBufferFactor(buffer_.GetReal());
    }
    buffer_.SetText(BufferText(project_.GetBufferFactor()), true);
  } else if (field == effectTime_.GetControlRef()) {
    EditTransaction edit(main_, project_, L"Removal Effect");
    StoreRemovalEffect();
  }
}

WideString DocumentPage::TypedTarget() const {
  return ProjectFilePath(target_.GetTextString(), main_.GetDocumentPath());
}

void DocumentPage::Refuse(EditTextField& field, int text, int min, int max, int stored) {
  ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, text,
                       {static_cast<long long>(min), static_cast<long long>(max)});
  field.SetInt(stored, true);
  FocusAgain(field);
}

void DocumentPage::RefuseFps() {
  ui::ShowErrorBoxById(GetWindowRef(), ui::kRefusedHeading, kFpsText,
                       {static_cast<long long>(PreloaderData::GetTargetFpsMin()),
                        static_cast<long long>(PreloaderData::GetTargetFpsMax())});
  fps_.SetText(FpsText(project_.GetTargetFps()), true);
  FocusAgain(fps_);
}

void DocumentPage::FocusAgain(EditTextField& field) {
  ControlRef control = field.GetControlRef();
  if (control == nullptr) return;
  control->Focus();
  // A Tab that committed the field still moves the focus on once the page is done: the
  // focus comes back after it.
  std::weak_ptr<host::ui::Control> weak = control->shared_from_this();
  host::MainLoopQueue::Instance().Post([weak] {
    if (auto alive = weak.lock()) alive->Focus();
  });
}

void DocumentPage::ShowExternalTargetNotice() {
  bool& warn = AppPreferences::Instance().warnOnExternalTarget;
  uint8_t show = warn ? 1 : 0;
  RunNoticeDialog(L"IDD_WARNING_EXTERNAL_TARGET", GetWindowRef(), &show);
  warn = show != 0;
}

void DocumentPage::ShowBackgroundImageDialog() {
  // The stage in pixels, as the dialog fits the image to it.
  const BackgroundImageDialog::StageRect stage{0, 0, static_cast<int16_t>(project_.GetTargetHeight()),
                                               static_cast<int16_t>(project_.GetTargetWidth())};
  // Whatever the dialog stores is one edit; a dialog left with Cancel stores nothing.
  EditTransaction edit(main_, project_, L"Background Image");
  BackgroundImageDialog dialog(project_.GetBackgroundImage(), stage);
  dialog.DoModal(GetMainNib(), L"IDD_BGIMAGE_SETTINGS", GetWindowRef(), kBackgroundDialogNumber);
}

// --- the target movie ---

bool DocumentPage::ChooseTarget() {
  ui::FileTypeFilterList filters;
  filters.AddSwfMovieFilters();
  ui::FileDialogOptions options;
  options.defaultExtension = L"swf";
  options.filters = &filters;
  ui::FileDialogResult reply;
  ui::OpenFileDialog chooser;
  if (!chooser.Run(reply, GetWindowRef(), &options) || !reply.chosen) return false;
  bool read = false;
  {
    EditTransaction edit(main_, project_, L"Target Movie");
    read = ReadTargetInfo(reply.path, true);
  }
  if (read) {
    main_.AddRecentMovie(reply.path);
  } else {
    // The project keeps its target: the page shows that one again, with its facts.
    target_.SetText(project_.GetTargetUrl(), true);
    ReadTargetInfo(project_.GetTargetUrl(), false);
  }
  return read;
}

bool DocumentPage::ReadTargetInfo(const WideString& path, bool apply) {
  SwfReader reader;
  // The header is parsed; the tags are read one by one below, only as far as needed.
  if (path.empty() || !reader.LoadFileHead(path, kTargetHeadBytes)) {
    SetTargetInfoLabels(L"N/A");
    if (!apply) return false;
    // A file that is not there is told apart from one that is no movie, with where it was
    // looked for.
    if (!path.empty() && !PathExists(path)) {
      ui::ShowErrorBoxById(GetWindowRef(), kMissingTargetHeading, kTargetNotFoundText,
                           {std::wstring(GetFileName(path)), std::wstring(MakeAbsolutePath(path))});
    } else {
      ui::ShowErrorBoxById(GetWindowRef(), kUnreadableTargetHeading, kUnreadableTargetText, {std::wstring(path)});
    }
    return false;
  }
  const SwfHeader& header = reader.GetHeader();
  targetSize_.SetText(FormatByteSize(header.fileLength), true);
  targetFrames_.SetInt(header.frameCount, true);
  targetVersion_.SetInt(header.version, true);
  const WideString absolute = MakeAbsolutePath(path);
  target_.SetText(absolute, true);
  const int32_t width = TwipsToPixels(header.GetFrameWidth());
  const int32_t height = TwipsToPixels(header.GetFrameHeight());
  targetWidth_.SetInt(width, true);
  targetHeight_.SetInt(height, true);
  const float rate = header.frameRate;
  targetFps_.SetText(EditTextField::LocalNumberText(FormatFixedDecimals(rate, 1)) + L" fps", true);
  if (!apply) return true;

  // The movie becomes the target with its stage.
  project_.SetTargetUrl(absolute);
  project_.SetTargetOriginX(-TwipsToPixels(header.frameSize.xmin));
  project_.SetTargetOriginY(-TwipsToPixels(header.frameSize.ymin));
  width_.SetInt(width, true);
  height_.SetInt(height, true);
  {
    SizingScope sizing(*this);
    project_.SetTargetSize(width, height);  // a size beyond the stage's range is not taken
  }
  project_.SetTargetFps(rate);
  fps_.SetText(FpsText(project_.GetTargetFps()), true);
  for (int n = 0; n < kMaxTagsBeforeBackground; ++n) {
    std::unique_ptr<SwfTag> tag = reader.ReadNextTag();
    if (tag == nullptr || tag->TagCode() == kSwfTagEnd) break;
    if (tag->TagCode() == kSwfTagSetBackgroundColor) {
      const uint32_t color = static_cast<const SetBackgroundColorTag&>(*tag).GetColor();
      bgColor_.SetColor(color, true);
      project_.SetBackgroundColor(color);
      break;
    }
  }
  return true;
}

void DocumentPage::ShowOutputSize(uint64_t bytes) {
  outputSize_ = FormatByteSize(bytes);
  outputSizeLabel_.SetText(outputSize_, true);
}

void DocumentPage::ClearOutputSize() {
  outputSize_.clear();
  outputSizeLabel_.SetText(L"N/A", true);
}

WideString DocumentPage::FormatByteSize(uint64_t bytes) {
  if (bytes < 1024) return Utf8ToWide(std::to_string(bytes)) + L" bytes";
  if (bytes < 1024000) return TwoDecimals(static_cast<double>(bytes) / 1024.0) + L" KB";
  return TwoDecimals(static_cast<double>(bytes) / 1024000.0) + L" MB";
}
