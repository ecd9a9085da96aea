/*
 * Turns effect durations into frame counts and writes the frames by which the loader leaves the
 * main timeline. LeavingFrameCount and AddLeavingFrames use the same held-frame rule, so the count
 * predicted matches the ShowFrames written. ExitEffect tweens position and alpha through
 * TweenSpriteFrames, while FadeOutEffect places each alpha step itself. The library owns the six
 * effects and resolves them by name when reading XML.
 */
#include "preloader/RemovalEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/XmlDocument.h"
#include "platform/XmlWriter.h"
#include "preloader/MotionTween.h"
#include "preloader/ProjectTypes.h"
#include "swf/DisplayListTags.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SwfBasicRecords.h"
#include "swf/SwfFileWriter.h"

int32_t RemovalEffect::DurationToFrames(int32_t ms, double framesPerSecond) {
  const double frames = static_cast<double>(ms) / 1000.0 * framesPerSecond;
  // The negated test also catches NaN, so an overflowing or undefined product gives 0. For
  // example, 1500 ms at 24 fps is 1.5 × 24 = 36 frames.
  if (!(frames > -2147483648.0 && frames < 2147483648.0)) return 0;
  return static_cast<int32_t>(frames);
}

void RemovalEffect::AddExitFrames(SwfFileWriter&, uint16_t, int32_t, int32_t) {}

namespace {

// The frames the loader stands as it is before an effect of `exitFrames`.
int32_t HeldFrames(int32_t exitFrames) { return exitFrames < 2 ? 1 : 0; }

}  // namespace

// For 1000 ms at 24 fps this is 24 exit frames and 0 held frames, so 24. A null effect or "Remove"
// gives 0 + 1 = 1.
int32_t RemovalEffect::LeavingFrameCount(const RemovalEffect* effect, double framesPerSecond) {
  const int32_t exitFrames = effect == nullptr ? 0 : effect->ExitFrameCount(framesPerSecond);
  return exitFrames + HeldFrames(exitFrames);
}

void RemovalEffect::AddLeavingFrames(RemovalEffect* effect, SwfFileWriter& writer, uint16_t depth, int32_t x,
                                     int32_t y) {
  const int32_t exitFrames = effect == nullptr ? 0 : effect->ExitFrameCount(writer.GetFrameRate());
  // The held ShowFrame comes before the effect's frames, so the full display shows for one frame
  // before the loader goes.
  for (int32_t i = 0; i < HeldFrames(exitFrames); ++i) writer.AddTag(std::make_unique<ShowFrameTag>());
  if (effect != nullptr) effect->AddExitFrames(writer, depth, x, y);
}

int32_t TimedRemovalEffect::ExitFrameCount(double framesPerSecond) const {
  // A negative duration would give negative frames; the max makes it write none.
  return std::max(0, DurationToFrames(GetDuration(), framesPerSecond));
}

void ExitEffect::AddExitFrames(SwfFileWriter& writer, uint16_t depth, int32_t x, int32_t y) {
  const int32_t steps = ExitFrameCount(writer.GetFrameRate());
  TweenState state;
  state.flags = TweenState::kMove | TweenState::kColorTransform;
  // From where the loader stands (the stage origin unless the project moves it).
  state.startX = x;
  state.startY = y;
  // dx_ of -1 (Exit Left) puts the end half the stage width left of the start; dy_ moves the end
  // the same way vertically.
  state.endX = x + dx_ * (writer.GetStageWidth() / 2);
  state.endY = y + dy_ * (writer.GetStageHeight() / 2);
  // Only the alpha multipliers are set here: from fully opaque to fully transparent over the
  // tween.
  state.startColorMultiply[3] = 1.0;
  state.endColorMultiply[3] = 0.0;
  int frames = 0;
  TweenSpriteFrames(writer, state, depth, frames, steps, -80);
}

void FadeOutEffect::AddExitFrames(SwfFileWriter& writer, uint16_t depth, int32_t, int32_t) {
  const int32_t steps = ExitFrameCount(writer.GetFrameRate());
  double alpha = 1.0;
  for (int32_t i = 0; i < steps; ++i) {
    // With 4 steps the alpha goes 0.75, 0.5, 0.25, 0; the max keeps rounding from going below 0.
    // Zero steps write no frames.
    alpha = std::max(0.0, alpha - 1.0 / steps);
    auto place = std::make_unique<PlaceObject2Tag>();
    place->move = true;
    place->depth = depth;
    auto transform = std::make_unique<SwfCxformWithAlpha>();
    transform->SetAlphaMultiplier(alpha);
    place->SetColorTransform(std::move(transform));
    writer.AddTag(std::move(place));
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
}

bool RemovalEffect::WriteXml(XmlWriter& w) const {
  projectxml::Text(w, L"name", name_);
  projectxml::Int(w, L"duration", duration_);
  return true;
}

bool RemovalEffect::ReadXml(const XmlElement& element) {
  projectxml::Attributes a;
  int32_t ms = 0;
  // Without a duration attribute the effect keeps its current value.
  if (a.Load(element) && a.Int("duration", ms)) SetDuration(ms);
  return true;
}

void RemovalEffectLibrary::Fill() {
  // Clearing first keeps a second Fill at six entries. The push order fixes the indices used by
  // Get and IndexOf.
  effects_.clear();
  effects_.push_back(std::make_unique<RemovalEffect>());
  effects_.push_back(std::make_unique<ExitBottomEffect>());
  effects_.push_back(std::make_unique<ExitLeftEffect>());
  effects_.push_back(std::make_unique<ExitRightEffect>());
  effects_.push_back(std::make_unique<ExitTopEffect>());
  effects_.push_back(std::make_unique<FadeOutEffect>());
}

RemovalEffect* RemovalEffectLibrary::FindByName(const WideString& name) const {
  const int index = IndexOf(name);
  return index < 0 ? nullptr : effects_[static_cast<size_t>(index)].get();
}

int RemovalEffectLibrary::IndexOf(const WideString& name) const {
  for (size_t i = 0; i < effects_.size(); ++i)
    if (effects_[i]->GetName() == name) return static_cast<int>(i);
  return -1;
}

RemovalEffect* RemovalEffectLibrary::ReadXml(const XmlElement& element) const {
  projectxml::Attributes a;
  WideString name;
  // A missing name gives null, the same as an unknown one.
  if (!a.Load(element) || !a.Text("name", name)) return nullptr;
  return FindByName(name);
}

RemovalEffect* RemovalEffectLibrary::Get(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= effects_.size()) return nullptr;
  return effects_[static_cast<size_t>(index)].get();
}
