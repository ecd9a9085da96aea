/*
 * Builds the scripts that two kinds of loader display add on top of ColorPairDisplay.
 * AnimationDisplay reads a count from var_anm and, when its artwork has a script that names anm,
 * sets _parent._parent.anm to that count on load. FrameBasedDisplay stops its progress clip on
 * load and, on each frame, sends it (or its ldrfg child) to the frame for the percentage in
 * _parent._parent.prcnt. It can also put colour-component variables at the start of progress.
 * AnimationDisplay's AttachScript depends on the flag its AdjustArtwork sets, so AdjustArtwork
 * must run first.
 */
#include "preloader/AnimatedDisplays.h"

#include <cmath>

#include "platform/TextConversions.h"
#include "preloader/DisplayArtwork.h"
#include "preloader/ScriptWriter.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/MovieVariableReader.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"

using V = ScriptValue;

void AnimationDisplay::ResetTypeDefaults() {
  ColorPairDisplay::ResetTypeDefaults();
  anmCount_ = 0;
}

void AnimationDisplay::ReadTypeDescription(const MovieVariableReader& reader) {
  ColorPairDisplay::ReadTypeDescription(reader);
  // Cleared before reading so that a count from an earlier description never survives; a count of
  // 0 or below writes no load script.
  anmCount_ = 0;
  reader.GetDecimal(L"var_anm", anmCount_);
}

bool AnimationDisplay::AdjustArtwork(DisplayArtwork& artwork, const BuildContext& build) {
  if (!ColorPairDisplay::AdjustArtwork(artwork, build)) return false;
  // With no count there is nothing to wait for, so the check passes; otherwise some script of the
  // artwork must name anm.
  artworkLowersAnm_ = anmCount_ <= 0 || artwork.ScriptsName("anm");
  if (!artworkLowersAnm_) {
    buildWarnings_.push_back(
        "declares var_anm, but no script of its artwork lowers anm: the loader does not wait "
        "for its animation.");
  }
  return true;
}

void AnimationDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext&) {
  if (anmCount_ <= 0 || !artworkLowersAnm_) return;
  // On load: _parent._parent.anm = anm_count.
  ScriptWriter load(ScriptWriter::ClipEvent(placement, kClipLoadEvent), nullptr);
  // ActionSetMember takes the object, then the member name, then the value: a var_anm of 3 gives
  // _parent._parent.anm = 3.
  load.Push({V::Inline(L"_parent._parent")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"anm"), V::Int(anmCount_)})
      .Add<ActionSetMember>();
}

void FrameBasedDisplay::ResetTypeDefaults() {
  ColorPairDisplay::ResetTypeDefaults();
  fgScript_ = bgScript_ = animateLdrfg_ = false;
}

void FrameBasedDisplay::ReadTypeDescription(const MovieVariableReader& reader) {
  fgScript_ = bgScript_ = animateLdrfg_ = false;
  WideString text;
  animateLdrfg_ = reader.GetValue(L"type_sub", text) && text == L"animate_ldrfg";
  if (reader.GetValue(L"var_fgcolor_as", text)) {
    fgScript_ = true;
    // Only the low 24 bits are kept as the colour.
    SetFgColor(static_cast<uint32_t>(ParseHexInt(text.c_str())) & 0xFFFFFF);
  }
  if (reader.GetValue(L"var_bgcolor_as", text)) {
    bgScript_ = true;
    SetBgColor(static_cast<uint32_t>(ParseHexInt(text.c_str())) & 0xFFFFFF);
  }
  // The plain forms come last: their values win when a movie declares both.
  ColorPairDisplay::ReadTypeDescription(reader);
}

namespace {

// prefix + "r", "g", "b" = each component of the colour (red in the low byte) as a whole
// percentage.
std::unique_ptr<DoActionTag> ColourVariables(const wchar_t* prefix, uint32_t colour) {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  const wchar_t* suffixes[] = {L"r", L"g", L"b"};
  for (int i = 0; i < 3; ++i) {
    // A component of 0x80 (128) gives trunc(50.19…) = 50, and one of 255 gives 100.
    const uint32_t component = (colour >> (8 * i)) & 0xFF;
    s.Push({V::Inline(WideString(prefix) + suffixes[i]),
            V::Int(static_cast<int32_t>(std::trunc(component / 255.0 * 100.0)))})
        .Add<ActionSetVariable>();
  }
  return actions;
}

}  // namespace

bool FrameBasedDisplay::AdjustArtwork(DisplayArtwork& artwork, const BuildContext& build) {
  PlaceObject2Tag* progressPlace = artwork.FindPlacement(L"progress");
  DefineSpriteTag* progress = progressPlace != nullptr ? artwork.FindSprite(*progressPlace) : nullptr;
  if (progress != nullptr) {
    // Each goes to the very start, so the background's script comes first.
    if (fgScript_) progress->AddTagToFirstFrame(ColourVariables(L"fg", GetFgColor()), true);
    if (bgScript_) progress->AddTagToFirstFrame(ColourVariables(L"bg", GetBgColor()), true);
  }
  return ColorPairDisplay::AdjustArtwork(artwork, build);
}

void FrameBasedDisplay::AttachScript(PlaceObject2Tag& placement, const BuildContext&) {
  // On load: progress.stop().
  ScriptWriter load(ScriptWriter::ClipEvent(placement, kClipLoadEvent), nullptr);
  // The argument count 0 goes below the object and method name, as ActionCallMethod expects;
  // ActionPop then drops the call's unused result.
  load.Push({V::Dbl(0.0), V::Inline(L"progress")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"stop")})
      .Add<ActionCallMethod>()
      .Add<ActionPop>();

  // Every frame: T.gotoAndStop(int(_parent._parent.prcnt * 100)); frame n stands for n
  // percent (the player shows frame 1 for 0).
  const wchar_t* timeline = animateLdrfg_ ? L"progress.ldrfg" : L"progress";
  // With type_sub set to animate_ldrfg, the frame script drives the ldrfg clip inside progress
  // instead of progress itself.
  ScriptWriter frame(ScriptWriter::ClipEvent(placement, kClipEnterFrameEvent), nullptr);
  // The pool lets each Ref below name one of these strings by its index. A prcnt of 0.42 gives
  // int(42.0), so the clip gets gotoAndStop(42).
  frame.Pool({L"_parent", L"prcnt", timeline, L"gotoAndStop"})
      .Push({V::Ref(L"_parent")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"_parent")})
      .Add<ActionGetMember>()
      .Push({V::Ref(L"prcnt")})
      .Add<ActionGetMember>()
      .Push({V::Int(100)})
      .Add<ActionMultiply>()
      .Add<ActionToInteger>()
      .Push({V::Int(1), V::Ref(timeline)})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"gotoAndStop")})
      .Add<ActionCallMethod>()
      .Add<ActionPop>();
}
