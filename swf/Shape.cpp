/*
 * Reads and writes shape records. ShapeRecordList keeps edges by value in fixed-size slots, and
 * style changes as heap records reached through a handle stored in a slot. Byte-aligned shapes are
 * read by stepping over their records without building them (StepRecords). The raw bytes, the bit
 * counts and the offsets of bitmap ids are kept as AsRead; Unpack decodes them into slots, and
 * Write copies them back when the widths and style settings still match. Edges whose deltas exceed
 * one record are split, straight ones into even cuts and curves by halving. Shape's fillBits and
 * lineBits are the current index widths, which style changes with new styles update during a read
 * or write and which are reset to the initial values afterwards.
 */
#include "swf/Shape.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Largest edge delta one record holds: the width field is UB[4] plus 2, so 17-bit signed
// fields, and CountBitsNeeded asks for one bit more than a magnitude of 65536 needs.
constexpr int64_t kMaxEdgeDelta = 65535;
// Halvings of a curve before its pieces are written as they are; 2^31 needs 16.
constexpr int kMaxCurveSplitDepth = 40;

// The absolute value, saturated to 32 bits; for example, -5000000000 gives 0xFFFFFFFF.
uint32_t Magnitude64(int64_t value) {
  const uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  return static_cast<uint32_t>(std::min<uint64_t>(magnitude, 0xFFFFFFFFu));
}

// As the basic records: beyond the field's range a move saturates; its most negative value is kept.
int32_t SaturateMove(int32_t value) {
  // The most negative value passes through unchanged; every other value is clamped to plus or
  // minus kSwfMaxBitFieldValue.
  return value == -kSwfMaxBitFieldValue - 1 ? value : std::clamp(value, -kSwfMaxBitFieldValue, kSwfMaxBitFieldValue);
}

// These round toward negative infinity rather than toward zero: FloorHalf(-3) is -2 and
// FloorQuarter(-5) is -2, while FloorHalf(3) is 1.
int64_t FloorHalf(int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }
int64_t FloorQuarter(int64_t value) { return value >= 0 ? value / 4 : -((-value + 3) / 4); }

// This is used once splitting has stopped, so each field stays within plus or minus 65535.
int32_t ClampEdgeDelta(int64_t value) { return static_cast<int32_t>(std::clamp(value, -kMaxEdgeDelta, kMaxEdgeDelta)); }

// The width comes from the larger magnitude among the coordinates actually written and is at least
// 2, because the 4-bit field holds it minus 2.
void WriteOneStraightEdge(SwfBitWriter& writer, int32_t dx, int32_t dy, uint8_t kind) {
  uint32_t magnitude = 0;
  if (kind != StraightEdgeRecord::kVertical) magnitude = std::max(magnitude, SwfMagnitude(dx));
  if (kind != StraightEdgeRecord::kHorizontal) magnitude = std::max(magnitude, SwfMagnitude(dy));
  const int bits = std::max(CountBitsNeeded(magnitude, true), 2);
  writer.WriteBits(1, 1);  // edge
  writer.WriteBits(1, 1);  // straight
  writer.WriteBits(static_cast<uint32_t>(bits - 2), 4);
  // A general-line bit of 0 is followed by a vertical bit (0 for horizontal, 1 for vertical) and
  // one delta; a general-line bit of 1 is followed by both deltas.
  if (kind == StraightEdgeRecord::kHorizontal) {
    writer.WriteBits(0, 1);
    writer.WriteBits(0, 1);
    writer.WriteSignedBits(dx, bits);
  } else if (kind == StraightEdgeRecord::kVertical) {
    writer.WriteBits(0, 1);
    writer.WriteBits(1, 1);
    writer.WriteSignedBits(dy, bits);
  } else {
    writer.WriteBits(1, 1);
    writer.WriteSignedBits(dx, bits);
    writer.WriteSignedBits(dy, bits);
  }
}

void WriteOneCurvedEdge(SwfBitWriter& writer, int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  const uint32_t magnitude = std::max({SwfMagnitude(cx), SwfMagnitude(cy), SwfMagnitude(ax), SwfMagnitude(ay)});
  // The 4-bit field holds the width minus 2, clamped at 0, and all four values are written with
  // the width plus 2.
  const int bits = std::max(CountBitsNeeded(magnitude, true) - 2, 0);
  writer.WriteBits(1, 1);  // edge
  writer.WriteBits(0, 1);  // curved
  writer.WriteBits(static_cast<uint32_t>(bits), 4);
  writer.WriteSignedBits(cx, bits + 2);
  writer.WriteSignedBits(cy, bits + 2);
  writer.WriteSignedBits(ax, bits + 2);
  writer.WriteSignedBits(ay, bits + 2);
}

// Writes the quadratic curve from the pen with control point c and end point c + a (both
// relative to the pen), halving it until every piece fits one record. The pieces' deltas
// add up exactly to the curve's, so the outline ends where the curve ends.
void WriteCurve(SwfBitWriter& writer, int64_t cx, int64_t cy, int64_t ax, int64_t ay, int depth) {
  // A curve is halved while any delta is over 65535; at depth 40 the pieces are written with
  // clamped deltas.
  const uint32_t magnitude = std::max({Magnitude64(cx), Magnitude64(cy), Magnitude64(ax), Magnitude64(ay)});
  if (magnitude <= kMaxEdgeDelta || depth >= kMaxCurveSplitDepth) {
    WriteOneCurvedEdge(writer, ClampEdgeDelta(cx), ClampEdgeDelta(cy), ClampEdgeDelta(ax), ClampEdgeDelta(ay));
    return;
  }
  // de Casteljau at t = 1/2, from P0 = 0, P1 = c, P2 = c + a.
  const int64_t p2x = cx + ax;
  const int64_t p2y = cy + ay;
  const int64_t q1x = FloorHalf(cx);
  const int64_t q1y = FloorHalf(cy);
  const int64_t mx = FloorQuarter(2 * cx + p2x);
  const int64_t my = FloorQuarter(2 * cy + p2y);
  const int64_t r1x = FloorHalf(cx + p2x);
  const int64_t r1y = FloorHalf(cy + p2y);
  WriteCurve(writer, q1x, q1y, mx - q1x, my - q1y, depth + 1);
  WriteCurve(writer, r1x - mx, r1y - my, p2x - r1x, p2y - r1y, depth + 1);
}

}  // namespace

// The count is clamped to 32 bits, and the unsigned bit count is capped at kMaxIndexBits to fit
// the 4-bit header fields.
uint8_t StyleIndexBits(size_t count) {
  const uint32_t value = static_cast<uint32_t>(std::min<size_t>(count, 0xFFFFFFFFu));
  return static_cast<uint8_t>(std::min(CountBitsNeeded(value, false), static_cast<int>(Shape::kMaxIndexBits)));
}

// --- StyleChangeRecord -----------------------------------------------------------------

StyleChangeRecord::StyleChangeRecord(uint8_t flagBits, Shape* ownerShape)
    : ShapeRecord(kStyleChange), flags(flagBits), owner(ownerShape) {
  // The initial widths are taken here; Read replaces them with the owner's current ones.
  if (owner != nullptr) {
    fillBits = owner->initialFillBits;
    lineBits = owner->initialLineBits;
  }
}

StyleChangeRecord::~StyleChangeRecord() = default;

void StyleChangeRecord::InitMoveTo(int32_t x, int32_t y, Shape* ownerShape) {
  moveX = x;
  moveY = y;
  owner = ownerShape;
  if (owner != nullptr) {
    fillBits = owner->initialFillBits;
    lineBits = owner->initialLineBits;
  }
  fillStyle0 = 0;
  fillStyle1 = 0;
  lineStyle = 0;
  // Forgotten rather than deleted; with owned arrays forgetting is deleting.
  newFillStyles.reset();
  newLineStyles.reset();
}

void StyleChangeRecord::SetFillStyleIndex(uint16_t index, bool second) {
  if (second) {
    fillStyle1 = index;
  } else {
    fillStyle0 = index;
  }
}

// The flags are derived from the contents, so a move to (0, 0) or a style index of 0 sets no flag.
void StyleChangeRecord::UpdateFlags() {
  uint8_t value = 0;
  if (newFillStyles || newLineStyles) value |= kStyleNewStyles;
  if (lineStyle != 0) value |= kStyleLine;
  if (fillStyle1 != 0) value |= kStyleFill1;
  if (fillStyle0 != 0) value |= kStyleFill0;
  if (moveX != 0 || moveY != 0) value |= kStyleMoveTo;
  flags = value;
}

std::unique_ptr<StyleChangeRecord> StyleChangeRecord::Clone(Shape* newOwner) const {
  // The new owner is given by the caller; the new style arrays are deep-copied.
  auto copy = std::make_unique<StyleChangeRecord>(flags, nullptr);
  copy->moveX = moveX;
  copy->moveY = moveY;
  copy->fillStyle0 = fillStyle0;
  copy->fillStyle1 = fillStyle1;
  copy->lineStyle = lineStyle;
  copy->fillBits = fillBits;
  copy->lineBits = lineBits;
  copy->owner = newOwner;
  if (newFillStyles) copy->newFillStyles = std::make_unique<FillStyleArray>(*newFillStyles);
  if (newLineStyles) copy->newLineStyles = std::make_unique<LineStyleArray>(*newLineStyles);
  return copy;
}

// The index widths come from the owner's current values, which an earlier style change with new
// styles may have updated.
size_t StyleChangeRecord::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  const bool alpha = owner != nullptr && owner->hasAlpha;
  if (owner != nullptr) {
    fillBits = owner->fillBits;
    lineBits = owner->lineBits;
  }
  if (flags & kStyleMoveTo) {
    // A 5-bit width comes first, then both coordinates in that width.
    const int bits = static_cast<int>(reader.ReadUBits(5));
    moveX = reader.ReadSBits(bits);
    moveY = reader.ReadSBits(bits);
  }
  if (flags & kStyleFill0) fillStyle0 = static_cast<uint16_t>(reader.ReadUBits(fillBits));
  if (flags & kStyleFill1) fillStyle1 = static_cast<uint16_t>(reader.ReadUBits(fillBits));
  if (flags & kStyleLine) lineStyle = static_cast<uint16_t>(reader.ReadUBits(lineBits));
  // After the arrays come the new 4-bit widths, which are stored into the owner so later records
  // read their indices with them.
  if (flags & kStyleNewStyles) {
    newFillStyles = std::make_unique<FillStyleArray>(alpha);
    newFillStyles->Read(reader);
    newLineStyles = std::make_unique<LineStyleArray>(alpha);
    newLineStyles->extended = owner != nullptr && owner->extendedLineStyles;
    newLineStyles->Read(reader);
    fillBits = static_cast<uint8_t>(reader.ReadUBits(4));
    lineBits = static_cast<uint8_t>(reader.ReadUBits(4));
    if (owner != nullptr) {
      owner->fillBits = fillBits;
      owner->lineBits = lineBits;
    }
  }
  return reader.GetPosition() - before;
}

// The widths come from the owner at the moment of writing, so the records must be written in
// order.
size_t StyleChangeRecord::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  if (owner != nullptr) {
    fillBits = owner->fillBits;
    lineBits = owner->lineBits;
  }
  const bool writeNewStyles = (flags & kStyleNewStyles) && (newFillStyles || newLineStyles);
  const uint8_t written = static_cast<uint8_t>((flags & 0x0F) | (writeNewStyles ? kStyleNewStyles : 0));
  // A record with no flags writes nothing, since six zero bits would read back as the end record.
  if (written == 0) return 0;

  writer.WriteBits(written, 6);
  if (written & kStyleMoveTo) {
    const int32_t x = SaturateMove(moveX);
    const int32_t y = SaturateMove(moveY);
    // The width is capped at 31 to fit the 5-bit field.
    const int bits = std::min(CountBitsNeeded(std::max(SwfMagnitude(x), SwfMagnitude(y)), true), 31);
    writer.WriteBits(static_cast<uint32_t>(bits), 5);
    writer.WriteSignedBits(x, bits);
    writer.WriteSignedBits(y, bits);
  }
  if (written & kStyleFill0) writer.WriteBits(fillStyle0, fillBits);
  if (written & kStyleFill1) writer.WriteBits(fillStyle1, fillBits);
  if (written & kStyleLine) writer.WriteBits(lineStyle, lineBits);
  // A missing array writes a count byte of 0, and the new widths are recomputed from the arrays'
  // real counts rather than taken from what was read.
  if (writeNewStyles) {
    if (newFillStyles) {
      newFillStyles->Write(writer);
      fillBits = StyleIndexBits(newFillStyles->GetCount());
    } else {
      writer.WriteU8(0);
    }
    if (newLineStyles) {
      newLineStyles->Write(writer);
      lineBits = StyleIndexBits(newLineStyles->GetCount());
    } else {
      writer.WriteU8(0);
    }
    writer.WriteBits(std::min(fillBits, Shape::kMaxIndexBits), 4);
    writer.WriteBits(std::min(lineBits, Shape::kMaxIndexBits), 4);
    // The owner's widths change so that the following records write their indices in the new
    // widths.
    if (owner != nullptr) {
      owner->fillBits = fillBits;
      owner->lineBits = lineBits;
    }
  }
  return writer.GetByteCount() - before;
}

// --- Edges -----------------------------------------------------------------------------

StraightEdgeRecord::StraightEdgeRecord(int32_t dx, int32_t dy, uint8_t edgeKind)
    : ShapeRecord(kStraightEdge), kind(edgeKind), deltaX(dx), deltaY(dy) {}

void StraightEdgeRecord::Set(int32_t dx, int32_t dy, uint8_t edgeKind) {
  deltaX = dx;
  deltaY = dy;
  kind = edgeKind;
}

size_t StraightEdgeRecord::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // The 4-bit field is the width minus 2; both deltas are zeroed so the axis a line does not use
  // reads as 0.
  const int bits = static_cast<int>(reader.ReadUBits(4)) + 2;
  deltaX = 0;
  deltaY = 0;
  if (reader.ReadUBits(1) != 0) {
    kind = kGeneral;
    deltaX = reader.ReadSBits(bits);
    deltaY = reader.ReadSBits(bits);
  } else if (reader.ReadUBits(1) != 0) {
    kind = kVertical;
    deltaY = reader.ReadSBits(bits);
  } else {
    kind = kHorizontal;
    deltaX = reader.ReadSBits(bits);
  }
  return reader.GetPosition() - before;
}

size_t StraightEdgeRecord::Write(SwfBitWriter& writer) const {
  const size_t before = writer.GetByteCount();
  // The axis a horizontal or vertical line does not use is ignored, so a stale delta there cannot
  // widen the record.
  const int64_t dx = kind == kVertical ? 0 : deltaX;
  const int64_t dy = kind == kHorizontal ? 0 : deltaY;
  const int64_t magnitude = std::max<int64_t>(Magnitude64(dx), Magnitude64(dy));
  if (magnitude <= kMaxEdgeDelta) {
    WriteOneStraightEdge(writer, static_cast<int32_t>(dx), static_cast<int32_t>(dy), kind);
    return writer.GetByteCount() - before;
  }
  // The piece count is the magnitude divided by 65535, rounded up; for example, dx = 200000 gives
  // 4 pieces of 50000. Truncating division telescopes, so the pieces sum to dx even when it is
  // negative.
  const int64_t pieces = (magnitude + kMaxEdgeDelta - 1) / kMaxEdgeDelta;
  for (int64_t i = 0; i < pieces; ++i) {
    // Consecutive cuts of the whole delta: the pieces add up to it exactly.
    const int64_t px = dx * (i + 1) / pieces - dx * i / pieces;
    const int64_t py = dy * (i + 1) / pieces - dy * i / pieces;
    WriteOneStraightEdge(writer, static_cast<int32_t>(px), static_cast<int32_t>(py), kind);
  }
  return writer.GetByteCount() - before;
}

CurvedEdgeRecord::CurvedEdgeRecord(int32_t controlDx, int32_t controlDy, int32_t anchorDx, int32_t anchorDy)
    : ShapeRecord(kCurvedEdge),
      controlDeltaX(controlDx),
      controlDeltaY(controlDy),
      anchorDeltaX(anchorDx),
      anchorDeltaY(anchorDy) {}

size_t CurvedEdgeRecord::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  const int bits = static_cast<int>(reader.ReadUBits(4)) + 2;
  controlDeltaX = reader.ReadSBits(bits);
  controlDeltaY = reader.ReadSBits(bits);
  anchorDeltaX = reader.ReadSBits(bits);
  anchorDeltaY = reader.ReadSBits(bits);
  return reader.GetPosition() - before;
}

size_t CurvedEdgeRecord::Write(SwfBitWriter& writer) const {
  const size_t before = writer.GetByteCount();
  WriteCurve(writer, controlDeltaX, controlDeltaY, anchorDeltaX, anchorDeltaY, 0);
  return writer.GetByteCount() - before;
}

size_t EndShapeRecord::Write(SwfBitWriter& writer) const {
  const size_t before = writer.GetByteCount();
  // An end record is a 0 type bit followed by five 0 flag bits; no alignment is written here.
  writer.WriteBits(0, 6);
  return writer.GetByteCount() - before;
}

// --- BitmapIdPlaces -------------------------------------------------------------------

BitmapIdPlaces& BitmapIdPlaces::operator=(const BitmapIdPlaces& other) {
  if (&other == this) return *this;
  clear();
  for (size_t i = 0; i < other.size(); ++i) push_back(other[i]);
  return *this;
}

// The first kInline places are stored inline. The spilled array is reallocated when its count is 0
// or a power of two, giving capacities 1, 2, 4, 8 and so on: at spilled 3 the capacity of 4 made
// at spilled 2 is still enough.
void BitmapIdPlaces::push_back(Place place) {
  if (count_ < kInline) {
    inline_[count_++] = place;
    return;
  }
  const size_t spilled = count_ - kInline;
  if (std::has_single_bit(spilled) || spilled == 0) {
    // Full: the room doubles.
    auto room = std::make_unique<Place[]>(spilled == 0 ? 1 : spilled * 2);
    std::copy(more_.get(), more_.get() + spilled, room.get());
    more_ = std::move(room);
  }
  more_[spilled] = place;
  ++count_;
}

void BitmapIdPlaces::clear() {
  count_ = 0;
  more_.reset();
}

// --- ShapeRecordList ------------------------------------------------------------------

static_assert(sizeof(StraightEdgeRecord) <= 20 && alignof(StraightEdgeRecord) <= 4);
static_assert(sizeof(CurvedEdgeRecord) <= 20 && alignof(CurvedEdgeRecord) <= 4);
static_assert(std::is_trivially_copyable_v<StraightEdgeRecord> && std::is_trivially_copyable_v<CurvedEdgeRecord> &&
              std::is_trivially_copyable_v<EndShapeRecord>);

// The handle is a kStyleChange record in the slot that holds the heap record's address as raw
// bytes.
ShapeRecordList::StyleChangeHandle::StyleChangeHandle(StyleChangeRecord* record) : ShapeRecord(kStyleChange) {
  static_assert(sizeof(StyleChangeHandle) <= sizeof(Slot) && std::is_trivially_copyable_v<StyleChangeHandle>);
  std::memcpy(address_, &record, sizeof record);
}

StyleChangeRecord* ShapeRecordList::StyleChangeHandle::Get() const {
  StyleChangeRecord* record = nullptr;
  std::memcpy(&record, address_, sizeof record);
  return record;
}

// For a handle this returns the heap StyleChangeRecord; any other kind is the slot's own record.
ShapeRecord* ShapeRecordList::RecordAt(Slot* slot) {
  auto* record = std::launder(reinterpret_cast<ShapeRecord*>(slot->bytes));
  if (record->GetKind() == ShapeRecord::kStyleChange) return static_cast<StyleChangeHandle*>(record)->Get();
  return record;
}

const ShapeRecord* ShapeRecordList::RecordAt(const Slot* slot) { return RecordAt(const_cast<Slot*>(slot)); }

// The source's slots are cleared so its destructor does not delete style changes that are now
// owned here.
ShapeRecordList::ShapeRecordList(ShapeRecordList&& other) noexcept
    : slots_(std::move(other.slots_)), asRead_(std::move(other.asRead_)), asReadOwner_(other.asReadOwner_) {
  other.slots_.clear();
  other.asReadOwner_ = nullptr;
}

ShapeRecordList& ShapeRecordList::operator=(ShapeRecordList&& other) noexcept {
  if (&other != this) {
    // The old contents are cleared first, which deletes this list's own style changes.
    clear();
    slots_ = std::move(other.slots_);
    asRead_ = std::move(other.asRead_);
    asReadOwner_ = other.asReadOwner_;
    other.slots_.clear();
    other.asReadOwner_ = nullptr;
  }
  return *this;
}

ShapeRecordList::~ShapeRecordList() { DeleteOwned(); }

void ShapeRecordList::clear() {
  DeleteOwned();
  slots_.clear();
  asRead_.reset();
  asReadOwner_ = nullptr;
}

// Only style changes own memory outside their slots; the caller empties slots_ afterwards.
void ShapeRecordList::DeleteOwned() {
  for (Slot& slot : slots_) {
    ShapeRecord* record = RecordAt(&slot);
    if (record->GetKind() == ShapeRecord::kStyleChange) delete static_cast<StyleChangeRecord*>(record);
  }
}

void ShapeRecordList::SetAsRead(AsRead asRead, Shape* owner) {
  clear();
  asRead_ = std::make_unique<AsRead>(std::move(asRead));
  asReadOwner_ = owner;
}

void ShapeRecordList::SetAsReadBitmapId(size_t offset, uint16_t id) {
  // An offset without two bytes of room, or a list that is not held as read, is ignored.
  if (!asRead_ || offset + 2 > asRead_->bytes.size()) return;
  // The id is written little-endian into a copy of the bytes, which then replaces the held bytes.
  std::vector<uint8_t> bytes = asRead_->bytes.ToVector();
  bytes[offset] = static_cast<uint8_t>(id & 0xFF);
  bytes[offset + 1] = static_cast<uint8_t>(id >> 8);
  asRead_->bytes = SwfBytes(std::move(bytes));
}

void ShapeRecordList::Unpack() const {
  if (!asRead_) return;
  // asRead_ is moved out first, so the list stops being as read whatever happens next.
  const std::unique_ptr<AsRead> asRead = std::move(asRead_);
  Shape* owner = asReadOwner_;
  asReadOwner_ = nullptr;
  // The records are decoded as they were read, with the bit counts, colours and line styles
  // they were read with, by a shape standing in for the owner.
  Shape reading(asRead->hasAlpha);
  reading.extendedLineStyles = asRead->extendedLineStyles;
  reading.SetBitCounts(asRead->fillBits, asRead->lineBits);
  SwfReader reader(asRead->bytes, 10);
  reading.records.slots_.reserve(asRead->count);
  reading.ReadRecords(reader);
  slots_ = std::move(reading.records.slots_);
  reading.records.slots_.clear();
  for (Slot& slot : slots_) {
    ShapeRecord* record = RecordAt(&slot);
    if (record->GetKind() == ShapeRecord::kStyleChange) static_cast<StyleChangeRecord*>(record)->owner = owner;
  }
}

template <class R>
ShapeRecordList::iterator ShapeRecordList::Place(const_iterator at, const R& record) {
  // The index is taken before inserting, because insert may reallocate and invalidate `at`.
  const auto index = at.slot_ - slots_.data();
  const auto it = slots_.insert(slots_.begin() + index, Slot{});
  ::new (static_cast<void*>(it->bytes)) R(record);
  return iterator(slots_.data() + index);
}

ShapeRecordList::iterator ShapeRecordList::insert(const_iterator at, const StraightEdgeRecord& record) {
  return Place(at, record);
}

ShapeRecordList::iterator ShapeRecordList::insert(const_iterator at, const CurvedEdgeRecord& record) {
  return Place(at, record);
}

ShapeRecordList::iterator ShapeRecordList::insert(const_iterator at, const EndShapeRecord& record) {
  return Place(at, record);
}

ShapeRecordList::iterator ShapeRecordList::insert(const_iterator at, std::unique_ptr<StraightEdgeRecord> record) {
  // A null record inserts nothing and returns an iterator at the same position.
  if (!record) return iterator(slots_.data() + (at.slot_ - slots_.data()));
  return Place(at, *record);
}

ShapeRecordList::iterator ShapeRecordList::insert(const_iterator at, std::unique_ptr<CurvedEdgeRecord> record) {
  if (!record) return iterator(slots_.data() + (at.slot_ - slots_.data()));
  return Place(at, *record);
}

ShapeRecordList::iterator ShapeRecordList::insert(const_iterator at, std::unique_ptr<EndShapeRecord> record) {
  if (!record) return iterator(slots_.data() + (at.slot_ - slots_.data()));
  return Place(at, *record);
}

ShapeRecordList::iterator ShapeRecordList::insert(const_iterator at, std::unique_ptr<StyleChangeRecord> record) {
  if (!record) return iterator(slots_.data() + (at.slot_ - slots_.data()));
  const auto index = at.slot_ - slots_.data();
  slots_.reserve(slots_.size() + 1);  // nothing can fail once the record is let go
  // The list now owns the record; it is deleted by erase, clear or the destructor.
  const iterator placed = Place(const_iterator(slots_.data() + index), StyleChangeHandle(record.get()));
  record.release();
  return placed;
}

ShapeRecordList::iterator ShapeRecordList::erase(const_iterator at) {
  const auto index = at.slot_ - slots_.data();
  auto* record = std::launder(reinterpret_cast<ShapeRecord*>(slots_[static_cast<size_t>(index)].bytes));
  // Erasing a style change deletes its heap record as well as its slot.
  if (record->GetKind() == ShapeRecord::kStyleChange) delete static_cast<StyleChangeHandle*>(record)->Get();
  slots_.erase(slots_.begin() + index);
  return iterator(slots_.data() + index);
}

void ShapeRecordList::CopyFrom(const ShapeRecordList& other, Shape* owner) {
  if (&other == this) return;
  clear();
  // A list held as read is copied as its bytes, still undecoded, with the new owner.
  if (other.asRead_) {
    SetAsRead(*other.asRead_, owner);
    return;
  }
  slots_.reserve(other.slots_.size());
  for (const Slot& slot : other.slots_) {
    const auto* record = std::launder(reinterpret_cast<const ShapeRecord*>(slot.bytes));
    if (record->GetKind() == ShapeRecord::kStyleChange) {
      // Style changes are cloned with the new owner; edges are copied as raw slots.
      push_back(static_cast<const StyleChangeHandle*>(record)->Get()->Clone(owner));
    } else {
      slots_.push_back(slot);
    }
  }
}

// --- Shape -----------------------------------------------------------------------------

void Shape::SetBitCounts(int fillBitCount, int lineBitCount) {
  SetNumFillBits(fillBitCount);
  SetNumLineBits(lineBitCount);
}

void Shape::SetNumFillBits(int bitCount) {
  // Both the initial and the current width are set, clamped to 0 through kMaxIndexBits.
  initialFillBits = fillBits = static_cast<uint8_t>(std::clamp(bitCount, 0, static_cast<int>(kMaxIndexBits)));
}

void Shape::SetNumLineBits(int bitCount) {
  initialLineBits = lineBits = static_cast<uint8_t>(std::clamp(bitCount, 0, static_cast<int>(kMaxIndexBits)));
}

void Shape::Clear() { records.clear(); }

void Shape::CopyFrom(const Shape& other) {
  if (&other == this) return;
  records.clear();
  // The settings are copied before the records, whose copies take this shape as owner.
  hasAlpha = other.hasAlpha;
  extendedLineStyles = other.extendedLineStyles;
  initialFillBits = other.initialFillBits;
  initialLineBits = other.initialLineBits;
  fillBits = other.fillBits;
  lineBits = other.lineBits;
  records.CopyFrom(other.records, this);
}

size_t Shape::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  records.clear();
  // Only a header that starts on a byte boundary can be stepped over and kept as read; any other
  // is decoded record by record.
  const bool aligned = reader.GetBitPosition() == 0;
  SetNumFillBits(static_cast<int>(reader.ReadUBits(4)));
  SetNumLineBits(static_cast<int>(reader.ReadUBits(4)));
  if (aligned && !reader.HasOverrun()) {
    reader.ByteAlign();
    ScanRecords(reader);
  } else {
    ReadRecords(reader);
  }
  return reader.GetPosition() - before;
}

size_t Shape::ReadRecords(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  // Past the end of the data every bit reads 0, which is an end record, so the loop ends.
  while (!reader.HasOverrun()) {
    if (reader.ReadUBits(1) != 0) {
      if (reader.ReadUBits(1) != 0) {
        StraightEdgeRecord edge;
        edge.Read(reader);
        records.push_back(edge);
      } else {
        CurvedEdgeRecord curve;
        curve.Read(reader);
        records.push_back(curve);
      }
    } else {
      const auto flags = static_cast<uint8_t>(reader.ReadUBits(5));
      // Five zero flag bits after a 0 type bit make the end record.
      if (flags == 0) break;
      auto change = std::make_unique<StyleChangeRecord>(flags, this);
      change->Read(reader);
      records.push_back(std::move(change));
    }
  }
  // The end record is appended even when an overrun stopped the loop.
  records.push_back(EndShapeRecord());
  reader.ByteAlign();
  // Style changes with new styles altered the widths during reading; they are put back to the
  // initial values.
  fillBits = initialFillBits;
  lineBits = initialLineBits;
  return reader.GetPosition() - before;
}

namespace {

// Skips a colour as SwfRgb::Read (and SwfRgba::Read) reads it.
void SkipColour(SwfReader& reader, bool hasAlpha) {
  for (int i = hasAlpha ? 4 : 3; i > 0; --i) reader.ReadU8();
}

// Reads a fill style as FillStyle::Read does, building nothing, and notes the offset from
// `base` of a bitmap fill's id.
template <class Note>
void ScanFillStyle(SwfReader& reader, bool hasAlpha, size_t base, Note& note) {
  // A gradient's count is the low four bits of its byte, so 0x13 gives 3 records, each a ratio
  // byte and a colour; a focal radial gradient adds a U16.
  const uint8_t type = reader.ReadU8();
  if (type == kFillSolid) {
    SkipColour(reader, hasAlpha);
  } else if (IsGradientFill(type)) {
    SwfMatrix().Read(reader);
    const int count = reader.ReadU8() & 0x0F;
    for (int i = 0; i < count && !reader.HasOverrun(); ++i) {
      reader.ReadU8();
      SkipColour(reader, hasAlpha);
    }
    if (type == kFillFocalRadialGradient) reader.ReadU16();
  } else if (IsBitmapFill(type)) {
    // The bitmap id's offset is taken before the id is read and is noted only if the id and matrix
    // were read without overrun.
    const size_t at = reader.GetPosition();
    reader.ReadU16();
    SwfMatrix().Read(reader);
    if (!reader.HasOverrun()) note(static_cast<uint32_t>(at - base));
  } else {
    // As FillStyle::Read: nothing after an unknown fill can be read.
    reader.SetOverrun(true);
  }
}

// Reads a line style as LineStyle::Read does, building nothing.
template <class Note>
void ScanLineStyle(SwfReader& reader, bool hasAlpha, bool extended, size_t base, Note& note) {
  // The U16 width comes first. An extended style then has a flags word built high byte first, a
  // U16 miter limit for miter joins, and then a fill style or an RGBA colour, both always with
  // alpha.
  reader.ReadU16();
  if (!extended) {
    SkipColour(reader, hasAlpha);
    return;
  }
  const uint8_t high = reader.ReadU8();
  const auto flags = static_cast<uint16_t>(high << 8 | reader.ReadU8());
  if ((flags & LineStyle::kJoinMask) == LineStyle::kJoinMiter) reader.ReadU16();
  if ((flags & LineStyle::kHasFill) != 0) {
    ScanFillStyle(reader, true, base, note);
    // The fill's matrix is bit-packed, so the reader is realigned after it.
    reader.ByteAlign();
  } else {
    SkipColour(reader, true);
  }
}

// Reads style arrays as FillStyleArray::Read and LineStyleArray::Read do, noting where the
// bitmap ids are.
template <class Note>
void ScanStyleArrays(SwfReader& reader, bool hasAlpha, bool extended, size_t base, Note& note) {
  const uint16_t fills = ReadStyleCount(reader);
  for (uint16_t i = 0; i < fills && !reader.HasOverrun(); ++i) ScanFillStyle(reader, hasAlpha, base, note);
  const uint16_t lines = ReadStyleCount(reader);
  for (uint16_t i = 0; i < lines && !reader.HasOverrun(); ++i) ScanLineStyle(reader, hasAlpha, extended, base, note);
}

}  // namespace

namespace {

// Bits of a byte run looked at without moving a reader: `count` (at most 32) bits from bit `at`,
// most significant first. The caller keeps at + count inside the run.
uint32_t PeekBits(const uint8_t* data, size_t size, uint64_t at, int count) {
  // Eight bytes from the byte holding `at` are loaded big-endian, shifted left by the bit offset
  // within that byte, and the top `count` bits are kept. Near the end, missing bytes read as 0.
  // For example, at = 13 and count = 5 give bits 13 through 17. count must be 1 to 32.
  const size_t first = static_cast<size_t>(at / 8);
  uint64_t word = 0;
  if (first + 8 <= size) {
    std::memcpy(&word, data + first, 8);
    word = __builtin_bswap64(word);
  } else {
    for (size_t i = first; i < size && i < first + 8; ++i) word |= uint64_t{data[i]} << (56 - 8 * (i - first));
  }
  return static_cast<uint32_t>((word << (at % 8)) >> (64 - count));
}

// The bit length of an edge record by its first seven bits (the type flag, the straight flag,
// the four bits of the coordinate size, and a straight edge's general-line flag); 0 for the
// first bits of a style change or the end.
constexpr std::array<uint8_t, 128> kEdgeLengths = [] {
  // The index is a record's first seven bits: 0x40 is the edge flag, 0x20 the straight flag, bits
  // 1 to 4 the width field and bit 0 a straight edge's general-line flag. For example, 0x7B is a
  // general straight line with width 13 + 2 = 15, so its length is 7 + 2 * 15 = 37 bits.
  std::array<uint8_t, 128> lengths{};
  for (unsigned head = 0; head < 128; ++head) {
    if ((head & 0x40) == 0) continue;
    const unsigned bits = ((head >> 1) & 0x0F) + 2;
    if ((head & 0x20) == 0) {
      lengths[head] = static_cast<uint8_t>(6 + 4 * bits);  // a curve
    } else {
      lengths[head] = static_cast<uint8_t>((head & 1) != 0 ? 7 + 2 * bits : 8 + bits);
    }
  }
  return lengths;
}();

}  // namespace

namespace {

// Steps over shape records from the reader's byte position as Shape::ReadRecords reads them,
// building nothing: true when they end (with the end record) inside the reader's range, the
// reader then standing on the byte after them; `count` is the records before the end record.
// `fillBits` and `lineBits` are the shape's index bit counts; the offsets from `base` of the
// bitmap ids in the new styles of style changes go to `note`.
template <class Note>
bool StepRecords(SwfReader& reader, bool hasAlpha, bool extendedLineStyles, int fillBits, int lineBits, size_t base,
                 size_t& count, Note& note) {
  // The 8-byte loads are turned into big-endian words by one byte swap, which needs a
  // little-endian host.
  static_assert(std::endian::native == std::endian::little);
  count = 0;
  const uint8_t* data = reader.GetData().data();
  const size_t size = reader.GetData().size();
  // Records are stepped over by their lengths, which their first bits give; only the new style
  // arrays are read through the reader. A record that would cross the end of the range (where
  // the reader would read zeros) ends the stepping, which then fails.
  const size_t start = reader.GetPosition();
  uint64_t bit = uint64_t{start} * 8;
  // Positions are counted in bits in 64-bit values; `end` is the end of the reader's range, not of
  // its data.
  const uint64_t end = uint64_t{reader.GetRangeEnd()} * 8;
  int fill = fillBits;
  int line = lineBits;
  bool ended = false;
  for (;;) {
    // Edges, most of the records, are stepped over by a table of their lengths by their first
    // seven bits (the general-line flag is looked at even for a curve, whose length does not
    // need it): one load of eight bytes, then the lengths of as many records as start in it,
    // so that finding a record waits on the record before it only for a shift.
    if (bit / 8 + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + bit / 8, 8);
      word = __builtin_bswap64(word) << (bit % 8);
      unsigned held = 64 - static_cast<unsigned>(bit % 8);  // bits of the word from `bit` on
      const size_t before = count;
      bool cut = false;
      for (;;) {
        // The top seven bits of the word are the next record's head; a length of 0 means a style
        // change or the end, which the slow path handles.
        const unsigned length = kEdgeLengths[word >> 57];
        if (length == 0) break;
        if (bit + length > end) {
          cut = true;
          break;
        }
        bit += length;
        ++count;
        // The batch stops when the next head's seven bits would not all lie in the word; for
        // example, with 60 bits held, a 37-bit record leaves 23, and after a 20-bit one only 3
        // remain.
        if (length + 7 > held) break;
        held -= length;
        word <<= length;
      }
      if (cut) break;
      // When the batch stepped at least one record, a new word is loaded; otherwise the record at
      // `bit` goes to the slow path.
      if (count != before) continue;
    }
    if (bit + 6 > end) break;
    const uint32_t head = PeekBits(data, size, bit, 6);
    // In six head bits, 0x20 is the edge flag, 0x10 the straight flag and the low four bits the
    // width field; only a straight edge needs a seventh bit.
    if ((head & 0x20) != 0) {
      const int bits = static_cast<int>(head & 0x0F) + 2;
      uint64_t length = 6 + 4 * static_cast<uint64_t>(bits);  // a curve
      if ((head & 0x10) != 0) {
        if (bit + 7 > end) break;
        length = PeekBits(data, size, bit + 6, 1) != 0 ? 7 + 2 * static_cast<uint64_t>(bits) : 8 + bits;
      }
      if (bit + length > end) break;
      bit += length;
    } else {
      // Five flag bits of 0 mark the end record, which alone makes the stepping succeed.
      const uint32_t flags = head & 0x1F;
      bit += 6;
      if (flags == 0) {
        ended = true;
        break;
      }
      if (flags & kStyleMoveTo) {
        if (bit + 5 > end) break;
        // A move adds a 5-bit width and two values of that width.
        bit += 5 + 2 * static_cast<uint64_t>(PeekBits(data, size, bit, 5));
      }
      // Style indices use the current widths, which new styles change for the records that follow.
      if (flags & kStyleFill0) bit += static_cast<uint64_t>(fill);
      if (flags & kStyleFill1) bit += static_cast<uint64_t>(fill);
      if (flags & kStyleLine) bit += static_cast<uint64_t>(line);
      if (bit > end) break;
      if (flags & kStyleNewStyles) {
        // New style arrays start on the next byte and are byte-oriented, so they are read through
        // the reader, and the bit position is then taken back from the reader's byte and bit
        // positions.
        reader.Seek(static_cast<size_t>((bit + 7) / 8));
        ScanStyleArrays(reader, hasAlpha, extendedLineStyles, base, note);
        fill = static_cast<int>(reader.ReadUBits(4));
        line = static_cast<int>(reader.ReadUBits(4));
        if (reader.HasOverrun()) break;
        bit = uint64_t{reader.GetPosition()} * 8 + static_cast<uint64_t>(reader.GetBitPosition());
      }
    }
    // Every record except the end record is counted.
    ++count;
  }
  if (!ended) return false;
  // As in ReadRecords, the records end on a byte boundary.
  reader.Seek(static_cast<size_t>((bit + 7) / 8));
  return true;
}

}  // namespace

void Shape::ScanRecords(SwfReader& reader) {
  const size_t start = reader.GetPosition();
  ShapeRecordList::AsRead asRead;
  asRead.fillBits = initialFillBits;
  asRead.lineBits = initialLineBits;
  asRead.hasAlpha = hasAlpha;
  asRead.extendedLineStyles = extendedLineStyles;
  auto note = [&](uint32_t offset) { asRead.bitmapIdAt.push_back(offset); };
  size_t count = 0;
  if (!StepRecords(reader, hasAlpha, extendedLineStyles, initialFillBits, initialLineBits, start, count, note)) {
    // Records cut off by the end of the range are decoded as far as they go.
    reader.SetOverrun(false);
    reader.Seek(start);
    ReadRecords(reader);
    return;
  }
  // The count includes the end record, which is what Unpack reserves slots for.
  asRead.count = count + 1;
  asRead.bytes = reader.ShareBytes(start, reader.GetPosition() - start);
  records.SetAsRead(std::move(asRead), this);
  // The stepping left the shape's widths untouched, but they are reset here as ReadRecords does.
  fillBits = initialFillBits;
  lineBits = initialLineBits;
}

bool Shape::CanCopyRecordsAsRead(uint8_t fillIndexBits, uint8_t lineIndexBits) const {
  const ShapeRecordList::AsRead* asRead = records.GetAsRead();
  // Styles that need no more bits than the records were read with still fit their indices, and
  // alpha and the line-style setting must match because they shape how the records' new style
  // arrays parse.
  return asRead != nullptr && fillIndexBits <= asRead->fillBits && lineIndexBits <= asRead->lineBits &&
         hasAlpha == asRead->hasAlpha && extendedLineStyles == asRead->extendedLineStyles;
}

size_t Shape::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  const ShapeRecordList::AsRead* asRead = records.GetAsRead();
  // Copying needs a writer on a byte boundary and initial widths equal to the read ones, because
  // the header byte (fill bits high, line bits low) is followed directly by the raw bytes.
  if (asRead != nullptr && writer.GetPendingBitCount() == 0 && initialFillBits == asRead->fillBits &&
      initialLineBits == asRead->lineBits && CanCopyRecordsAsRead(initialFillBits, initialLineBits)) {
    writer.WriteU8(static_cast<uint8_t>(initialFillBits << 4 | initialLineBits));
    writer.WriteBytes(asRead->bytes);
    return writer.GetByteCount() - before;
  }
  writer.WriteBits(std::min(initialFillBits, kMaxIndexBits), 4);
  writer.WriteBits(std::min(initialLineBits, kMaxIndexBits), 4);
  WriteRecords(writer);
  return writer.GetByteCount() - before;
}

void Shape::WriteRecords(SwfBitWriter& writer) {
  // Style changes with new styles update this shape's widths as they are written, so the widths
  // start from the initial values and are reset at the end for the next write.
  fillBits = initialFillBits;
  lineBits = initialLineBits;
  records.ForEach([&](ShapeRecord& record) {
    switch (record.GetKind()) {
      case ShapeRecord::kStyleChange: {
        auto& change = static_cast<StyleChangeRecord&>(record);
        // Each style change is pointed at this shape so that it reads and updates these widths.
        change.owner = this;
        change.Write(writer);
        break;
      }
      case ShapeRecord::kStraightEdge: static_cast<const StraightEdgeRecord&>(record).Write(writer); break;
      case ShapeRecord::kCurvedEdge: static_cast<const CurvedEdgeRecord&>(record).Write(writer); break;
      default: static_cast<const EndShapeRecord&>(record).Write(writer); break;
    }
  });
  fillBits = initialFillBits;
  lineBits = initialLineBits;
}

namespace {

uint16_t BitmapIdAt(const SwfBytes& bytes, uint32_t offset) {
  // The id is read little-endian; offset + 1 must lie within the bytes.
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

}  // namespace

void Shape::RelocateBitmaps(int idDelta) {
  if (const ShapeRecordList::AsRead* asRead = records.GetAsRead()) {
    // Each id is read from the current bytes, because SetAsReadBitmapId replaces them on every
    // change.
    const std::vector<uint32_t> offsets = asRead->bitmapIdAt;
    for (uint32_t offset : offsets) {
      const uint16_t id = BitmapIdAt(records.GetAsRead()->bytes, offset);
      records.SetAsReadBitmapId(offset, RelocateBitmapId(id, idDelta));
    }
    return;
  }
  records.ForEach([&](ShapeRecord& record) {
    if (record.GetKind() != ShapeRecord::kStyleChange) return;
    auto& change = static_cast<StyleChangeRecord&>(record);
    if (change.newFillStyles) change.newFillStyles->RelocateBitmaps(idDelta);
    if (change.newLineStyles) change.newLineStyles->RelocateBitmaps(idDelta);
  });
}

bool Shape::CanRelocateBitmaps(int idDelta) const {
  for (uint16_t id : NewStyleBitmapIds()) {
    if (!BitmapIdFits(id, idDelta)) return false;
  }
  return true;
}

// Only ids in the records' new styles are listed, including line-style fills; for a list held as
// read they come from the noted offsets.
std::vector<uint16_t> Shape::NewStyleBitmapIds() const {
  std::vector<uint16_t> ids;
  if (const ShapeRecordList::AsRead* asRead = records.GetAsRead()) {
    for (uint32_t offset : asRead->bitmapIdAt) ids.push_back(BitmapIdAt(asRead->bytes, offset));
    return ids;
  }
  records.ForEach([&](const ShapeRecord& record) {
    if (record.GetKind() != ShapeRecord::kStyleChange) return;
    const auto& change = static_cast<const StyleChangeRecord&>(record);
    if (change.newFillStyles) {
      for (const auto& style : change.newFillStyles->styles) {
        if (IsBitmapFill(style->fillType)) ids.push_back(style->bitmapId);
      }
    }
    if (change.newLineStyles) {
      for (const auto& style : change.newLineStyles->styles) {
        if (style->fill && IsBitmapFill(style->fill->fillType)) ids.push_back(style->fill->bitmapId);
      }
    }
  });
  return ids;
}

// --- ShapeWithStyle --------------------------------------------------------------------

void ShapeWithStyle::Clear() {
  Shape::Clear();
  fillStyles.reset();
  lineStyles.reset();
}

void ShapeWithStyle::CopyFrom(const ShapeWithStyle& other) {
  if (&other == this) return;
  // The arrays are deep-copied, and a null array stays null.
  fillStyles = other.fillStyles ? std::make_unique<FillStyleArray>(*other.fillStyles) : nullptr;
  lineStyles = other.lineStyles ? std::make_unique<LineStyleArray>(*other.lineStyles) : nullptr;
  Shape::CopyFrom(other);
}

// Clear drops the records as well; the style arrays are read before Shape::Read reads the 4+4-bit
// header and the records.
size_t ShapeWithStyle::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  Clear();
  fillStyles = std::make_unique<FillStyleArray>(hasAlpha);
  fillStyles->Read(reader);
  lineStyles = std::make_unique<LineStyleArray>(hasAlpha);
  lineStyles->extended = extendedLineStyles;
  lineStyles->Read(reader);
  Shape::Read(reader);
  return reader.GetPosition() - before;
}

// A null or empty array writes a count byte of 0, and the index widths follow from the counts.
size_t ShapeWithStyle::Write(SwfBitWriter& writer) {
  const size_t before = writer.GetByteCount();
  uint8_t fillIndexBits = 0;
  if (fillStyles && fillStyles->GetCount() != 0) {
    fillStyles->Write(writer);
    fillIndexBits = StyleIndexBits(fillStyles->GetCount());
  } else {
    writer.WriteU8(0);
  }
  uint8_t lineIndexBits = 0;
  if (lineStyles && lineStyles->GetCount() != 0) {
    lineStyles->Write(writer);
    lineIndexBits = StyleIndexBits(lineStyles->GetCount());
  } else {
    writer.WriteU8(0);
  }
  // Records held as read are copied with the index bit counts they were read with, when the
  // styles still fit them.
  if (CanCopyRecordsAsRead(fillIndexBits, lineIndexBits)) {
    SetBitCounts(records.GetAsRead()->fillBits, records.GetAsRead()->lineBits);
  } else {
    SetBitCounts(fillIndexBits, lineIndexBits);
  }
  Shape::Write(writer);
  return writer.GetByteCount() - before;
}

void ShapeWithStyle::RelocateBitmaps(int idDelta) {
  if (fillStyles) fillStyles->RelocateBitmaps(idDelta);
  if (lineStyles) lineStyles->RelocateBitmaps(idDelta);
  Shape::RelocateBitmaps(idDelta);
}

// The shape is checked without building anything: the style arrays are scanned with each bitmap id
// and its value noted, the header must start on a byte and the records must end inside the range.
// Offsets are measured from `base`, and the ids are read from the reader's data at base + offset.
// The method returns false on overrun, on a misaligned header or when the records do not end.
bool ShapeWithStyle::Check(SwfReader& reader, bool hasAlpha, bool extendedLineStyles, size_t base,
                           BitmapIdPlaces& places) {
  const SwfBytes& data = reader.GetData();
  auto note = [&](uint32_t offset) {
    places.push_back({offset, BitmapIdAt(data, static_cast<uint32_t>(base + offset))});
  };
  ScanStyleArrays(reader, hasAlpha, extendedLineStyles, base, note);
  if (reader.HasOverrun()) return false;
  // As Shape::Read: a header that does not start on a byte is read record by record.
  const bool aligned = reader.GetBitPosition() == 0;
  const int fill = static_cast<int>(reader.ReadUBits(4));
  const int line = static_cast<int>(reader.ReadUBits(4));
  if (!aligned || reader.HasOverrun()) return false;
  reader.ByteAlign();
  size_t count = 0;
  return StepRecords(reader, hasAlpha, extendedLineStyles, fill, line, base, count, note);
}

bool ShapeWithStyle::CanRelocateBitmaps(int idDelta) const {
  if (fillStyles && !fillStyles->CanRelocateBitmaps(idDelta)) return false;
  if (lineStyles && !lineStyles->CanRelocateBitmaps(idDelta)) return false;
  return Shape::CanRelocateBitmaps(idDelta);
}
