/*
 * Reads and writes the button tags: DefineButton, DefineButton2, DefineButtonCxform and
 * DefineButtonSound. In a DefineButton the character records are a list ended by a zero flags
 * byte, and after it come action lists; each list is read as an embedded DoActionTag confined to
 * the reader's current range. In a DefineButton2, each list is keyed by a condition code held in
 * the parallel conditionCodes vector. Every Write builds the body in a separate writer and hands
 * it to WriteWithBody. Relocate and CanRelocate each shift or check the same ids and depths, and
 * CollectReferences lists the character ids a tag refers to.
 */
#include "swf/ButtonTags.h"

#include "swf/SwfRelocation.h"

namespace {

// Reads one action list inside the reader's current range.
std::unique_ptr<DoActionTag> ReadActionList(SwfReader& reader, size_t& consumed) {
  // Before reading, the list is marked embedded and its pad detection is turned off. consumed
  // reports how many bytes the list took.
  auto list = std::make_unique<DoActionTag>();
  list->embedded = true;
  list->padDetection = false;
  consumed = list->Read(reader);
  return list;
}

}  // namespace

// --- ButtonRecord ----------------------------------------------------------------------------

std::unique_ptr<ButtonRecord> ReadButtonRecord(SwfReader& reader, uint8_t stateFlags, bool withColorTransform) {
  // The caller has already read the flags byte. The matrix is bit-packed, so reading aligns to a
  // byte boundary before and after it.
  auto record = std::make_unique<ButtonRecord>();
  record->stateFlags = stateFlags;
  record->characterId = reader.ReadU16();
  record->depth = reader.ReadU16();
  reader.ByteAlign();
  record->matrix = std::make_unique<SwfMatrix>();
  record->matrix->Read(reader);
  reader.ByteAlign();
  // Only the DefineButton2 form carries a colour transform; its filter list and blend mode follow
  // only when their flag bits are set.
  if (withColorTransform) {
    record->colorTransform = std::make_unique<SwfCxformWithAlpha>();
    record->colorTransform->Read(reader);
    reader.ByteAlign();
    if (stateFlags & ButtonRecord::kHasFilterList) ReadFilterList(reader, record->filterList);
    if (stateFlags & ButtonRecord::kHasBlendMode) record->blendMode = reader.ReadU8();
  }
  return record;
}

// Mirrors ReadButtonRecord. When no matrix or colour transform is set, a default-constructed one
// is written, and each Flush pads to a byte boundary the way ByteAlign does on read.
size_t ButtonRecord::Write(SwfBitWriter& writer, bool withColorTransform) const {
  const size_t before = writer.GetByteCount();
  writer.WriteU8(stateFlags);
  writer.WriteU16(characterId);
  writer.WriteU16(depth);
  SwfMatrix identity;
  (matrix ? *matrix : identity).Write(writer);
  writer.Flush();
  if (withColorTransform) {
    SwfCxformWithAlpha plain;
    (colorTransform ? *colorTransform : plain).Write(writer);
    writer.Flush();
    if (stateFlags & kHasFilterList) {
      if (filterList.empty()) {
        // When the filter flag is set but no filter bytes are kept, a single 0 byte is written.
        writer.WriteU8(0);
      } else {
        writer.WriteBytes(filterList);
      }
    }
    if (stateFlags & kHasBlendMode) writer.WriteU8(blendMode);
  }
  return writer.GetByteCount() - before;
}

// --- DefineButton ----------------------------------------------------------------------------

void DefineButtonTag::Clear() {
  // Only the action lists and the records are cleared here.
  actions.clear();
  records.clear();
}

// Reads records until a zero flags byte or an overrun. The byte count returned includes that
// terminator.
size_t DefineButtonTag::ReadRecords(SwfReader& reader, bool withColorTransform) {
  const size_t before = reader.GetPosition();
  while (!reader.HasOverrun()) {
    const uint8_t flags = reader.ReadU8();
    if (flags == 0) break;
    records.push_back(ReadButtonRecord(reader, flags, withColorTransform));
  }
  return reader.GetPosition() - before;
}

size_t DefineButtonTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  Clear();
  SetCharacterId(reader.ReadU16());
  ReadRecords(reader, false);
  if (!reader.HasOverrun()) {
    size_t consumed = 0;
    auto list = ReadActionList(reader, consumed);
    // A list that consumed no bytes is dropped, so a button with no actions keeps an empty actions
    // vector.
    if (consumed != 0) actions.push_back(std::move(list));
  }
  return reader.GetPosition() - before;
}

size_t DefineButtonTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(GetCharacterId());
  for (const auto& record : records) record->Write(body, false);
  // The 0 byte ends the record list, so the reader stops before the actions.
  body.WriteU8(0);
  for (const auto& list : actions) {
    list->embedded = true;
    list->WriteActions(body, false);
  }
  return WriteWithBody(writer, body, false);
}

void DefineButtonTag::RelocateRecordsAndActions(int idDelta, int depthDelta, int frameDelta) {
  // Record ids and depths are shifted whatever the deltas are.
  characterId_ = RelocateCharacterId(characterId_, idDelta);
  for (const auto& record : records) {
    record->characterId = RelocateCharacterId(record->characterId, idDelta);
    record->depth = RelocateDepth(record->depth, depthDelta);
  }
  // Action lists are relocated only when the frame delta is non-zero.
  if (frameDelta != 0) {
    for (const auto& list : actions) list->Relocate(idDelta, depthDelta, frameDelta);
  }
}

void DefineButtonTag::Relocate(int idDelta, int depthDelta, int frameDelta) {
  RelocateRecordsAndActions(idDelta, depthDelta, frameDelta);
}

// --- DefineButton2 ---------------------------------------------------------------------------

void DefineButton2Tag::Clear() {
  // trackAsMenu is reset along with the base fields, so it cannot carry over from an earlier read.
  DefineButtonTag::Clear();
  conditionCodes.clear();
  trackAsMenu = 0;
}

void DefineButton2Tag::ClearConditionActions() {
  // Both vectors are cleared together to keep them parallel.
  actions.clear();
  conditionCodes.clear();
}

bool DefineButton2Tag::AddConditionAction(uint16_t condition, std::unique_ptr<DoActionTag> list) {
  conditionCodes.push_back(condition);
  actions.push_back(std::move(list));
  // Always succeeds.
  return true;
}

size_t DefineButton2Tag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  Clear();
  SetCharacterId(reader.ReadU16());
  trackAsMenu = reader.ReadU8();
  // The action offset counts from its own field, so that field's position is recorded before the
  // offset is read.
  const size_t offsetField = reader.GetPosition();
  const uint16_t actionOffset = reader.ReadU16();
  ReadRecords(reader, true);
  // An offset of 0 means the button has no condition actions.
  if (actionOffset == 0 || reader.HasOverrun()) return reader.GetPosition() - before;

  // The first condition starts where the action offset points, just after the records.
  const size_t first = offsetField + actionOffset;
  // An offset pointing back into the records or past the range is treated as an overrun.
  if (first < reader.GetPosition() || first > reader.GetRangeEnd()) {
    reader.SetOverrun(true);
    return reader.GetPosition() - before;
  }
  reader.Seek(first);
  while (!reader.HasOverrun()) {
    const uint16_t size = reader.ReadU16();
    const uint16_t condition = reader.ReadU16();
    // A non-zero size below 4 cannot cover the condition's own 4-byte header.
    if (reader.HasOverrun() || (size != 0 && size < 4)) {
      reader.SetOverrun(true);
      break;
    }
    // size counts from this condition's start to the next one: a size of 10 leaves 6 bytes of
    // actions. A size of 0 marks the last condition, which takes the rest of the range.
    const size_t length = size != 0 ? size - 4u : reader.GetRemaining();
    size_t consumed = 0;
    std::unique_ptr<DoActionTag> list;
    {
      // The range confines the list to its condition's bytes; a length longer than the bytes left
      // is reported as truncated.
      SwfReaderRange range(reader, length);
      if (range.Truncated()) reader.SetOverrun(true);
      list = ReadActionList(reader, consumed);
    }
    AddConditionAction(condition, std::move(list));
    if (size == 0) break;
  }
  return reader.GetPosition() - before;
}

size_t DefineButton2Tag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(GetCharacterId());
  body.WriteU8(trackAsMenu);
  // Records are written into their own writer first, so their byte count is known before the
  // offset field.
  SwfBitWriter recordBytes = MakeBodyWriter(writer);
  for (const auto& record : records) record->Write(recordBytes, true);
  recordBytes.WriteU8(0);
  // The offset counts the 2-byte field itself plus the records: 18 bytes of records give 20. It is
  // 0 when there are no action lists.
  body.WriteU16(actions.empty() ? 0 : static_cast<uint16_t>(recordBytes.GetByteCount() + 2));
  body.Append(recordBytes);
  for (size_t j = 0; j < actions.size(); ++j) {
    DoActionTag& list = *actions[j];
    list.embedded = true;
    SwfBitWriter listBytes = MakeBodyWriter(writer);
    list.WriteActions(listBytes, false);
    const bool last = j + 1 == actions.size();
    // A non-last condition's size adds its 4 header bytes to the list's bytes; the last one writes
    // 0. A missing condition code is written as 0.
    body.WriteU16(last ? 0 : static_cast<uint16_t>(listBytes.GetByteCount() + 4));
    body.WriteU16(j < conditionCodes.size() ? conditionCodes[j] : 0);
    body.Append(listBytes);
  }
  return WriteWithBody(writer, body, false);
}

// --- DefineButtonCxform ----------------------------------------------------------------------

size_t DefineButtonCxformTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  SetCharacterId(reader.ReadU16());
  // An object that is reused is reset before reading.
  if (!colorTransform) colorTransform = std::make_unique<SwfCxform>();
  colorTransform->Reset();
  colorTransform->Read(reader);
  reader.ByteAlign();
  return reader.GetPosition() - before;
}

size_t DefineButtonCxformTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(GetCharacterId());
  // A default transform is written when none is set.
  SwfCxform plain;
  (colorTransform ? *colorTransform : plain).Write(body);
  body.Flush();
  return WriteWithBody(writer, body, false);
}

// Only the button's id moves; the transform holds no ids or depths.
void DefineButtonCxformTag::Relocate(int idDelta, int, int) {
  characterId_ = RelocateCharacterId(characterId_, idDelta);
}

// --- DefineButtonSound -----------------------------------------------------------------------

size_t DefineButtonSoundTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  SetCharacterId(reader.ReadU16());
  // There is one slot per entry of soundIds. A sound info follows only a non-zero id, and every
  // slot's info is cleared first.
  for (size_t i = 0; i < soundIds.size(); ++i) {
    soundIds[i] = reader.ReadU16();
    soundInfos[i].Clear();
    if (soundIds[i] != 0) soundInfos[i].Read(reader);
  }
  return reader.GetPosition() - before;
}

size_t DefineButtonSoundTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(GetCharacterId());
  for (size_t i = 0; i < soundIds.size(); ++i) {
    body.WriteU16(soundIds[i]);
    // Mirrors Read: an info block is written only after a non-zero id.
    if (soundIds[i] != 0) {
      SwfBitWriter info = MakeBodyWriter(writer);
      soundInfos[i].Write(info);
      body.Append(info);
    }
  }
  return WriteWithBody(writer, body, false);
}

void DefineButtonSoundTag::Relocate(int idDelta, int, int) {
  characterId_ = RelocateCharacterId(characterId_, idDelta);
  for (uint16_t& id : soundIds) {
    // An id of 0 marks an empty slot and is left unchanged.
    if (id != 0) id = RelocateCharacterId(id, idDelta);
  }
}

// Checks every value that RelocateRecordsAndActions moves, and checks the action lists under the
// same non-zero frame delta condition.
bool DefineButtonTag::CanRelocate(int idDelta, int depthDelta, int frameDelta) const {
  if (!SwfU16Fits(characterId_, idDelta)) return false;
  for (const auto& record : records) {
    if (!SwfU16Fits(record->characterId, idDelta) || !SwfU16Fits(record->depth, depthDelta)) return false;
  }
  if (frameDelta != 0) {
    for (const auto& list : actions) {
      if (!list->CanRelocate(idDelta, depthDelta, frameDelta)) return false;
    }
  }
  return true;
}

bool DefineButtonCxformTag::CanRelocate(int idDelta, int, int) const { return SwfU16Fits(characterId_, idDelta); }

bool DefineButtonSoundTag::CanRelocate(int idDelta, int, int) const {
  if (!SwfU16Fits(characterId_, idDelta)) return false;
  for (uint16_t id : soundIds) {
    if (id != 0 && !SwfU16Fits(id, idDelta)) return false;
  }
  return true;
}

void DefineButtonTag::CollectReferences(SwfTagReferences& refs) const {
  // Only the records' character ids are listed, in record order, repeats included; the button's
  // own id is not.
  for (const auto& record : records) refs.ids.push_back(record->characterId);
}

// The button whose colours it sets.
void DefineButtonCxformTag::CollectReferences(SwfTagReferences& refs) const { refs.ids.push_back(GetCharacterId()); }

// The button, then its sounds.
void DefineButtonSoundTag::CollectReferences(SwfTagReferences& refs) const {
  refs.ids.push_back(GetCharacterId());
  for (uint16_t soundId : soundIds) refs.ids.push_back(soundId);
}
