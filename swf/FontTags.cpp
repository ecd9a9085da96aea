/*
 * Reads and writes the bodies of the font tags: DefineFont (an offset table followed by glyph
 * outlines), DefineFontInfo and DefineFontInfo2 (font id, name, flags and a code table), and
 * DefineFont2 (glyphs, codes, optional layout metrics and kerning). Each Read starts from the
 * reader's position and returns the bytes it consumed. Before a table loop it checks with CanHold
 * that the table fits, and it stops once the reader reports an overrun. Each Write fills a body
 * writer from MakeBodyWriter and hands it to WriteWithBody. Offsets are never taken from stored
 * tables; they are rebuilt from the sizes of the glyphs actually written.
 */
#include "swf/FontTags.h"

#include <algorithm>

#include "swf/SwfRelocation.h"
#include "swf/SwfString.h"

namespace {

// A name's length is stored in one byte, so no more bytes than this can be counted.
constexpr size_t kMaxNameBytes = 255;
// The largest count a UI16 field holds; DefineFont uses half of it because its first offset, twice
// the glyph count, must also fit in a UI16.
constexpr size_t kMaxCount16 = 0xFFFF;

// The bytes of one glyph outline, flushed.
std::vector<uint8_t> GlyphBytes(Shape* shape, uint8_t version) {
  // Every glyph slot produces bytes: a null shape is written as a default Shape, so the offsets
  // after it still advance.
  SwfBitWriter writer(version);
  if (shape != nullptr) {
    shape->Write(writer);
  } else {
    Shape empty;
    empty.Write(writer);
  }
  return writer.GetBytes();
}

// Reads a name of `length` bytes (none when 0).
WideString ReadName(SwfReader& reader, size_t length) {
  WideString text;
  // A length of 0 reads nothing and leaves the name empty.
  if (length != 0) reader.ReadString(text, length, false);
  return text;
}

// With `endsWithZero`, the name's bytes end with a 0 byte that its length counts, as some
// writers give it.
void WriteName(SwfBitWriter& writer, const WideString& name, bool endsWithZero = false) {
  std::string bytes = EncodeFontName(name, writer.GetVersion());
  // The 0 byte is added only while the name is under 255 bytes, so the length byte can still count
  // it; a 255-byte name is written without one.
  if (endsWithZero && bytes.size() < 0xFF) bytes.push_back('\0');
  // The length byte counts the bytes actually written, including any added 0 byte.
  writer.WriteU8(static_cast<uint8_t>(bytes.size()));
  writer.WriteString(bytes);
}

// Whether the `length` bytes at the reader's position end with a 0 byte.
bool EndsWithZero(const SwfReader& reader, size_t length) {
  // This only peeks and does not move the position, so it must run before ReadName consumes the
  // same bytes. The GetRemaining test keeps a short body from being indexed past its end.
  const size_t at = reader.GetPosition();
  return length != 0 && reader.GetRemaining() >= length && reader.GetData()[at + length - 1] == 0;
}

std::vector<uint16_t> CodesOf(const WideString& text) {
  std::vector<uint16_t> codes;
  codes.reserve(text.size());
  // Only the low 16 bits are kept; for example 0x1F600 becomes 0xF600.
  for (wchar_t c : text) codes.push_back(static_cast<uint16_t>(static_cast<uint32_t>(c) & 0xFFFF));
  return codes;
}

}  // namespace

std::string EncodeFontName(const WideString& name, uint8_t version) {
  std::string bytes = EncodeSwfString(name, version);
  // Names that already fit are returned whole.
  if (bytes.size() <= kMaxNameBytes) return bytes;
  size_t cut = kMaxNameBytes;
  // Below the UTF-8 version the cut is always at byte 255. From that version on, bytes[cut] is the
  // first byte dropped; if it is a continuation byte, the cut moves back to the lead byte. For
  // example, a 3-byte character starting at 254 gives cut 254, and 254 bytes are kept.
  if (version >= kSwfFirstUtf8Version) {
    // Back up to the start of a character: continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<uint8_t>(bytes[cut]) & 0xC0) == 0x80) --cut;
  }
  bytes.resize(cut);
  return bytes;
}

// --- DefineFont ------------------------------------------------------------------------------

void DefineFontTag::Clear() {
  // The character id is left as it is.
  offsetTable.clear();
  glyphs.clear();
}

void DefineFontTag::SetGlyphs(std::vector<int32_t> offsets, std::vector<std::unique_ptr<Shape>> shapes, int characterId,
                              bool adjust) {
  if (adjust) {
    // Each entry is a UI16, so the table takes twice its entry count in bytes. For example,
    // offsets [0, 40, 90] become [6, 46, 96].
    const int32_t tableSize = static_cast<int32_t>(offsets.size() * 2);
    for (int32_t& offset : offsets) offset += tableSize;
  }
  offsetTable = std::move(offsets);
  glyphs = std::move(shapes);
  SetCharacterId(characterId);
}

size_t DefineFontTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  Clear();
  SetCharacterId(reader.ReadU16());
  // A body holding only the id is read as a font without glyphs.
  if (reader.GetRemaining() == 0) return reader.GetPosition() - before;  // a font without glyphs
  const uint16_t first = reader.ReadU16();
  // The first offset equals the table's size in bytes, so it gives the entry count; for example 10
  // gives 5 entries, and an odd value rounds down.
  const size_t count = first / 2;
  // A first offset of 0 or 1 gives no entries and returns without an overrun. Otherwise the
  // remaining count - 1 UI16 entries must fit in the body, or the reader is marked overrun and
  // nothing is stored.
  if (count == 0 || !reader.CanHold(count - 1, 2)) {
    if (count != 0) reader.SetOverrun(true);
    return reader.GetPosition() - before;
  }
  // The first offset read is also the table's first entry.
  offsetTable.push_back(first);
  for (size_t i = 1; i < count; ++i) offsetTable.push_back(reader.ReadU16());
  // Glyphs are read one after another and the offsets are not used to seek. After an overrun there
  // can be fewer glyphs than offsets.
  for (size_t i = 0; i < count && !reader.HasOverrun(); ++i) {
    auto shape = std::make_unique<Shape>();
    shape->Read(reader);
    glyphs.push_back(std::move(shape));
  }
  return reader.GetPosition() - before;
}

size_t DefineFontTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(GetCharacterId());
  // At most 0x7FFF glyphs are written, so first = count * 2 fits in a UI16. Glyphs beyond that are
  // dropped.
  const size_t count = std::min(glyphs.size(), kMaxCount16 / 2);
  if (count != 0) {
    // The glyph bytes go to a separate writer so that each offset can be written ahead of the data
    // it points to.
    SwfBitWriter data(writer.GetVersion());
    const size_t first = count * 2;
    body.WriteU16(static_cast<uint16_t>(first));
    for (size_t i = 0; i < count; ++i) {
      const std::vector<uint8_t> bytes = GlyphBytes(glyphs[i].get(), writer.GetVersion());
      data.WriteBytes(bytes);
      // The entry for glyph i + 1 is the first offset plus the bytes of glyphs 0..i, and the last
      // glyph gets no following entry. For example, two glyphs of 30 and 40 bytes give the table
      // [4, 34].
      if (i + 1 < count) body.WriteU16(static_cast<uint16_t>(first + data.GetByteCount()));
    }
    // The glyph data follows the whole offset table.
    body.Append(data);
  }
  return WriteWithBody(writer, body, false);
}

// Only the font's own id is shifted.
void DefineFontTag::Relocate(int idDelta, int, int) { characterId_ = RelocateCharacterId(characterId_, idDelta); }

// --- DefineFontInfo and DefineFontInfo2 ------------------------------------------------------

DefineFontInfoTag::DefineFontInfoTag() : name(L"Times New Roman") {}

DefineFontInfoTag::DefineFontInfoTag(uint16_t id, const WideString& fontName, const WideString& codeText,
                                     uint8_t fontFlags) {
  // The language code and the other fields come from the member initializers and from Init.
  Init(id, fontName, codeText, fontFlags);
}

void DefineFontInfoTag::Init(uint16_t id, const WideString& fontName, const WideString& codeText, uint8_t fontFlags) {
  fontId = id;
  name = fontName;
  flags = fontFlags;
  languageCode = 0;
  codes.clear();
  // An empty codeText leaves the code table empty.
  if (!codeText.empty()) codes = CodesOf(codeText);
}

size_t DefineFontInfoTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  fontId = reader.ReadU16();
  // The length byte is read first; the name's bytes follow it.
  name = ReadName(reader, reader.ReadU8());
  flags = reader.ReadU8();
  // Only DefineFontInfo2 overrides HasLanguage, so only it reads the language byte.
  if (HasLanguage()) languageCode = reader.ReadU8();
  codes.clear();
  // After an overrun the code table stays empty.
  if (reader.HasOverrun()) return reader.GetPosition() - before;
  const bool wide = (flags & kWideCodes) != 0;
  // The codes fill the rest of the body. With wide codes an odd trailing byte stays unread; for
  // example 7 remaining bytes give 3 codes.
  const size_t count = wide ? reader.GetRemaining() / 2 : reader.GetRemaining();
  codes.reserve(count);
  for (size_t i = 0; i < count; ++i) codes.push_back(wide ? reader.ReadU16() : reader.ReadU8());
  return reader.GetPosition() - before;
}

size_t DefineFontInfoTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(fontId);
  // The name is cut to 255 bytes by EncodeFontName, and no 0 byte is added.
  WriteName(body, name);
  body.WriteU8(flags);
  if (HasLanguage()) body.WriteU8(languageCode);
  const bool wide = (flags & kWideCodes) != 0;
  for (uint16_t code : codes) {
    if (wide) {
      body.WriteU16(code);
    } else {
      // Narrow codes keep only the low byte.
      body.WriteU8(static_cast<uint8_t>(code));
    }
  }
  return WriteWithBody(writer, body, false);
}

// Shifts the font id this tag refers to.
void DefineFontInfoTag::Relocate(int idDelta, int, int) { fontId = RelocateCharacterId(fontId, idDelta); }

// --- DefineFont2 -----------------------------------------------------------------------------

DefineFont2Tag::DefineFont2Tag() { SetDefaults(); }

DefineFont2Tag::DefineFont2Tag(const WideString& fontName, int characterId, uint8_t fontFlags) {
  Init(characterId, fontName, fontFlags);
}

void DefineFont2Tag::SetDefaults() {
  // Only scalar fields are set; the tables are left as they are.
  SetCharacterId(1);
  flags = kAnsi;
  languageCode = 0;
  ascent = descent = leading = 0;
}

void DefineFont2Tag::Clear() {
  name.clear();
  // Clear leaves the id, flags, language and metrics unchanged.
  nameEndsWithZero = false;
  offsetTable.clear();
  codes.clear();
  glyphs.clear();
  advances.clear();
  bounds.clear();
  kerning.clear();
}

void DefineFont2Tag::Init(int characterId, const WideString& fontName, uint8_t fontFlags) {
  SetCharacterId(characterId);
  name = fontName;
  flags = fontFlags;
  languageCode = 0;
}

void DefineFont2Tag::AddGlyph(uint16_t code, std::unique_ptr<Shape> shape, int16_t advance,
                              std::unique_ptr<SwfRect> glyphBounds) {
  // The four tables stay aligned by index; Write pads any shorter table with zeros or empty
  // bounds.
  codes.push_back(code);
  glyphs.push_back(std::move(shape));
  advances.push_back(advance);
  bounds.push_back(std::move(glyphBounds));
}

void DefineFont2Tag::SetLayoutMetrics(int16_t fontAscent, int16_t fontDescent, int16_t fontLeading) {
  ascent = fontAscent;
  descent = fontDescent;
  leading = fontLeading;
  // Setting the flag is what makes Write emit the layout block.
  flags |= kHasLayout;
}

size_t DefineFont2Tag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  Clear();
  SetCharacterId(reader.ReadU16());
  flags = reader.ReadU8();
  languageCode = reader.ReadU8();
  const uint8_t nameLength = reader.ReadU8();
  // This must come before ReadName, which consumes the bytes being checked.
  nameEndsWithZero = EndsWithZero(reader, nameLength);
  name = ReadName(reader, nameLength);
  const uint16_t count = reader.ReadU16();
  const bool wideOffsets = (flags & kWideOffsets) != 0;
  const bool wideCodes = (flags & kWideCodes) != 0;
  const bool hasLayout = (flags & kHasLayout) != 0;
  const size_t offsetSize = wideOffsets ? 4 : 2;
  // If the header overran, the tables stay empty.
  if (reader.HasOverrun()) return reader.GetPosition() - before;

  if (count == 0) {
    // Writers differ on whether a font without glyphs carries the code-table offset; it is
    // there when more bytes remain than the layout fields need.
    const size_t layoutSize = hasLayout ? 8 : 0;
    // The 8 layout bytes are three S16 metrics and the UI16 kerning count. For example, with
    // layout and 8 bytes remaining nothing is skipped; with 10 bytes remaining, 2 are skipped.
    if (reader.GetRemaining() >= layoutSize + offsetSize) reader.Skip(offsetSize);
  } else {
    // The table holds count + 1 entries: one per glyph, plus the code table's offset. The 64-bit
    // count keeps the size computation from overflowing.
    if (!reader.CanHold(static_cast<uint64_t>(count) + 1, offsetSize)) {
      reader.SetOverrun(true);
      return reader.GetPosition() - before;
    }
    offsetTable.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      offsetTable.push_back(wideOffsets ? static_cast<int32_t>(reader.ReadU32()) : reader.ReadU16());
    }
    if (wideOffsets) {
      // The code table's offset is read and discarded; the codes are read straight after the
      // glyphs.
      reader.ReadU32();
    } else {
      reader.ReadU16();
    }
    // The glyphs are read in sequence; the stored offsets are not used to seek.
    for (size_t i = 0; i < count && !reader.HasOverrun(); ++i) {
      auto shape = std::make_unique<Shape>();
      shape->Read(reader);
      glyphs.push_back(std::move(shape));
    }
    // The code table must fit after the glyphs: 2 bytes per code when wide, 1 when narrow.
    if (!reader.CanHold(count, wideCodes ? 2 : 1)) {
      reader.SetOverrun(true);
      return reader.GetPosition() - before;
    }
    codes.reserve(count);
    for (size_t i = 0; i < count; ++i) codes.push_back(wideCodes ? reader.ReadU16() : reader.ReadU8());
  }

  // With the layout flag set, the metrics and kerning are read even when the font has no glyphs.
  if (hasLayout && !reader.HasOverrun()) {
    ascent = reader.ReadS16();
    descent = reader.ReadS16();
    leading = reader.ReadS16();
    if (!reader.CanHold(count, 2)) {
      reader.SetOverrun(true);
      return reader.GetPosition() - before;
    }
    advances.reserve(count);
    for (size_t i = 0; i < count; ++i) advances.push_back(reader.ReadS16());
    for (size_t i = 0; i < count && !reader.HasOverrun(); ++i) {
      auto rect = std::make_unique<SwfRect>();
      rect->Read(reader);
      // Each bounds rectangle ends on a byte boundary, matching the Flush in Write.
      reader.ByteAlign();
      bounds.push_back(std::move(rect));
    }
    const uint16_t kerningCount = reader.ReadU16();
    // A kerning record takes 6 bytes with wide codes (two UI16 and an S16) and 4 bytes with narrow
    // ones.
    if (!reader.CanHold(kerningCount, wideCodes ? 6 : 4)) {
      reader.SetOverrun(true);
      return reader.GetPosition() - before;
    }
    // The records are default-constructed, then filled in place.
    kerning.resize(kerningCount);
    for (KerningRecord& record : kerning) {
      record.firstCode = wideCodes ? reader.ReadU16() : reader.ReadU8();
      record.secondCode = wideCodes ? reader.ReadU16() : reader.ReadU8();
      record.adjustment = reader.ReadS16();
    }
  }
  return reader.GetPosition() - before;
}

size_t DefineFont2Tag::Write(SwfBitWriter& writer) {
  const uint8_t version = writer.GetVersion();
  // At most 65535 glyphs are written, the most the UI16 count holds.
  const size_t count = std::min(glyphs.size(), kMaxCount16);

  // Each glyph once, flushed; the offsets and the width of the offset table follow from them.
  std::vector<std::vector<uint8_t>> glyphData(count);
  // Glyph sizes are summed in 64 bits so that a large font cannot overflow the sum.
  uint64_t dataSize = 0;
  for (size_t i = 0; i < count; ++i) {
    glyphData[i] = GlyphBytes(glyphs[i].get(), version);
    dataSize += glyphData[i].size();
  }
  // Narrow offsets are used only while the narrow table plus the glyph data fits in 0xFFFF. For
  // example, 100 glyphs with 65000 data bytes give 202 + 65000 = 65202, so narrow; 65400 data
  // bytes give 65602, so wide.
  const bool wideOffsets = (count + 1) * 2 + dataSize > 0xFFFF;
  const size_t offsetSize = wideOffsets ? 4 : 2;

  uint8_t written = flags;
  // These changes go only into the copy that is written; `flags` itself keeps its value.
  if (version >= 6) written = static_cast<uint8_t>((written | kWideCodes) & ~(kShiftJis | kAnsi));
  // The written wide-offsets bit always matches the width just computed, whatever the stored flag
  // said.
  written = static_cast<uint8_t>(wideOffsets ? written | kWideOffsets : written & ~kWideOffsets);
  const bool wideCodes = (written & kWideCodes) != 0;

  SwfBitWriter body = MakeBodyWriter(writer);
  // This is only a size hint for the buffer; the bytes written do not depend on it.
  body.Reserve(static_cast<size_t>(dataSize) + count * (offsetSize + 12) + 64);
  body.WriteU16(GetCharacterId());
  body.WriteU8(written);
  body.WriteU8(languageCode);
  // A name that was read with a counted 0 byte is written back with one.
  WriteName(body, name, nameEndsWithZero);
  body.WriteU16(static_cast<uint16_t>(count));

  // The stored table is replaced by the offsets actually written.
  offsetTable.clear();
  // Offsets count from the table's start, and the table is count + 1 entries. For example, 2
  // narrow glyphs of 30 and 40 bytes give 6, 36 and then 76 for the code table.
  uint64_t offset = (count + 1) * offsetSize;
  auto writeOffset = [&](uint64_t value) {
    if (wideOffsets) {
      body.WriteU32(static_cast<uint32_t>(value));
    } else {
      body.WriteU16(static_cast<uint16_t>(value));
    }
  };
  for (size_t i = 0; i < count; ++i) {
    offsetTable.push_back(static_cast<int32_t>(offset));
    writeOffset(offset);
    offset += glyphData[i].size();
  }
  // This final entry points just past the last glyph, where the code table begins.
  writeOffset(offset);  // the code table's offset
  for (const std::vector<uint8_t>& bytes : glyphData) body.WriteBytes(bytes);

  for (size_t i = 0; i < count; ++i) {
    // A glyph without a code is written with code 0.
    const uint16_t code = i < codes.size() ? codes[i] : 0;
    if (wideCodes) {
      body.WriteU16(code);
    } else {
      body.WriteU8(static_cast<uint8_t>(code));
    }
  }

  // The layout block is written only when the written flags have the layout bit set.
  if (written & kHasLayout) {
    body.WriteS16(ascent);
    body.WriteS16(descent);
    body.WriteS16(leading);
    for (size_t i = 0; i < count; ++i) body.WriteS16(i < advances.size() ? advances[i] : 0);
    for (size_t i = 0; i < count; ++i) {
      // Missing or null bounds are written as a default SwfRect. Each rectangle is flushed to a
      // byte boundary, matching the ByteAlign in Read.
      SwfRect empty;
      (i < bounds.size() && bounds[i] ? *bounds[i] : empty).Write(body);
      body.Flush();
    }
    // Kerning records beyond 65535 are dropped, since the count is a UI16.
    const size_t kerningCount = std::min(kerning.size(), kMaxCount16);
    body.WriteU16(static_cast<uint16_t>(kerningCount));
    for (size_t i = 0; i < kerningCount; ++i) {
      if (wideCodes) {
        body.WriteU16(kerning[i].firstCode);
        body.WriteU16(kerning[i].secondCode);
      } else {
        body.WriteU8(static_cast<uint8_t>(kerning[i].firstCode));
        body.WriteU8(static_cast<uint8_t>(kerning[i].secondCode));
      }
      body.WriteS16(kerning[i].adjustment);
    }
  }
  return WriteWithBody(writer, body, false);
}

void DefineFont2Tag::Relocate(int idDelta, int, int) { characterId_ = RelocateCharacterId(characterId_, idDelta); }

// The id can be shifted only if the shifted value still fits in a UI16.
bool DefineFontTag::CanRelocate(int idDelta, int, int) const { return SwfU16Fits(characterId_, idDelta); }

bool DefineFontInfoTag::CanRelocate(int idDelta, int, int) const { return SwfU16Fits(fontId, idDelta); }

bool DefineFont2Tag::CanRelocate(int idDelta, int, int) const { return SwfU16Fits(characterId_, idDelta); }

// Reports the DefineFont id this info describes.
void DefineFontInfoTag::CollectReferences(SwfTagReferences& refs) const { refs.ids.push_back(fontId); }
