/*
 * Sorts a tag list in two ways. FrameTagSplitter::Split borrows the tags, groups them by frame,
 * and records each placed depth and defined id once. MovieToSpriteSplitter::Split takes ownership.
 * It keeps End, SetBackgroundColor and Protect for the movie and moves timeline tags into sprite_.
 * Every other tag goes to definitions_, while the smallest and largest nonzero ids they define or
 * name are tracked.
 */
#include "swf/TagListSplitters.h"

#include <algorithm>

#include "swf/DisplayListTags.h"
#include "swf/FontTags.h"

namespace {

void AddOnce(std::vector<uint16_t>& ids, uint16_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

void FrameTagSplitter::Split(const SwfTagList& tags) {
  // Starting with one empty frame gives tags before any ShowFrame a home. A ShowFrame opens a new
  // frame and becomes its first tag, so A, ShowFrame, B gives {A} and {ShowFrame, B}.
  frames_.assign(1, SwfTagRefs());
  depths_.clear();
  ids_.clear();
  for (const auto& item : tags) {
    SwfTag* tag = item.get();
    if (tag->TagCode() == kSwfTagShowFrame) frames_.emplace_back();
    frames_.back().push_back(tag);
    if (const auto* place = dynamic_cast<const PlaceObjectTag*>(tag)) AddOnce(depths_, place->depth);
    uint16_t id = 0;
    if (GetDefinedCharacterId(*tag, id)) AddOnce(ids_, id);
  }
}

void MovieToSpriteSplitter::Split(SwfTagList tags) {
  for (auto& tag : tags) {
    const int code = tag->TagCode();
    if (code == kSwfTagEnd || code == kSwfTagSetBackgroundColor || code == kSwfTagProtect) {
      movieTags_.push_back(std::move(tag));
      continue;
    }
    // The sprite takes the timeline: every tag it may hold but frame labels, which stay with the
    // definitions as video streams do; what it refuses is given back.
    if (code != kSwfTagFrameLabel && code != kSwfTagDefineVideoStream) {
      tag = sprite_->AddTag(std::move(tag));
      if (!tag) continue;
    }
    uint16_t id = 0;
    bool defines = GetDefinedCharacterId(*tag, id);
    // A DefineFontInfo counts by the font id it names, so that id widens the range too.
    if (const auto* info = dynamic_cast<const DefineFontInfoTag*>(tag.get())) {
      id = info->fontId;
      defines = true;
    }
    if (defines && id != 0) {
      // An id of 0 is skipped above, so a smallestId_ of 0 can only mean that no id has been seen
      // yet.
      smallestId_ = smallestId_ == 0 ? id : std::min(smallestId_, id);
      largestId_ = std::max(largestId_, id);
    }
    definitions_.push_back(std::move(tag));
  }
}
