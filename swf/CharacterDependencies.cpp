/*
 * Works out which tags must travel with a character definition of a SWF tag list when it is
 * copied: bitmaps and JPEGTables for shapes, fonts for texts, and placed definitions with their
 * companion tags for buttons and sprites. MovieDefinitionIndex::Build walks the movie once and
 * files its tags by id, kind, font, button, depth and frame; CollectDependencies and the collector
 * overloads that take an index read only that index. KindOf and RoadOf sort tags in one place, so
 * every collector treats fonts, tags kept as bytes, buttons, sprites and other definitions alike.
 * Results keep first-insertion order with repeats dropped, through SwfTagSet, IdList and
 * AddUnique.
 */
#include "swf/CharacterDependencies.h"

#include <algorithm>

#include "swf/ButtonTags.h"
#include "swf/ControlTags.h"
#include "swf/DefineShapeTag.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/FontTags.h"
#include "swf/MorphShape.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/Shape.h"
#include "swf/ShapeStyles.h"
#include "swf/SoundTags.h"
#include "swf/TextTags.h"
#include "swf/VideoTags.h"

namespace {

// A static empty list, so FontTagsOf and ButtonExtrasOf can return a reference that stays valid
// when an id has no entry.
const SwfTagRefs kNoTags;

// Keeps an id at its first position; the linear search makes each call cost the length of the
// list.
void AddUnique(std::vector<uint16_t>& ids, uint16_t id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// An id set with the order of first insertion.
class IdList {
 public:
  void Add(uint16_t id) {
    // insert().second is false for an id already seen, so a repeat changes nothing: Add(5),
    // Add(3), Add(5) gives [5, 3].
    if (seen_.insert(id).second) ids_.push_back(id);
  }
  const std::vector<uint16_t>& Ids() const { return ids_; }

 private:
  std::vector<uint16_t> ids_;
  std::unordered_set<uint16_t> seen_;
};

// Tags kept as undecoded bytes are told apart by their dynamic type, whatever their tag code.
bool IsRaw(const SwfTag* tag) { return dynamic_cast<const RawTag*>(tag) != nullptr; }

// What a definition is to the walk, by its tag code: the one place that sorts tag codes.
enum class DefinitionKind { kOther, kFont, kText, kSound, kBitmap, kVideo, kShape, kButton, kSprite };

// DefineBitsJPEG4 counts as a bitmap here, while DefineFont4 is not listed and so falls to kOther.
DefinitionKind KindOf(int code) {
  switch (code) {
    case kSwfTagDefineFont:
    case kSwfTagDefineFont2:
    case kSwfTagDefineFont3: return DefinitionKind::kFont;
    case kSwfTagDefineText:
    case kSwfTagDefineText2:
    case kSwfTagDefineEditText: return DefinitionKind::kText;
    case kSwfTagDefineSound: return DefinitionKind::kSound;
    case kSwfTagDefineBits:
    case kSwfTagDefineBitsLossless:
    case kSwfTagDefineBitsJpeg2:
    case kSwfTagDefineBitsJpeg3:
    case kSwfTagDefineBitsLossless2:
    case kSwfTagDefineBitsJpeg4: return DefinitionKind::kBitmap;
    case kSwfTagDefineVideoStream: return DefinitionKind::kVideo;
    case kSwfTagDefineShape:
    case kSwfTagDefineShape2:
    case kSwfTagDefineShape3:
    case kSwfTagDefineShape4: return DefinitionKind::kShape;
    case kSwfTagDefineButton:
    case kSwfTagDefineButton2: return DefinitionKind::kButton;
    case kSwfTagDefineSprite: return DefinitionKind::kSprite;
    default: return DefinitionKind::kOther;
  }
}

// Where the walk takes a definition it meets: a font is not placed (fonts come with the texts
// that write with them); one kept as bytes goes as it is (whether it can be moved is for
// CanRelocateTagList); a button and a sprite place definitions of their own, which their
// collectors follow; anything else goes with what it needs before it (NeedsOf).
enum class Road { kFont, kAsIs, kButton, kSprite, kWithNeeds };

// The order of tests matters: a font is recognised by its code before the raw check, so a raw font
// still takes the font road; the button and sprite roads need decoded tag types.
Road RoadOf(const SwfTag* definition) {
  const DefinitionKind kind = KindOf(definition->TagCode());
  if (kind == DefinitionKind::kFont) return Road::kFont;
  if (IsRaw(definition)) return Road::kAsIs;
  if (dynamic_cast<const DefineButtonTag*>(definition) != nullptr) return Road::kButton;
  if (dynamic_cast<const DefineSpriteTag*>(definition) != nullptr) return Road::kSprite;
  return Road::kWithNeeds;
}

// The fonts a text or edit text writes with.
void FontIdsOfText(const SwfTag* tag, IdList& fonts) {
  // Non-text tags add nothing; for a text, every id its CollectReferences lists is taken as a font
  // id, with 0 skipped.
  if (KindOf(tag->TagCode()) != DefinitionKind::kText) return;
  SwfTagReferences refs;
  tag->CollectReferences(refs);
  for (uint16_t font : refs.ids) {
    if (font != 0) fonts.Add(font);
  }
}

// The id a placing child shows or starts: PlaceObject, PlaceObject2 with a character,
// StartSound, VideoFrame.
bool PlacedIdOf(const SwfTag* tag, uint16_t& id) {
  SwfTagReferences refs;
  tag->CollectReferences(refs);
  // Only the first placed id counts; a tag that lists none, such as a PlaceObject2 without a
  // character, yields false and leaves id untouched.
  if (refs.placedIds.empty()) return false;
  id = refs.placedIds.front();
  return true;
}

// What a shape, morph shape, DefineBits or text needs before it: the bitmaps a shape fills
// with (with the ids nothing in the movie defines), the movie's JPEGTables for a DefineBits, the
// fonts a text writes with. Buttons and sprites place other definitions: their collectors
// follow those. Whatever else a definition is, it needs nothing.
struct DefinitionNeeds {
  SwfTagRefs tags;
  std::vector<uint16_t> unresolved;
  std::vector<uint16_t> fontIds;
};

// Tries plain shape, then morph shape, then DefineBits, then text; the first that applies decides.
// A definition that is none of these comes back with all three lists empty.
DefinitionNeeds NeedsOf(SwfTag* definition, const MovieDefinitionIndex& index) {
  DefinitionNeeds needs;
  ShapeDependencyCollector shapes;
  bool shape = false;
  if (auto* plain = dynamic_cast<DefineShapeTag*>(definition)) {
    shape = shapes.Collect(plain, index);
  } else if (auto* morph = dynamic_cast<DefineMorphShapeTag*>(definition)) {
    shape = shapes.InitForMorph(morph, index);
  }
  if (shape) {
    needs.tags = shapes.Tags();
    needs.unresolved = shapes.UnresolvedIds();
  } else if (definition->TagCode() == kSwfTagDefineBits) {
    // With no JPEGTables in the movie, a DefineBits needs nothing.
    if (SwfTag* tables = index.FindJpegTables()) needs.tags.push_back(tables);
  } else {
    IdList fonts;
    FontIdsOfText(definition, fonts);
    needs.fontIds = fonts.Ids();
  }
  return needs;
}

// Scans only the top-level list in order, so placements inside sprites are never matched; returns
// the first PlaceObject showing the id, or null.
PlaceObjectTag* FirstPlacementOf(uint16_t id, const SwfTagList& movie) {
  for (const auto& tag : movie) {
    uint16_t placed = 0;
    auto* place = dynamic_cast<PlaceObjectTag*>(tag.get());
    if (place != nullptr && PlacedIdOf(place, placed) && placed == id) return place;
  }
  return nullptr;
}

}  // namespace

// --- SwfTagSet -------------------------------------------------------------------------

bool SwfTagSet::Add(SwfTag* tag) {
  // A null tag or one already present is refused with false; present_ answers membership while
  // tags_ keeps the order of first insertion.
  if (tag == nullptr || !present_.insert(tag).second) return false;
  tags_.push_back(tag);
  return true;
}

// Both containers are cleared together so membership and order stay in step.
void SwfTagSet::Clear() {
  tags_.clear();
  present_.clear();
}

// --- MovieDefinitionIndex ----------------------------------------------------------------

void MovieDefinitionIndex::Build(const SwfTagList& movie) {
  *this = MovieDefinitionIndex();
  // The index keeps this pointer and raw tag pointers, so the list must outlive the index and keep
  // its tags in place while it is used.
  movie_ = &movie;
  std::unordered_set<uint16_t> depthSeen;
  // frame counts the ShowFrame tags passed: tags before the first ShowFrame are frame 0, those
  // after it frame 1, and so on.
  int frame = 0;
  for (const auto& item : movie) {
    SwfTag* tag = item.get();
    uint16_t id = 0;
    // ShowFrame is tested first, then definitions (raw ones included), then decoded non-defining
    // tags; a raw tag that defines nothing is not indexed at all.
    if (tag->TagCode() == kSwfTagShowFrame) {
      ++frameCount_;
      ++frame;
      controlTags_.push_back(tag);
    } else if (GetDefinedCharacterId(*tag, id)) {
      IndexDefinition(tag, id);
    } else if (!IsRaw(tag)) {
      IndexOtherTag(tag, frame, depthSeen);
    }
  }
}

// A definition goes into the list of its kind; a font's definition heads its font tags.
void MovieDefinitionIndex::IndexDefinition(SwfTag* tag, uint16_t id) {
  definitions_.push_back(tag);
  byId_.emplace(id, tag);
  switch (KindOf(tag->TagCode())) {
    case DefinitionKind::kFont:
      fontsAndTexts_.push_back(tag);
      // A raw font gets no fontTags_ entry; AddFontTags relies on that to copy such a font's
      // definition on its own.
      if (!IsRaw(tag)) fontTags_[id].push_back(tag);
      break;
    case DefinitionKind::kText: fontsAndTexts_.push_back(tag); break;
    case DefinitionKind::kSound: sounds_.push_back(tag); break;
    case DefinitionKind::kBitmap: bitmaps_.push_back(tag); break;
    case DefinitionKind::kVideo: video_.push_back(tag); break;
    case DefinitionKind::kShape: shapes_.push_back(tag); break;
    case DefinitionKind::kButton: buttons_.push_back(tag); break;
    case DefinitionKind::kSprite: sprites_.push_back(tag); break;
    case DefinitionKind::kOther: break;
  }
}

// A tag that defines no character (and is not kept as bytes): a font's or button's companion,
// the JPEGTables, a placement or removal at its depth and frame, or another control tag.
void MovieDefinitionIndex::IndexOtherTag(SwfTag* tag, int frame, std::unordered_set<uint16_t>& depthSeen) {
  const int code = tag->TagCode();
  // Font info and companions are filed under the font id they describe, so FontTagsOf lists a
  // font's tags in movie order.
  if (code == kSwfTagDefineFontInfo || code == kSwfTagDefineFontInfo2) {
    const auto* info = dynamic_cast<const DefineFontInfoTag*>(tag);
    if (info != nullptr) fontTags_[info->fontId].push_back(tag);
  }
  if (code == kSwfTagDefineFontAlignZones || code == kSwfTagDefineFontName) {
    if (const auto* character = dynamic_cast<const SwfCharacterTag*>(tag)) {
      fontTags_[character->GetCharacterId()].push_back(tag);
    }
  }
  if (code == kSwfTagDefineButtonSound || code == kSwfTagDefineButtonCxform) {
    if (const auto* character = dynamic_cast<const SwfCharacterTag*>(tag)) {
      buttonExtras_[character->GetCharacterId()].push_back(tag);
    }
  }
  // Only the first JPEGTables of the movie is kept.
  if (code == kSwfTagJpegTables && jpegTables_ == nullptr) jpegTables_ = tag;
  if (auto* place = dynamic_cast<PlaceObjectTag*>(tag)) {
    placements_.push_back(tag);
    controlTags_.push_back(tag);
    // depths_ lists each depth once, in the order it was first placed; depthFrames_ groups
    // placements and removals by depth, then frame.
    if (depthSeen.insert(place->depth).second) depths_.push_back(place->depth);
    depthFrames_[place->depth][frame].push_back(tag);
    return;
  }
  if (auto* remove = dynamic_cast<RemoveObjectTag*>(tag)) {
    controlTags_.push_back(tag);
    // Removals at depths never placed are not indexed.
    if (depthSeen.count(remove->depth) != 0) depthFrames_[remove->depth][frame].push_back(tag);
    return;
  }
  // The listed codes join ShowFrame, placements and removals in controlTags_ in movie order; any
  // other code is at most filed in the maps above.
  switch (code) {
    case kSwfTagEnd:
    case kSwfTagFreeCharacter:
    case kSwfTagJpegTables:
    case kSwfTagSetBackgroundColor:
    case kSwfTagDoAction:
    case kSwfTagDefineFontInfo:
    case kSwfTagSoundStreamBlock:
    case kSwfTagProtect:
    case kSwfTagFrameLabel:
    case kSwfTagVideoFrame: controlTags_.push_back(tag); break;
    default: break;
  }
}

SwfTag* MovieDefinitionIndex::FindDefinition(uint16_t id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

DefineFontInfoTag* MovieDefinitionIndex::FindFontInfo(uint16_t fontId) const {
  // Returns the first DefineFontInfo filed under the font; a tag with the DefineFontInfo2 code
  // does not match this test.
  for (SwfTag* tag : FontTagsOf(fontId)) {
    if (tag->TagCode() == kSwfTagDefineFontInfo) return dynamic_cast<DefineFontInfoTag*>(tag);
  }
  return nullptr;
}

DefineFont2Tag* MovieDefinitionIndex::FindDefineFont2(uint16_t fontId) const {
  for (SwfTag* tag : FontTagsOf(fontId)) {
    // Both codes are cast to DefineFont2Tag; the cast gives null if the tag is of another type.
    if (tag->TagCode() == kSwfTagDefineFont2 || tag->TagCode() == kSwfTagDefineFont3)
      return dynamic_cast<DefineFont2Tag*>(tag);
  }
  return nullptr;
}

const SwfTagRefs& MovieDefinitionIndex::FontTagsOf(uint16_t fontId) const {
  const auto it = fontTags_.find(fontId);
  return it == fontTags_.end() ? kNoTags : it->second;
}

const SwfTagRefs& MovieDefinitionIndex::ButtonExtrasOf(uint16_t buttonId) const {
  const auto it = buttonExtras_.find(buttonId);
  return it == buttonExtras_.end() ? kNoTags : it->second;
}

// Returns null, not an empty list, when the depth or that frame at the depth has no entry.
const SwfTagRefs* MovieDefinitionIndex::FrameTagsAtDepth(uint16_t depth, int frame) const {
  const auto d = depthFrames_.find(depth);
  if (d == depthFrames_.end()) return nullptr;
  const auto f = d->second.find(frame);
  return f == d->second.end() ? nullptr : &f->second;
}

// Appends the tags the definition needs after what out already holds, skipping any tag already in
// out. With a null definition, or before Build has run, out is left unchanged.
void MovieDefinitionIndex::CollectDependencies(SwfTag* definition, SwfTagRefs& out) const {
  if (definition == nullptr || movie_ == nullptr) return;
  // start marks where this call's additions begin, so the font tags can be inserted there at the
  // end.
  const size_t start = out.size();
  // Seeding with out's contents keeps tags the caller already holds from being added twice.
  std::unordered_set<const SwfTag*> present(out.begin(), out.end());
  auto add = [&](SwfTag* tag) {
    if (tag != nullptr && present.insert(tag).second) out.push_back(tag);
  };
  IdList fonts;
  switch (RoadOf(definition)) {
    case Road::kButton: {
      ButtonDependencyCollector buttons;
      buttons.Collect(static_cast<DefineButtonTag*>(definition), *this);
      // Only the button's fonts and definition tags are taken; its sound and colour-transform tags
      // are not added here.
      for (uint16_t font : buttons.FontIds()) fonts.Add(font);
      for (SwfTag* tag : buttons.DefinitionTags()) add(tag);
      break;
    }
    case Road::kSprite: {
      SpriteDependencyCollector sprites;
      sprites.Collect(static_cast<DefineSpriteTag*>(definition), *movie_);
      SwfTagRefs needed;
      // false leaves the sprite itself out of needed.
      sprites.AppendTagsTo(needed, false);
      for (SwfTag* tag : needed) add(tag);
      break;
    }
    case Road::kWithNeeds: {
      const DefinitionNeeds needs = NeedsOf(definition, *this);
      for (SwfTag* tag : needs.tags) add(tag);
      for (uint16_t font : needs.fontIds) fonts.Add(font);
      break;
    }
    // A font or a definition kept as bytes adds nothing.
    case Road::kFont:
    case Road::kAsIs: break;
  }
  // The font tags go first among what is added: a button's definitions may hold texts.
  SwfTagRefs fontTags;
  for (uint16_t font : fonts.Ids()) {
    for (SwfTag* tag : FontTagsOf(font)) {
      if (present.insert(tag).second) fontTags.push_back(tag);
    }
  }
  // Example: out held [A], the walk added [B, C] and found font F with tags [F]; out becomes [A,
  // F, B, C].
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), fontTags.begin(), fontTags.end());
}

// --- ShapeDependencyCollector ----------------------------------------------------------

void ShapeDependencyCollector::Clear() {
  shape_ = nullptr;
  morph_ = nullptr;
  bitmapIds_.clear();
  unresolved_.clear();
  tags_.Clear();
  background_ = nullptr;
}

void ShapeDependencyCollector::NoteBitmap(uint16_t id) {
  // kNoBitmapId marks a fill with no bitmap and is not noted.
  if (id != kNoBitmapId) AddUnique(bitmapIds_, id);
}

// A noted id with no definition goes to unresolved_; a DefineBits brings the movie's JPEGTables
// just ahead of it, and SwfTagSet drops a null or repeated tables tag.
void ShapeDependencyCollector::Resolve(const MovieDefinitionIndex& index) {
  for (uint16_t id : bitmapIds_) {
    SwfTag* definition = index.FindDefinition(id);
    if (definition == nullptr) {
      unresolved_.push_back(id);
      continue;
    }
    if (definition->TagCode() == kSwfTagDefineBits) tags_.Add(index.FindJpegTables());
    tags_.Add(definition);
  }
  if (index.GetMovie() != nullptr) background_ = FindBackgroundColorTag(*index.GetMovie());
}

// Builds a fresh index on every call; the overload taking an index avoids that cost when many
// shapes of one movie are queried.
bool ShapeDependencyCollector::Collect(DefineShapeTag* shape, const SwfTagList& movie) {
  MovieDefinitionIndex index;
  index.Build(movie);
  return Collect(shape, index);
}

bool ShapeDependencyCollector::Collect(DefineShapeTag* shape, const MovieDefinitionIndex& index) {
  // Clearing first keeps results of an earlier call out; a null shape returns false with the
  // collector empty.
  Clear();
  shape_ = shape;
  if (shape == nullptr) return false;
  for (uint16_t id : shape->BitmapIds()) NoteBitmap(id);
  Resolve(index);
  return true;
}

bool ShapeDependencyCollector::InitForMorph(DefineMorphShapeTag* morph, const SwfTagList& movie) {
  MovieDefinitionIndex index;
  index.Build(movie);
  return InitForMorph(morph, index);
}

bool ShapeDependencyCollector::InitForMorph(DefineMorphShapeTag* morph, const MovieDefinitionIndex& index) {
  Clear();
  morph_ = morph;
  if (morph == nullptr) return false;
  for (uint16_t id : GetMorphShapeBitmapIds(*morph)) NoteBitmap(id);
  Resolve(index);
  return true;
}

// --- ButtonDependencyCollector ---------------------------------------------------------

void ButtonDependencyCollector::Clear() {
  button_ = nullptr;
  placedIds_.clear();
  definitions_.Clear();
  buttonTags_.Clear();
  fontIds_.clear();
  unresolved_.clear();
  placement_ = nullptr;
  background_ = nullptr;
}

bool ButtonDependencyCollector::Collect(DefineButtonTag* button, const SwfTagList& movie) {
  MovieDefinitionIndex index;
  index.Build(movie);
  return Collect(button, index);
}

bool ButtonDependencyCollector::Collect(DefineButtonTag* button, const MovieDefinitionIndex& index) {
  Clear();
  button_ = button;
  if (button == nullptr) return false;
  // visited holds the ids of buttons already entered, so buttons that show one another in a cycle
  // end instead of recursing forever.
  std::unordered_set<uint16_t> visited;
  CollectInto(button, index, visited);
  if (index.GetMovie() != nullptr) {
    // Only top-level placements are searched.
    placement_ = FirstPlacementOf(button->GetCharacterId(), *index.GetMovie());
    background_ = FindBackgroundColorTag(*index.GetMovie());
  }
  return true;
}

void ButtonDependencyCollector::CollectInto(DefineButtonTag* button, const MovieDefinitionIndex& index,
                                            std::unordered_set<uint16_t>& visited) {
  // The id is marked before the records are walked, so a nested button showing this one stops
  // there.
  visited.insert(button->GetCharacterId());
  IdList placed;
  // Ids come in record order with repeats dropped; the button's sound ids follow, with 0 meaning
  // no sound.
  for (const auto& record : button->records) placed.Add(record->characterId);
  // The button's sounds and colour transform follow it; the sounds are definitions it needs.
  for (SwfTag* extra : index.ButtonExtrasOf(button->GetCharacterId())) {
    if (const auto* sounds = dynamic_cast<const DefineButtonSoundTag*>(extra)) {
      for (uint16_t soundId : sounds->soundIds) {
        if (soundId != 0) placed.Add(soundId);
      }
    }
  }
  IdList fonts;
  // Starts from the fonts already gathered, because a nested call writes its merged list into
  // fontIds_, which the caller then merges back.
  for (uint16_t id : fontIds_) fonts.Add(id);
  for (uint16_t id : placed.Ids()) {
    AddUnique(placedIds_, id);
    SwfTag* definition = index.FindDefinition(id);
    if (definition == nullptr) {
      AddUnique(unresolved_, id);
      continue;
    }
    if (definition == button) continue;  // a button that shows itself
    const Road road = RoadOf(definition);
    // Only a nested button is followed further; a sprite, font or raw definition is added as it
    // is, without what it needs.
    auto* inner = road == Road::kButton ? static_cast<DefineButtonTag*>(definition) : nullptr;
    if (inner != nullptr) {
      if (visited.count(id) != 0) continue;  // already being collected further up
      CollectInto(inner, index, visited);
      for (uint16_t font : fontIds_) fonts.Add(font);
    } else if (road == Road::kWithNeeds) {
      const DefinitionNeeds needs = NeedsOf(definition, index);
      for (SwfTag* tag : needs.tags) definitions_.Add(tag);
      for (uint16_t missing : needs.unresolved) AddUnique(unresolved_, missing);
      for (uint16_t font : needs.fontIds) fonts.Add(font);
    }
    // A shape's bitmaps and a nested button's definitions are added before the definition itself,
    // so needs precede users.
    definitions_.Add(definition);
    if (inner != nullptr) {
      // A nested button's sound and colour-transform tags go into buttonTags_ right after the
      // button is added.
      for (SwfTag* extra : index.ButtonExtrasOf(id)) buttonTags_.Add(extra);
    }
  }
  fontIds_ = fonts.Ids();
  // Only the outermost call adds the top button's own extras, after those of the nested buttons.
  if (button == button_) {
    for (SwfTag* extra : index.ButtonExtrasOf(button->GetCharacterId())) buttonTags_.Add(extra);
  }
}

// Adds the first top-level bitmap, shape or sprite defining id; a DefineBits is preceded by the
// last JPEGTables seen before it, or by nothing if none came earlier.
void ButtonDependencyCollector::CollectDefinitionOf(uint16_t id, const SwfTagList& movie) {
  SwfTag* tables = nullptr;
  for (const auto& item : movie) {
    SwfTag* tag = item.get();
    const int code = tag->TagCode();
    if (code == kSwfTagJpegTables) {
      tables = tag;
      continue;
    }
    uint16_t defined = 0;
    if (!GetDefinedCharacterId(*tag, defined) || defined != id) continue;
    const DefinitionKind kind = KindOf(code);
    if (kind != DefinitionKind::kBitmap && kind != DefinitionKind::kShape && kind != DefinitionKind::kSprite) continue;
    if (code == kSwfTagDefineBits) definitions_.Add(tables);
    definitions_.Add(tag);
    return;
  }
}

// --- SpriteDependencyCollector ---------------------------------------------------------

void SpriteDependencyCollector::Clear() {
  fontTags_.Clear();
  definitions_.Clear();
  nestedSprites_.Clear();
  placedIds_.clear();
  fontIds_.clear();
  unresolved_.clear();
  sprite_ = nullptr;
  placement_ = nullptr;
  background_ = nullptr;
}

bool SpriteDependencyCollector::Collect(DefineSpriteTag* sprite, const SwfTagList& movie) {
  // Clears first, so a null sprite returns false with the collector empty.
  Clear();
  if (sprite == nullptr) return false;
  MovieDefinitionIndex index;
  index.Build(movie);
  NotePlacedIds(*sprite, index);
  // Ids placed by every sprite of the movie count, not only this one's, so definitions reached
  // through nested sprites are gathered too.
  const std::unordered_set<uint16_t> definedInSprites = DefinedInSprites(index);
  for (uint16_t id : placedIds_) {
    SwfTag* definition = index.FindDefinition(id);
    if (definition == nullptr) {
      // An id defined inside some sprite's timeline is not reported as missing.
      if (definedInSprites.count(id) == 0) AddUnique(unresolved_, id);
      continue;
    }
    AddPlaced(definition, sprite, index);
  }
  AddFontTags(index);
  // sprite_ is set after collecting; AppendTagsTo leaves it out however it was reached.
  sprite_ = sprite;
  background_ = FindBackgroundColorTag(movie);
  placement_ = FindFirstPlacementAfter(sprite, movie);
  return true;
}

// What the sprite places, then what every sprite of the movie places.
void SpriteDependencyCollector::NotePlacedIds(const DefineSpriteTag& sprite, const MovieDefinitionIndex& index) {
  IdList placed;
  auto notePlacements = [&](const DefineSpriteTag& s) {
    for (const auto& child : s.Children()) {
      uint16_t id = 0;
      if (PlacedIdOf(child.get(), id)) placed.Add(id);
    }
  };
  notePlacements(sprite);
  // Only top-level sprites are in the index, so a sprite defined inside another is not walked.
  for (SwfTag* tag : index.Sprites()) {
    if (const auto* other = dynamic_cast<const DefineSpriteTag*>(tag)) notePlacements(*other);
  }
  placedIds_ = placed.Ids();
}

// Definitions inside a sprite's timeline (video streams) travel with their sprite.
std::unordered_set<uint16_t> SpriteDependencyCollector::DefinedInSprites(const MovieDefinitionIndex& index) {
  std::unordered_set<uint16_t> defined;
  for (SwfTag* tag : index.Sprites()) {
    const auto* other = dynamic_cast<const DefineSpriteTag*>(tag);
    if (other == nullptr) continue;
    for (const auto& child : other->Children()) {
      uint16_t id = 0;
      if (GetDefinedCharacterId(*child, id)) defined.insert(id);
    }
  }
  return defined;
}

void SpriteDependencyCollector::AddPlaced(SwfTag* definition, const DefineSpriteTag* sprite,
                                          const MovieDefinitionIndex& index) {
  switch (RoadOf(definition)) {
    // A font placed directly adds nothing here; fonts come in through AddFontTags from the texts
    // that write with them.
    case Road::kFont: break;
    case Road::kAsIs: definitions_.Add(definition); break;
    case Road::kButton: AddButton(static_cast<DefineButtonTag*>(definition), sprite, index); break;
    case Road::kSprite:
      // Other sprites go to nestedSprites_ and are appended after all definitions; the sprite
      // being collected is not added to its own list.
      if (definition != sprite) nestedSprites_.Add(definition);
      break;
    case Road::kWithNeeds: {
      const DefinitionNeeds needs = NeedsOf(definition, index);
      for (SwfTag* tag : needs.tags) definitions_.Add(tag);
      for (uint16_t missing : needs.unresolved) AddUnique(unresolved_, missing);
      // Fonts are only noted here; their tags are added once, in AddFontTags, after all
      // placements.
      for (uint16_t font : needs.fontIds) AddUnique(fontIds_, font);
      definitions_.Add(definition);
      break;
    }
  }
}

void SpriteDependencyCollector::AddButton(DefineButtonTag* button, const DefineSpriteTag* sprite,
                                          const MovieDefinitionIndex& index) {
  ButtonDependencyCollector buttons;
  buttons.Collect(button, index);
  for (SwfTag* tag : buttons.DefinitionTags()) {
    // A sprite a button shows is copied with the other sprites.
    if (tag->TagCode() == kSwfTagDefineSprite) {
      if (tag != sprite) nestedSprites_.Add(tag);
    } else {
      definitions_.Add(tag);
    }
  }
  for (uint16_t font : buttons.FontIds()) AddUnique(fontIds_, font);
  for (uint16_t missing : buttons.UnresolvedIds()) AddUnique(unresolved_, missing);
  // The button follows its definitions and precedes its sound and colour-transform tags.
  definitions_.Add(button);
  for (SwfTag* tag : buttons.ButtonTags()) definitions_.Add(tag);
}

// The font tags of every font the definitions write with.
void SpriteDependencyCollector::AddFontTags(const MovieDefinitionIndex& index) {
  // A font with filed tags contributes them; one without is copied as its definition, or reported
  // missing if nothing defines it.
  for (uint16_t fontId : fontIds_) {
    const SwfTagRefs& found = index.FontTagsOf(fontId);
    if (found.empty()) {
      // A font kept as bytes (DefineFont3, DefineFont4) is copied as it is; none is missing.
      SwfTag* definition = index.FindDefinition(fontId);
      if (definition != nullptr) {
        fontTags_.Add(definition);
      } else {
        AddUnique(unresolved_, fontId);
      }
      continue;
    }
    // The font's definition and its info, at most two tags.
    for (size_t i = 0; i < found.size() && i < 2; ++i) fontTags_.Add(found[i]);
  }
}

// Appends font tags, then definitions, then nested sprites, then the sprite when withSprite is
// set; for example fonts [F], definitions [B, S] and nested [N] give [F, B, S, N, sprite]. Always
// returns true.
bool SpriteDependencyCollector::AppendTagsTo(SwfTagRefs& list, bool withSprite) const {
  // A tag reached on two roads (a font a button record also shows, the sprite as a sprite
  // another one places) is appended once, at its first place.
  std::unordered_set<const SwfTag*> appended;
  auto append = [&](SwfTag* tag) {
    // Repeats are checked only among tags appended in this call, not against what list held
    // before; sprite_ is filtered so it can appear only at the end.
    if (tag != sprite_ && appended.insert(tag).second) list.push_back(tag);
  };
  for (SwfTag* tag : fontTags_.Tags()) append(tag);
  for (SwfTag* tag : definitions_.Tags()) append(tag);
  for (SwfTag* tag : nestedSprites_.Tags()) append(tag);
  if (withSprite && sprite_ != nullptr) list.push_back(sprite_);
  return true;
}
