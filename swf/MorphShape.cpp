/*
 * Reads and writes the bodies of DefineMorphShape and DefineMorphShape2. Each holds start and end
 * bounds, edge bounds and flags in the second variant only, a UI32 offset to the end edges, fill
 * and line style arrays whose entries pair start and end values, then the start edges and the end
 * edges. Each record type's Read and Write return the bytes they consumed or produced. Write
 * replaces null members with defaults: an identity matrix, opaque black, an empty gradient or an
 * empty shape. The UI32 offset is computed by writing the styles and start edges into a separate
 * writer first. Relocation shifts the character id and every bitmap id used by a fill.
 */
#include "swf/MorphShape.h"

#include <algorithm>

#include "swf/GradientRecords.h"
#include "swf/SwfRelocation.h"
#include "swf/SwfTagList.h"

namespace {

namespace morph_shape {

// Style arrays are capped at this count when written.
constexpr size_t kMaxStyleCount = 0xFFFF;

}  // namespace morph_shape

// A null matrix is written as a default SwfMatrix. The Flush pads to a byte boundary, matching
// ReadAlignedMatrix.
void WriteMatrixOrIdentity(SwfBitWriter& writer, const std::unique_ptr<SwfMatrix>& matrix) {
  if (matrix) {
    matrix->Write(writer);
  } else {
    SwfMatrix().Write(writer);
  }
  writer.Flush();
}

std::unique_ptr<SwfMatrix> ReadAlignedMatrix(SwfReader& reader) {
  auto matrix = std::make_unique<SwfMatrix>();
  matrix->Read(reader);
  reader.ByteAlign();
  return matrix;
}

void WriteRgbaOrBlack(SwfBitWriter& writer, const std::unique_ptr<SwfRgba>& colour) {
  if (colour) {
    colour->Write(writer);
  } else {
    // A missing colour is written as opaque black.
    SwfRgba(0, 0, 0, 255).Write(writer);
  }
}

// Deep copies of the colours, used by the copy constructor of MorphFillStyle.
std::unique_ptr<SwfRgba> CloneRgba(const std::unique_ptr<SwfRgba>& colour) {
  return colour ? std::make_unique<SwfRgba>(*colour) : nullptr;
}

std::unique_ptr<SwfMatrix> CloneMatrix(const std::unique_ptr<SwfMatrix>& matrix) {
  return matrix ? std::make_unique<SwfMatrix>(*matrix) : nullptr;
}

void WriteShapeOrEmpty(SwfBitWriter& writer, const std::unique_ptr<Shape>& shape) {
  if (shape) {
    shape->Write(writer);
  } else {
    // A missing shape is written as a Shape(true) that holds only an end record, then flushed.
    Shape empty(true);
    empty.records.push_back(std::make_unique<EndShapeRecord>());
    empty.Write(writer);
  }
  writer.Flush();
}

}  // namespace

// --- Gradient --------------------------------------------------------------------------

size_t MorphGradRecord::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // The field order is start ratio, start colour, end ratio, end colour.
  startRatio = reader.ReadU8();
  startColour.Read(reader);
  endRatio = reader.ReadU8();
  endColour.Read(reader);
  return reader.GetPosition() - before;
}

size_t MorphGradRecord::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  writer.WriteU8(startRatio);
  startColour.Write(writer);
  writer.WriteU8(endRatio);
  endColour.Write(writer);
  return writer.GetByteCount() - before;
}

MorphGradient::MorphGradient(const MorphGradient& other)
    : SwfRecord(other), spreadMode(other.spreadMode), interpolationMode(other.interpolationMode) {
  // The records are deep-copied, so the copy owns its own records.
  for (const auto& record : other.records) records.push_back(std::make_unique<MorphGradRecord>(*record));
}

size_t MorphGradient::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // Morph records need no preparation before they are read.
  ReadGradientRecords(reader, spreadMode, interpolationMode, records, [](MorphGradRecord&) {});
  return reader.GetPosition() - before;
}

size_t MorphGradient::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  // Records beyond SwfGradient::kMaxRecords are dropped, since the count lives in the head byte's
  // low four bits.
  WriteGradientRecords(writer, spreadMode, interpolationMode, records, SwfGradient::kMaxRecords);
  return writer.GetByteCount() - before;
}

// --- Styles ----------------------------------------------------------------------------

MorphFillStyle::MorphFillStyle(const MorphFillStyle& other)
    : SwfRecord(other),
      fillType(other.fillType),
      startColour(CloneRgba(other.startColour)),
      endColour(CloneRgba(other.endColour)),
      gradient(other.gradient ? std::make_unique<MorphGradient>(*other.gradient) : nullptr),
      startMatrix(CloneMatrix(other.startMatrix)),
      endMatrix(CloneMatrix(other.endMatrix)),
      bitmapId(other.bitmapId),
      startFocalPoint(other.startFocalPoint),
      endFocalPoint(other.endFocalPoint) {}

size_t MorphFillStyle::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // The owned parts are reset so that none from an earlier read survive under a different fill
  // type. The bitmap id and the focal points are not reset.
  startColour.reset();
  endColour.reset();
  gradient.reset();
  startMatrix.reset();
  endMatrix.reset();
  fillType = reader.ReadU8();
  if (fillType == kFillSolid) {
    startColour = std::make_unique<SwfRgba>();
    startColour->Read(reader);
    endColour = std::make_unique<SwfRgba>();
    endColour->Read(reader);
  } else if (IsGradientFill(fillType)) {
    startMatrix = ReadAlignedMatrix(reader);
    endMatrix = ReadAlignedMatrix(reader);
    gradient = std::make_unique<MorphGradient>();
    gradient->Read(reader);
    reader.ByteAlign();
    if (fillType == kFillFocalRadialGradient) {
      // The focal points are read as UI16 and reinterpreted as signed.
      startFocalPoint = static_cast<int16_t>(reader.ReadU16());
      endFocalPoint = static_cast<int16_t>(reader.ReadU16());
    }
  } else if (IsBitmapFill(fillType)) {
    bitmapId = reader.ReadU16();
    startMatrix = ReadAlignedMatrix(reader);
    endMatrix = ReadAlignedMatrix(reader);
  } else {
    // An unknown fill type marks an overrun, which ends the style array's read loop.
    reader.SetOverrun(true);
  }
  return reader.GetPosition() - before;
}

size_t MorphFillStyle::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  writer.WriteU8(fillType);
  // For an unknown fill type only the type byte is written.
  if (fillType == kFillSolid) {
    WriteRgbaOrBlack(writer, startColour);
    WriteRgbaOrBlack(writer, endColour);
  } else if (IsGradientFill(fillType)) {
    WriteMatrixOrIdentity(writer, startMatrix);
    WriteMatrixOrIdentity(writer, endMatrix);
    if (gradient) {
      gradient->Write(writer);
    } else {
      // A null gradient is written as a default MorphGradient.
      MorphGradient().Write(writer);
    }
    writer.Flush();
    if (fillType == kFillFocalRadialGradient) {
      writer.WriteU16(static_cast<uint16_t>(startFocalPoint));
      writer.WriteU16(static_cast<uint16_t>(endFocalPoint));
    }
  } else if (IsBitmapFill(fillType)) {
    writer.WriteU16(bitmapId);
    WriteMatrixOrIdentity(writer, startMatrix);
    WriteMatrixOrIdentity(writer, endMatrix);
  }
  return writer.GetByteCount() - before;
}

// Only extended styles (DefineMorphShape2) can carry a fill.
bool MorphLineStyle::HasFill() const { return extended && (flags & LineStyle::kHasFill) != 0; }

size_t MorphLineStyle::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  fill.reset();
  startWidth = reader.ReadU16();
  endWidth = reader.ReadU16();
  if (extended) {
    const uint8_t high = reader.ReadU8();
    // The flags are stored high byte first; for example the bytes 0x12 0x34 give 0x1234.
    flags = static_cast<uint16_t>(high << 8 | reader.ReadU8());
    // The miter limit is present only when the join is a miter.
    if ((flags & LineStyle::kJoinMask) == LineStyle::kJoinMiter) miterLimit = reader.ReadU16();
    if (HasFill()) {
      fill = std::make_unique<MorphFillStyle>();
      fill->Read(reader);
      reader.ByteAlign();
      // With a fill, the colours are not read and keep their previous values.
      return reader.GetPosition() - before;
    }
  }
  startColour.Read(reader);
  endColour.Read(reader);
  return reader.GetPosition() - before;
}

size_t MorphLineStyle::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  writer.WriteU16(startWidth);
  writer.WriteU16(endWidth);
  if (extended) {
    // The high byte is written first, matching Read.
    writer.WriteU8(static_cast<uint8_t>(flags >> 8));
    writer.WriteU8(static_cast<uint8_t>(flags));
    if ((flags & LineStyle::kJoinMask) == LineStyle::kJoinMiter) writer.WriteU16(miterLimit);
    if (HasFill()) {
      if (fill) {
        fill->Write(writer);
      } else {
        // A missing fill is written as a default MorphFillStyle with both colour pointers set, so
        // that a solid fill can write its colours.
        MorphFillStyle solid;
        solid.startColour = std::make_unique<SwfRgba>();
        solid.endColour = std::make_unique<SwfRgba>();
        solid.Write(writer);
      }
      writer.Flush();
      return writer.GetByteCount() - before;
    }
  }
  startColour.Write(writer);
  endColour.Write(writer);
  return writer.GetByteCount() - before;
}

size_t MorphFillStyleArray::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  styles.clear();
  const uint16_t count = ReadStyleCount(reader);
  // After an overrun the array can hold fewer styles than its count.
  for (uint16_t i = 0; i < count && !reader.HasOverrun(); ++i) {
    auto style = std::make_unique<MorphFillStyle>();
    style->Read(reader);
    styles.push_back(std::move(style));
  }
  return reader.GetPosition() - before;
}

size_t MorphFillStyleArray::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  // Styles beyond the cap are dropped.
  const size_t count = std::min(styles.size(), morph_shape::kMaxStyleCount);
  WriteStyleCount(writer, count);
  for (size_t i = 0; i < count; ++i) styles[i]->Write(writer);
  return writer.GetByteCount() - before;
}

size_t MorphLineStyleArray::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  styles.clear();
  const uint16_t count = ReadStyleCount(reader);
  for (uint16_t i = 0; i < count && !reader.HasOverrun(); ++i) {
    auto style = std::make_unique<MorphLineStyle>();
    // The style's extended flag must be set before it reads, because it decides the style's
    // layout.
    style->extended = extended;
    style->Read(reader);
    styles.push_back(std::move(style));
  }
  return reader.GetPosition() - before;
}

size_t MorphLineStyleArray::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  const size_t count = std::min(styles.size(), morph_shape::kMaxStyleCount);
  WriteStyleCount(writer, count);
  for (size_t i = 0; i < count; ++i) styles[i]->Write(writer);
  return writer.GetByteCount() - before;
}

// --- DefineMorphShape ------------------------------------------------------------------

DefineMorphShapeTag::DefineMorphShapeTag()
    : fillStyles(std::make_unique<MorphFillStyleArray>()),
      lineStyles(std::make_unique<MorphLineStyleArray>()),
      startEdges(std::make_unique<Shape>(true)),
      endEdges(std::make_unique<Shape>(true)) {}

size_t DefineMorphShapeTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  SetCharacterId(reader.ReadU16());
  startBounds = std::make_unique<SwfRect>();
  startBounds->Read(reader);
  reader.ByteAlign();
  endBounds = std::make_unique<SwfRect>();
  endBounds->Read(reader);
  reader.ByteAlign();
  ReadEdgeBounds(reader);
  // The offset counts from the position just after this field.
  offset = reader.ReadU32();
  const size_t afterOffset = reader.GetPosition();
  fillStyles = std::make_unique<MorphFillStyleArray>();
  fillStyles->Read(reader);
  lineStyles = std::make_unique<MorphLineStyleArray>();
  // Extended line styles are used only when TagCode reports DefineMorphShape2.
  lineStyles->extended = TagCode() == kSwfTagDefineMorphShape2;
  lineStyles->Read(reader);
  startEdges = std::make_unique<Shape>(true);
  startEdges->Read(reader);
  reader.ByteAlign();
  // Honour the offset only where it can point: after the start edges, inside the body.
  const uint64_t target = static_cast<uint64_t>(afterOffset) + offset;
  // The offset is honoured only if it lands past the start edges and no further than the body's
  // end; otherwise the end edges are read from the current position. For example, afterOffset 40
  // and offset 100 give a target of 140, which is honoured if the start edges end at 120.
  if (target > reader.GetPosition() && target <= reader.GetPosition() + reader.GetRemaining()) {
    reader.Seek(static_cast<size_t>(target));
  }
  endEdges = std::make_unique<Shape>(true);
  endEdges->Read(reader);
  return reader.GetPosition() - before;
}

size_t DefineMorphShapeTag::Write(SwfBitWriter& writer) {
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(GetCharacterId());
  (startBounds ? *startBounds : SwfRect()).Write(body);
  body.Flush();
  (endBounds ? *endBounds : SwfRect()).Write(body);
  body.Flush();
  WriteEdgeBounds(body);

  // The styles and start edges go to their own writer so that its byte count gives the UI32
  // offset.
  SwfBitWriter styled = MakeBodyWriter(writer);
  if (fillStyles) {
    fillStyles->Write(styled);
  } else {
    MorphFillStyleArray().Write(styled);
  }
  styled.Flush();
  if (lineStyles) {
    // The array's and every style's extended flags are re-derived from the tag code, so the layout
    // written matches the tag.
    lineStyles->extended = TagCode() == kSwfTagDefineMorphShape2;
    for (auto& style : lineStyles->styles) style->extended = lineStyles->extended;
    lineStyles->Write(styled);
  } else {
    MorphLineStyleArray().Write(styled);
  }
  styled.Flush();
  WriteShapeOrEmpty(styled, startEdges);

  // The offset is the size of the styles plus the start edges, the distance from the end of this
  // field to the end edges.
  body.WriteU32(static_cast<uint32_t>(styled.GetByteCount()));
  body.Append(styled);
  // The end edges follow the start edges directly.
  WriteShapeOrEmpty(body, endEdges);
  return WriteWithBody(writer, body, false);
}

void DefineMorphShapeTag::Relocate(int idDelta, int, int) {
  SetCharacterId(RelocateCharacterId(GetCharacterId(), idDelta));
  if (fillStyles) {
    for (auto& style : fillStyles->styles) {
      // Bitmap ids are shifted in the fill styles, in the line styles' fills and in both edge
      // shapes.
      if (IsBitmapFill(style->fillType)) style->bitmapId = RelocateBitmapId(style->bitmapId, idDelta);
    }
  }
  if (lineStyles) {
    for (auto& style : lineStyles->styles) {
      if (style->fill && IsBitmapFill(style->fill->fillType))
        style->fill->bitmapId = RelocateBitmapId(style->fill->bitmapId, idDelta);
    }
  }
  if (startEdges) startEdges->RelocateBitmaps(idDelta);
  if (endEdges) endEdges->RelocateBitmaps(idDelta);
}

bool DefineMorphShapeTag::CanRelocate(int idDelta, int, int) const {
  // The same ids that Relocate shifts are checked here, and the check fails on the first one that
  // would not fit.
  if (!SwfU16Fits(GetCharacterId(), idDelta)) return false;
  if (fillStyles) {
    for (const auto& style : fillStyles->styles) {
      if (IsBitmapFill(style->fillType) && !BitmapIdFits(style->bitmapId, idDelta)) return false;
    }
  }
  if (lineStyles) {
    for (const auto& style : lineStyles->styles) {
      if (style->fill && IsBitmapFill(style->fill->fillType) && !BitmapIdFits(style->fill->bitmapId, idDelta))
        return false;
    }
  }
  if (startEdges && !startEdges->CanRelocateBitmaps(idDelta)) return false;
  return endEdges == nullptr || endEdges->CanRelocateBitmaps(idDelta);
}

// The bitmaps it fills with.
void DefineMorphShapeTag::CollectReferences(SwfTagReferences& refs) const {
  // The ids come from GetMorphShapeBitmapIds.
  for (uint16_t bitmap : GetMorphShapeBitmapIds(*this)) refs.ids.push_back(bitmap);
}

// --- DefineMorphShape2 -----------------------------------------------------------------

void DefineMorphShape2Tag::ReadEdgeBounds(SwfReader& reader) {
  // In DefineMorphShape2 these bytes sit between the end bounds and the offset. Each rectangle is
  // byte-aligned, and the flags byte follows them.
  startEdgeBounds.Read(reader);
  reader.ByteAlign();
  endEdgeBounds.Read(reader);
  reader.ByteAlign();
  morphFlags = reader.ReadU8();
}

void DefineMorphShape2Tag::WriteEdgeBounds(SwfBitWriter& writer) {
  startEdgeBounds.Write(writer);
  writer.Flush();
  endEdgeBounds.Write(writer);
  writer.Flush();
  // The flags byte follows both flushed rectangles, matching ReadEdgeBounds.
  writer.WriteU8(morphFlags);
}
