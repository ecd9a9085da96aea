/*
 * Reads and writes gradients, fill styles, line styles and their arrays. Each Read first drops the
 * objects it owns, then builds colours of the class its has-alpha flag asks for, so RGB and RGBA
 * never mix within one style. Each Write puts a default object in place of a missing colour,
 * matrix, gradient or stroke fill, so the bytes keep the layout the type and flags announce. The
 * arrays clamp their counts to what the count field holds and stop reading once the reader has
 * overrun. The bitmap-relocation pair is check, then shift: CanRelocateBitmaps tells whether every
 * id stays valid, and RelocateBitmaps moves them, leaving the "no bitmap" id alone.
 */
#include "swf/ShapeStyles.h"

#include <algorithm>

#include "swf/GradientRecords.h"

namespace {

// The largest count the UI16 escape of a style count can hold; arrays longer than this write only
// their first 65535 styles.
constexpr size_t kMaxStyleCount = 0xFFFF;

// The bytes a writer gained since `before` was taken from GetByteCount, which is the size each
// Write below returns.
size_t WrittenSince(const SwfBitWriter& writer, size_t before) { return writer.GetByteCount() - before; }

}  // namespace

std::unique_ptr<SwfRgb> MakeDefaultColour(bool hasAlpha) {
  if (hasAlpha) return std::make_unique<SwfRgba>(0, 0, 0, 255);
  return std::make_unique<SwfRgb>(0, 0, 0);
}

std::unique_ptr<SwfRgb> CloneColour(const SwfRgb* colour) {
  if (colour == nullptr) return nullptr;
  if (const auto* rgba = dynamic_cast<const SwfRgba*>(colour)) return std::make_unique<SwfRgba>(*rgba);
  return std::make_unique<SwfRgb>(*colour);
}

std::unique_ptr<SwfRgb> ReadColour(SwfReader& reader, bool hasAlpha) {
  // The default is created first only to get the right class, RGB or RGBA; Read then replaces its
  // fields.
  std::unique_ptr<SwfRgb> colour = MakeDefaultColour(hasAlpha);
  colour->Read(reader);
  return colour;
}

// The sum is taken in 64 bits and wrapped to 16, so id 10 with delta -3 gives 7, but 0xFFFE with
// delta 3 gives 0x10001 & 0xFFFF = 1; BitmapIdFits tells these cases apart.
uint16_t RelocateBitmapId(uint16_t id, int idDelta) {
  if (id == kNoBitmapId) return id;
  return static_cast<uint16_t>((static_cast<int64_t>(id) + idDelta) & 0xFFFF);
}

// A moved id must land in 0 to 0xFFFE, because 0xFFFF would turn into "no bitmap": id 5 with delta
// -6 gives -1 and fails, and 0xFFFD with delta 2 gives 0xFFFF and fails.
bool BitmapIdFits(uint16_t id, int idDelta) {
  if (id == kNoBitmapId) return true;
  const int64_t moved = static_cast<int64_t>(id) + idDelta;
  return moved >= 0 && moved < kNoBitmapId;
}

// --- SwfGradRecord ---------------------------------------------------------------------

SwfGradRecord::SwfGradRecord(uint8_t stopRatio, std::unique_ptr<SwfRgb> stopColour, bool alpha)
    : colour(std::move(stopColour)), ratio(stopRatio), hasAlpha(alpha) {}

SwfGradRecord::SwfGradRecord(const SwfGradRecord& other)
    : SwfRecord(other), colour(CloneColour(other.colour.get())), ratio(other.ratio), hasAlpha(other.hasAlpha) {}

size_t SwfGradRecord::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  ratio = reader.ReadU8();
  colour = ReadColour(reader, hasAlpha);
  return reader.GetPosition() - before;
}

size_t SwfGradRecord::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  writer.WriteU8(ratio);
  // A record without a colour still writes one, so that the gradient keeps the record length its
  // alpha flag implies.
  if (colour) {
    colour->Write(writer);
  } else {
    MakeDefaultColour(hasAlpha)->Write(writer);
  }
  return WrittenSince(writer, before);
}

// --- SwfGradient -----------------------------------------------------------------------

SwfGradient::SwfGradient(const SwfGradient& other)
    : SwfRecord(other),
      hasAlpha(other.hasAlpha),
      spreadMode(other.spreadMode),
      interpolationMode(other.interpolationMode) {
  // Each stop is deep-copied through SwfGradRecord's copy constructor, so the copy owns its own
  // colours.
  for (const auto& record : other.records) records.push_back(std::make_unique<SwfGradRecord>(*record));
}

size_t SwfGradient::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // The callback hands each stop the gradient's has-alpha flag, so the class of the stop colours
  // follows the gradient.
  ReadGradientRecords(reader, spreadMode, interpolationMode, records,
                      [this](SwfGradRecord& record) { record.hasAlpha = hasAlpha; });
  return reader.GetPosition() - before;
}

size_t SwfGradient::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  // The cap keeps the record count within the 4-bit field of the gradient's first byte.
  WriteGradientRecords(writer, spreadMode, interpolationMode, records, kMaxRecords);
  return WrittenSince(writer, before);
}

// --- FillStyle -------------------------------------------------------------------------

FillStyle::FillStyle(const FillStyle& other)
    : SwfRecord(other),
      hasAlpha(other.hasAlpha),
      fillType(other.fillType),
      colour(CloneColour(other.colour.get())),
      gradient(other.gradient ? std::make_unique<SwfGradient>(*other.gradient) : nullptr),
      matrix(other.matrix ? std::make_unique<SwfMatrix>(*other.matrix) : nullptr),
      bitmapId(other.bitmapId),
      focalPoint(other.focalPoint) {}

void FillStyle::InitSolidColor(std::unique_ptr<SwfRgb> solidColour, bool alpha) {
  fillType = kFillSolid;
  hasAlpha = alpha;
  colour = std::move(solidColour);
  gradient.reset();
  matrix.reset();
}

void FillStyle::InitBitmapFill(uint8_t type, uint16_t bitmap, std::unique_ptr<SwfMatrix> bitmapMatrix) {
  fillType = type;
  hasAlpha = false;
  bitmapId = bitmap;
  matrix = std::move(bitmapMatrix);
  colour.reset();
  gradient.reset();
}

size_t FillStyle::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // Clearing all three pointers first means that a style reread with another type keeps nothing
  // from its earlier contents.
  colour.reset();
  gradient.reset();
  matrix.reset();
  fillType = reader.ReadU8();
  if (fillType == kFillSolid) {
    colour = ReadColour(reader, hasAlpha);
  } else if (IsGradientFill(fillType)) {
    matrix = std::make_unique<SwfMatrix>();
    matrix->Read(reader);
    gradient = std::make_unique<SwfGradient>(hasAlpha);
    gradient->Read(reader);
    // The focal point is stored as a raw UI16 and reinterpreted as signed 8.8 fixed point.
    if (fillType == kFillFocalRadialGradient) focalPoint = static_cast<int16_t>(reader.ReadU16());
  } else if (IsBitmapFill(fillType)) {
    bitmapId = reader.ReadU16();
    matrix = std::make_unique<SwfMatrix>();
    matrix->Read(reader);
  } else {
    // The layout of an unknown fill is not known, so nothing after it can be read.
    reader.SetOverrun(true);
  }
  return reader.GetPosition() - before;
}

size_t FillStyle::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  writer.WriteU8(fillType);
  if (fillType == kFillSolid) {
    if (colour) colour->Write(writer);
  } else if (IsGradientFill(fillType)) {
    // A missing matrix or gradient is written as a default-constructed one, so that a reader still
    // finds every field the gradient type calls for.
    if (matrix) {
      matrix->Write(writer);
    } else {
      SwfMatrix().Write(writer);
    }
    if (gradient) {
      gradient->Write(writer);
    } else {
      SwfGradient(hasAlpha).Write(writer);
    }
    if (fillType == kFillFocalRadialGradient) writer.WriteU16(static_cast<uint16_t>(focalPoint));
  } else if (IsBitmapFill(fillType)) {
    writer.WriteU16(bitmapId);
    if (matrix) {
      matrix->Write(writer);
    } else {
      SwfMatrix().Write(writer);
    }
  }
  return WrittenSince(writer, before);
}

// --- LineStyle -------------------------------------------------------------------------

LineStyle::LineStyle(uint16_t lineWidth, std::unique_ptr<SwfRgb> lineColour, bool alpha)
    : width(lineWidth), colour(std::move(lineColour)), hasAlpha(alpha) {}

LineStyle::LineStyle(const LineStyle& other)
    : SwfRecord(other),
      width(other.width),
      colour(CloneColour(other.colour.get())),
      hasAlpha(other.hasAlpha),
      extended(other.extended),
      flags(other.flags),
      miterLimit(other.miterLimit),
      fill(other.fill ? std::make_unique<FillStyle>(*other.fill) : nullptr) {}

size_t LineStyle::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  colour.reset();
  fill.reset();
  width = reader.ReadU16();
  if (extended) {
    // The high byte is read into its own variable because the two operands of | are unsequenced;
    // two reads inside one expression could come in either order. For example, flags 0x2800 have
    // the miter join (0x2000 under mask 0x3000) and the has-fill bit, so a miter limit and then a
    // fill follow.
    const uint8_t high = reader.ReadU8();
    flags = static_cast<uint16_t>(high << 8 | reader.ReadU8());
    if ((flags & kJoinMask) == kJoinMiter) miterLimit = reader.ReadU16();
    if (HasFill()) {
      // The fill may end inside a byte (a matrix); the style ends at the next byte.
      fill = std::make_unique<FillStyle>(true);
      fill->Read(reader);
      reader.ByteAlign();
      return reader.GetPosition() - before;
    }
    // A LINESTYLE2 without a fill always carries RGBA, whatever the has-alpha flag says.
    colour = ReadColour(reader, true);
    return reader.GetPosition() - before;
  }
  colour = ReadColour(reader, hasAlpha);
  return reader.GetPosition() - before;
}

size_t LineStyle::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  writer.WriteU16(width);
  if (extended) {
    writer.WriteU8(static_cast<uint8_t>(flags >> 8));
    writer.WriteU8(static_cast<uint8_t>(flags));
    if ((flags & kJoinMask) == kJoinMiter) writer.WriteU16(miterLimit);
    if (HasFill()) {
      if (fill) {
        fill->Write(writer);
      } else {
        // The has-fill flag promises a fill, so a style without one writes an opaque black solid
        // fill in its place.
        FillStyle solid(true);
        solid.InitSolidColor(MakeDefaultColour(true), true);
        solid.Write(writer);
      }
      // The flush ends the style on a byte boundary, matching the ByteAlign that Read does after a
      // fill whose matrix can end inside a byte.
      writer.Flush();
      return WrittenSince(writer, before);
    }
    if (colour) {
      colour->Write(writer);
    } else {
      MakeDefaultColour(true)->Write(writer);
    }
    return WrittenSince(writer, before);
  }
  if (colour) {
    colour->Write(writer);
  } else {
    MakeDefaultColour(hasAlpha)->Write(writer);
  }
  return WrittenSince(writer, before);
}

// --- Style arrays ----------------------------------------------------------------------

void WriteStyleCount(SwfBitWriter& writer, size_t count) {
  // 255 itself takes the escape: it is written as 0xFF and then the UI16 0x00FF, because a lone
  // 0xFF byte reads as the escape.
  if (count < 0xFF) {
    writer.WriteU8(static_cast<uint8_t>(count));
  } else {
    writer.WriteU8(0xFF);
    writer.WriteU16(static_cast<uint16_t>(std::min(count, kMaxStyleCount)));
  }
}

uint16_t ReadStyleCount(SwfReader& reader) {
  const uint8_t count = reader.ReadU8();
  if (count == 0xFF) return reader.ReadU16();
  return count;
}

FillStyleArray::FillStyleArray(const FillStyleArray& other) : SwfRecord(other), hasAlpha(other.hasAlpha) {
  for (const auto& style : other.styles) styles.push_back(std::make_unique<FillStyle>(*style));
}

size_t FillStyleArray::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  styles.clear();
  const uint16_t count = ReadStyleCount(reader);
  // Reading stops once the reader has overrun, for example after an unknown fill type. The style
  // that overran is still appended, along with those read before it.
  for (uint16_t i = 0; i < count && !reader.HasOverrun(); ++i) {
    auto style = std::make_unique<FillStyle>(hasAlpha);
    style->Read(reader);
    styles.push_back(std::move(style));
  }
  return reader.GetPosition() - before;
}

size_t FillStyleArray::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  // The same clamped count is both written in the header and used as the number of styles written,
  // so the two always agree.
  const size_t count = std::min(styles.size(), kMaxStyleCount);
  WriteStyleCount(writer, count);
  for (size_t i = 0; i < count; ++i) styles[i]->Write(writer);
  return WrittenSince(writer, before);
}

void FillStyleArray::RelocateBitmaps(int idDelta) {
  for (auto& style : styles) {
    if (IsBitmapFill(style->fillType)) style->bitmapId = RelocateBitmapId(style->bitmapId, idDelta);
  }
}

bool FillStyleArray::CanRelocateBitmaps(int idDelta) const {
  for (const auto& style : styles) {
    if (IsBitmapFill(style->fillType) && !BitmapIdFits(style->bitmapId, idDelta)) return false;
  }
  return true;
}

LineStyleArray::LineStyleArray(const LineStyleArray& other)
    : SwfRecord(other), hasAlpha(other.hasAlpha), extended(other.extended) {
  for (const auto& style : other.styles) styles.push_back(std::make_unique<LineStyle>(*style));
}

size_t LineStyleArray::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  styles.clear();
  const uint16_t count = ReadStyleCount(reader);
  for (uint16_t i = 0; i < count && !reader.HasOverrun(); ++i) {
    auto style = std::make_unique<LineStyle>(0, nullptr, hasAlpha);
    // The flag is set before Read because it picks between the LINESTYLE and LINESTYLE2 layouts.
    style->extended = extended;
    style->Read(reader);
    styles.push_back(std::move(style));
  }
  return reader.GetPosition() - before;
}

size_t LineStyleArray::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  const size_t count = std::min(styles.size(), kMaxStyleCount);
  WriteStyleCount(writer, count);
  for (size_t i = 0; i < count; ++i) styles[i]->Write(writer);
  return WrittenSince(writer, before);
}

void LineStyleArray::RelocateBitmaps(int idDelta) {
  for (auto& style : styles) {
    // Only strokes painted by a fill object can name a bitmap; plain colour strokes have no id to
    // move.
    if (style->fill && IsBitmapFill(style->fill->fillType))
      style->fill->bitmapId = RelocateBitmapId(style->fill->bitmapId, idDelta);
  }
}

bool LineStyleArray::CanRelocateBitmaps(int idDelta) const {
  for (const auto& style : styles) {
    if (style->fill && IsBitmapFill(style->fill->fillType) && !BitmapIdFits(style->fill->bitmapId, idDelta))
      return false;
  }
  return true;
}
