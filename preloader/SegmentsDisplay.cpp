#include "preloader/SegmentsDisplay.h"

#include <algorithm>
#include <set>

#include "platform/TextConversions.h"
#include "preloader/BuildContext.h"
#include "preloader/DisplayArtwork.h"
#include "preloader/DisplayScripts.h"
#include "preloader/ProjectTypes.h"
#include "preloader/ScriptWriter.h"
#include "script/ScriptCompiler.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/MovieVariableReader.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfBasicRecords.h"
#include "swf/SwfFileWriter.h"
#include "swf/Twips.h"

using V = ScriptValue;

void SegmentsDisplay::ResetSegments() {
  maxSegs_ = 5;
  hgap_ = 0;
  segWidth_ = segHeight_ = endWidth_ = 0;
  animateSegs_ = animateBsegs_ = hgapEditable_ = ldrbgPresent_ = false;
}

int32_t SegmentsDisplay::UsedSegs() const { return std::clamp(maxSegs_, GetMaxSegsMin(), GetMaxSegsMax()); }

int32_t SegmentsDisplay::UsedGap() const {
  // A gap of -seg_width or less would stack the segments or run them backwards.
  return std::clamp(hgap_, 1 - std::max(segWidth_, 0), GetWidthMax());
}

bool SegmentsDisplay::SetMaxSegs(int32_t count) {
  if (count < GetMaxSegsMin() || count > GetMaxSegsMax()) return false;
  if (count != maxSegs_) {
    maxSegs_ = count;
    SetChanged(true);
  }
  return true;
}

bool SegmentsDisplay::SetHgap(int32_t gap) {
  if (gap <= -segWidth_ || gap > GetWidthMax()) return false;
  if (gap != hgap_) {
    hgap_ = gap;
    SetChanged(true);
  }
  return true;
}

int32_t SegmentsDisplay::DescriptionSpan(int32_t segWidth, int32_t endWidth, int32_t count, int32_t gap) {
  if (endWidth == 0) return segWidth + (segWidth + gap) * (count - 1);
  // With an end piece the gap and the count are added once, as the library movies expect.
  return endWidth + (count - 1) * segWidth + gap + count - 1;
}

int32_t SegmentsDisplay::ScaleSpan(int32_t segWidth, int32_t endWidth, int32_t count, int32_t gap) {
  if (endWidth <= 0) return segWidth + (segWidth + gap) * (count - 1);
  return endWidth + (segWidth + gap) * (count - 1);
}

int64_t SegmentsDisplay::RowWidth(int32_t count) const {
  return static_cast<int64_t>(ScaleSpan(segWidth_, endWidth_, count, UsedGap())) + GetBaseWidth() - segWidth_;
}

double SegmentsDisplay::GetXScale() const {
  // The row with the margins its artwork draws around one segment (base_width - seg_width),
  // which the background panel stretches under, is scaled to the display's width.
  const int64_t span = RowWidth(UsedSegs());
  if (span <= 0) return 1.0;
  return static_cast<double>(GetStoredWidth()) / static_cast<double>(span);
}

void SegmentsDisplay::ReadTypeDescription(const MovieVariableReader& reader) {
  ColorPairDisplay::ReadTypeDescription(reader);
  endWidth_ = 0;
  segWidth_ = GetBaseWidth();
  segHeight_ = GetBaseHeight();
  reader.GetDecimal(L"seg_width", segWidth_);
  reader.GetDecimal(L"seg_height", segHeight_);
  reader.GetDecimal(L"end_width", endWidth_);
  WideString text;
  if (reader.GetValue(L"animate_segs", text) && CompareWideNoCase(text, L"true") == 0) animateSegs_ = true;
  if (reader.GetValue(L"animate_bsegs", text) && CompareWideNoCase(text, L"true") == 0) animateBsegs_ = true;
  hgap_ = 0;
  hgapEditable_ = reader.GetDecimal(L"var_hgap", hgap_);
  // The first width of the display is the whole row's; reading it is no change by the user.
  const bool changed = IsChanged();
  const int64_t width =
      static_cast<int64_t>(DescriptionSpan(segWidth_, endWidth_, UsedSegs(), UsedGap())) + GetBaseWidth() - segWidth_;
  SetWidth(static_cast<int32_t>(std::clamp<int64_t>(width, GetWidthMin(), GetWidthMax())));
  SetChanged(changed);
}

bool SegmentsDisplay::CheckDescription(std::string& why) const {
  if (!PreloaderDisplay::CheckDescription(why)) return false;
  if (segWidth_ < 1 || segWidth_ > GetWidthMax()) {
    why = "its seg_width must lie within 1 to 5000 pixels";
    return false;
  }
  if (endWidth_ < 0 || endWidth_ > GetWidthMax()) {
    why = "its end_width must lie within 0 to 5000 pixels";
    return false;
  }
  if (hgap_ <= -segWidth_ || hgap_ > GetWidthMax()) {
    why = "its var_hgap must be above minus seg_width and at most 5000 pixels";
    return false;
  }
  return true;
}

bool SegmentsDisplay::ReadTypeXml(const XmlElement& element) {
  ColorPairDisplay::ReadTypeXml(element);
  projectxml::Attributes a;
  if (!a.Load(element)) return true;
  // Out-of-range values are left as read; the build brings them into range.
  a.Int("max_segs", maxSegs_);
  a.Int("hgap", hgap_);
  return true;
}

bool SegmentsDisplay::WriteTypeXml(XmlWriter& w) const {
  ColorPairDisplay::WriteTypeXml(w);
  projectxml::Int(w, L"max_segs", maxSegs_);
  projectxml::Int(w, L"hgap", hgap_);
  return true;
}

uint16_t SegmentsDisplay::BuildDefinitions(SwfFileWriter& writer, BuildContext& build) {
  ldrbgPresent_ = false;
  return ImportArtwork(writer, build);
}

bool SegmentsDisplay::AdjustArtwork(DisplayArtwork& artwork, const BuildContext& build) {
  // The movie would lose the animated load script without a word: say so.
  if (animateSegs_) {
    std::string why;
    if (!CompileLoadScript(AnimatedLoadScript(), build.GetVersion(), why)) buildWarnings_.push_back(why);
  }

  PlaceObject2Tag* progressPlace = artwork.FindPlacement(L"progress");
  DefineSpriteTag* progress = progressPlace != nullptr ? artwork.FindSprite(*progressPlace) : nullptr;
  if (progress == nullptr) return true;
  ldrbgPresent_ = DisplayArtwork::FindChildPlacement(*progress, L"ldrbg") != nullptr;

  const int32_t count = UsedSegs();
  const int32_t step = PixelsToTwips(int64_t{segWidth_} + UsedGap());
  std::set<int> depths;
  for (const auto& child : progress->Children()) {
    if (child->TagCode() == 26) depths.insert(static_cast<PlaceObject2Tag*>(child.get())->depth);
  }
  // A copy at a depth the artwork uses would replace that child in the player.
  auto depthFree = [&](int depth) {
    if (depths.count(depth) == 0) return true;
    buildError_ = "the clip \"progress\" of its library movie uses depth " + std::to_string(depth) +
                  ", which a copied segment needs";
    return false;
  };

  // The background slots, one fewer when the end piece closes the row.
  if (PlaceObject2Tag* first = DisplayArtwork::FindChildPlacement(*progress, L"bseg1")) {
    const int32_t slots = endWidth_ > 0 ? count - 1 : count;
    if (IsBgRecolored()) first->SetMultiplyColor(GetBgColor());
    const int32_t x0 = first->matrix ? first->matrix->translateX : 0;
    for (int32_t i = 1; i < slots; ++i) {
      if (!depthFree(i + 100)) return false;
    }
    for (int32_t i = 1; i < slots; ++i) {
      auto copy = std::make_unique<PlaceObject2Tag>(*first);
      copy->depth = static_cast<uint16_t>(i + 100);
      if (!copy->matrix) copy->SetMatrix(std::make_unique<SwfMatrix>());
      copy->matrix->translateX = x0 + i * step;
      copy->SetName(L"bseg" + std::to_wstring(i + 1));
      progress->AddTagToFirstFrame(std::move(copy), true);
    }
    if (PlaceObject2Tag* end = DisplayArtwork::FindChildPlacement(*progress, L"bsege")) {
      if (!end->matrix) end->SetMatrix(std::make_unique<SwfMatrix>());
      end->matrix->translateX = x0 + std::max(slots, 1) * step;
      if (IsBgRecolored()) end->SetMultiplyColor(GetBgColor());
    }
  }

  // The segments.
  if (PlaceObject2Tag* first = DisplayArtwork::FindChildPlacement(*progress, L"seg1")) {
    if (IsFgRecolored()) first->SetMultiplyColor(GetFgColor());
    for (int32_t d = 1; d < count; ++d) {
      if (!depthFree(d + 200)) return false;
    }
    for (int32_t d = 1; d < count; ++d) {
      auto copy = std::make_unique<PlaceObject2Tag>(*first);
      copy->depth = static_cast<uint16_t>(d + 200);
      if (!copy->matrix) copy->SetMatrix(std::make_unique<SwfMatrix>());
      copy->matrix->translateX += d * step;
      copy->SetName(L"seg" + std::to_wstring(d + 1));
      progress->AddTagToFirstFrame(std::move(copy), true);
    }
  }
  return true;
}

WideString SegmentsDisplay::AnimatedLoadScript() const {
  return L"maxw = " + std::to_wstring(UsedSegs()) +
         L";\n"
         L"_parent._parent.anm = maxw;\n"
         L"for ( i=1; i<=maxw; i++) {\n"
         L"myseg = eval( \"progress.seg\" + i);\n"
         L"myseg._visible = false;\n"
         L"myseg.shw = 0;\n"
         L"mybseg = eval( \"progress.bseg\" + i);\n"
         L"mybseg.shw = 0;\n"
         L"}\n";
}

std::unique_ptr<DoActionTag> SegmentsDisplay::CompileLoadScript(const WideString& text, int32_t version,
                                                                std::string& why) {
  std::unique_ptr<DoActionTag> actions = CompileScriptToDoAction(text, version);
  if (actions != nullptr && !actions->Actions().empty()) return actions;
  why = "has animated segments, but their load script gives no actions for SWF version " + std::to_string(version) +
        ": the movie neither counts nor hides its segments, and the row does not follow the load.";
  return nullptr;
}

void SegmentsDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext& build) {
  AttachLoadScript(placement, build.GetVersion());
  AttachFrameScript(placement);
}

// On load: maxw = the count, the loader's anm = maxw, every segment hidden.
void SegmentsDisplay::AttachLoadScript(PlaceObject2Tag& placement, int32_t version) {
  if (animateSegs_) {
    auto record = std::make_unique<ClipActionRecord>(kClipLoadEvent);
    std::string why;  // told as a build warning when the definitions were made
    record->SetActions(CompileLoadScript(AnimatedLoadScript(), version, why));
    placement.AddClipAction(std::move(record));
    return;
  }
  const int32_t count = UsedSegs();
  ScriptWriter load(ScriptWriter::ClipEvent(placement, kClipLoadEvent), nullptr);
  load.Pool({L"maxw", L"_parent", L"i", L"progress.seg"})
      .Push({V::Ref(L"maxw"), V::Int(count)})
      .Add<ActionSetVariable>();
  // The panel is stretched under the row as the row stands before the display's scale, which
  // then brings both to the display's width.
  const double ratio = static_cast<double>(RowWidth(count)) / GetBaseWidth();
  if (ldrbgPresent_ && ratio != 1.0) {
    load.Push({V::Inline(L"progress")})
        .Add<ActionGetVariable>()
        .Push({V::Inline(L"ldrbg")})
        .Add<ActionGetMember>()
        .Push({V::Inline(L"_xscale"), V::Dbl(ratio * 100)})
        .Add<ActionSetMember>();
  }
  load.Push({V::Inline(L"_parent._parent")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"anm"), V::Inline(L"maxw")})
      .Add<ActionGetVariable>()
      .Add<ActionSetMember>()
      .Push({V::Ref(L"i"), V::Int(1)})
      .Add<ActionSetVariable>();
  // Leave the loop when i > maxw. Below version 6 the player knows no Greater, so the test is
  // maxw < i there, the same length.
  ScriptWriter::Label loop, done;
  load.Land(loop);
  if (version >= 6) {
    load.Push({V::Ref(L"i")})
        .Add<ActionGetVariable>()
        .Push({V::Ref(L"maxw")})
        .Add<ActionGetVariable>()
        .Add<ActionGreater>();
  } else {
    load.Push({V::Ref(L"maxw")})
        .Add<ActionGetVariable>()
        .Push({V::Ref(L"i")})
        .Add<ActionGetVariable>()
        .Add<ActionLess2>();
  }
  load.Add<ActionNot>().Add<ActionNot>().If(done);
  AddSegmentVisible(load, L"progress.seg", false);
  AddNextSegment(load, loop, done);
}

// Every frame: segments 1..vis shown, the rest hidden; animated segments start their timeline
// once each time they appear.
void SegmentsDisplay::AttachFrameScript(PlaceObject2Tag& placement) {
  ScriptWriter frame(ScriptWriter::ClipEvent(placement, kClipEnterFrameEvent), nullptr);
  if (!animateSegs_) {
    frame.Pool({L"vis", L"_parent._parent", L"prcnt", L"maxw", L"i", L"progress.seg"});
    AddSegmentRowScript(frame, L"progress.seg");
    return;
  }
  const bool bsegs = animateBsegs_;
  if (!bsegs) {
    frame.Pool({L"vis", L"_parent._parent", L"prcnt", L"maxw", L"i", L"progress.seg", L"", L"shw"});
  } else {
    frame.Pool({L"vis", L"_parent._parent", L"prcnt", L"maxw", L"i", L"progress.seg", L"", L"shw", L"progress.bseg"});
  }
  // The clip `segment` + i becomes the target of what follows, until the target is reset.
  const auto target = [&frame](const wchar_t* segment) {
    frame.Push({V::Ref(segment), V::Ref(L"i")}).Add<ActionGetVariable>().Add<ActionAdd2>().Add<ActionSetTarget2>();
  };
  // The target's timeline plays when it was not shown before.
  const auto playOnce = [&frame] {
    ScriptWriter::Label shownBefore;
    frame.Push({V::Dbl(0.0), V::Ref(L"shw")})
        .Add<ActionGetVariable>()
        .Add<ActionEquals2>()
        .Add<ActionNot>()
        .If(shownBefore)
        .Push({V::Ref(L"shw"), V::Int(1)})
        .Add<ActionSetVariable>()
        .Add<ActionPlay>()
        .Land(shownBefore);
  };
  const auto shown = [&] {
    target(L"progress.seg");
    frame.Push({V::Ref(L""), V::Int(7), V::Bool(true)}).Add<ActionSetProperty>();
    playOnce();
    frame.Add<ActionSetTarget>(WideString());
    if (bsegs) {
      target(L"progress.bseg");
      playOnce();
      frame.Add<ActionSetTarget>(WideString());
    }
  };
  // Hidden: invisible, and ready to play again when it reappears.
  const auto hidden = [&] {
    target(L"progress.seg");
    frame.Push({V::Ref(L""), V::Int(7), V::Bool(false)})
        .Add<ActionSetProperty>()
        .Push({V::Ref(L"shw"), V::Dbl(0.0)})
        .Add<ActionSetVariable>()
        .Add<ActionSetTarget>(WideString());
    if (bsegs) {
      target(L"progress.bseg");
      frame.Push({V::Ref(L"shw"), V::Dbl(0.0)}).Add<ActionSetVariable>().Add<ActionSetTarget>(WideString());
    }
  };
  AddSegmentRowScript(frame, shown, hidden);
}
