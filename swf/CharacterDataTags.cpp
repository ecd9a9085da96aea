/*
 * Reads and writes tags whose body is a u16 character id followed by bytes kept exactly as read.
 * Read takes the id and keeps the rest as shared bytes, and Write emits a header sized two plus
 * those bytes. Relocation moves only the id.
 */
#include "swf/CharacterDataTags.h"

#include "swf/SwfRelocation.h"
#include "swf/SwfTagBody.h"

bool CharacterDataTag::DefinesCharacter(int code) {
  return code == kSwfTagDefineBinaryData || code == kSwfTagDefineBitsJpeg4 || code == kSwfTagDefineFont4;
}

bool CharacterDataTag::IsCharacterDataCode(int code) {
  switch (code) {
    case kSwfTagDefineFontAlignZones:
    case kSwfTagCsmTextSettings:
    case kSwfTagDefineScalingGrid:
    case kSwfTagDefineBinaryData:
    case kSwfTagDefineFontName:
    case kSwfTagDefineBitsJpeg4:
    case kSwfTagDefineFont4: return true;
    default: return false;
  }
}

size_t CharacterDataTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // A body of fewer than two bytes cannot hold the id, so the reader is marked as overrun and zero
  // bytes count as read.
  if (SwfTagBytesLeft(reader, before) < 2) {
    reader.SetOverrun(true);
    return 0;
  }
  SetCharacterId(reader.ReadU16());
  fields_ = reader.ReadShared(SwfTagBytesLeft(reader, before));
  return reader.GetPosition() - before;
}

size_t CharacterDataTag::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  WriteTagHeader(*this, writer, 2 + uint64_t{fields_.size()}, false);
  writer.WriteU16(GetCharacterId());
  writer.WriteBytes(fields_);
  return writer.GetByteCount() - before;
}

void CharacterDataTag::CollectReferences(SwfTagReferences& refs) const {
  // Only tags that name a character defined elsewhere report it; a defining tag's id is its own,
  // not a reference.
  if (!DefinesCharacter(code_)) refs.ids.push_back(GetCharacterId());
}

void CharacterDataTag::Relocate(int idDelta, int, int) { characterId_ = RelocateCharacterId(characterId_, idDelta); }

bool CharacterDataTag::CanRelocate(int idDelta, int, int) const { return SwfU16Fits(characterId_, idDelta); }
