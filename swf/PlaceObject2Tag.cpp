/*
 * Reads and writes PlaceObject2 and PlaceObject3 bodies, where one flags byte (plus a second one
 * for PlaceObject3) decides which optional fields follow the depth. The rarely used parts are the
 * clip-action records, the all-event flags they were read with and the PlaceObject3 fields. They
 * live in an Extras block that GetExtras allocates on first write access; read paths reach it
 * through ClipActions and AllEventFlagsRead, which allocate nothing. Read clears the old
 * transforms, then parses the fields in body order, and ReadClipActions reads each event record
 * within its declared size. Write and GetClipDepthOffset share WriteBody, which BodyOptions
 * steers. Event flags are 16 bits wide before version 6 and 32 bits from then on.
 */
#include "swf/PlaceObject2Tag.h"

#include <algorithm>

#include "swf/SwfRelocation.h"

namespace {

// From this SWF version on, clip event flags are 32 bits wide.
constexpr uint8_t kFirstVersionWithWideEvents = 6;

// Before version 6 this reads a U16, from version 6 on a U32; for example, a version-5 movie gives
// flags no wider than 0xFFFF.
uint32_t ReadEventFlags(SwfReader& reader, uint8_t version) {
  return version < kFirstVersionWithWideEvents ? reader.ReadU16() : reader.ReadU32();
}

// Before version 6 the value is cut to 16 bits, so callers mask with EventFlagsInWidth first when
// they need to know whether anything nonzero is left to write.
void WriteEventFlags(SwfBitWriter& writer, uint32_t flags, uint8_t version) {
  if (version < kFirstVersionWithWideEvents) {
    writer.WriteU16(static_cast<uint16_t>(flags));
  } else {
    writer.WriteU32(flags);
  }
}

// For example, the key-press flag 0x20000 under version 5 becomes 0, so a record that has only
// that event is left out of the written list.
uint32_t EventFlagsInWidth(uint32_t flags, uint8_t version) {
  return version < kFirstVersionWithWideEvents ? flags & 0xFFFF : flags;
}

// The fields of a PlaceObject3 after the clip depth, each when its flag is set.
void WriteDisplayFields(SwfBitWriter& body, const PlaceObject3Fields& extra) {
  // filterList holds the count byte itself, so an empty list is written as a single 0 byte, a
  // count of no filters.
  if (extra.flags & PlaceObject3Fields::kHasFilterList) {
    if (extra.filterList.empty()) {
      body.WriteU8(0);
    } else {
      body.WriteBytes(extra.filterList);
    }
  }
  if (extra.flags & PlaceObject3Fields::kHasBlendMode) body.WriteU8(extra.blendMode);
  if (extra.flags & PlaceObject3Fields::kHasCacheAsBitmap) body.WriteU8(extra.bitmapCache);
  if (extra.flags & PlaceObject3Fields::kHasVisible) body.WriteU8(extra.visible);
  if (extra.flags & PlaceObject3Fields::kHasBackgroundColour) {
    // Four channel bytes are written in stored order (RGBA).
    for (uint8_t channel : extra.backgroundColour) body.WriteU8(channel);
  }
}

// The clip actions: the union of the events (the records' own unless given), each record with
// events in the version's width, then the end flags.
void WriteClipActions(SwfBitWriter& body, const std::vector<std::unique_ptr<ClipActionRecord>>& clipActions,
                      uint8_t version, uint32_t allEventFlags, bool allEventFlagsAsGiven) {
  // Flush brings the body to a byte boundary before the reserved U16 0 that starts the clip
  // actions.
  body.Flush();
  body.WriteU16(0);
  uint32_t all = allEventFlags;
  // A stored 0 that was not read that way is replaced by the union of the records' events; for
  // example, records with 0x01 and 0x04 give 0x05.
  if (all == 0 && !allEventFlagsAsGiven) {
    for (const auto& record : clipActions) all |= record->eventFlags;
  }
  all = EventFlagsInWidth(all, version);
  WriteEventFlags(body, all, version);
  // When the all-event flags are 0 in width and were not given as they stand, no record is
  // written, only the terminator.
  if (all != 0 || allEventFlagsAsGiven) {
    for (const auto& record : clipActions) {
      const uint32_t events = EventFlagsInWidth(record->eventFlags, version);
      // A record whose events are 0 in this width would read back as the terminator, so it is
      // skipped.
      if (events == 0) continue;
      WriteEventFlags(body, events, version);
      // The key code and actions go to a separate writer so that their byte count can be written
      // first as the record's U32 size.
      SwfBitWriter inner(version);
      if (events & ClipActionRecord::kKeyPressEvent) inner.WriteU8(record->keyCode);
      if (record->actions) {
        record->actions->embedded = true;
        record->actions->Write(inner);
      } else {
        // A record without a list still writes one 0 byte, the action-list end.
        inner.WriteU8(0);
      }
      inner.Flush();
      body.WriteU32(static_cast<uint32_t>(inner.GetByteCount()));
      body.Append(inner);
    }
  }
  // All-zero event flags in the version's width end the list.
  WriteEventFlags(body, 0, version);
}

}  // namespace

// --- ClipActionRecord ------------------------------------------------------------------

ClipActionRecord::ClipActionRecord(uint32_t events) : eventFlags(events), actions(std::make_unique<DoActionTag>()) {}

ClipActionRecord::~ClipActionRecord() {
  if (actions) actions->Clear();
}

void ClipActionRecord::AddAction(std::unique_ptr<ActionRecord> action) {
  if (!actions) actions = std::make_unique<DoActionTag>();
  actions->AddAction(std::move(action));
}

void ClipActionRecord::SetActions(std::unique_ptr<DoActionTag> list) {
  // A null list becomes a new empty one, so actions is never null after this call.
  actions = list ? std::move(list) : std::make_unique<DoActionTag>();
}

// --- PlaceObject2Tag -------------------------------------------------------------------

// Movies hold thousands of placements: a usual one (id, depth, matrix, name) stays within a
// 96-byte malloc chunk.
static_assert(sizeof(PlaceObject2Tag) <= 88);

PlaceObject2Tag::PlaceObject2Tag() { Reset(); }

// Reset runs before CopyFrom, so the copy starts with no clip actions, and Extras is created only
// when the other tag has PlaceObject3 fields.
PlaceObject2Tag::PlaceObject2Tag(const PlaceObject2Tag& other) : PlaceObjectTag() {
  Reset();
  CopyFrom(other);
}

PlaceObject2Tag& PlaceObject2Tag::CopyFrom(const PlaceObject2Tag& other) {
  // Copying onto itself returns at once.
  if (&other == this) return *this;
  characterId = other.characterId;
  depth = other.depth;
  ratio = other.ratio;
  name = other.name;
  clipDepth = other.clipDepth;
  if (other.matrix) matrix = std::make_unique<SwfMatrix>(*other.matrix);
  if (other.colorTransformAlpha) colorTransformAlpha = std::make_unique<SwfCxformWithAlpha>(*other.colorTransformAlpha);
  hasClipActions = other.hasClipActions;
  hasClipDepth = other.hasClipDepth;
  hasName = other.hasName;
  hasRatio = other.hasRatio;
  hasCharacter = other.hasCharacter;
  move = other.move;
  // Only the PlaceObject3 fields are deep-copied from the other's Extras; the clip-action records
  // are not.
  if (other.extras_ && other.extras_->placeObject3) {
    GetExtras().placeObject3 = std::make_unique<PlaceObject3Fields>(*other.extras_->placeObject3);
  }
  return *this;
}

const std::vector<std::unique_ptr<ClipActionRecord>>& PlaceObject2Tag::ClipActions() const {
  // A function-local static empty vector lets callers take a reference without allocating Extras.
  static const std::vector<std::unique_ptr<ClipActionRecord>> kNone;
  return extras_ ? extras_->clipActions : kNone;
}

PlaceObject2Tag::Extras& PlaceObject2Tag::GetExtras() {
  // Any call allocates Extras, so code that only reads goes through ClipActions or
  // AllEventFlagsRead.
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

// Depth, name, matrix, colour transform and Extras are left as they are.
void PlaceObject2Tag::Reset() {
  characterId = 0;
  ratio = 0;
  clipDepth = 0;
  hasClipActions = false;
  hasClipDepth = false;
  hasName = false;
  hasRatio = false;
  hasCharacter = false;
  move = false;
  clipActionVersion = 4;
}

void PlaceObject2Tag::SetCharacterId(int id) {
  PlaceObjectTag::SetCharacterId(id);
  hasCharacter = true;
}

// Extras is freed unless it still holds PlaceObject3 fields, so the allocation stays only where it
// is needed.
void PlaceObject2Tag::ClearTransforms() {
  PlaceObjectTag::ClearTransforms();
  colorTransformAlpha.reset();
  if (extras_) {
    extras_->clipActions.clear();
    extras_->allEventFlags = 0;
    if (!extras_->placeObject3) extras_.reset();
  }
  hasClipActions = false;
  allEventFlagsAsRead = false;
  name.clear();
}

void PlaceObject2Tag::SetName(const WideString& text) {
  name = text;
  hasName = true;
}

void PlaceObject2Tag::AddClipAction(std::unique_ptr<ClipActionRecord> record) {
  if (!record) return;
  GetExtras().clipActions.push_back(std::move(record));
  hasClipActions = true;
  // The records are no longer those read: their union describes them.
  allEventFlagsAsRead = false;
}

// ClearTransforms runs first so that fields this body lacks do not survive a previous read. In the
// first flags byte, 0x01 is move, 0x02 the character id, 0x04 the matrix, 0x08 the colour
// transform, 0x10 the ratio, 0x20 the name, 0x40 the clip depth and 0x80 the clip actions.
size_t PlaceObject2Tag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  ClearTransforms();
  const uint8_t flags = reader.ReadU8();
  PlaceObject3Fields* extra = nullptr;
  // A PlaceObject3 always gets fresh fields, and its second flags byte comes right after the
  // first.
  if (TagCode() == kSwfTagPlaceObject3) {
    auto& fields = GetExtras().placeObject3;
    fields = std::make_unique<PlaceObject3Fields>();
    extra = fields.get();
    extra->flags = reader.ReadU8();
  }
  depth = reader.ReadU16();
  // A class name comes with its flag, and for an image placed without a character id (movies
  // of the authoring tool place an image with an id and no name).
  if (extra != nullptr && (extra->flags & PlaceObject3Fields::kHasClassName ||
                           (extra->flags & PlaceObject3Fields::kHasImage && !(flags & 0x02)))) {
    // The class name sits between the depth and the character id.
    reader.ReadString(extra->className, 0, false);
  }
  move = (flags & 0x01) != 0;
  if (flags & 0x02) {
    SetCharacterId(reader.ReadU16());
    NoteCharacterIdRead(characterId);
  } else {
    // Without the id flag, Write writes no id unless one is set later.
    characterId = 0;
    hasCharacter = false;
  }
  if (flags & 0x04) {
    matrix = std::make_unique<SwfMatrix>();
    matrix->Read(reader);
  }
  // The matrix is bit-packed, so the colour transform starts on the next byte.
  reader.ByteAlign();
  if (flags & 0x08) {
    colorTransformAlpha = std::make_unique<SwfCxformWithAlpha>();
    colorTransformAlpha->Read(reader);
  }
  hasRatio = (flags & 0x10) != 0;
  ratio = hasRatio ? reader.ReadU16() : 0;
  hasName = (flags & 0x20) != 0;
  if (hasName) reader.ReadString(name, 0, false);
  hasClipDepth = (flags & 0x40) != 0;
  clipDepth = hasClipDepth ? reader.ReadU16() : 0;
  if (extra != nullptr) {
    if (extra->flags & PlaceObject3Fields::kHasFilterList) ReadFilterList(reader, extra->filterList);
    if (extra->flags & PlaceObject3Fields::kHasBlendMode) extra->blendMode = reader.ReadU8();
    if (extra->flags & PlaceObject3Fields::kHasCacheAsBitmap) extra->bitmapCache = reader.ReadU8();
    if (extra->flags & PlaceObject3Fields::kHasVisible) extra->visible = reader.ReadU8();
    if (extra->flags & PlaceObject3Fields::kHasBackgroundColour) {
      for (uint8_t& channel : extra->backgroundColour) channel = reader.ReadU8();
    }
  }
  hasClipActions = (flags & 0x80) != 0;
  if (hasClipActions) ReadClipActions(reader);
  // Alignment makes the returned size a count of whole bytes.
  reader.ByteAlign();
  return reader.GetPosition() - before;
}

void PlaceObject2Tag::ReadClipActions(SwfReader& reader) {
  // The reader's version is kept so that Write uses at least the same event-flag width.
  clipActionVersion = reader.GetVersion();
  reader.ByteAlign();
  reader.ReadU16();  // reserved
  Extras& extras = GetExtras();
  extras.allEventFlags = ReadEventFlags(reader, clipActionVersion);
  allEventFlagsAsRead = true;
  // The loop stops at the all-zero terminator, at the end of the remaining data when the
  // terminator is missing, or on overrun.
  while (reader.GetRemaining() > 0 && !reader.HasOverrun()) {
    const uint32_t events = ReadEventFlags(reader, clipActionVersion);
    if (events == 0 || reader.HasOverrun()) break;
    auto record = std::make_unique<ClipActionRecord>(events);
    record->actionSize = reader.ReadU32();
    bool truncated = false;
    {
      // The record's key code and actions lie inside its declared size; whatever the
      // actions leave of it is skipped.
      SwfReaderRange range(reader, record->actionSize);
      truncated = range.Truncated();
      if (events & ClipActionRecord::kKeyPressEvent) record->keyCode = reader.ReadU8();
      auto list = std::make_unique<DoActionTag>();
      list->padDetection = false;
      // When Read consumes nothing, the record keeps the empty list its constructor made.
      if (list->Read(reader) != 0) record->SetActions(std::move(list));
    }
    // A truncated record is still kept; the reader is then marked as overrun and reading stops.
    extras.clipActions.push_back(std::move(record));
    if (truncated) {
      // The record claims bytes the body does not have.
      reader.SetOverrun(true);
      break;
    }
  }
}

void PlaceObject2Tag::SetMultiplyColor(uint32_t color) {
  auto transform = std::make_unique<SwfCxformWithAlpha>();
  transform->SetMultiplyColor(color);
  SetColorTransform(std::move(transform));
}

// The character bit comes from the options rather than from hasCharacter, so Write and
// GetClipDepthOffset can decide it differently.
void PlaceObject2Tag::WriteBody(SwfBitWriter& body, const BodyOptions& options, size_t* clipDepthAt) {
  const uint8_t version = options.clipActionVersion;
  const bool writeCharacter = options.characterFlag;
  uint8_t flags = 0;
  if (hasClipActions) flags |= 0x80;
  if (hasClipDepth) flags |= 0x40;
  if (hasName) flags |= 0x20;
  if (hasRatio) flags |= 0x10;
  if (colorTransformAlpha) flags |= 0x08;
  if (matrix) flags |= 0x04;
  if (writeCharacter) flags |= 0x02;
  if (move) flags |= 0x01;
  body.WriteU8(flags);
  // Only a PlaceObject3 writes its fields; one built without them writes none of them.
  const PlaceObject3Fields none;
  const PlaceObject3Fields* extra = nullptr;
  if (TagCode() == kSwfTagPlaceObject3) {
    // A PlaceObject3 without stored fields writes a 0 second flags byte through `none`, so none of
    // its fields follow.
    extra = extras_ && extras_->placeObject3 ? extras_->placeObject3.get() : &none;
    body.WriteU8(extra->flags);
  }
  body.WriteU16(depth);
  if (extra != nullptr && (extra->flags & PlaceObject3Fields::kHasClassName ||
                           (extra->flags & PlaceObject3Fields::kHasImage && !writeCharacter))) {
    body.WriteWideString(extra->className);
    body.WriteU8(0);
  }
  if (writeCharacter) body.WriteU16(characterId);
  if (matrix) {
    matrix->Write(body);
    // Matrix and colour transform are bit-packed; flushing puts the next field on a byte boundary.
    body.Flush();
  }
  if (colorTransformAlpha) {
    colorTransformAlpha->Write(body);
    body.Flush();
  }
  if (hasRatio) body.WriteU16(ratio);
  if (hasName) {
    body.WriteWideString(name);
    body.WriteU8(0);
  }
  if (hasClipDepth) {
    // The body's byte count just before the clip depth is that field's offset within the body.
    if (clipDepthAt != nullptr) *clipDepthAt = body.GetByteCount();
    body.WriteU16(clipDepth);
  }
  if (extra != nullptr) WriteDisplayFields(body, *extra);
  if (hasClipActions)
    WriteClipActions(body, ClipActions(), version, options.allEventFlags, options.allEventFlagsAsGiven);
  body.Flush();
}

size_t PlaceObject2Tag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  // The version is the larger of the read and writer versions; for example, actions read from
  // version 5 and written into version 8 get 32-bit event flags.
  const BodyOptions options{std::max(clipActionVersion, writer.GetVersion()), hasCharacter || characterId != 0,
                            allEventFlagsAsRead ? AllEventFlagsRead() : 0, allEventFlagsAsRead};
  WriteBody(body, options, nullptr);
  return WriteWithBody(writer, body, false);
}

size_t PlaceObject2Tag::GetClipDepthOffset() {
  if (!hasClipDepth) return 0;
  // A scratch writer at the tag's own clip-action version is used only to measure.
  SwfBitWriter body(clipActionVersion);
  size_t clipDepthAt = 0;
  WriteBody(body, BodyOptions{clipActionVersion, hasCharacter, AllEventFlagsRead(), false}, &clipDepthAt);
  // The offset is the size of the header made for this body length plus the field's offset in the
  // body.
  return MakeTagHeader(*this, body.GetByteCount(), false).size() + clipDepthAt;
}

void PlaceObject2Tag::Relocate(int idDelta, int depthDelta, int) {
  // The id moves only with hasCharacter; the clip depth moves only with hasClipDepth.
  if (hasCharacter) characterId = RelocateCharacterId(characterId, idDelta);
  depth = RelocateDepth(depth, depthDelta);
  if (hasClipDepth) clipDepth = RelocateDepth(clipDepth, depthDelta);
}

bool PlaceObject2Tag::CanRelocate(int idDelta, int depthDelta, int) const {
  // This checks the same fields Relocate changes, in the same conditions.
  if (hasCharacter && !SwfU16Fits(characterId, idDelta)) return false;
  if (!SwfU16Fits(depth, depthDelta)) return false;
  return !hasClipDepth || SwfU16Fits(clipDepth, depthDelta);
}

void PlaceObject2Tag::CollectReferences(SwfTagReferences& refs) const {
  // An id is listed whenever Write would write one; placedIds gets it only when it is set and
  // nonzero; the clip depth is not listed.
  if (hasCharacter || characterId != 0) refs.ids.push_back(characterId);
  if (hasCharacter && characterId != 0) refs.placedIds.push_back(characterId);
  refs.depths.push_back(depth);
}
