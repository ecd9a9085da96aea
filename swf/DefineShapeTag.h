// The shape definition tags DefineShape (2), DefineShape2 (22), DefineShape3 (32) and
// DefineShape4 (83): a character id, the bounds and a SHAPEWITHSTYLE. DefineShape3's and
// DefineShape4's colours are RGBA; DefineShape4 adds the bounds of the edges without their
// strokes, a flags byte and LINESTYLE2 line styles.
#pragma once

#include <memory>

#include "swf/Shape.h"
#include "swf/SwfBasicRecords.h"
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

  // Deletes bounds and shape.
  virtual void Clear();
  // Takes the other tag's id and deep copies of its bounds and shape.
  virtual void CopyFrom(const DefineShapeTag& other);

  // u16 id, RECT, SHAPEWITHSTYLE.
  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override;

  // The id and the ids of the bitmaps its fills name.
  void CollectReferences(SwfTagReferences& refs) const override;
  void Relocate(int idDelta, int depthDelta, int frameDelta) override;
  bool CanRelocate(int idDelta, int depthDelta, int frameDelta) const override;

  // Colours of this tag's shape are RGBA.
  bool HasAlphaColours() const { return TagCode() == kSwfTagDefineShape3 || TagCode() == kSwfTagDefineShape4; }

  std::unique_ptr<ShapeWithStyle> shape;
  std::unique_ptr<SwfRect> bounds;

 protected:
  // The parts every shape version shares: the id and the bounds (then byte-aligned), and the
  // shape, whose line styles are the extended ones of DefineShape4 when asked.
  void ReadHead(SwfReader& reader);
  void ReadShape(SwfReader& reader, bool extendedLineStyles);
  void WriteHead(SwfBitWriter& body) const;
  void WriteShape(SwfBitWriter& body, bool extendedLineStyles);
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

  // u16 id, RECT shape bounds, RECT edge bounds, u8 flags, SHAPEWITHSTYLE with LINESTYLE2.
  size_t Read(SwfReader& reader) override;
  size_t Write(SwfBitWriter& writer) override;

  SwfRect edgeBounds;
  uint8_t shapeFlags = 0;
};
