/*
 * Builds the clip scripts of the two bar displays and, for the segmented bar, rewrites its
 * artwork. For the segmented bar, ReadTypeDescription takes the segment width, CheckDescription
 * rejects a missing or out-of-range one, and AdjustArtwork recomputes pitch and count from the
 * current stored width before stretching the mask and copying segments. Its AttachScript writes
 * the count last computed into the load script as maxw. The continuous bar keeps no state of its
 * own: its scripts read the bar's drawn width at load and scale it every frame.
 */
#include "preloader/BarDisplays.h"

#include <cmath>

#include "platform/TextConversions.h"
#include "preloader/DisplayArtwork.h"
#include "preloader/DisplayScripts.h"
#include "preloader/ScriptWriter.h"
#include "swf/DefineSpriteTag.h"
#include "swf/MovieVariableReader.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/Twips.h"

using V = ScriptValue;

void HBarDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext&) {
  const int32_t width = GetStoredWidth();
  const int32_t height = GetStoredHeight();
  // On load: the display takes its size, maxw notes the bar's full width and the bar starts
  // empty.
  ScriptWriter load(ScriptWriter::ClipEvent(placement, kClipLoadEvent), nullptr);
  // In SWF's property numbering 8 is _width and 9 is _height; the empty target names the display
  // clip itself.
  load.Pool({L"", L"maxw", L"progress", L"ldrfg", L"_width"})
      .Push({V::Ref(L""), V::Int(8), V::Int(width)})
      .Add<ActionSetProperty>()
      .Push({V::Ref(L""), V::Int(9), V::Int(height)})
      .Add<ActionSetProperty>()
      .Push({V::Ref(L"maxw"), V::Ref(L"progress")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"ldrfg")})
      .Add<ActionGetMember>()
      .Push({V::Ref(L"_width")})
      .Add<ActionGetMember>()
      .Add<ActionSetVariable>();
  // The empty-bar script comes only after maxw has read ldrfg's drawn width; in the other order
  // maxw would hold the emptied width and the bar would never grow.
  AddEmptyBarScript(load);

  // Every frame: progress.ldrfg._width = maxw * prcnt.
  ScriptWriter frame(ScriptWriter::ClipEvent(placement, kClipEnterFrameEvent), nullptr);
  AddBarFillScript(frame);
}

void BarSegDisplay::ResetTypeDefaults() {
  segWidth_ = 0;
  segPitch_ = 40;
  segCount_ = 5;
}

void BarSegDisplay::ComputeSegments() {
  // A pitch below one pixel would divide by zero or count backwards.
  segPitch_ = std::max(1, segWidth_ + 2);
  const int32_t width = GetStoredWidth();
  segCount_ = width / segPitch_ + (width % segPitch_ != 0 ? 1 : 0);
}

void BarSegDisplay::ReadTypeDescription(const MovieVariableReader& reader) {
  // Cleared first so that a description without seg_width leaves 0, which CheckDescription then
  // rejects.
  segWidth_ = 0;
  reader.GetDecimal(L"seg_width", segWidth_);
  ComputeSegments();
}

bool BarSegDisplay::CheckDescription(std::string& why) const {
  if (!PreloaderDisplay::CheckDescription(why)) return false;
  if (segWidth_ < 1 || segWidth_ > GetWidthMax()) {
    why = "its seg_width must lie within 1 to 5000 pixels";
    return false;
  }
  return true;
}

bool BarSegDisplay::AdjustArtwork(DisplayArtwork& artwork, const BuildContext&) {
  // Recomputed here because the stored width may differ from the one in force when the description
  // was read.
  ComputeSegments();
  PlaceObject2Tag* progressPlace = artwork.FindPlacement(L"progress");
  DefineSpriteTag* progress = progressPlace != nullptr ? artwork.FindSprite(*progressPlace) : nullptr;
  // Artwork without these clips is left as it is and still accepted.
  if (progress == nullptr) return true;

  // The mask: the first placement with a clip depth, stretched to the display's width.
  for (const auto& child : progress->Children()) {
    if (child->TagCode() != kSwfTagPlaceObject2) continue;
    auto* mask = static_cast<PlaceObject2Tag*>(child.get());
    if (!mask->hasClipDepth) continue;
    if (!mask->matrix) mask->SetMatrix(std::make_unique<SwfMatrix>());
    SwfMatrix& m = *mask->matrix;
    // Example: an unscaled mask, base width 100 and stored width 250 give scaleX 2.5 (163840) and
    // scaleY 1 (65536); a zero scale counts as 1.
    const double sx = m.hasScale && m.scaleX != 0 ? m.scaleX / 65536.0 : 1.0;
    const double sy = m.hasScale && m.scaleY != 0 ? m.scaleY / 65536.0 : 1.0;
    const double stretch = static_cast<double>(GetStoredWidth()) / GetBaseWidth();
    m.scaleX = static_cast<int32_t>(std::trunc(sx * stretch * 65536.0 + 0.5));
    m.scaleY = static_cast<int32_t>(std::trunc(sy * 65536.0 + 0.5));
    m.hasScale = true;
    // Only the first clip-depth placement is stretched.
    break;
  }

  // The segments: seg2 to seg<count> copied from seg1, one pitch apart.
  PlaceObject2Tag* segsPlace = DisplayArtwork::FindChildPlacement(*progress, L"segs");
  DefineSpriteTag* segs = segsPlace != nullptr ? artwork.FindSprite(*segsPlace) : nullptr;
  if (segs == nullptr) return true;
  PlaceObject2Tag* first = DisplayArtwork::FindChildPlacement(*segs, L"seg1");
  if (first == nullptr) return true;
  // With a count of 1 no copies are made.
  for (int32_t m = 1; m < segCount_; ++m) {
    auto copy = std::make_unique<PlaceObject2Tag>(*first);
    // Copies take depths from 201 upward, clamped to 65535, and each moves right of seg1 by m
    // pitches, computed in 64 bits before conversion to twips.
    copy->depth = static_cast<uint16_t>(std::min(m + 200, 0xFFFF));
    copy->SetName(L"seg" + std::to_wstring(m + 1));
    if (!copy->matrix) copy->SetMatrix(std::make_unique<SwfMatrix>());
    copy->matrix->translateX += PixelsToTwips(int64_t{m} * segPitch_);
    segs->AddTagToFirstFrame(std::move(copy), true);
  }
  return true;
}

void BarSegDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext&) {
  // On load: maxw = the number of segments; the background takes the display's width.
  ScriptWriter load(ScriptWriter::ClipEvent(placement, kClipLoadEvent), nullptr);
  // maxw here counts segments rather than pixels, unlike the continuous bar's; the background is
  // widened by the script because the sprite keeps its natural width.
  load.Pool({L"maxw", L"progress.ldrfg", L"_width", L"progress.ldrbg"})
      .Push({V::Ref(L"maxw"), V::Int(segCount_)})
      .Add<ActionSetVariable>()
      .Push({V::Ref(L"progress.ldrbg")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"_width"), V::Int(GetStoredWidth())})
      .Add<ActionSetMember>();

  // Every frame: segments 1..vis shown, the rest hidden.
  ScriptWriter frame(ScriptWriter::ClipEvent(placement, kClipEnterFrameEvent), nullptr);
  // Pooled here before AddSegmentRowScript writes the row script into the same writer.
  frame.Pool({L"vis", L"_parent._parent", L"prcnt", L"maxw", L"i", L"progress.segs.seg"});
  AddSegmentRowScript(frame, L"progress.segs.seg");
}
