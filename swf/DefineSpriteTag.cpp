#include "swf/DefineSpriteTag.h"

#include <algorithm>

#include "swf/ControlTags.h"
#include "swf/DisplayListTags.h"
#include "swf/SwfRelocation.h"
#include "swf/SwfTagList.h"

namespace {

bool IsSoundTag(int code) {
  return code == kSwfTagStartSound || code == kSwfTagSoundStreamHead || code == kSwfTagSoundStreamBlock ||
         code == kSwfTagSoundStreamHead2;
}

}  // namespace

// Movies may hold a sprite a frame: a sprite stays within an 80-byte malloc chunk.
static_assert(sizeof(DefineSpriteTag) <= 72);

DefineSpriteTag::DefineSpriteTag(int id, uint16_t frames) : frameCount_(frames) { SetCharacterId(id); }

DefineSpriteTag::~DefineSpriteTag() = default;

bool DefineSpriteTag::IsAllowedChild(int code) {
  switch (code) {
    case kSwfTagEnd:
    case kSwfTagShowFrame:
    case kSwfTagFreeCharacter:
    case kSwfTagPlaceObject:
    case kSwfTagRemoveObject:
    case kSwfTagDoAction:
    case kSwfTagStartSound:
    case kSwfTagSoundStreamHead:
    case kSwfTagSoundStreamBlock:
    case kSwfTagPlaceObject2:
    case kSwfTagPlaceObject3:
    case kSwfTagRemoveObject2:
    case kSwfTagFrameLabel:
    case kSwfTagSoundStreamHead2:
    case kSwfTagDefineVideoStream:
    case kSwfTagVideoFrame: return true;
    default: return false;
  }
}

bool DefineSpriteTag::MovesWithSprite(int code) {
  switch (code) {
    case kSwfTagFreeCharacter:
    case kSwfTagPlaceObject:
    case kSwfTagRemoveObject:
    case kSwfTagStartSound:
    case kSwfTagPlaceObject2:
    case kSwfTagPlaceObject3:
    case kSwfTagRemoveObject2:
    case kSwfTagDefineVideoStream:
    case kSwfTagVideoFrame: return true;
    default: return false;
  }
}

std::unique_ptr<SwfTag> DefineSpriteTag::AddTag(std::unique_ptr<SwfTag> tag) {
  if (!tag || !IsAllowedChild(tag->TagCode())) return tag;
  if (tag->TagCode() == kSwfTagShowFrame && frameCount_ != 0xFFFF) ++frameCount_;
  Insert(children_.size(), std::move(tag));
  return nullptr;
}

void DefineSpriteTag::IndexShowFrames() {
  if (showFramesIndexed_) return;
  showFrameAt_.clear();
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i]->TagCode() == kSwfTagShowFrame) showFrameAt_.push_back(i);
  }
  showFramesIndexed_ = true;
}

void DefineSpriteTag::Insert(size_t at, std::unique_ptr<SwfTag> tag) {
  IndexShowFrames();
  // The ShowFrames from `at` on move up by one; they are the last ones, so the cost is that of
  // the insertion itself.
  size_t i = showFrameAt_.size();
  for (; i > 0 && showFrameAt_[i - 1] >= at; --i) ++showFrameAt_[i - 1];
  if (tag->TagCode() == kSwfTagShowFrame)
    showFrameAt_.insert(showFrameAt_.begin() + static_cast<std::ptrdiff_t>(i), at);
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), std::move(tag));
}

std::unique_ptr<SwfTag> DefineSpriteTag::AddTagToFrame(std::unique_ptr<SwfTag> tag, int frame) {
  if (frame < 0 || frame >= 0xFFFF) return tag;
  if (frameCount_ < frame + 1) {
    if (!children_.empty() && children_.back()->TagCode() == kSwfTagEnd) children_.pop_back();
    while (frameCount_ < frame + 1) {
      Insert(children_.size(), std::make_unique<ShowFrameTag>());
      ++frameCount_;
    }
  }
  if (!tag) return nullptr;
  // The ShowFrame that ends the frame is found by its place in the list, not by counting the
  // children before it: filling a long timeline tag by tag costs the same for every tag.
  IndexShowFrames();
  const auto wanted = static_cast<size_t>(frame);
  if (wanted >= showFrameAt_.size()) return tag;
  Insert(showFrameAt_[wanted], std::move(tag));
  return nullptr;
}

std::unique_ptr<SwfTag> DefineSpriteTag::AddTagToLastFrame(std::unique_ptr<SwfTag> tag) {
  IndexShowFrames();
  if (!showFrameAt_.empty() && showFrameAt_.back() != 0) {
    if (tag) Insert(showFrameAt_.back(), std::move(tag));
    return nullptr;
  }
  return AddTagToFrame(std::move(tag), 0);
}

std::unique_ptr<SwfTag> DefineSpriteTag::AddTagToFirstFrame(std::unique_ptr<SwfTag> tag, bool atStart) {
  if (!atStart) return AddTagToFrame(std::move(tag), 0);
  if (tag) Insert(0, std::move(tag));
  return nullptr;
}

void DefineSpriteTag::ClearTags() {
  children_.clear();
  showFrameAt_.clear();
  showFramesIndexed_ = true;
  readWithoutEnd_ = false;
  frameCount_ = 0;
  lowestDepth_.reset();
  highestDepth_.reset();
}

std::vector<std::unique_ptr<SwfTag>> DefineSpriteTag::TakeTags() {
  std::vector<std::unique_ptr<SwfTag>> taken;
  taken.swap(children_);
  showFrameAt_.clear();
  showFramesIndexed_ = true;
  return taken;
}

size_t DefineSpriteTag::Read(SwfReader& reader) {
  ClearTags();
  const size_t before = reader.GetPosition();
  characterId_ = reader.ReadU16();
  frameCount_ = reader.ReadU16();
  if (!reader.EnterSpriteNesting()) {
    // Too deep: the rest of the body is not read, and the reader knows why.
    reader.Skip(reader.GetRemaining());
    reader.SetOverrun(true);
    return reader.GetPosition() - before;
  }
  SwfReader children;
  children.ParseTags(&reader, 0);
  reader.LeaveSpriteNesting();
  children_ = children.TakeTags();
  // Read sprites are many and seldom grow: their lists hold no spare room, and where their
  // ShowFrames are is found only when a tag is added.
  children_.shrink_to_fit();
  showFramesIndexed_ = false;
  // A body without End keeps none: the player does not loop such a sprite.
  const auto* end = children_.empty() ? nullptr : dynamic_cast<const EndTag*>(children_.back().get());
  if (end != nullptr && end->addedAtEndOfData) {
    children_.pop_back();
    readWithoutEnd_ = true;
  }
  for (size_t i = 0; i < children_.size(); ++i) {
    const auto& child = children_[i];
    const auto* place = dynamic_cast<const PlaceObjectTag*>(child.get());
    if (place == nullptr) continue;
    const uint16_t depth = place->depth;
    lowestDepth_ = std::min(lowestDepth_.value_or(depth), depth);
    highestDepth_ = std::max(highestDepth_.value_or(depth), depth);
  }
  return reader.GetPosition() - before;
}

size_t DefineSpriteTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  // A modest reservation: most children are small, and the buffer grows as needed.
  body.Reserve(std::min<size_t>(children_.size() * 64 + 16, size_t{1} << 20));
  body.WriteU16(characterId_);
  body.WriteU16(frameCount_);
  for (const auto& child : children_) {
    if (writer.GetNoSound() && IsSoundTag(child->TagCode())) continue;
    child->Write(body);
  }
  if (!readWithoutEnd_ && (children_.empty() || children_.back()->TagCode() != kSwfTagEnd)) EndTag().Write(body);
  return WriteWithBody(writer, body, false);
}

void DefineSpriteTag::Relocate(int idDelta, int, int frameDelta) {
  characterId_ = RelocateCharacterId(characterId_, idDelta);
  for (const auto& child : children_) {
    if (MovesWithSprite(child->TagCode())) child->Relocate(idDelta, 0, frameDelta);
  }
}

bool DefineSpriteTag::CanRelocate(int idDelta, int, int frameDelta) const {
  if (!SwfU16Fits(characterId_, idDelta)) return false;
  return std::all_of(children_.begin(), children_.end(), [&](const std::unique_ptr<SwfTag>& child) {
    return !MovesWithSprite(child->TagCode()) || child->CanRelocate(idDelta, 0, frameDelta);
  });
}

// The ids of the timeline: what each child defines and names. The children's placements and
// depths belong to the sprite's own timeline, not to the one that holds the sprite.
void DefineSpriteTag::CollectReferences(SwfTagReferences& refs) const {
  for (const auto& child : children_) {
    uint16_t defined = 0;
    if (GetDefinedCharacterId(*child, defined)) refs.ids.push_back(defined);
    SwfTagReferences named;
    child->CollectReferences(named);
    refs.ids.insert(refs.ids.end(), named.ids.begin(), named.ids.end());
  }
}
