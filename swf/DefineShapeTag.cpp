/*
 * Reading checks a shape's whole body without building anything, then keeps the body bytes with
 * the places of their bitmap ids. Decoded turns those bytes into bounds_ and shape_ on first
 * access, and writes any changed ids into a copy first. Write sends kept bytes with the current
 * ids put in place, or encodes the parts. Relocation moves the character id and either the kept
 * ids or the decoded shape's bitmaps. DefineShape4Tag adds the edge bounds and flags to Clear,
 * CopyFrom and the read and write of the parts.
 */
#include "swf/DefineShapeTag.h"

#include <algorithm>
#include <utility>

#include "swf/SwfRelocation.h"
#include "swf/SwfTagList.h"

void DefineShapeTag::BuildRectangle(int32_t x, int32_t y, int32_t width, int32_t height,
                                    std::unique_ptr<FillStyle> fill, std::unique_ptr<LineStyle> line) {
  // Decoding first empties keptBody_, so kept bytes can no longer be written or decoded over the
  // rectangle built here.
  Decoded();
  // Corners from origin and size: x=100, width=200 gives a right edge of 300.
  bounds_ = std::make_unique<SwfRect>(x, y, x + width, y + height);
  shape_ = std::make_unique<ShapeWithStyle>(false);
  uint8_t flags = 0;
  if (fill) {
    shape_->fillStyles = std::make_unique<FillStyleArray>(false);
    shape_->fillStyles->AddStyle(std::move(fill));
    shape_->SetNumFillBits(15);
    flags |= kStyleFill1;
  }
  if (line) {
    shape_->lineStyles = std::make_unique<LineStyleArray>(false);
    shape_->lineStyles->AddStyle(std::move(line));
    shape_->SetNumLineBits(15);
    flags |= kStyleLine;
  }
  auto start = std::make_unique<StyleChangeRecord>(0, shape_.get());
  start->InitMoveTo(x, y, shape_.get());
  // Style indices are 1-based in a SHAPEWITHSTYLE, so index 1 names the single style added above.
  if (flags & kStyleFill1) start->SetFillStyleIndex(1, true);
  if (flags & kStyleLine) start->SetLineStyleIndex(1);
  // One record moves the pen and selects the styles, so the edges below are filled and stroked.
  start->SetFlags(static_cast<uint8_t>(flags | kStyleMoveTo));
  shape_->records.push_back(std::move(start));
  // The four edges close a loop back to (x, y): from (100,50) with width 200 and height 80 they
  // reach (300,50), (300,130), (100,130) and (100,50).
  shape_->records.push_back(std::make_unique<StraightEdgeRecord>(width, 0, StraightEdgeRecord::kHorizontal));
  shape_->records.push_back(std::make_unique<StraightEdgeRecord>(0, height, StraightEdgeRecord::kVertical));
  shape_->records.push_back(std::make_unique<StraightEdgeRecord>(-width, 0, StraightEdgeRecord::kHorizontal));
  shape_->records.push_back(std::make_unique<StraightEdgeRecord>(0, -height, StraightEdgeRecord::kVertical));
  shape_->records.push_back(std::make_unique<EndShapeRecord>());
}

// Parts and kept bytes are dropped together, so afterwards IsKeptAsRead is false.
void DefineShapeTag::Clear() {
  bounds_.reset();
  shape_.reset();
  keptBody_ = SwfBytes();
  keptBitmaps_.clear();
}

void DefineShapeTag::CopyFrom(const DefineShapeTag& other) {
  // Guards self-copy, since the Clear below would destroy the source.
  if (&other == this) return;
  // Parts of this tag that the other's do not replace (DefineShape4's) are decoded first.
  Decoded();
  // Qualified so that a DefineShape4's own Clear does not reset its edge bounds and flags, which
  // stay when the source is not a DefineShape4.
  DefineShapeTag::Clear();
  SetCharacterId(other.GetCharacterId());
  // Only the same tag code shares bytes: other kinds lay out colours and line styles differently.
  if (other.IsKeptAsRead() && other.TagCode() == TagCode()) {
    // The same kind of body: the bytes are shared, and the ids of the copy are its own.
    keptBody_ = other.keptBody_;
    // The places carry the source's current ids, which Write puts into the bytes.
    keptBitmaps_ = other.keptBitmaps_;
    return;
  }
  // Const access decodes the source if it is still kept.
  const DefineShapeTag& parts = other.Decoded();
  bounds_ = parts.bounds_ ? std::make_unique<SwfRect>(*parts.bounds_) : nullptr;
  if (parts.shape_) {
    shape_ = std::make_unique<ShapeWithStyle>(parts.shape_->hasAlpha);
    shape_->CopyFrom(*parts.shape_);
  }
}

DefineShapeTag& DefineShapeTag::Decoded() const {
  // Decoding changes how the tag is held, not what it is: const access decodes too. Tags are
  // never objects defined const.
  auto& self = const_cast<DefineShapeTag&>(*this);
  // Nothing kept: already decoded or built from parts.
  if (keptBody_.empty()) return self;
  // Emptying keptBody_ first leaves the tag no longer kept, whatever ReadParts does.
  SwfBytes body = std::exchange(self.keptBody_, SwfBytes());
  bool renumbered = false;
  for (size_t i = 0; i < keptBitmaps_.size(); ++i) {
    const BitmapIdPlaces::Place& place = keptBitmaps_[i];
    // Compares each recorded id with the little-endian u16 in the bytes: bytes 0x05 0x00 read as
    // 5, and an id relocated to 1005 differs.
    renumbered |= (body[place.offset] | body[place.offset + 1] << 8) != place.id;
  }
  // The bytes are copied only when some id changed; otherwise the kept bytes are decoded directly.
  if (renumbered) {
    // The parts are decoded from a copy of the bytes that holds the ids as they are now.
    std::vector<uint8_t> bytes = body.ToVector();
    for (size_t i = 0; i < keptBitmaps_.size(); ++i) {
      const BitmapIdPlaces::Place& place = keptBitmaps_[i];
      bytes[place.offset] = static_cast<uint8_t>(place.id & 0xFF);
      bytes[place.offset + 1] = static_cast<uint8_t>(place.id >> 8);
    }
    body = SwfBytes(std::move(bytes));
  }
  // The decoded shape now holds the ids, so the places are no longer used.
  self.keptBitmaps_.clear();
  // The body read whole before; shape reading does not depend on the movie's version.
  SwfReader reader(std::move(body), 10);
  self.ReadParts(reader);
  return self;
}

void DefineShapeTag::ReadShape(SwfReader& reader, bool extendedLineStyles) {
  shape_ = std::make_unique<ShapeWithStyle>(HasAlphaColours());
  if (extendedLineStyles) shape_->extendedLineStyles = true;
  shape_->Read(reader);
}

void DefineShapeTag::WriteShape(SwfBitWriter& body, bool extendedLineStyles) {
  if (shape_) {
    if (extendedLineStyles) shape_->extendedLineStyles = true;
    shape_->Write(body);
  } else {
    // Without a shape, a shape of only an end record keeps the body readable.
    ShapeWithStyle empty(HasAlphaColours());
    empty.extendedLineStyles = extendedLineStyles;
    empty.records.push_back(std::make_unique<EndShapeRecord>());
    empty.Write(body);
  }
}

void DefineShapeTag::ReadBounds(SwfReader& reader) {
  bounds_ = std::make_unique<SwfRect>();
  bounds_->Read(reader);
  reader.ByteAlign();
}

void DefineShapeTag::WriteBounds(SwfBitWriter& body) {
  if (bounds_) {
    bounds_->Write(body);
  } else {
    // A default rectangle stands in for missing bounds.
    SwfRect().Write(body);
  }
}

void DefineShapeTag::ReadParts(SwfReader& reader) {
  ReadBounds(reader);
  ReadShape(reader, false);
}

void DefineShapeTag::WriteParts(SwfBitWriter& body) {
  WriteBounds(body);
  WriteShape(body, false);
}

// Follows ReadParts' layout; the rectangles and flags byte are read and discarded, and Check
// records the bitmap id places into keptBitmaps_.
bool DefineShapeTag::CheckParts(SwfReader& reader, size_t base) {
  const bool four = TagCode() == kSwfTagDefineShape4;
  SwfRect().Read(reader);
  reader.ByteAlign();
  if (four) {
    SwfRect().Read(reader);
    reader.ByteAlign();
    reader.ReadU8();
  }
  // Stops before the shape check when the rectangles already ran past the data.
  if (reader.HasOverrun()) return false;
  return ShapeWithStyle::Check(reader, HasAlphaColours(), four, base, keptBitmaps_);
}

size_t DefineShapeTag::Read(SwfReader& reader) {
  const size_t before = reader.GetPosition();
  Clear();
  SetCharacterId(reader.ReadU16());
  const size_t base = reader.GetPosition();
  // Saved so that a failed check can restore the overrun state it found.
  const bool overrunAtBase = reader.HasOverrun();
  if (!overrunAtBase && CheckParts(reader, base)) {
    // The body from base to where the check ended is kept; a successful check builds no parts.
    keptBody_ = reader.ShareBytes(base, reader.GetPosition() - base);
    return reader.GetPosition() - before;
  }
  // A body that does not read whole is decoded as far as it goes, as it always was.
  keptBitmaps_.clear();
  // Undoes any overrun the check set, returns to the body start and decodes as far as the data
  // goes.
  reader.SetOverrun(overrunAtBase);
  reader.Seek(base);
  ReadParts(reader);
  return reader.GetPosition() - before;
}

size_t DefineShapeTag::Write(SwfBitWriter& writer) {
  if (!keptBody_.empty()) {
    // The bytes read, with the bitmap ids as they are now.
    const size_t before = writer.GetByteCount();
    // The length is 2 for the id plus the kept body: ids are replaced in place, so the size does
    // not change.
    WriteTagHeader(*this, writer, 2 + uint64_t{keptBody_.size()}, false);
    writer.WriteU16(GetCharacterId());
    size_t from = 0;
    // Places are taken in ascending offset: a 10-byte body with one place at 4 writes bytes 0–3,
    // the current id, then bytes 6–9.
    for (size_t i = 0; i < keptBitmaps_.size(); ++i) {
      const BitmapIdPlaces::Place& place = keptBitmaps_[i];
      writer.WriteBytes(keptBody_.data() + from, place.offset - from);
      writer.WriteU16(place.id);
      from = place.offset + 2;
    }
    // No places: the body goes out in one piece.
    if (from == 0) {
      writer.WriteBytes(keptBody_);
    } else {
      writer.WriteBytes(keptBody_.data() + from, keptBody_.size() - from);
    }
    return writer.GetByteCount() - before;
  }
  SwfBitWriter body = MakeBodyWriter(writer);
  body.WriteU16(GetCharacterId());
  WriteParts(body);
  return WriteWithBody(writer, body, false);
}

void DefineShapeTag::Relocate(int idDelta, int, int) {
  SetCharacterId(RelocateCharacterId(GetCharacterId(), idDelta));
  // A kept shape is renumbered without being decoded.
  for (size_t i = 0; i < keptBitmaps_.size(); ++i) keptBitmaps_[i].id = RelocateBitmapId(keptBitmaps_[i].id, idDelta);
  if (shape_) shape_->RelocateBitmaps(idDelta);
}

bool DefineShapeTag::CanRelocate(int idDelta, int, int) const {
  // Checks the same ids Relocate changes, so a false here means Relocate would not fit.
  if (!SwfU16Fits(GetCharacterId(), idDelta)) return false;
  for (size_t i = 0; i < keptBitmaps_.size(); ++i) {
    if (!BitmapIdFits(keptBitmaps_[i].id, idDelta)) return false;
  }
  return shape_ == nullptr || shape_->CanRelocateBitmaps(idDelta);
}

std::vector<uint16_t> DefineShapeTag::BitmapIds() const {
  std::vector<uint16_t> named;
  for (size_t i = 0; i < keptBitmaps_.size(); ++i) named.push_back(keptBitmaps_[i].id);
  if (shape_) {
    if (shape_->fillStyles) {
      for (const auto& style : shape_->fillStyles->styles) {
        if (IsBitmapFill(style->fillType)) named.push_back(style->bitmapId);
      }
    }
    if (shape_->lineStyles) {
      for (const auto& style : shape_->lineStyles->styles) {
        if (style->fill && IsBitmapFill(style->fill->fillType)) named.push_back(style->fill->bitmapId);
      }
    }
    for (uint16_t id : shape_->NewStyleBitmapIds()) named.push_back(id);
  }
  std::vector<uint16_t> ids;
  for (uint16_t id : named) {
    // Drops the no-bitmap id and later repeats, keeping first order: 3, none, 3, 7 gives 3, 7.
    if (id != kNoBitmapId && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

// The bitmaps it fills with.
void DefineShapeTag::CollectReferences(SwfTagReferences& refs) const {
  for (uint16_t bitmap : BitmapIds()) refs.ids.push_back(bitmap);
}

// --- DefineShape4 ----------------------------------------------------------------------------

void DefineShape4Tag::Clear() {
  DefineShapeTag::Clear();
  // Also resets what DefineShapeTag::Clear leaves.
  edgeBounds_ = SwfRect();
  shapeFlags_ = 0;
}

void DefineShape4Tag::CopyFrom(const DefineShapeTag& other) {
  if (&other == this) return;
  DefineShapeTag::CopyFrom(other);
  // Kept bytes already include the edge bounds and flags.
  if (IsKeptAsRead()) return;
  // A source of another kind leaves this tag's own edge bounds and flags.
  if (const auto* four = dynamic_cast<const DefineShape4Tag*>(&other)) {
    edgeBounds_ = four->edgeBounds();
    shapeFlags_ = four->shapeFlags();
  }
  // DefineShape4 line styles are always the extended ones, whatever the source used.
  if (shape_) shape_->extendedLineStyles = true;
}

void DefineShape4Tag::ReadParts(SwfReader& reader) {
  // Same order as CheckParts, so the kept bytes decode as they were checked.
  ReadBounds(reader);
  edgeBounds_.Read(reader);
  reader.ByteAlign();
  shapeFlags_ = reader.ReadU8();
  ReadShape(reader, true);
}

void DefineShape4Tag::WriteParts(SwfBitWriter& body) {
  WriteBounds(body);
  edgeBounds_.Write(body);
  body.WriteU8(shapeFlags_);
  WriteShape(body, true);
}
