/*
 * Builds a text of every project value outside its allowed range, one line per value, each line
 * preceded by a line break and giving the place, the field, the value as the user sees it and the
 * range. Lines collects one place's lines under that place's prefix. ValuesOutOfRange checks the
 * stage, frame rate, percentage to load, removal effect, background image, display, progress
 * messages, load messages and imports in that order. Values the shown settings hide, such as the
 * position of a stage-aligned item, are not checked. An empty result means each checked value is
 * in range.
 */
#include "app/ValuesOutOfRange.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/PlatformFont.h"
#include "platform/TextConversions.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/SegmentsDisplay.h"
#include "preloader/TextEffect.h"
#include "ui/EditTextField.h"
#include "ui/SecondsField.h"

namespace {

// Both bounds are inclusive. The 32-bit arguments widen to 64 bits, so the comparisons cannot
// overflow.
bool Outside(int64_t value, int64_t minimum, int64_t maximum) { return value < minimum || value > maximum; }

// The lines of one place of the project: "Load message 1, " before each field's name.
class Lines {
 public:
  // where is the place name the project uses to find how the file writes an attribute. shown is
  // each line's prefix, empty for project-wide values.
  Lines(const PreloaderData& project, std::string where, std::wstring shown)
      : project_(project), where_(std::move(where)), shown_(std::move(shown)) {}

  // A whole number, shown as the file writes it.
  void Number(const wchar_t* field, const char* attribute, int32_t value, int32_t minimum, int32_t maximum) {
    if (!Outside(value, minimum, maximum)) return;
    // The value is shown as NumberAsWritten gives it for this place and attribute, then with the
    // user's decimal separator. The bounds are plain decimals.
    Add(field, EditTextField::LocalNumberText(Utf8ToWide(project_.NumberAsWritten(where_, attribute, value))),
        std::to_wstring(minimum), std::to_wstring(maximum));
  }
  // Milliseconds, shown in the seconds their field shows.
  void Time(const wchar_t* field, int32_t ms, int32_t minimum, int32_t maximum) {
    if (!Outside(ms, minimum, maximum)) return;
    // The check is in milliseconds, but the line shows seconds, as the field does.
    Add(field, MillisecondsAsSeconds(ms), MillisecondsAsSeconds(minimum), MillisecondsAsSeconds(maximum));
  }
  // A scale, shown in the whole percent its field shows.
  void Scale(const wchar_t* field, double scale, double minimum, double maximum) {
    // A NaN scale fails both comparisons and is listed.
    if (scale >= minimum && scale <= maximum) return;
    // Example: a scale of 0.004 becomes the percent 0. The bounds are cut toward zero, not
    // rounded: a bound of 0.015 shows as 1.
    const double percent = std::round(scale * 100.0);
    Add(field, EditTextField::LocalNumberText(FormatExactDecimals(percent, 0)),
        std::to_wstring(static_cast<int64_t>(minimum * 100.0)), std::to_wstring(static_cast<int64_t>(maximum * 100.0)));
  }
  const std::wstring& Text() const { return text_; }

 private:
  void Add(const wchar_t* field, const std::wstring& value, const std::wstring& minimum, const std::wstring& maximum) {
    // Example: where shown is "Import 2" and X is 5000 with bounds 0 and 4000, this adds "\nImport
    // 2, X: 5000 (0 to 4000)". With an empty prefix, the line starts at the field name.
    text_ += L"\n" + shown_ + (shown_.empty() ? L"" : L", ") + field + L": " + value + L" (" + minimum + L" to " +
             maximum + L")";
  }

  const PreloaderData& project_;
  std::string where_;
  std::wstring shown_;
  std::wstring text_;
};

// What a message's fields show, load messages' and progress messages' alike.
void MessageLines(Lines& lines, const TextMessage& m, bool tracked) {
  // The font size is held to the largest size the platform font measures.
  lines.Number(L"Font size", "font_size", m.GetFont().GetSize(), 0, PlatformFont::kMaxMeasuredSize);
  lines.Number(L"Alpha", "alpha", m.GetAlpha(), TextMessage::GetAlphaMin(), TextMessage::GetAlphaMax());
  // A message aligned to the stage stands where its alignment puts it.
  if (!m.GetAlignToDoc()) {
    lines.Number(L"X", "x", m.GetX(), TextMessage::GetXMin(), TextMessage::GetXMax());
    lines.Number(L"Y", "y", m.GetY(), TextMessage::GetYMin(), TextMessage::GetYMax());
  }
  // Load messages pass true; progress messages have no tracking line.
  if (tracked)
    lines.Number(L"Tracking", "tracking", m.GetTracking(), TextMessage::GetTrackingMin(),
                 TextMessage::GetTrackingMax());
  lines.Number(L"Leading", "leading", m.GetLeading(), TextMessage::GetLeadingMin(), TextMessage::GetLeadingMax());
}

// The start and the end that the element's popups choose.
void TimingLines(Lines& lines, const ShowTiming& t) {
  // Only the measure the start popup chooses is checked.
  if (t.GetStartType() == kStartPercent)
    lines.Number(L"Start percentage", "start_percent", t.GetStartPercent(), ShowTiming::GetStartPercentMin(),
                 ShowTiming::GetStartPercentMax());
  else
    lines.Time(L"Start time", t.GetStartTime(), ShowTiming::GetStartTimeMin(), ShowTiming::GetStartTimeMax());
  // An end of any other type, such as show till done, checks nothing.
  if (t.GetEndType() == kEndTime)
    lines.Time(L"End time", t.GetEndTime(), ShowTiming::GetEndTimeMin(), ShowTiming::GetEndTimeMax());
  if (t.GetEndType() == kEndPercent)
    lines.Number(L"End percentage", "end_percent", t.GetEndPercent(), ShowTiming::GetEndPercentMin(),
                 ShowTiming::GetEndPercentMax());
}

}  // namespace

std::wstring ValuesOutOfRange(const PreloaderData& project) {
  std::wstring text;
  {
    // Each place gets its own Lines, so its lines carry its prefix. The stage values use no place
    // name and no prefix.
    Lines lines(project, "", L"");
    lines.Number(L"Stage width", "target_width", project.GetTargetWidth(), PreloaderData::GetTargetWidthMin(),
                 PreloaderData::GetTargetWidthMax());
    lines.Number(L"Stage height", "target_height", project.GetTargetHeight(), PreloaderData::GetTargetHeightMin(),
                 PreloaderData::GetTargetHeightMax());
    text += lines.Text();
  }
  // As the builder reads it: a rate that is no number is outside too.
  const float fps = project.GetTargetFps();
  // The bounds are cast to whole numbers, so fractional bounds show cut toward zero.
  if (!(fps >= PreloaderData::GetTargetFpsMin() && fps <= PreloaderData::GetTargetFpsMax()))
    text += L"\nFrame rate: " +
            EditTextField::LocalNumberText(Utf8ToWide(project.RealAsWritten("", "target_fps", fps))) + L" (" +
            std::to_wstring(static_cast<long long>(PreloaderData::GetTargetFpsMin())) + L" to " +
            std::to_wstring(static_cast<long long>(PreloaderData::GetTargetFpsMax())) + L")";
  {
    // The percentage needs a new Lines because the frame rate line is appended directly between
    // the two blocks.
    Lines lines(project, "", L"");
    lines.Number(L"Percentage to load", "percent", project.GetPercent(), PreloaderData::GetPercentMin(),
                 PreloaderData::GetPercentMax());
    text += lines.Text();
  }
  // A project without a removal effect lists no length.
  if (const RemovalEffect* effect = project.GetRemovalEffect()) {
    Lines lines(project, "the removal effect", L"");
    lines.Time(L"Removal effect length", effect->GetDuration(), RemovalEffect::GetDurationMin(),
               RemovalEffect::GetDurationMax());
    text += lines.Text();
  }
  {
    const BackgroundImage& image = project.GetBackgroundImage();
    // The background image is checked whether or not it is used.
    Lines lines(project, "the background image", L"Background image");
    lines.Number(L"Quality", "quality", image.GetQuality(), BackgroundImage::GetQualityMin(),
                 BackgroundImage::GetQualityMax());
    lines.Number(L"Width", "width", image.GetWidth(), BackgroundImage::GetWidthMin(), BackgroundImage::GetWidthMax());
    lines.Number(L"Height", "height", image.GetHeight(), BackgroundImage::GetHeightMin(),
                 BackgroundImage::GetHeightMax());
    text += lines.Text();
  }
  if (const PreloaderDisplay* display = project.GetDisplay()) {
    Lines lines(project, "the display", L"Display");
    lines.Number(L"Width", "width", display->GetStoredWidth(), PreloaderDisplay::GetWidthMin(),
                 PreloaderDisplay::GetWidthMax());
    lines.Number(L"Height", "height", display->GetStoredHeight(), PreloaderDisplay::GetHeightMin(),
                 PreloaderDisplay::GetHeightMax());
    // A display aligned to the stage stands where its alignment puts it.
    if (!display->GetAlignToDoc()) {
      lines.Number(L"X", "x", display->GetX(), PreloaderDisplay::GetXMin(), PreloaderDisplay::GetXMax());
      lines.Number(L"Y", "y", display->GetY(), PreloaderDisplay::GetYMin(), PreloaderDisplay::GetYMax());
    }
    // The segments' fields; the build holds both to what it can draw.
    if (display->GetSettingsKind() == PreloaderDisplay::SettingsKind::kSegments) {
      // The cast relies on the settings kind just tested.
      const auto& segments = static_cast<const SegmentsDisplay&>(*display);
      lines.Number(L"Max Segments", "max_segs", segments.GetMaxSegs(), SegmentsDisplay::GetMaxSegsMin(),
                   SegmentsDisplay::GetMaxSegsMax());
      if (segments.IsHgapEditable())
        lines.Number(L"Spacing", "hgap", segments.GetHgap(), 1 - segments.GetSegWidth(),
                     SegmentsDisplay::GetWidthMax());
    }
    text += lines.Text();
  }
  for (int i = 0; i < project.GetProgressMessageCount(); ++i) {
    // Items are numbered from 1 for the user. The place name is lower case and the prefix
    // capitalised.
    const std::string n = std::to_string(i + 1);
    Lines lines(project, "progress message " + n, L"Progress message " + Utf8ToWide(n));
    MessageLines(lines, *project.GetProgressMessage(i), false);
    text += lines.Text();
  }
  for (int i = 0; i < project.GetLoadMessageCount(); ++i) {
    const std::string n = std::to_string(i + 1);
    const LoadMessage& m = *project.GetLoadMessage(i);
    Lines lines(project, "load message " + n, L"Load message " + Utf8ToWide(n));
    MessageLines(lines, m, true);
    TimingLines(lines, m);
    // Effect speed is checked only for a message whose effect has settings.
    if (m.GetTextEffect() != nullptr && m.GetTextEffect()->HasSettings())
      lines.Time(L"Effect speed", m.GetEffectSpeed(), LoadMessage::GetEffectSpeedMin(),
                 LoadMessage::GetEffectSpeedMax());
    text += lines.Text();
  }
  for (int i = 0; i < project.GetImportCount(); ++i) {
    const std::string n = std::to_string(i + 1);
    const ImportItem& item = *project.GetImport(i);
    Lines lines(project, "import " + n, L"Import " + Utf8ToWide(n));
    lines.Number(L"X", "x", item.GetX(), ImportItem::GetXMin(), ImportItem::GetXMax());
    lines.Number(L"Y", "y", item.GetY(), ImportItem::GetYMin(), ImportItem::GetYMax());
    lines.Number(L"Final width", "width_final", item.GetFinalWidth(), ImportItem::GetWidthMin(),
                 ImportItem::GetWidthMax());
    lines.Number(L"Final height", "height_final", item.GetFinalHeight(), ImportItem::GetHeightMin(),
                 ImportItem::GetHeightMax());
    lines.Scale(L"Width scale (%)", item.GetWidthScale(), ImportItem::GetWidthScaleMin(),
                ImportItem::GetWidthScaleMax());
    lines.Scale(L"Height scale (%)", item.GetHeightScale(), ImportItem::GetHeightScaleMin(),
                ImportItem::GetHeightScaleMax());
    // Quality is checked only for imports whose source is an image.
    if (item.GetSourceKind() == kImportSourceImage)
      lines.Number(L"Quality", "image_quality", item.GetImageQuality(), ImportItem::GetImageQualityMin(),
                   ImportItem::GetImageQualityMax());
    TimingLines(lines, item);
    text += lines.Text();
  }
  // Empty when no checked value is outside its range.
  return text;
}
