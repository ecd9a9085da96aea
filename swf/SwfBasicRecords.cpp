/*
 * Reads and writes the small SWF records: colours byte by byte, and RECT, MATRIX and the two
 * colour transforms as bit-packed fields. Before writing, values are saturated and a single width
 * is chosen for each group of fields that share one, from the group's largest magnitude. Reads
 * measure their size with BitSpan, from the byte of the first bit to the byte of the last, and
 * leave the reader unaligned; among the bit-packed writes only RECT flushes. The colour-transform
 * setters turn packed colours and 0..1 factors into 8.8 terms through SwfColourByteTerm and
 * SwfFactorTerm, and the alpha variant sets its own terms before calling the base setter.
 * ReadFilterList steps over filter bodies by fixed or counted sizes and copies their raw bytes.
 */
#include "swf/SwfBasicRecords.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace {

// Values beyond a signed field saturate at +-limit; every value the field holds, its most
// negative one (-limit - 1) included, is kept as read.
int32_t Saturate(int32_t value, int32_t limit) {
  // With limit 2^30 - 1: 2^30 + 5 becomes 2^30 - 1, -2^30 (that is, -limit - 1) is kept, and -2^30
  // - 1 becomes -(2^30 - 1), because the clamp's lower bound is -limit.
  return value == -limit - 1 ? value : std::clamp(value, -limit, limit);
}

// Truncation toward zero of a double into int32, saturating (NaN gives 0).
int32_t TruncateToInt32(double value) {
  if (std::isnan(value)) return 0;
  // The range checks come before the cast because casting a double outside int32 range is
  // undefined. For example, 3e9 gives INT32_MAX and -2.7 gives -2.
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Width of a signed field that holds every value of the list.
int SignedWidth(std::initializer_list<int32_t> values) {
  uint32_t largest = 0;
  // The widest value decides the single width that every field of the list is written with.
  for (int32_t v : values) largest = std::max(largest, SwfMagnitude(v));
  // Saturated values fit 31 bits; only the most negative one has a magnitude that asks for 32.
  return std::min(CountBitsNeeded(largest, true), 31);
}

// Bytes a bit-packed record occupies, from the byte of its first bit to the byte of its last.
class BitSpan {
 public:
  // When GetBitPosition is 8, the start is counted from the next byte, so position 10 gives 11;
  // any other bit position counts from the current byte.
  explicit BitSpan(const SwfReader& reader) : start_(reader.GetPosition() + (reader.GetBitPosition() == 8 ? 1 : 0)) {}
  size_t BytesTouched(const SwfReader& reader) const {
    // A nonzero bit position means the current byte is partly used and counts toward the span. For
    // example, start 10 and end position 12 with bit position 3 gives 3 bytes. The guard returns 0
    // instead of wrapping the unsigned subtraction.
    const size_t end = reader.GetPosition() + (reader.GetBitPosition() != 0 ? 1 : 0);
    return end > start_ ? end - start_ : 0;
  }

 private:
  size_t start_;
};

// Index 0 is the low byte: for 0x00332211, index 1 gives 0x22.
uint8_t ColourByte(uint32_t colour, int index) { return static_cast<uint8_t>((colour >> (8 * index)) & 0xFF); }

// Two values held to the bit field's range, after a 5-bit count of the bits each takes.
void WriteSignedPair(SwfBitWriter& writer, int32_t first, int32_t second) {
  const int32_t a = Saturate(first, kSwfMaxBitFieldValue);
  const int32_t b = Saturate(second, kSwfMaxBitFieldValue);
  // Both values share one width, so a small term is written as wide as its larger partner.
  const int bits = SignedWidth({a, b});
  writer.WriteBits(static_cast<uint32_t>(bits), 5);
  writer.WriteSignedBits(a, bits);
  writer.WriteSignedBits(b, bits);
}
}  // namespace

int32_t SwfColourByteTerm(uint8_t colourByte) {
  // 255 gives 256.5, which truncates to 256 (1.0); 128 gives about 129.002, which truncates to
  // 129; 0 gives 0.
  return static_cast<int32_t>(static_cast<double>(colourByte) / 255.0 * 256.0 + 0.5);
}

namespace {

// The red, green and blue bytes of the colour (red in the low byte) as transform terms.
void SetColourTerms(uint32_t colour, int32_t& red, int32_t& green, int32_t& blue) {
  red = SwfColourByteTerm(ColourByte(colour, 0));
  green = SwfColourByteTerm(ColourByte(colour, 1));
  blue = SwfColourByteTerm(ColourByte(colour, 2));
}

}  // namespace

int32_t SwfFactorTerm(double factor) {
  // NaN is replaced before the clamp, because std::clamp would pass NaN through to the cast.
  if (std::isnan(factor)) factor = 0;
  factor = std::clamp(factor, 0.0, 1.0);
  // For example, 0.5 gives 128.5, which truncates to 128; 2.0 is first clamped to 1.0 and gives
  // 256.
  return static_cast<int32_t>(factor * 256.0 + 0.5);
}

// --- Colours ---------------------------------------------------------------------------

void SwfRgb::Set(uint8_t r, uint8_t g, uint8_t b) {
  red = r;
  green = g;
  blue = b;
}

void SwfRgb::CopyFrom(const SwfRgb& colour) { Set(colour.red, colour.green, colour.blue); }

size_t SwfRgb::Read(SwfReader& reader) {
  red = reader.ReadU8();
  green = reader.ReadU8();
  blue = reader.ReadU8();
  return 3;
}

size_t SwfRgb::Write(SwfBitWriter& writer) {
  writer.WriteU8(red);
  writer.WriteU8(green);
  writer.WriteU8(blue);
  return 3;
}

void SwfRgba::Set(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  SwfRgb::Set(r, g, b);
  alpha = a;
}

size_t SwfRgba::Read(SwfReader& reader) {
  SwfRgb::Read(reader);
  alpha = reader.ReadU8();
  return 4;
}

size_t SwfRgba::Write(SwfBitWriter& writer) {
  SwfRgb::Write(writer);
  writer.WriteU8(alpha);
  return 4;
}

// --- Rectangle -------------------------------------------------------------------------

void SwfRect::Set(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool inPixels) {
  const int64_t scale = inPixels ? 20 : 1;
  auto twips = [scale](int32_t v) {
    // v * scale is computed in 64 bits, so a pixel value times 20 cannot overflow before the
    // clamp. For example, 200000000 pixels becomes 4e9 and is clamped to INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(v * scale, INT32_MIN, INT32_MAX));
  };
  xmin = twips(x0);
  ymin = twips(y0);
  xmax = twips(x1);
  ymax = twips(y1);
}

size_t SwfRect::Read(SwfReader& reader) {
  const BitSpan span(reader);
  const int bits = static_cast<int>(reader.ReadUBits(5));
  // The values come in the order xmin, xmax, ymin, ymax, not the x, y, x, y order that Set takes.
  xmin = reader.ReadSBits(bits);
  xmax = reader.ReadSBits(bits);
  ymin = reader.ReadSBits(bits);
  ymax = reader.ReadSBits(bits);
  return span.BytesTouched(reader);
}

size_t SwfRect::Write(SwfBitWriter& writer) {
  // A partly filled byte counts as already used, so the result is measured from the byte that
  // holds the first bit, as BitSpan does when reading.
  const size_t before = writer.GetByteCount() + (writer.GetPendingBitCount() != 0 ? 1 : 0);
  // Saturation comes before the width calculation, so the width never exceeds 31 bits.
  const int32_t v[4] = {Saturate(xmin, kSwfMaxBitFieldValue), Saturate(xmax, kSwfMaxBitFieldValue),
                        Saturate(ymin, kSwfMaxBitFieldValue), Saturate(ymax, kSwfMaxBitFieldValue)};
  const int bits = SignedWidth({v[0], v[1], v[2], v[3]});
  writer.WriteBits(static_cast<uint32_t>(bits), 5);
  for (int32_t value : v) writer.WriteSignedBits(value, bits);
  // The returned count includes the padding bits this flush adds.
  writer.Flush();
  return writer.GetByteCount() - before;
}

// --- Matrix ----------------------------------------------------------------------------

void SwfMatrix::SetRotateSkew0(int32_t value, bool rotate) {
  rotateSkew0 = value;
  // Both setters write the same hasRotate flag, so the most recent call decides it.
  hasRotate = rotate;
}

void SwfMatrix::SetRotateSkew1(int32_t value, bool rotate) {
  rotateSkew1 = value;
  hasRotate = rotate;
}

void SwfMatrix::SetRotateSkew(int32_t value, bool second, bool rotate) {
  if (second) {
    SetRotateSkew1(value, rotate);
  } else {
    SetRotateSkew0(value, rotate);
  }
}

std::unique_ptr<SwfMatrix> SwfMatrix::Make(int32_t tx, int32_t ty, float sx, float sy, float a0, float a1) {
  auto matrix = std::make_unique<SwfMatrix>();
  // With both angles 0, the rotate fields are left at 0 and the scales pass through unchanged.
  // Otherwise the degrees are converted to radians, sin times scale goes into the 16.16 rotate
  // fields, and cos times scale replaces the scale.
  if (a0 != 0.0f || a1 != 0.0f) {
    const float r0 = a0 * 0.017453292519943295f;
    const float r1 = a1 * 0.017453292519943295f;
    matrix->rotateSkew0 = TruncateToInt32(static_cast<double>(std::sin(r0) * sx * 65536.0f) + 0.5);
    // rotateSkew1 takes the negated sine of the second angle, so equal angles give a rotation
    // rather than a skew.
    matrix->rotateSkew1 = TruncateToInt32(static_cast<double>(-std::sin(r1) * sy * 65536.0f) + 0.5);
    matrix->hasRotate = true;
    sx = std::cos(r0) * sx;
    sy = std::cos(r1) * sy;
  }
  // Scales are stored only when they differ from 1 after any rotation folding. For example, sx = 2
  // gives 131072.5, which truncates to 131072; sx = sy = 1 with no angle leaves hasScale false and
  // both scales at 0.
  if (sx != 1.0f || sy != 1.0f) {
    matrix->hasScale = true;
    matrix->scaleX = TruncateToInt32(static_cast<double>(sx) * 65536.0 + 0.5);
    matrix->scaleY = TruncateToInt32(static_cast<double>(sy) * 65536.0 + 0.5);
  }
  matrix->translateX = tx;
  matrix->translateY = ty;
  return matrix;
}

size_t SwfMatrix::Read(SwfReader& reader) {
  const BitSpan span(reader);
  hasScale = reader.ReadUBits(1) != 0;
  if (hasScale) {
    const int bits = static_cast<int>(reader.ReadUBits(5));
    scaleX = reader.ReadSBits(bits);
    scaleY = reader.ReadSBits(bits);
  }
  hasRotate = reader.ReadUBits(1) != 0;
  if (hasRotate) {
    const int bits = static_cast<int>(reader.ReadUBits(5));
    rotateSkew0 = reader.ReadSBits(bits);
    rotateSkew1 = reader.ReadSBits(bits);
  }
  // The translation width is read even when the translation is zero, because Write always emits
  // it.
  const int bits = static_cast<int>(reader.ReadUBits(5));
  translateX = reader.ReadSBits(bits);
  translateY = reader.ReadSBits(bits);
  return span.BytesTouched(reader);
}

size_t SwfMatrix::Write(SwfBitWriter& writer) {
  // The count is the change in GetByteCount alone, without the pending-bit adjustment that
  // SwfRect::Write makes.
  const size_t before = writer.GetByteCount();
  writer.WriteBits(hasScale ? 1u : 0u, 1);
  if (hasScale) WriteSignedPair(writer, scaleX, scaleY);
  writer.WriteBits(hasRotate ? 1u : 0u, 1);
  if (hasRotate) WriteSignedPair(writer, rotateSkew0, rotateSkew1);
  if (translateX != 0 || translateY != 0) {
    WriteSignedPair(writer, translateX, translateY);
  } else {
    // A zero translation is written as a lone width of 0 with no value fields.
    writer.WriteBits(0, 5);
  }
  return writer.GetByteCount() - before;
}

bool SwfMatrix::operator==(const SwfMatrix& o) const {
  // Stored scale and rotate values are compared even when their flags are clear, so two matrices
  // that differ only in an unused term compare unequal.
  return scaleX == o.scaleX && scaleY == o.scaleY && rotateSkew0 == o.rotateSkew0 && rotateSkew1 == o.rotateSkew1 &&
         translateX == o.translateX && translateY == o.translateY && hasScale == o.hasScale && hasRotate == o.hasRotate;
}

// --- Colour transforms -----------------------------------------------------------------

SwfCxform::SwfCxform() { ResetTerms(); }

void SwfCxform::ResetTerms() {
  redMult = greenMult = blueMult = 0;
  redAdd = greenAdd = blueAdd = 0;
  hasAdd = false;
  hasMult = false;
}

void SwfCxform::Reset() { ResetTerms(); }

void SwfCxform::SetMultiply(int32_t red, int32_t green, int32_t blue) {
  redMult = red;
  greenMult = green;
  blueMult = blue;
}

void SwfCxform::SetTint(uint32_t colour) {
  // Multiply terms of 0 drop the object's own colour, and the add terms supply the tint; for
  // example, 0x000000FF gives redAdd 256 and green and blue 0.
  SetColourTerms(colour, redAdd, greenAdd, blueAdd);
  redMult = greenMult = blueMult = 0;
  hasMult = true;
  hasAdd = true;
}

void SwfCxform::SetMultiplyAll(double factor) {
  // For example, factor 0.5 gives 128 on each of the three colour channels.
  const int32_t term = SwfFactorTerm(factor);
  redMult = greenMult = blueMult = term;
  redAdd = greenAdd = blueAdd = 0;
  hasMult = true;
  hasAdd = false;
}

void SwfCxform::SetMultiplyColor(uint32_t colour) {
  // For example, 0x00FF8000 gives redMult 0, greenMult 129 and blueMult 256.
  SetColourTerms(colour, redMult, greenMult, blueMult);
  hasMult = true;
  hasAdd = false;
}

namespace {

// Shared layout of both colour transforms: HasAdd, HasMult, Nbits (4), multiply terms,
// add terms. `mult` and `add` hold three or four terms.
size_t ReadCxformTerms(SwfReader& reader, bool& hasAdd, bool& hasMult, int32_t* const* mult, int32_t* const* add,
                       int count) {
  const BitSpan span(reader);
  hasAdd = reader.ReadUBits(1) != 0;
  hasMult = reader.ReadUBits(1) != 0;
  // The width field is 4 bits, so terms can be at most 15 bits wide.
  const int bits = static_cast<int>(reader.ReadUBits(4));
  // Absent multiply terms read as 256 (1.0), so a record with only add terms leaves colours
  // unscaled. Add terms that are not read keep the values the caller set before this call.
  for (int i = 0; i < count; ++i) *mult[i] = hasMult ? reader.ReadSBits(bits) : 256;
  if (hasAdd) {
    for (int i = 0; i < count; ++i) *add[i] = reader.ReadSBits(bits);
  }
  return span.BytesTouched(reader);
}

size_t WriteCxformTerms(SwfBitWriter& writer, bool hasAdd, bool hasMult, const int32_t* mult, const int32_t* add,
                        int count) {
  const size_t before = writer.GetByteCount();
  int32_t m[4];
  int32_t a[4];
  uint32_t largest = 0;
  for (int i = 0; i < count; ++i) {
    m[i] = Saturate(mult[i], kSwfMaxCxformTerm);
    a[i] = Saturate(add[i], kSwfMaxCxformTerm);
    largest = std::max({largest, SwfMagnitude(m[i]), SwfMagnitude(a[i])});
  }
  // The width covers multiply and add terms even when a flag keeps one group from being written.
  // Saturation to ±16383 keeps every term within 15 bits, and the min with 15 matches the 4-bit
  // width field.
  const int bits = std::min(CountBitsNeeded(largest, true), 15);
  writer.WriteBits(hasAdd ? 1 : 0, 1);
  writer.WriteBits(hasMult ? 1 : 0, 1);
  writer.WriteBits(static_cast<uint32_t>(bits), 4);
  if (hasMult) {
    for (int i = 0; i < count; ++i) writer.WriteSignedBits(m[i], bits);
  }
  if (hasAdd) {
    for (int i = 0; i < count; ++i) writer.WriteSignedBits(a[i], bits);
  }
  return writer.GetByteCount() - before;
}

}  // namespace

size_t SwfCxform::Read(SwfReader& reader) {
  // Clearing first means add terms the record omits read as 0 rather than as values left from
  // earlier.
  ResetTerms();
  int32_t* const mult[3] = {&redMult, &greenMult, &blueMult};
  int32_t* const add[3] = {&redAdd, &greenAdd, &blueAdd};
  return ReadCxformTerms(reader, hasAdd, hasMult, mult, add, 3);
}

size_t SwfCxform::Write(SwfBitWriter& writer) {
  const int32_t mult[3] = {redMult, greenMult, blueMult};
  const int32_t add[3] = {redAdd, greenAdd, blueAdd};
  return WriteCxformTerms(writer, hasAdd, hasMult, mult, add, 3);
}

// Gives a fresh object hasMult set and alpha terms of 0, on top of the cleared colour terms.
SwfCxformWithAlpha::SwfCxformWithAlpha() { SwfCxformWithAlpha::Reset(); }

void SwfCxformWithAlpha::Reset() {
  ResetTerms();
  alphaMult = 0;
  alphaAdd = 0;
  hasMult = true;
}

void SwfCxformWithAlpha::SetTint(uint32_t colour) {
  // An alpha multiply of 256 leaves opacity unchanged while the base setter changes the colour
  // terms; the same holds in the two setters below.
  alphaMult = 256;
  alphaAdd = 0;
  SwfCxform::SetTint(colour);
}

void SwfCxformWithAlpha::SetMultiplyAll(double factor) {
  alphaMult = 256;
  alphaAdd = 0;
  SwfCxform::SetMultiplyAll(factor);
}

void SwfCxformWithAlpha::SetMultiplyColor(uint32_t colour) {
  alphaMult = 256;
  alphaAdd = 0;
  SwfCxform::SetMultiplyColor(colour);
}

int32_t SwfCxformWithAlpha::SetAlphaMultiplier(double factor) {
  // For example, factor 0.25 gives 64. hasAdd is set while the add terms keep whatever they
  // already held.
  alphaMult = SwfFactorTerm(factor);
  redMult = greenMult = blueMult = 256;
  hasMult = true;
  hasAdd = true;
  return alphaMult;
}

void SwfCxformWithAlpha::SetAlphaMultiply(int32_t value, bool resetColourMultipliers) {
  alphaMult = value;
  if (resetColourMultipliers) redMult = greenMult = blueMult = 256;
  hasMult = true;
}

size_t SwfCxformWithAlpha::Read(SwfReader& reader) {
  // Reset clears all add terms, alpha included, so any the record omits read as 0.
  Reset();
  int32_t* const mult[4] = {&redMult, &greenMult, &blueMult, &alphaMult};
  int32_t* const add[4] = {&redAdd, &greenAdd, &blueAdd, &alphaAdd};
  const size_t consumed = ReadCxformTerms(reader, hasAdd, hasMult, mult, add, 4);
  // Forcing the flag means a later Write emits the four multiply terms, which are 256 if the
  // record had none, regardless of the flag as it was read.
  hasMult = true;
  return consumed;
}

size_t SwfCxformWithAlpha::Write(SwfBitWriter& writer) {
  const int32_t mult[4] = {redMult, greenMult, blueMult, alphaMult};
  const int32_t add[4] = {redAdd, greenAdd, blueAdd, alphaAdd};
  return WriteCxformTerms(writer, hasAdd, hasMult, mult, add, 4);
}

// --- FILTERLIST ------------------------------------------------------------------------

bool ReadFilterList(SwfReader& reader, std::vector<uint8_t>& bytes) {
  // Alignment comes before the start is recorded, so the copied bytes begin at the count byte and
  // not in the middle of a bit field.
  reader.ByteAlign();
  const size_t start = reader.GetPosition();
  const uint8_t count = reader.ReadU8();
  // The loop stops as soon as the reader overruns, so a truncated list is not read any further.
  for (int i = 0; i < count && !reader.HasOverrun(); ++i) {
    const uint8_t filter = reader.ReadU8();
    switch (filter) {
      case 0:  // drop shadow
        // The fixed sizes count the bytes after the filter ID byte.
        reader.Skip(23);
        break;
      case 1:  // blur
        reader.Skip(9);
        break;
      case 2:  // glow
        reader.Skip(15);
        break;
      case 3:  // bevel
        reader.Skip(27);
        break;
      case 4:    // gradient glow
      case 7: {  // gradient bevel
        const uint8_t colours = reader.ReadU8();
        // For example, 3 colours skip 3 * 5 + 19 = 34 bytes after the colour-count byte.
        reader.Skip(static_cast<size_t>(colours) * 5 + 19);
        break;
      }
      case 5: {  // convolution
        const uint8_t columns = reader.ReadU8();
        const uint8_t rows = reader.ReadU8();
        // For example, a 3 by 3 matrix skips 8 + 36 + 5 = 49 bytes after the two dimension bytes.
        reader.Skip(8 + static_cast<size_t>(columns) * rows * 4 + 5);
        break;
      }
      case 6:  // colour matrix
        reader.Skip(80);
        break;
      // Returning here skips the copy below, so `bytes` keeps its previous contents.
      default: reader.SetOverrun(true); return false;
    }
  }
  const SwfBytes& data = reader.GetData();
  // The copy happens even after an overrun, so callers must check the result before using `bytes`.
  bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(start),
               data.begin() + static_cast<std::ptrdiff_t>(reader.GetPosition()));
  return !reader.HasOverrun();
}
