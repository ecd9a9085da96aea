/*
 * Tells whether a movie's first frame, the tags up to its first ShowFrame, starts an event sound
 * or the main timeline's stream sound. One pass over the main timeline notes both kinds of sound,
 * keeps each sprite definition by its id and stacks the ids of the sprites that placements put on
 * the stage. A second loop then takes ids off that stack and reads each sprite's first frame the
 * same way, pushing the sprites it places in turn. The set of ids already read keeps a sprite
 * placed many times, or inside itself, from being read twice.
 */
#include "preloader/TargetStartSounds.h"

#include <cstdint>
#include <map>
#include <set>

#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SwfTagCodes.h"

namespace {

// StartSound2 (version 9), which the program writes nowhere.
constexpr int kStartSound2 = 89;

bool IsPlacement(int code) {
  return code == kSwfTagPlaceObject || code == kSwfTagPlaceObject2 || code == kSwfTagPlaceObject3;
}

// The sprite a placement puts on the stage, or 0 when it moves what stands there.
uint16_t PlacedSprite(const SwfTag& tag) {
  const auto* place = dynamic_cast<const PlaceObjectTag*>(&tag);
  if (place == nullptr) return 0;
  if (const auto* place2 = dynamic_cast<const PlaceObject2Tag*>(place); place2 != nullptr && !place2->hasCharacter)
    return 0;
  return place->characterId;
}

}  // namespace

TargetStartSounds TargetStartSounds::OfFirstFrame(const std::vector<std::unique_ptr<SwfTag>>& tags) {
  TargetStartSounds sounds;
  std::map<uint16_t, const DefineSpriteTag*> sprites;
  std::vector<uint16_t> placed;
  for (const auto& tag : tags) {
    const int code = tag->TagCode();
    // Only tags before the first ShowFrame belong to frame 0, so the walk ends there.
    if (code == kSwfTagShowFrame) break;
    if (code == kSwfTagStartSound || code == kStartSound2) sounds.eventSound = true;
    if (code == kSwfTagSoundStreamBlock) sounds.streamSound = true;
    if (code == kSwfTagDefineSprite) {
      if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get()))
        sprites[sprite->GetCharacterId()] = sprite;
    } else if (IsPlacement(code)) {
      if (const uint16_t id = PlacedSprite(*tag); id != 0) placed.push_back(id);
    }
  }
  // The first frames of the sprites placed there, and of those they place in turn.
  std::set<uint16_t> read;
  // Only event sounds are looked for inside sprites, so the loop ends as soon as one is found:
  // nothing it reads later can change the result.
  while (!placed.empty() && !sounds.eventSound) {
    const uint16_t id = placed.back();
    placed.pop_back();
    const auto sprite = sprites.find(id);
    // A placed id that names no sprite defined in the first frame (a shape, a text or a later
    // sprite), or a sprite already read, is skipped.
    if (sprite == sprites.end() || !read.insert(id).second) continue;
    for (const auto& child : sprite->second->Children()) {
      const int code = child->TagCode();
      if (code == kSwfTagShowFrame) break;
      if (code == kSwfTagStartSound || code == kStartSound2) sounds.eventSound = true;
      if (IsPlacement(code)) {
        if (const uint16_t inner = PlacedSprite(*child); inner != 0) placed.push_back(inner);
      }
    }
  }
  return sounds;
}
