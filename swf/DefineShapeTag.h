// The shape definition tags DefineShape (2), DefineShape2 (22), DefineShape3 (32) and
// DefineShape4 (83): a character id, the bounds and a SHAPEWITHSTYLE. DefineShape3's and
// DefineShape4's colours are RGBA; DefineShape4 adds the bounds of the edges without their
// strokes, a flags byte and LINESTYLE2 line styles.
//
// A shape read from a movie is checked whole as it is read but kept as the bytes of its body,
// with the places of its bitmap fills' ids; its parts are decoded on first access. A kept
// shape is renumbered by its bitmap ids alone and written as its bytes with those ids.
#pragma once

#include <memory>
#include <vector>

#include "swf/Shape.h"
#include "swf/SwfBasicRecords.h"
#include "swf/SwfBytes.h"
#include "swf/SwfRecord.h"

class DefineShapeTag : public SwfCharacterTag {
 public:
  DefineShapeTag() = default;
  DefineShapeTag(const DefineShapeTag&) = delete;
  DefineShapeTag& operator=(const DefineShapeTag&) = delete;

  int TagCode() const override { return kSwfTagDefineShape; }

  // Fills an empty tag with a rectangle in twips, filled with fill style 1 and outlined with
  // line style 1 when given (the tag takes both). The character id is left to the caller.
  void BuildRectangle(int32_t x, int32_t y, int32_t width, int32_t height, std::unique_ptr<FillStyle> fill,
                      std::unique_ptr<LineStyle> line);

  // Deletes bounds and shape (and the bytes of a shape kept as read).
  virtual void Clear();
  // Takes the other tag's id and deep copies of its bounds and shape; a shape of the same
  // kind kept as read shares its bytes.
  virtual void CopyFrom(const DefineShapeTag& other);

  // u16 id, RECT, SHAPEWITHSTYLE (DefineShape4: with the edge bounds and flags before it).
  // A body that reads whole is kept as read; one that does not is decoded as far as it goes.
  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override;

  // The id and the ids of the bitmaps its fills name.
  void CollectReferences(SwfTagReferences& refs) const override;
  void Relocate(int idDelta, int depthDelta, int frameDelta) override;
  bool CanRelocate(int idDelta, int depthDelta, int frameDelta) const override;

  // Colours of this tag's shape are RGBA.
  bool HasAlphaColours() const { return TagCode() == kSwfTagDefineShape3 || TagCode() == kSwfTagDefineShape4; }

  // The parts, decoded from the bytes read on first access (the bytes are then let go, and
  // the tag is written from its parts).
  std::unique_ptr<ShapeWithStyle>& shape() { return Decoded().shape_; }
  const std::unique_ptr<ShapeWithStyle>& shape() const { return Decoded().shape_; }
  std::unique_ptr<SwfRect>& bounds() { return Decoded().bounds_; }
  const std::unique_ptr<SwfRect>& bounds() const { return Decoded().bounds_; }

  // The ids of the bitmaps its fills name, each once, in the order they stand in the shape
  // (the "no bitmap" id left out); a shape kept as read is not decoded.
  std::vector<uint16_t> BitmapIds() const;
  // Whether the shape is held as the bytes read, not decoded.
  bool IsKeptAsRead() const { return !keptBody_.empty(); }

 protected:
  // Decodes the bytes kept as read, if any, into the parts.
  DefineShapeTag& Decoded() const;
  // The body after the id: the bounds, then (DefineShape4) the edge bounds and flags, then the
  // shape, whose line styles are the extended ones of DefineShape4.
  virtual void ReadParts(SwfReader& reader);
  virtual void WriteParts(SwfBitWriter& body);
  // The bounds (then byte-aligned), and the shape.
  void ReadBounds(SwfReader& reader);
  void WriteBounds(SwfBitWriter& body);
  void ReadShape(SwfReader& reader, bool extendedLineStyles);
  void WriteShape(SwfBitWriter& body, bool extendedLineStyles);

  std::unique_ptr<ShapeWithStyle> shape_;
  std::unique_ptr<SwfRect> bounds_;

 private:
  // Checks the body after the id as ReadParts reads it, building nothing.
  bool CheckParts(SwfReader& reader, size_t base);
  // The body after the id as read, while the parts are not decoded, and the places of its
  // bitmap ids with their ids now.
  SwfBytes keptBody_;
  BitmapIdPlaces keptBitmaps_;
};

class DefineShape2Tag : public DefineShapeTag {
 public:
  int TagCode() const override { return kSwfTagDefineShape2; }
};

class DefineShape3Tag : public DefineShapeTag {
 public:
  int TagCode() const override { return kSwfTagDefineShape3; }
};

class DefineShape4Tag : public DefineShapeTag {
 public:
  // The flags byte: five reserved bits, then fill-winding rule, non-scaling strokes, scaling
  // strokes.
  static constexpr uint8_t kFillWindingRule = 0x04;
  static constexpr uint8_t kNonScalingStrokes = 0x02;
  static constexpr uint8_t kScalingStrokes = 0x01;

  int TagCode() const override { return kSwfTagDefineShape4; }
  void Clear() override;
  // Also takes the edge bounds and the flags of another DefineShape4.
  void CopyFrom(const DefineShapeTag& other) override;

  // Decoded on first access as the other parts are.
  SwfRect& edgeBounds() { return static_cast<DefineShape4Tag&>(Decoded()).edgeBounds_; }
  const SwfRect& edgeBounds() const { return static_cast<DefineShape4Tag&>(Decoded()).edgeBounds_; }
  uint8_t& shapeFlags() { return static_cast<DefineShape4Tag&>(Decoded()).shapeFlags_; }
  uint8_t shapeFlags() const { return static_cast<DefineShape4Tag&>(Decoded()).shapeFlags_; }

 protected:
  // RECT shape bounds, RECT edge bounds, u8 flags, SHAPEWITHSTYLE with LINESTYLE2.
  void ReadParts(SwfReader& reader) override;
  void WriteParts(SwfBitWriter& body) override;

 private:
  SwfRect edgeBounds_;
  uint8_t shapeFlags_ = 0;
};
