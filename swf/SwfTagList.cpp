/*
 * Works over whole tag lists: it checks and applies shifts of character ids, depths and frame
 * numbers, finds tags by id, name or kind, and measures the largest ids in use. A relocation check
 * walks the list and the children of each sprite. Each modelled tag is asked whether its values
 * stay in range. Tags kept as bytes are judged by code: kOpaqueCodes and KnownCodeMoves say what
 * each would need moved, and any such move with a nonzero delta refuses with a readable reason.
 * RelocateTagList applies deltas without checking, so a caller that wants a refusal and its reason
 * calls CanRelocateTagList first.
 */
#include "swf/SwfTagList.h"

#include <algorithm>
#include <unordered_set>

#include "swf/AssetTags.h"
#include "swf/ButtonTags.h"
#include "swf/ControlTags.h"
#include "swf/DefineShapeTag.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/FontTags.h"
#include "swf/MorphShape.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/Shape.h"
#include "swf/ShapeStyles.h"
#include "swf/SoundTags.h"
#include "swf/SwfTagFactory.h"
#include "swf/TextTags.h"
#include "swf/VideoTags.h"

namespace {

// The two overloads let one template serve both owning lists and lists of borrowed pointers.
const SwfTag& Deref(const std::unique_ptr<SwfTag>& tag) { return *tag; }
const SwfTag& Deref(SwfTag* tag) { return *tag; }

// What relocation would have to move in a tag the model keeps as bytes.
struct Moves {
  // Each flag says a tag of this kind names values of that kind, which a nonzero delta of the same
  // kind would have to change.
  bool ids = false;
  bool depths = false;
  bool frames = false;
};

// Tags of SWF 8 and later that the model does not read although they name characters, depths
// or frames. Codes not listed carry nothing a player relates to other tags (metadata, file
// attributes, script limits, telemetry, the authoring tools' own tags), or are unknown to
// players, which pass over them.
struct OpaqueCode {
  int code;
  const char* name;
  Moves moves;
};

// Looked up through FindOpaqueCode; the name goes into refusal messages. Two codes share one
// display name.
constexpr OpaqueCode kOpaqueCodes[] = {
    {kSwfTagSetTabIndex, "SetTabIndex", {false, true, false}},
    {kSwfTagImportAssets2, "ImportAssets2", {true, false, false}},
    {kSwfTagDoAbcDefine, "DoABC", {true, true, true}},  // ActionScript 3 code reaches all three
    {kSwfTagSymbolClass, "SymbolClass", {true, false, false}},
    {kSwfTagDoAbc, "DoABC", {true, true, true}},
    {kSwfTagDefineSceneAndFrameLabelData, "DefineSceneAndFrameLabelData", {false, false, true}},
    {kSwfTagPlaceObject4, "PlaceObject4", {true, true, false}},
};

// A linear search over the table. nullptr means the code is not one of the listed later tags.
const OpaqueCode* FindOpaqueCode(int code) {
  for (const OpaqueCode& entry : kOpaqueCodes) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

// What the model's own class for a code moves at the top level of a list.
Moves KnownCodeMoves(int code) {
  // Every definition code moves its own id, and the switch adds what the tag also names.
  // DefineButton2 ends with all three flags set; RemoveObject2 ends with depths only.
  Moves moves;
  moves.ids = IsCharacterDefinitionCode(code);
  switch (code) {
    case kSwfTagDefineButton:
    case kSwfTagDefineButton2:  // buttons: records at depths, actions with frames
      moves.depths = true;
      moves.frames = true;
      break;
    case kSwfTagFreeCharacter:
    case kSwfTagDefineFontInfo:
    case kSwfTagStartSound:
    case kSwfTagDefineButtonSound:
    case kSwfTagDefineButtonCxform:
    case kSwfTagExportAssets:
    case kSwfTagImportAssets:
    case kSwfTagDoInitAction:
    case kSwfTagVideoFrame:
    case kSwfTagDefineFontInfo2:
    case kSwfTagDefineFontAlignZones:
    case kSwfTagCsmTextSettings:
    case kSwfTagDefineScalingGrid:
    case kSwfTagDefineFontName: moves.ids = true; break;
    case kSwfTagPlaceObject:
    case kSwfTagRemoveObject:
    case kSwfTagPlaceObject2:
    case kSwfTagPlaceObject3:
      moves.ids = true;
      moves.depths = true;
      break;
    case kSwfTagRemoveObject2: moves.depths = true; break;
    case kSwfTagDoAction: moves.frames = true; break;
    default: break;
  }
  return moves;
}

// Names used in refusal messages. Codes without a case read as "A tag (tag code N) ...".
const char* KnownTagName(int code) {
  switch (code) {
    case kSwfTagEnd: return "End";
    case kSwfTagShowFrame: return "ShowFrame";
    case kSwfTagDefineShape: return "DefineShape";
    case kSwfTagFreeCharacter: return "FreeCharacter";
    case kSwfTagPlaceObject: return "PlaceObject";
    case kSwfTagRemoveObject: return "RemoveObject";
    case kSwfTagDefineBits: return "DefineBits";
    case kSwfTagDefineButton: return "DefineButton";
    case kSwfTagJpegTables: return "JPEGTables";
    case kSwfTagSetBackgroundColor: return "SetBackgroundColor";
    case kSwfTagDefineFont: return "DefineFont";
    case kSwfTagDefineText: return "DefineText";
    case kSwfTagDoAction: return "DoAction";
    case kSwfTagDefineFontInfo: return "DefineFontInfo";
    case kSwfTagDefineSound: return "DefineSound";
    case kSwfTagStartSound: return "StartSound";
    case kSwfTagDefineButtonSound: return "DefineButtonSound";
    case kSwfTagSoundStreamHead: return "SoundStreamHead";
    case kSwfTagSoundStreamBlock: return "SoundStreamBlock";
    case kSwfTagDefineBitsLossless: return "DefineBitsLossless";
    case kSwfTagDefineBitsJpeg2: return "DefineBitsJPEG2";
    case kSwfTagDefineShape2: return "DefineShape2";
    case kSwfTagDefineButtonCxform: return "DefineButtonCxform";
    case kSwfTagProtect: return "Protect";
    case kSwfTagPlaceObject2: return "PlaceObject2";
    case kSwfTagRemoveObject2: return "RemoveObject2";
    case kSwfTagDefineShape3: return "DefineShape3";
    case kSwfTagDefineText2: return "DefineText2";
    case kSwfTagDefineButton2: return "DefineButton2";
    case kSwfTagDefineBitsJpeg3: return "DefineBitsJPEG3";
    case kSwfTagDefineBitsLossless2: return "DefineBitsLossless2";
    case kSwfTagDefineEditText: return "DefineEditText";
    case kSwfTagDefineSprite: return "DefineSprite";
    case kSwfTagFrameLabel: return "FrameLabel";
    case kSwfTagSoundStreamHead2: return "SoundStreamHead2";
    case kSwfTagDefineMorphShape: return "DefineMorphShape";
    case kSwfTagDefineFont2: return "DefineFont2";
    case kSwfTagExportAssets: return "ExportAssets";
    case kSwfTagImportAssets: return "ImportAssets";
    case kSwfTagEnableDebugger: return "EnableDebugger";
    case kSwfTagDoInitAction: return "DoInitAction";
    case kSwfTagDefineVideoStream: return "DefineVideoStream";
    case kSwfTagVideoFrame: return "VideoFrame";
    case kSwfTagDefineFontInfo2: return "DefineFontInfo2";
    case kSwfTagEnableDebugger2: return "EnableDebugger2";
    case kSwfTagPlaceObject3: return "PlaceObject3";
    case kSwfTagDefineFontAlignZones: return "DefineFontAlignZones";
    case kSwfTagCsmTextSettings: return "CSMTextSettings";
    case kSwfTagDefineFont3: return "DefineFont3";
    case kSwfTagDefineScalingGrid: return "DefineScalingGrid";
    case kSwfTagDefineShape4: return "DefineShape4";
    case kSwfTagDefineMorphShape2: return "DefineMorphShape2";
    case kSwfTagDefineBinaryData: return "DefineBinaryData";
    case kSwfTagDefineFontName: return "DefineFontName";
    case kSwfTagDefineBitsJpeg4: return "DefineBitsJPEG4";
    case kSwfTagDefineFont4: return "DefineFont4";
    default: return "A tag";
  }
}

// Lists only the kinds that are both named and shifted, joined with commas and a final "and". All
// three give "character ids, depths and frame numbers"; ids and frames give "character ids and
// frame numbers". It is only called after WouldMove returned true, so the text is never empty
// where it is used.
std::string WhatMoves(const Moves& moves, int idDelta, int depthDelta, int frameDelta) {
  std::vector<std::string> parts;
  if (moves.ids && idDelta != 0) parts.push_back("character ids");
  if (moves.depths && depthDelta != 0) parts.push_back("depths");
  if (moves.frames && frameDelta != 0) parts.push_back("frame numbers");
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

// A kind counts only when it is flagged and its delta is nonzero, so all-zero deltas never refuse.
bool WouldMove(const Moves& moves, int idDelta, int depthDelta, int frameDelta) {
  return (moves.ids && idDelta != 0) || (moves.depths && depthDelta != 0) || (moves.frames && frameDelta != 0);
}

// Adds a leading space so the context joins the message; an empty context adds nothing.
std::string Where(const std::string& context) { return context.empty() ? "" : " " + context; }

// A tag kept as bytes: refused when the deltas would have to move something it names.
// Inside a sprite only the children that move with the sprite, and definitions, count, and
// their depths and frames stay.
bool CheckRawTag(const RawTag& raw, int idDelta, int depthDelta, int frameDelta, bool inSprite,
                 const std::string& context, std::string* reason) {
  const int code = raw.TagCode();
  const std::string number = std::to_string(code);
  // Listed later tags are judged by the table alone. For example, SymbolClass kept as bytes with
  // idDelta 5 refuses with "SymbolClass (tag code N) is kept as bytes, and the character ids it
  // names cannot be renumbered", while depthDelta 3 on its own passes.
  if (const OpaqueCode* opaque = FindOpaqueCode(code)) {
    if (!WouldMove(opaque->moves, idDelta, depthDelta, frameDelta)) return true;
    if (reason != nullptr) {
      *reason = std::string(opaque->name) + " (tag code " + number + ")" + Where(context) +
                " is kept as bytes, and the " + WhatMoves(opaque->moves, idDelta, depthDelta, frameDelta) +
                " it names cannot be renumbered";
    }
    return false;
  }
  // Codes the model does not read are let through. A modelled code that reaches this point is
  // reported as a tag that could not be read.
  if (!IsModelledSwfTagCode(code)) return true;
  Moves moves = KnownCodeMoves(code);
  // Inside a sprite, children that neither move with it nor define a character have every move
  // cleared, so they always pass.
  if (inSprite && !DefineSpriteTag::MovesWithSprite(code) && !IsCharacterDefinitionCode(code)) moves = Moves();
  if (!WouldMove(moves, idDelta, depthDelta, frameDelta)) return true;
  if (reason != nullptr) {
    *reason = std::string(KnownTagName(code)) + " (tag code " + number + ")" + Where(context) +
              " could not be read and is kept as bytes, and the " + WhatMoves(moves, idDelta, depthDelta, frameDelta) +
              " it names cannot be renumbered";
  }
  return false;
}

template <typename List>
bool CheckList(const List& tags, int idDelta, int depthDelta, int frameDelta, std::string* reason) {
  // Stops at the first tag that cannot be relocated, and reason then describes that tag. reason is
  // written only on refusal.
  for (const auto& item : tags) {
    const SwfTag& tag = Deref(item);
    const int code = tag.TagCode();
    // Tags kept as bytes are judged by their code and are never asked CanRelocate.
    if (const auto* raw = dynamic_cast<const RawTag*>(&tag)) {
      if (!CheckRawTag(*raw, idDelta, depthDelta, frameDelta, false, "", reason)) return false;
      continue;
    }
    // Modelled tags judge their own values, and a refusal names the tag by its code.
    if (!tag.CanRelocate(idDelta, depthDelta, frameDelta)) {
      if (reason != nullptr) {
        *reason = std::string(KnownTagName(code)) + " (tag code " + std::to_string(code) +
                  "): a character id, depth or frame number would pass 65535 or fall below 0";
      }
      return false;
    }
    // A sprite that passes its own check still has its raw children checked, with the sprite's id
    // in the message.
    const auto* sprite = dynamic_cast<const DefineSpriteTag*>(&tag);
    if (sprite == nullptr) continue;
    const std::string context = "in sprite " + std::to_string(sprite->GetCharacterId());
    for (const auto& child : sprite->Children()) {
      const auto* raw = dynamic_cast<const RawTag*>(child.get());
      // Children are checked with a depth delta of 0, so their depths never cause a refusal.
      if (raw != nullptr && !CheckRawTag(*raw, idDelta, 0, frameDelta, true, context, reason)) return false;
    }
  }
  return true;
}

// Reads a little-endian u16 at offset at, or gives 0 when fewer than two bytes remain.
uint16_t LeadingU16(const SwfBytes& body, size_t at = 0) {
  return body.size() >= at + 2 ? static_cast<uint16_t>(body[at] | (body[at + 1] << 8)) : 0;
}

// Keeps first-seen order and drops kNoBitmapId and repeats, using a linear search.
void AddUniqueId(std::vector<uint16_t>& ids, uint16_t id) {
  if (id != kNoBitmapId && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// A missing shape adds nothing; otherwise each id from NewStyleBitmapIds is added once.
void AddNewStyleIds(const Shape* shape, std::vector<uint16_t>& ids) {
  if (shape == nullptr) return;
  for (uint16_t id : shape->NewStyleBitmapIds()) AddUniqueId(ids, id);
}

// The ids the tag defines and names.
void LargestIdIn(const SwfTag& tag, uint16_t& largest) {
  // Raises largest to the defined id, then to every id the tag names. largest never drops.
  uint16_t id = 0;
  if (GetDefinedCharacterId(tag, id)) largest = std::max(largest, id);
  SwfTagReferences refs;
  tag.CollectReferences(refs);
  for (uint16_t named : refs.ids) largest = std::max(largest, named);
}

template <typename List>
void LargestIdInList(const List& tags, uint16_t& largest) {
  for (const auto& item : tags) LargestIdIn(Deref(item), largest);
}

// Searches depth-first in list order, entering each sprite's children when the sprite is reached.
// The first PlaceObject2Tag with a set, equal name in that order is returned.
PlaceObject2Tag* FindNamed(const WideString& name, const SwfTagList& tags) {
  for (const auto& tag : tags) {
    if (auto* place = dynamic_cast<PlaceObject2Tag*>(tag.get())) {
      if (place->hasName && place->name == name) return place;
    } else if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) {
      if (PlaceObject2Tag* found = FindNamed(name, sprite->Children())) return found;
    }
  }
  return nullptr;
}

}  // namespace

// Codes whose tags create a character under their own id. Tags that only refer to a character,
// such as PlaceObject or FreeCharacter, are not included.
bool IsCharacterDefinitionCode(int code) {
  switch (code) {
    case kSwfTagDefineShape:
    case kSwfTagDefineBits:
    case kSwfTagDefineButton:
    case kSwfTagDefineFont:
    case kSwfTagDefineText:
    case kSwfTagDefineSound:
    case kSwfTagDefineBitsLossless:
    case kSwfTagDefineBitsJpeg2:
    case kSwfTagDefineShape2:
    case kSwfTagDefineShape3:
    case kSwfTagDefineText2:
    case kSwfTagDefineButton2:
    case kSwfTagDefineBitsJpeg3:
    case kSwfTagDefineBitsLossless2:
    case kSwfTagDefineEditText:
    case kSwfTagDefineSprite:
    case kSwfTagDefineMorphShape:
    case kSwfTagDefineFont2:
    case kSwfTagDefineVideoStream:
    case kSwfTagDefineFont3:
    case kSwfTagDefineShape4:
    case kSwfTagDefineMorphShape2:
    case kSwfTagDefineBinaryData:
    case kSwfTagDefineBitsJpeg4:
    case kSwfTagDefineFont4: return true;
    default: return false;
  }
}

bool IsOpaqueReferencingCode(int code) { return FindOpaqueCode(code) != nullptr; }

bool GetDefinedCharacterId(const SwfTag& tag, uint16_t& id) {
  const int code = tag.TagCode();
  // A definition kept as bytes is taken to start with its id, so bytes 0x05 0x00 give 5. Fewer
  // than 2 bytes give no id.
  if (const auto* raw = dynamic_cast<const RawTag*>(&tag)) {
    if (!IsCharacterDefinitionCode(code)) return false;
    if (raw->GetBody().size() < 2) return false;
    id = LeadingU16(raw->GetBody());
    return true;
  }
  // A modelled tag needs both a definition code and the character class to report an id.
  if (!IsCharacterDefinitionCode(code)) return false;
  const auto* character = dynamic_cast<const SwfCharacterTag*>(&tag);
  if (character == nullptr) return false;
  id = character->GetCharacterId();
  return true;
}

void RelocateTagList(const SwfTagList& tags, int idDelta, int depthDelta, int frameDelta) {
  // Each tag shifts its own values; nothing is range-checked here.
  for (const auto& tag : tags) tag->Relocate(idDelta, depthDelta, frameDelta);
}

void RelocateTagList(const SwfTagRefs& tags, int idDelta, int depthDelta, int frameDelta) {
  for (SwfTag* tag : tags) tag->Relocate(idDelta, depthDelta, frameDelta);
}

bool CanRelocateTagList(const SwfTagList& tags, int idDelta, int depthDelta, int frameDelta, std::string* reason) {
  return CheckList(tags, idDelta, depthDelta, frameDelta, reason);
}

bool CanRelocateTagList(const SwfTagRefs& tags, int idDelta, int depthDelta, int frameDelta, std::string* reason) {
  return CheckList(tags, idDelta, depthDelta, frameDelta, reason);
}

// A sprite is matched on its own id before its children are searched. The search is depth-first,
// so the first match in that order is returned.
SwfTag* FindTagByCharacterId(uint16_t id, const SwfTagList& tags) {
  for (const auto& tag : tags) {
    if (const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag.get())) {
      if (sprite->GetCharacterId() == id) return tag.get();
      if (SwfTag* found = FindTagByCharacterId(id, sprite->Children())) return found;
      continue;
    }
    uint16_t defined = 0;
    if (GetDefinedCharacterId(*tag, defined) && defined == id) return tag.get();
  }
  return nullptr;
}

void GetMaxCharacterIdAndDepth(const SwfTagList& tags, int& maxId, int& maxDepth) {
  // Only the top level is scanned, and an empty list leaves both at 0. Placements at depth 0xFFFF
  // are left out of maxDepth.
  maxId = 0;
  maxDepth = 0;
  for (const auto& tag : tags) {
    uint16_t id = 0;
    if (GetDefinedCharacterId(*tag, id)) {
      maxId = std::max<int>(maxId, id);
    } else if (const auto* place = dynamic_cast<const PlaceObject2Tag*>(tag.get())) {
      maxId = std::max<int>(maxId, place->characterId);
      if (place->depth != 0xFFFF) maxDepth = std::max<int>(maxDepth, place->depth);
    } else if (const auto* init = dynamic_cast<const DoInitActionTag*>(tag.get())) {
      maxId = std::max<int>(maxId, init->spriteId);
    }
  }
}

uint16_t GetLargestCharacterIdPresent(const SwfTagList& tags) {
  // Starts at 0, so a list that defines and names no ids gives 0.
  uint16_t largest = 0;
  LargestIdInList(tags, largest);
  return largest;
}

uint16_t GetLargestCharacterIdPresent(const SwfTagRefs& tags) {
  uint16_t largest = 0;
  LargestIdInList(tags, largest);
  return largest;
}

// Gathers bitmap ids from the fill styles, the fills of line styles, and the new styles in the
// start and end edges. Each id appears once, in order of first appearance.
std::vector<uint16_t> GetMorphShapeBitmapIds(const DefineMorphShapeTag& morph) {
  std::vector<uint16_t> ids;
  if (morph.fillStyles) {
    for (const auto& style : morph.fillStyles->styles) {
      if (IsBitmapFill(style->fillType)) AddUniqueId(ids, style->bitmapId);
    }
  }
  if (morph.lineStyles) {
    for (const auto& style : morph.lineStyles->styles) {
      if (style->fill && IsBitmapFill(style->fill->fillType)) AddUniqueId(ids, style->fill->bitmapId);
    }
  }
  AddNewStyleIds(morph.startEdges.get(), ids);
  AddNewStyleIds(morph.endEdges.get(), ids);
  return ids;
}

PlaceObject2Tag* FindPlaceObject2ByName(const WideString& name, const SwfTagList& tags) {
  return FindNamed(name, tags);
}

SetBackgroundColorTag* FindBackgroundColorTag(const SwfTagList& tags) {
  for (const auto& tag : tags) {
    if (auto* background = dynamic_cast<SetBackgroundColorTag*>(tag.get())) return background;
  }
  return nullptr;
}

// Starts at the definition itself and scans forward through the top level only. A definition that
// is not in the list gives nullptr.
PlaceObjectTag* FindFirstPlacementAfter(const SwfTag* definition, const SwfTagList& tags) {
  if (definition == nullptr) return nullptr;
  uint16_t id = 0;
  if (!GetDefinedCharacterId(*definition, id)) return nullptr;
  auto it =
      std::find_if(tags.begin(), tags.end(), [&](const std::unique_ptr<SwfTag>& t) { return t.get() == definition; });
  for (; it != tags.end(); ++it) {
    auto* place = dynamic_cast<PlaceObjectTag*>(it->get());
    if (place == nullptr) continue;
    const auto* place2 = dynamic_cast<const PlaceObject2Tag*>(place);
    // A PlaceObject2Tag without a character is skipped, since it names no character to compare.
    if (place2 != nullptr && !place2->hasCharacter) continue;
    if (place->characterId == id) return place;
  }
  return nullptr;
}

void CollectBitmapAndFontTags(SwfTagRefs& out, const std::vector<uint16_t>& ids, const SwfTagList& tags) {
  // The set is seeded from out, so tags already there, from this call or earlier ones, are never
  // added twice.
  std::unordered_set<const SwfTag*> present(out.begin(), out.end());
  auto add = [&](SwfTag* tag) {
    if (tag != nullptr && present.insert(tag).second) out.push_back(tag);
  };
  for (uint16_t id : ids) {
    // tables holds the last JPEGTables seen while scanning for this id, and it restarts for each
    // id.
    SwfTag* tables = nullptr;
    for (const auto& tag : tags) {
      const int code = tag->TagCode();
      if (code == kSwfTagJpegTables) {
        tables = tag.get();
        continue;
      }
      uint16_t defined = 0;
      if (!GetDefinedCharacterId(*tag, defined) || defined != id) continue;
      // A DefineBits tag is paired with the JPEGTables before it, which is added first. When no
      // JPEGTables has been seen, add ignores the null.
      if (code == kSwfTagDefineBits) {
        add(tables);
        add(tag.get());
        break;
      }
      // Only these image and font codes are collected. A definition of another kind with the same
      // id is passed over and the scan goes on.
      if (code == kSwfTagDefineFont || code == kSwfTagDefineBitsLossless || code == kSwfTagDefineBitsJpeg2 ||
          code == kSwfTagDefineBitsJpeg3 || code == kSwfTagDefineBitsLossless2 || code == kSwfTagDefineFont2 ||
          code == kSwfTagDefineFont3 || code == kSwfTagDefineBitsJpeg4) {
        add(tag.get());
        break;
      }
    }
  }
}
