/*
 * Supplies the default behaviour of records and tags, and the SWF tag header codec. A header is a
 * u16 holding the code in its upper 10 bits and the length in its lower 6; the value 0x3F there
 * means a u32 length follows. RawTag holds a body the model does not parse as shared bytes, writes
 * it back unchanged behind a fresh header, and scans a few known body layouts for the character
 * ids it names. A tag body is built in a writer from MakeBodyWriter, then WriteWithBody puts a
 * header sized from that writer in front of it.
 */
#include "swf/SwfRecord.h"

#include <cstring>
#include <limits>

SwfRecord::~SwfRecord() = default;

// A record with no data of its own reads and writes nothing. Both methods return the bytes
// handled, which here is 0.
size_t SwfRecord::Read(SwfReader&) { return 0; }

size_t SwfRecord::Write(SwfBitWriter&) { return 0; }

void SwfTag::Reset() {}

// By default a tag names no ids, depths or frames, so relocation leaves it unchanged and is never
// refused.
void SwfTag::Relocate(int, int, int) {}

bool SwfTag::CanRelocate(int, int, int) const { return true; }

void SwfTag::CollectReferences(SwfTagReferences&) const {}

void SwfTag::WriteTagHeader(const SwfTag& tag, SwfBitWriter& writer, uint64_t bodyLength, bool forceLong) {
  WriteTagHeader(tag.TagCode(), writer, bodyLength, forceLong);
}

void SwfTag::WriteTagHeader(int code, SwfBitWriter& writer, uint64_t bodyLength, bool forceLong) {
  // The code is cut to 10 bits and moved above the 6 length bits, so code 12 gives 12 << 6 = 768
  // (0x0300).
  const uint16_t codeBits = static_cast<uint16_t>((static_cast<unsigned>(code) & 0x3FFu) << 6);
  // The short form packs the length into the low 6 bits: code 12 with length 10 writes 0x030A.
  // forceLong picks the long form even for a short body.
  if (bodyLength <= kSwfShortTagMaxLength && !forceLong) {
    writer.WriteU16(static_cast<uint16_t>(codeBits | bodyLength));
  } else {
    // In the long form the length bits are all set, and a u32 length follows. That length is
    // clamped to 4294967295 when the 64-bit value is larger.
    writer.WriteU16(static_cast<uint16_t>(codeBits | 0x3F));
    const uint64_t limit = std::numeric_limits<uint32_t>::max();
    writer.WriteU32(static_cast<uint32_t>(bodyLength > limit ? limit : bodyLength));
  }
}

std::vector<uint8_t> SwfTag::MakeTagHeader(const SwfTag& tag, uint64_t bodyLength, bool forceLong) {
  return MakeTagHeader(tag.TagCode(), bodyLength, forceLong);
}

std::vector<uint8_t> SwfTag::MakeTagHeader(int code, uint64_t bodyLength, bool forceLong) {
  SwfBitWriter writer(4);
  WriteTagHeader(code, writer, bodyLength, forceLong);
  // Returns the 2 bytes of a short header or the 6 bytes of a long one.
  return writer.GetBytes();
}

size_t SwfTag::WriteWithBody(SwfBitWriter& writer, SwfBitWriter& body, bool forceLong) const {
  // Flushing first pushes any partly filled bit byte into the body, so the header length counts it
  // and Append copies it.
  body.Flush();
  const size_t before = writer.GetByteCount();
  WriteTagHeader(*this, writer, body.GetByteCount(), forceLong);
  writer.Append(body);
  // The count returned covers header and body together.
  return writer.GetByteCount() - before;
}

SwfBitWriter SwfTag::MakeBodyWriter(const SwfBitWriter& target) {
  // The body writer copies the target's version and its sound and run-sharing settings, so records
  // encode as they would if written straight into the target.
  SwfBitWriter body(target.GetVersion());
  body.SetNoSound(target.GetNoSound());
  body.SetShareRuns(target.GetShareRuns());
  return body;
}

uint16_t SwfCharacterTag::GetCharacterId() const { return characterId_; }

// Ids are kept to 16 bits by masking, so 65537 becomes 1 and -1 becomes 65535.
void SwfCharacterTag::SetCharacterId(int id) { characterId_ = static_cast<uint16_t>(id & 0xFFFF); }

bool ReadTagHeader(SwfReader& reader, SwfTagHeader& header) {
  // The reader's overrun flag is saved and cleared so that only this header's reads decide the
  // result. Afterwards the flag is set again if it was set before or if this header ran past the
  // input.
  const bool before = reader.HasOverrun();
  reader.SetOverrun(false);
  const uint16_t value = reader.ReadU16();
  // For 0x030A this gives code 12 and length 10. A length field of 0x3F means the real length is
  // the u32 that follows.
  header.code = value >> 6;
  header.length = value & 0x3F;
  header.longForm = header.length == 0x3F;
  if (header.longForm) header.length = reader.ReadU32();
  const bool ok = !reader.HasOverrun();
  reader.SetOverrun(before || !ok);
  return ok;
}

RawTag::RawTag(int code, uint32_t bodyLength) : code_(code), bodyLength_(bodyLength) {}

// bodyLength_ starts at 0 and SetBody then sets it from the body size.
RawTag::RawTag(int code, std::vector<uint8_t> body) : code_(code), bodyLength_(0) { SetBody(std::move(body)); }

RawTag::RawTag(int code, SwfBytes body) : code_(code), bodyLength_(0) { SetBody(std::move(body)); }

void RawTag::SetBody(std::vector<uint8_t> body) { SetBody(SwfBytes(std::move(body))); }

void RawTag::SetBody(SwfBytes body) {
  body_ = std::move(body);
  // Sizes beyond the u32 range are clamped to 4294967295, the most a header can hold.
  const size_t limit = std::numeric_limits<uint32_t>::max();
  bodyLength_ = static_cast<uint32_t>(body_.size() > limit ? limit : body_.size());
}

size_t RawTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // Asks for the bodyLength_ bytes given at construction, then takes the size actually returned as
  // the new length.
  body_ = reader.ReadShared(bodyLength_);
  bodyLength_ = static_cast<uint32_t>(body_.size());
  return reader.GetPosition() - before;
}

size_t RawTag::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  // The header length comes from the stored bytes rather than bodyLength_, and the short form is
  // used whenever it fits.
  WriteTagHeader(*this, writer, body_.size(), false);
  writer.WriteBytes(body_.data(), body_.size());
  return writer.GetByteCount() - before;
}

void TextRecordBase::Clear() {}

namespace {

// Reads a little-endian u16 at offset at, so bytes 0x34 0x12 give 0x1234. Fewer than two bytes
// left yields 0.
uint16_t U16At(const SwfBytes& body, size_t at) {
  return body.size() >= at + 2 ? static_cast<uint16_t>(body[at] | (body[at + 1] << 8)) : 0;
}

// The id a PlaceObject2, PlaceObject3 or PlaceObject4 body places, when it has one.
bool PlacedIdOfRawPlacement(const SwfBytes& body, bool withSecondFlags, uint16_t& id) {
  const size_t flagBytes = withSecondFlags ? 2 : 1;
  // The body must hold the flag bytes plus a u16. When bit 0x02 of the first flag byte is clear,
  // the body places no id and nothing is reported.
  if (body.size() < flagBytes + 2) return false;
  const uint8_t flags = body[0];
  if ((flags & 0x02) == 0) return false;
  // The id follows the flag bytes and the u16 after them, unless a class name sits in between.
  size_t at = flagBytes + 2;
  if (withSecondFlags) {
    const uint8_t flags2 = body[1];
    // A class name (has class name, or has image with a character) comes before the id.
    if ((flags2 & 0x08) != 0 || ((flags2 & 0x10) != 0 && (flags & 0x02) != 0)) {
      const void* nul = std::memchr(body.data() + at, 0, body.size() - at);
      // A name with no terminator leaves no id to read.
      if (nul == nullptr) return false;
      at = static_cast<size_t>(static_cast<const uint8_t*>(nul) - body.data()) + 1;
    }
  }
  if (at + 2 > body.size()) return false;
  id = U16At(body, at);
  return true;
}

// The ids of an asset list: u16 count, then per asset a u16 id and a 0-terminated name.
void AddAssetIds(const SwfBytes& body, size_t at, std::vector<uint16_t>& ids) {
  // Reading stops at the end of the body even if count asks for more. An id whose name has no
  // terminator is still added before reading stops.
  if (at + 2 > body.size()) return;
  const uint16_t count = U16At(body, at);
  at += 2;
  for (uint16_t i = 0; i < count && at + 2 <= body.size(); ++i) {
    ids.push_back(U16At(body, at));
    at += 2;
    const void* nul = std::memchr(body.data() + at, 0, body.size() - at);
    if (nul == nullptr) return;
    at = static_cast<size_t>(static_cast<const uint8_t*>(nul) - body.data()) + 1;
  }
}

// Position just after the 0-terminated text at `at`, or the body size when there is none.
size_t AfterText(const SwfBytes& body, size_t at) {
  if (at >= body.size()) return body.size();
  const void* nul = std::memchr(body.data() + at, 0, body.size() - at);
  return nul == nullptr ? body.size() : static_cast<size_t>(static_cast<const uint8_t*>(nul) - body.data()) + 1;
}

}  // namespace

// Adds the ids the stored bytes name, decoded by each code's layout. Codes without a case add
// nothing.
void RawTag::CollectReferences(SwfTagReferences& refs) const {
  const SwfBytes& body = body_;
  uint16_t id = 0;
  switch (code_) {
    case kSwfTagPlaceObject2:
      if (PlacedIdOfRawPlacement(body, false, id)) refs.ids.push_back(id);
      break;
    case kSwfTagPlaceObject3:
    case kSwfTagPlaceObject4:
      if (PlacedIdOfRawPlacement(body, true, id)) refs.ids.push_back(id);
      break;
    case kSwfTagExportAssets:
    case kSwfTagSymbolClass: AddAssetIds(body, 0, refs.ids); break;
    // ImportAssets puts 0-terminated text before its asset list, and ImportAssets2 has two more
    // bytes after that text. When the text is unterminated, the start lands at or past the end and
    // no ids are added.
    case kSwfTagImportAssets: AddAssetIds(body, AfterText(body, 0), refs.ids); break;
    case kSwfTagImportAssets2: AddAssetIds(body, AfterText(body, 0) + 2, refs.ids); break;
    // Tags about one character that name it first.
    case kSwfTagFreeCharacter:
    case kSwfTagPlaceObject:
    case kSwfTagRemoveObject:
    case kSwfTagDefineFontInfo:
    case kSwfTagStartSound:
    case kSwfTagDefineButtonSound:
    case kSwfTagDefineButtonCxform:
    case kSwfTagDoInitAction:
    case kSwfTagVideoFrame:
    case kSwfTagDefineFontInfo2:
    case kSwfTagDefineFontAlignZones:
    case kSwfTagCsmTextSettings:
    case kSwfTagDefineScalingGrid:
    case kSwfTagDefineFontName:
      // Each of these bodies begins with the u16 id, so a body shorter than 2 bytes adds nothing.
      if (body.size() >= 2) refs.ids.push_back(U16At(body, 0));
      break;
    default: break;
  }
}
