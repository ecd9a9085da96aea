/*
 * Describes a font by name, size and style bits and opens its host face lazily. GetFace calls
 * FontFace::Open with the name and the bold and italic bits on first use, then caches the face and
 * any error text in members until Forget is called. Only a change of name or of the bold and
 * italic bits calls Forget, so the size and the other style bits reuse the cached face. Metrics go
 * from font units to 16.16 fixed point at MeasuredSize through ToFixed, then to whole pixels
 * through Px; the Em methods scale to 1024 per line height or per measured size.
 */
#include "platform/PlatformFont.h"

#include <cmath>

#include "host/FontFaces.h"
#include "host/Text.h"

FontStyleRecord FontStyleRecord::FromBytes(const uint8_t* bytes, size_t length) {
  // Input shorter than the record is zero-padded and bytes past kSize are ignored, so any length
  // is read without going past full.
  uint8_t full[kSize] = {};
  for (size_t i = 0; i < length && i < kSize; ++i) full[i] = bytes[i];
  // Reads four bytes little-endian: bytes 0C 00 00 00 give 12.
  auto word = [&full](size_t at) {
    return static_cast<uint32_t>(full[at]) | (static_cast<uint32_t>(full[at + 1]) << 8) |
           (static_cast<uint32_t>(full[at + 2]) << 16) | (static_cast<uint32_t>(full[at + 3]) << 24);
  };
  FontStyleRecord record;
  record.size = static_cast<int32_t>(word(0));
  // Only the low 16 bits of the word at byte 16 are kept as style bits.
  record.style = word(16) & 0xFFFFu;
  return record;
}

namespace {

// Rounds 16.16 fixed point to the nearest pixel with halves going up: 0x18000 (1.5) gives 2, and
// -0x18000 (-1.5) gives -1, because the shift floors.
int32_t Px(int64_t fixed) { return static_cast<int32_t>((fixed + 0x8000) >> 16); }

int32_t PerEm(int64_t value, int64_t whole) {
  if (whole <= 0) return 0;
  // Scales to 1024 per whole and truncates, so 12 of 16 gives 768; a zero or negative whole gives
  // 0.
  return static_cast<int32_t>(value * 1024 / whole);
}

}  // namespace

PlatformFont::PlatformFont() = default;
PlatformFont::~PlatformFont() = default;

// The cached face and its error text are not copied.
PlatformFont::PlatformFont(const PlatformFont& other) : name_(other.name_), size_(other.size_), style_(other.style_) {}

PlatformFont& PlatformFont::operator=(const PlatformFont& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  size_ = other.size_;
  style_ = other.style_;
  // Forget runs after the copy so this font does not keep a face opened for its old name and
  // style.
  Forget();
  return *this;
}

bool PlatformFont::SetFontByName(const WideString& name) {
  if (name.empty()) return false;
  // Setting the same name again keeps the cached face; an empty name is refused and leaves the
  // font unchanged.
  if (name != name_) {
    name_ = name;
    Forget();
  }
  return true;
}

void PlatformFont::SetBold(bool bold) { SetStyleBits(static_cast<uint16_t>(bold ? style_ | kBold : style_ & ~kBold)); }

void PlatformFont::SetItalic(bool italic) {
  SetStyleBits(static_cast<uint16_t>(italic ? style_ | kItalic : style_ & ~kItalic));
}

void PlatformFont::SetStyleBits(uint16_t bits) {
  // Only bold and italic reach FontFace::Open, so only a change in them needs a new face;
  // underline and the other bits are just stored.
  if ((bits & (kBold | kItalic)) != (style_ & (kBold | kItalic))) Forget();
  style_ = bits;
}

WideString PlatformFont::GetStyleName() const {
  static const wchar_t* const kWords[] = {L"Bold",   L"Italic",   L"Underline", L"Outline",
                                          L"Shadow", L"Condense", L"Extend"};
  WideString text;
  // Bits 0 to 6 map to kWords in order, so style 3 gives "Bold Italic"; higher bits are not named.
  for (int bit = 0; bit < 7; ++bit) {
    if ((style_ & (1u << bit)) == 0) continue;
    if (!text.empty()) text += L' ';
    text += kWords[bit];
  }
  return text.empty() ? WideString(L"Regular") : text;
}

FontStyleRecord PlatformFont::GetStyle() const {
  FontStyleRecord record;
  record.size = size_;
  record.style = style_;
  return record;
}

bool PlatformFont::SetNameAndStyle(const WideString& name, const FontStyleRecord& record) {
  size_ = record.size;
  // The style is set before the name. With an empty name, SetFontByName refuses it and the old
  // name stays, yet true is still returned.
  SetStyleBits(static_cast<uint16_t>(record.style));
  SetFontByName(name);
  return true;
}

std::shared_ptr<host::fonts::FontFace> PlatformFont::GetFace() const {
  // A failed open is cached too, as a null face with its error text, so it is not retried until
  // Forget.
  if (!resolved_) {
    faceError_.clear();
    face_ = host::fonts::FontFace::Open(host::text::WideToUtf8(name_), IsBold(), IsItalic(), &faceError_);
    resolved_ = true;
  }
  return face_;
}

WideString PlatformFont::GetFaceError() const {
  GetFace();
  return host::text::Utf8ToWide(faceError_);
}

bool PlatformFont::IsInstalled() const { return GetFace() != nullptr; }

int64_t PlatformFont::ToFixed(int64_t fontUnits, int32_t unitsPerEm) const {
  if (unitsPerEm <= 0 || size_ <= 0) return 0;
  // Multiplies font units by the measured size over units per em, in 16.16. For example, 1638
  // units with 2048 per em and MeasuredSize 12 come to about 9.6 px, which Px rounds to 10.
  return std::llround(static_cast<double>(fontUnits) * MeasuredSize() * 65536.0 / unitsPerEm);
}

int32_t PlatformFont::GetAscent() const {
  auto face = GetFace();
  return face ? Px(ToFixed(face->Ascender(), face->UnitsPerEm())) : 0;
}

int32_t PlatformFont::GetDescent() const {
  auto face = GetFace();
  return face ? Px(ToFixed(face->Descender(), face->UnitsPerEm())) : 0;
}

int32_t PlatformFont::GetLeading() const {
  auto face = GetFace();
  return face ? Px(ToFixed(face->LineGap(), face->UnitsPerEm())) : 0;
}

int32_t PlatformFont::GetLineHeight() const {
  auto face = GetFace();
  if (!face) return 0;
  // The two values are summed in fixed point before rounding, so the line height carries only one
  // rounding error.
  return Px(ToFixed(face->Ascender(), face->UnitsPerEm()) + ToFixed(face->Descender(), face->UnitsPerEm()));
}

int32_t PlatformFont::GetAscentEm() const { return PerEm(GetAscent(), GetLineHeight()); }
int32_t PlatformFont::GetDescentEm() const { return PerEm(GetDescent(), GetLineHeight()); }
int32_t PlatformFont::GetLeadingEm() const { return PerEm(GetLeading(), GetLineHeight()); }
bool PlatformFont::SameFamilyAndStyle(const PlatformFont& other) const {
  return style_ == other.style_ && host::fonts::SameFamilyName(WideToUtf8(name_), WideToUtf8(other.name_));
}

int32_t PlatformFont::GetHeightEm() const { return PerEm(GetAscent() + GetDescent(), GetLineHeight()); }

// Left side bearing, advance and bounds width in pixels; false when the font has no glyph for
// the character or the glyph has no outline.
bool PlatformFont::GlyphParts(char32_t c, int32_t& lsb, int32_t& advance, int32_t& width) const {
  auto face = GetFace();
  if (!face) return false;
  const uint32_t glyph = face->GlyphOfCode(c);
  host::fonts::FontFace::GlyphMetrics m;
  // Glyph 0 means the character has no glyph and is treated like a failed metrics lookup.
  if (glyph == 0 || !face->Metrics(glyph, m)) return false;
  lsb = Px(ToFixed(m.bearingX, face->UnitsPerEm()));
  advance = Px(ToFixed(m.advance, face->UnitsPerEm()));
  width = Px(ToFixed(m.width, face->UnitsPerEm()));
  return true;
}

int32_t PlatformFont::GetLeftSideBearing(char32_t c) const {
  int32_t lsb = 0, advance = 0, width = 0;
  return GlyphParts(c, lsb, advance, width) ? lsb : 0;
}

int32_t PlatformFont::GetRightSideBearing(char32_t c) const {
  int32_t lsb = 0, advance = 0, width = 0;
  // What remains of the advance after the left bearing and the bounds width.
  return GlyphParts(c, lsb, advance, width) ? advance - lsb - width : 0;
}

int32_t PlatformFont::GetGlyphBoundsWidth(char32_t c) const {
  int32_t lsb = 0, advance = 0, width = 0;
  // -1 tells a missing glyph apart from a glyph of zero width.
  return GlyphParts(c, lsb, advance, width) ? width : -1;
}

int32_t PlatformFont::GetOutlineAdvance(char32_t c) const {
  int32_t lsb = 0, advance = 0, width = 0;
  // width + lsb + (advance - lsb - width)
  return GlyphParts(c, lsb, advance, width) ? advance : 0;
}

// Scaled per 1024 of measured size: a 6 px advance with MeasuredSize 12 gives 512.
int32_t PlatformFont::GetOutlineAdvanceEm(char32_t c) const { return PerEm(GetOutlineAdvance(c), MeasuredSize()); }

// Only fonts with outlines are used (bitmap-only fonts are never matched), so the advance of
// the outline is the character's advance.
int32_t PlatformFont::GetCharAdvance(char32_t c) const { return GetOutlineAdvance(c); }

int32_t PlatformFont::GetCharAdvanceEm(char32_t c) const { return PerEm(GetCharAdvance(c), MeasuredSize()); }

int32_t PlatformFont::GetIdealAdvanceEm(char32_t c) const {
  auto face = GetFace();
  if (!face || face->UnitsPerEm() <= 0) return 0;
  const uint32_t glyph = face->GlyphOfCode(c);
  host::fonts::FontFace::GlyphMetrics m;
  if (glyph == 0 || !face->Metrics(glyph, m)) return 0;
  // Works from font units directly, without MeasuredSize or pixel rounding: an advance of 1229
  // with 2048 per em gives 614.
  return static_cast<int32_t>(static_cast<double>(m.advance) * 1024.0 / face->UnitsPerEm());
}
