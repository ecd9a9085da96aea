#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "TagTestSupport.h"
#include "swf/DefineShapeTag.h"
#include "swf/SwfTagFactory.h"
#include "swf/SwfTagList.h"
#include "tests/support/Corpus.h"

using tagtest::Bytes;

namespace {

using Point = std::pair<int64_t, int64_t>;

// Pen positions after every record: moves are absolute, edges relative.
std::vector<Point> Trace(const Shape& shape) {
  std::vector<Point> points;
  int64_t x = 0;
  int64_t y = 0;
  for (const auto& record : shape.records) {
    switch (record->GetKind()) {
      case ShapeRecord::kStyleChange: {
        const auto& change = static_cast<const StyleChangeRecord&>(*record);
        if (change.flags & kStyleMoveTo) {
          x = change.moveX;
          y = change.moveY;
        }
        break;
      }
      case ShapeRecord::kStraightEdge: {
        const auto& edge = static_cast<const StraightEdgeRecord&>(*record);
        if (edge.kind != StraightEdgeRecord::kVertical) x += edge.deltaX;
        if (edge.kind != StraightEdgeRecord::kHorizontal) y += edge.deltaY;
        break;
      }
      case ShapeRecord::kCurvedEdge: {
        const auto& curve = static_cast<const CurvedEdgeRecord&>(*record);
        x += int64_t(curve.controlDeltaX) + curve.anchorDeltaX;
        y += int64_t(curve.controlDeltaY) + curve.anchorDeltaY;
        break;
      }
      default: break;
    }
    points.emplace_back(x, y);
  }
  return points;
}

bool IsSubsequence(const std::vector<Point>& part, const std::vector<Point>& whole) {
  size_t at = 0;
  for (const Point& p : whole) {
    if (at < part.size() && part[at] == p) ++at;
  }
  return at == part.size();
}

std::unique_ptr<FillStyle> SolidFill(uint8_t r, uint8_t g, uint8_t b) {
  auto fill = std::make_unique<FillStyle>(false);
  fill->InitSolidColor(std::make_unique<SwfRgb>(r, g, b), false);
  return fill;
}

std::unique_ptr<FillStyle> BitmapFill(uint16_t id) {
  auto fill = std::make_unique<FillStyle>(false);
  fill->InitBitmapFill(kFillClippedBitmap, id, SwfMatrix::Make(0, 0, 20, 20, 0, 0));
  return fill;
}

// The shape as read back from the bytes it writes (version 6).
std::unique_ptr<Shape> ReadBack(Shape& shape) {
  SwfBitWriter writer(6);
  shape.Write(writer);
  SwfReader reader(writer.GetBytes(), 6);
  auto back = std::make_unique<Shape>();
  back->Read(reader);
  return back;
}

}  // namespace

TEST(ShapeTest, ShapeWithoutStylesWritesEmptyArraysAndZeroCounts) {
  DefineShapeTag tag;
  tag.SetCharacterId(1);
  tag.bounds() = std::make_unique<SwfRect>();
  tag.shape() = std::make_unique<ShapeWithStyle>(false);
  tag.shape()->records.push_back(std::make_unique<EndShapeRecord>());
  Bytes first;
  auto copy = tagtest::RoundTrip(tag, 6, &first);
  ASSERT_TRUE(copy);
  // id, RECT 08 00, no fill styles, no line styles, counts 0 and 0, the end record.
  EXPECT_EQ(first, (Bytes{0x88, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00}));
}

TEST(ShapeTest, StyleArrayCountsUseTheEscapeFrom255) {
  const std::pair<size_t, Bytes> cases[] = {
      {254, {0xFE}}, {255, {0xFF, 0xFF, 0x00}}, {300, {0xFF, 0x2C, 0x01}}, {0, {0x00}}};
  for (const auto& [count, head] : cases) {
    LineStyleArray lines(false);
    for (size_t i = 0; i < count; ++i)
      lines.AddStyle(std::make_unique<LineStyle>(20, std::make_unique<SwfRgb>(1, 2, 3)));
    SwfBitWriter writer(6);
    lines.Write(writer);
    const Bytes bytes = writer.GetBytes();
    ASSERT_EQ(bytes.size(), head.size() + count * 5);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(head.size())), head) << count;

    SwfReader reader(bytes, 6);
    LineStyleArray back(false);
    EXPECT_EQ(back.Read(reader), bytes.size());
    EXPECT_EQ(back.GetCount(), count);
  }
}

TEST(ShapeTest, EdgesKeepTheirKindAndTakeTheWidthTheyNeed) {
  struct Case {
    StraightEdgeRecord edge;
    Bytes bits;  // written alone, flushed
  };
  const Case cases[] = {
      // 11, n-2 = 0, general 1, dx 00, dy 00
      {StraightEdgeRecord(0, 0, StraightEdgeRecord::kGeneral), {0xC2, 0x00}},
      // 11, n-2 = 0, 00 (horizontal), dx 01
      {StraightEdgeRecord(1, 0, StraightEdgeRecord::kHorizontal), {0xC0, 0x40}},
      // 11, n-2 = 0, 01 (vertical), dy 11 (-1)
      {StraightEdgeRecord(0, -1, StraightEdgeRecord::kVertical), {0xC1, 0xC0}},
  };
  for (const Case& c : cases) {
    StraightEdgeRecord edge = c.edge;
    SwfBitWriter writer(6);
    edge.Write(writer);
    EXPECT_EQ(writer.GetBytes(), c.bits);
  }

  // +w then -w along x come back as horizontal edges with the same deltas.
  Shape shape;
  shape.records.push_back(std::make_unique<StraightEdgeRecord>(4000, 0, StraightEdgeRecord::kHorizontal));
  shape.records.push_back(std::make_unique<StraightEdgeRecord>(-4000, 0, StraightEdgeRecord::kHorizontal));
  shape.records.push_back(std::make_unique<StraightEdgeRecord>(-7, 9, StraightEdgeRecord::kGeneral));
  shape.records.push_back(std::make_unique<CurvedEdgeRecord>(1, -2, 300, -40000));
  shape.records.push_back(std::make_unique<EndShapeRecord>());
  const std::unique_ptr<Shape> back = ReadBack(shape);
  ASSERT_EQ(back->records.size(), 5u);
  const auto& first = static_cast<const StraightEdgeRecord&>(*back->records[0]);
  const auto& second = static_cast<const StraightEdgeRecord&>(*back->records[1]);
  const auto& third = static_cast<const StraightEdgeRecord&>(*back->records[2]);
  const auto& curve = static_cast<const CurvedEdgeRecord&>(*back->records[3]);
  EXPECT_EQ(first.kind, StraightEdgeRecord::kHorizontal);
  EXPECT_EQ(first.deltaX, 4000);
  EXPECT_EQ(second.kind, StraightEdgeRecord::kHorizontal);
  EXPECT_EQ(second.deltaX, -4000);
  EXPECT_EQ(third.kind, StraightEdgeRecord::kGeneral);
  EXPECT_EQ(third.deltaX, -7);
  EXPECT_EQ(third.deltaY, 9);
  EXPECT_EQ(curve.controlDeltaX, 1);
  EXPECT_EQ(curve.controlDeltaY, -2);
  EXPECT_EQ(curve.anchorDeltaX, 300);
  EXPECT_EQ(curve.anchorDeltaY, -40000);
  EXPECT_EQ(back->records[4]->GetKind(), ShapeRecord::kEnd);
}

// Edges longer than the widest edge field (17 bits) and moves beyond the widest move field
// (31 bits) still give a shape that reads back: long edges are cut into pieces along the
// same outline, curves halved, moves saturated.
TEST(ShapeTest, LongEdgesAreWrittenInPiecesThatFit) {
  DefineShapeTag tag;
  tag.BuildRectangle(-5, 7, 200000, 70000, SolidFill(1, 2, 3), nullptr);
  tag.shape()->records.insert(tag.shape()->records.end() - 1,
                              std::make_unique<CurvedEdgeRecord>(150000, -3, -1, 99999));
  tag.shape()->records.insert(tag.shape()->records.end() - 1,
                              std::make_unique<StraightEdgeRecord>(-2000000000, 131071, StraightEdgeRecord::kGeneral));
  tag.shape()->records.insert(tag.shape()->records.end() - 1, std::make_unique<CurvedEdgeRecord>(-65536, 65535, 0, 0));
  tag.SetCharacterId(9);
  Bytes first;
  auto copy = tagtest::RoundTrip(tag, 6, &first);
  ASSERT_TRUE(copy);
  const std::vector<Point> built = Trace(*tag.shape());
  const std::vector<Point> read = Trace(*copy->shape());
  EXPECT_GT(read.size(), built.size());
  EXPECT_TRUE(IsSubsequence(built, read));
  EXPECT_EQ(read.back(), built.back());

  auto far = std::make_unique<StyleChangeRecord>(0, nullptr);
  Shape shape;
  far->InitMoveTo(2147483647, -2147483647 - 1, &shape);
  far->UpdateFlags();
  shape.records.push_back(std::move(far));
  shape.records.push_back(std::make_unique<EndShapeRecord>());
  const std::unique_ptr<Shape> back = ReadBack(shape);
  ASSERT_EQ(back->records.size(), 2u);
  const auto& move = static_cast<const StyleChangeRecord&>(*back->records[0]);
  EXPECT_EQ(move.moveX, (1 << 30) - 1);
  EXPECT_EQ(move.moveY, -((1 << 30) - 1));
}

TEST(ShapeTest, MoveFlagFollowsTheMoveButBuildRectangleAlwaysSetsIt) {
  Shape shape;
  StyleChangeRecord change(kStyleMoveTo | kStyleFill0, &shape);
  change.SetFillStyleIndex(1, false);
  change.UpdateFlags();
  EXPECT_EQ(change.flags, kStyleFill0);
  change.InitMoveTo(0, 20, &shape);
  change.SetLineStyleIndex(1);
  change.newFillStyles = std::make_unique<FillStyleArray>(false);
  change.UpdateFlags();
  EXPECT_EQ(change.flags, kStyleMoveTo | kStyleLine | kStyleNewStyles);

  DefineShapeTag tag;
  tag.BuildRectangle(0, 0, 100, 50, SolidFill(255, 0, 0), std::make_unique<LineStyle>(20, std::make_unique<SwfRgb>()));
  ASSERT_EQ(tag.shape()->records.size(), 6u);
  const auto& start = static_cast<const StyleChangeRecord&>(*tag.shape()->records[0]);
  EXPECT_EQ(start.flags, kStyleMoveTo | kStyleFill1 | kStyleLine);
  EXPECT_EQ(start.fillStyle1, 1);
  EXPECT_EQ(start.lineStyle, 1);
  ASSERT_TRUE(tag.bounds());
  EXPECT_EQ(*tag.bounds(), SwfRect(0, 0, 100, 50));

  auto copy = tagtest::RoundTrip(tag, 6);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->shape()->initialFillBits, 1);
  EXPECT_EQ(copy->shape()->initialLineBits, 1);
  const auto& readStart = static_cast<const StyleChangeRecord&>(*copy->shape()->records[0]);
  EXPECT_EQ(readStart.flags, kStyleMoveTo | kStyleFill1 | kStyleLine);
  EXPECT_EQ(readStart.moveX, 0);
  EXPECT_EQ(Trace(*copy->shape()), Trace(*tag.shape()));
}

// New style arrays inside the records change the index widths of the records after them.
TEST(ShapeTest, NewStylesChangeTheIndexWidths) {
  DefineShape2Tag tag;
  tag.SetCharacterId(4);
  tag.bounds() = std::make_unique<SwfRect>(0, 0, 100, 100);
  tag.shape() = std::make_unique<ShapeWithStyle>(false);
  tag.shape()->fillStyles = std::make_unique<FillStyleArray>(false);
  tag.shape()->fillStyles->AddStyle(SolidFill(1, 1, 1));
  ShapeWithStyle& shape = *tag.shape();
  auto first = std::make_unique<StyleChangeRecord>(0, &shape);
  first->SetFillStyleIndex(1, false);
  first->UpdateFlags();
  shape.records.push_back(std::move(first));
  shape.records.push_back(std::make_unique<StraightEdgeRecord>(100, 0, StraightEdgeRecord::kHorizontal));
  auto restyle = std::make_unique<StyleChangeRecord>(0, &shape);
  restyle->newFillStyles = std::make_unique<FillStyleArray>(false);
  for (int i = 0; i < 5; ++i) restyle->newFillStyles->AddStyle(SolidFill(uint8_t(i), 0, 0));
  restyle->newFillStyles->AddStyle(BitmapFill(77));
  restyle->newLineStyles = std::make_unique<LineStyleArray>(false);
  restyle->newLineStyles->AddStyle(std::make_unique<LineStyle>(40, std::make_unique<SwfRgb>(9, 9, 9)));
  restyle->SetFillStyleIndex(1, false);  // from the old array, 1 bit
  restyle->UpdateFlags();
  shape.records.push_back(std::move(restyle));
  auto after = std::make_unique<StyleChangeRecord>(0, &shape);
  after->SetFillStyleIndex(6, true);  // from the new array, 3 bits
  after->SetLineStyleIndex(1);
  after->UpdateFlags();
  shape.records.push_back(std::move(after));
  shape.records.push_back(std::make_unique<StraightEdgeRecord>(0, 100, StraightEdgeRecord::kVertical));
  shape.records.push_back(std::make_unique<EndShapeRecord>());

  Bytes written;
  auto copy = tagtest::RoundTrip(tag, 6, &written);
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->shape()->records.size(), 6u);
  const auto& readRestyle = static_cast<const StyleChangeRecord&>(*copy->shape()->records[2]);
  EXPECT_EQ(readRestyle.fillStyle0, 1);
  ASSERT_TRUE(readRestyle.newFillStyles);
  EXPECT_EQ(readRestyle.newFillStyles->GetCount(), 6u);
  EXPECT_EQ(readRestyle.fillBits, 3);
  EXPECT_EQ(readRestyle.lineBits, 1);
  const auto& readAfter = static_cast<const StyleChangeRecord&>(*copy->shape()->records[3]);
  EXPECT_EQ(readAfter.fillStyle1, 6);
  EXPECT_EQ(readAfter.lineStyle, 1);

  // The bitmap of the new style array moves with the ids; "no bitmap" stays.
  EXPECT_TRUE(copy->CanRelocate(100, 0, 0));
  copy->Relocate(100, 0, 0);
  EXPECT_EQ(copy->GetCharacterId(), 104);
  EXPECT_EQ(readRestyle.newFillStyles->styles[5]->bitmapId, 177);

  // Moved back, it writes the bytes first written, every time: the running widths start afresh
  // with each write.
  copy->Relocate(-100, 0, 0);
  EXPECT_EQ(tagtest::WriteTag(*copy, 6), written);
  EXPECT_EQ(tagtest::WriteTag(*copy, 6), written);
}

TEST(ShapeTest, BitmapFillsRelocateExceptTheNoBitmapId) {
  DefineShapeTag tag;
  tag.SetCharacterId(10);
  tag.BuildRectangle(0, 0, 20, 20, BitmapFill(kNoBitmapId), nullptr);
  tag.shape()->fillStyles->AddStyle(BitmapFill(65000));
  tag.shape()->fillStyles->AddStyle(BitmapFill(3));
  EXPECT_TRUE(tag.CanRelocate(534, 0, 0));
  EXPECT_FALSE(tag.CanRelocate(535, 0, 0));  // 65000 would become the "no bitmap" id
  EXPECT_FALSE(tag.CanRelocate(-4, 0, 0));
  tag.Relocate(100, 0, 0);
  EXPECT_EQ(tag.GetCharacterId(), 110);
  EXPECT_EQ(tag.shape()->fillStyles->styles[0]->bitmapId, kNoBitmapId);
  EXPECT_EQ(tag.shape()->fillStyles->styles[1]->bitmapId, 65100);
  EXPECT_EQ(tag.shape()->fillStyles->styles[2]->bitmapId, 103);
}

TEST(ShapeTest, GradientsWriteDefaultColoursAndKeepTheirModes) {
  for (bool alpha : {false, true}) {
    SwfGradRecord record;
    record.ratio = 128;
    record.hasAlpha = alpha;
    SwfBitWriter writer(8);
    record.Write(writer);
    EXPECT_EQ(writer.GetBytes(), alpha ? Bytes({128, 0, 0, 0, 255}) : Bytes({128, 0, 0, 0}));
  }

  // SWF 8: spread mode reflect (1), interpolation linear RGB (1), two records.
  const Bytes gradient = {0x52, 0x00, 0xFF, 0x00, 0x00, 0x80, 0xFF, 0x00, 0x00, 0xFF, 0x80};
  SwfReader reader(gradient, 8);
  SwfGradient read(true);
  EXPECT_EQ(read.Read(reader), gradient.size());
  EXPECT_EQ(read.spreadMode, 1);
  EXPECT_EQ(read.interpolationMode, 1);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[1]->ratio, 0xFF);
  SwfBitWriter writer(8);
  read.Write(writer);
  EXPECT_EQ(writer.GetBytes(), gradient);

  SwfGradient copy(read);
  SwfBitWriter copyWriter(8);
  copy.Write(copyWriter);
  EXPECT_EQ(copyWriter.GetBytes(), gradient);
}

TEST(ShapeTest, CorpusShapeReadsAndWritesBackTheSameOutline) {
  PLENWICK_NEED_CORPUS("swf-tags");
  const Bytes input = tagtest::CorpusTag("define-shape/shape1-squares");
  DefineShapeTag tag;
  const auto result = tagtest::ReadTag(input, tag, 6);
  EXPECT_EQ(result.code, 2);
  EXPECT_FALSE(result.overrun);
  EXPECT_EQ(result.consumed, result.bodyLength);
  EXPECT_EQ(tag.GetCharacterId(), 1);
  EXPECT_EQ(*tag.bounds(), SwfRect(3099, 1700, 7439, 5600));
  ASSERT_TRUE(tag.shape()->fillStyles);
  ASSERT_EQ(tag.shape()->fillStyles->GetCount(), 4u);
  EXPECT_EQ(tag.shape()->fillStyles->styles[1]->colour->blue, 255);
  const auto& start = static_cast<const StyleChangeRecord&>(*tag.shape()->records[0]);
  EXPECT_EQ(start.moveX, 6199);
  EXPECT_EQ(start.moveY, 2850);
  EXPECT_EQ(start.fillStyle1, 2);
  const auto& edge = static_cast<const StraightEdgeRecord&>(*tag.shape()->records[1]);
  EXPECT_EQ(edge.deltaX, 1240);
  EXPECT_EQ(edge.deltaY, 0);

  auto copy = tagtest::RoundTrip(tag, 6);
  ASSERT_TRUE(copy);
  EXPECT_EQ(Trace(*copy->shape()), Trace(*tag.shape()));
}

TEST(ShapeTest, DefineShape3FromAMovieWritesBackByteForByte) {
  PLENWICK_NEED_CORPUS("ruffle-swf-tags");
  const Bytes movie = tagtest::CorpusMovie("DefineShape3.swf");
  SwfReader reader(movie, movie.at(3));
  const auto offsets = tagtest::FindTags(reader, 32);
  ASSERT_FALSE(offsets.empty());
  for (size_t offset : offsets) {
    DefineShape3Tag tag;
    const auto result = tagtest::ReadTagAt(reader, offset, tag);
    EXPECT_FALSE(result.overrun);
    EXPECT_TRUE(tag.shape()->hasAlpha);
    const Bytes written = tagtest::WriteTag(tag, movie[3]);
    EXPECT_EQ(tagtest::BodyOf(written), tagtest::BodyOf(tagtest::TagBytesAt(movie, offset)));

    DefineShape3Tag copy;
    copy.CopyFrom(tag);
    EXPECT_EQ(tagtest::WriteTag(copy, movie[3]), written);
  }
}

// A fill type the format does not define (0x14) leaves the rest of the shape unreadable: the
// tag reports it, and the loader keeps its bytes as they are.
TEST(ShapeTest, UnknownFillTypeIsReportedNotMisread) {
  const Bytes tag = {0x8D, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  DefineShapeTag shape;
  EXPECT_TRUE(tagtest::ReadTag(tag, shape, 8).overrun);

  Bytes known = tag;
  known[7] = kFillSolid;  // the same bytes as a solid fill read fine
  DefineShapeTag solid;
  EXPECT_FALSE(tagtest::ReadTag(known, solid, 8).overrun);
}

namespace {

std::vector<int> Kinds(const ShapeRecordList& records) {
  std::vector<int> kinds;
  for (const auto& record : records) kinds.push_back(record->GetKind());
  return kinds;
}

}  // namespace

// The record list holds edges as values and a style change as the object it was given:
// records added anywhere keep their order, a null record adds nothing, erasing or clearing a
// style change frees it (a sanitizer build sees a leak or a double free), and a copy owns
// style changes of its own, bound to its shape, with their own style arrays.
TEST(ShapeTest, RecordListKeepsOrderOwnsStyleChangesAndCopiesDeeply) {
  Shape shape;
  ShapeRecordList& records = shape.records;
  records.push_back(EndShapeRecord());
  records.insert(records.begin(), std::make_unique<StraightEdgeRecord>(5, 6));
  auto change = std::make_unique<StyleChangeRecord>(kStyleNewStyles, &shape);
  change->newFillStyles = std::make_unique<FillStyleArray>(false);
  StyleChangeRecord* given = change.get();
  records.insert(records.begin(), std::move(change));
  records.insert(records.end() - 1, CurvedEdgeRecord(1, 2, 3, 4));
  records.insert(records.begin() + 1, std::unique_ptr<CurvedEdgeRecord>());
  records.push_back(std::make_unique<StyleChangeRecord>(kStyleLine, &shape));
  ASSERT_EQ(Kinds(records), (std::vector<int>{ShapeRecord::kStyleChange, ShapeRecord::kStraightEdge,
                                              ShapeRecord::kCurvedEdge, ShapeRecord::kEnd, ShapeRecord::kStyleChange}));
  EXPECT_EQ(records[0].get(), given);
  const auto& edge = static_cast<const StraightEdgeRecord&>(*records[1]);
  EXPECT_EQ(edge.deltaX, 5);
  EXPECT_EQ(edge.deltaY, 6);
  EXPECT_EQ(static_cast<const CurvedEdgeRecord&>(*records[2]).anchorDeltaY, 4);
  records.erase(records.end() - 1);
  ASSERT_EQ(records.size(), 4u);

  Shape copy;
  copy.CopyFrom(shape);
  ASSERT_EQ(Kinds(copy.records), Kinds(records));
  auto& copied = static_cast<StyleChangeRecord&>(*copy.records[0]);
  EXPECT_NE(&copied, given);
  EXPECT_EQ(copied.owner, &copy);
  ASSERT_NE(copied.newFillStyles, nullptr);
  EXPECT_NE(copied.newFillStyles.get(), given->newFillStyles.get());
  static_cast<StraightEdgeRecord&>(*copy.records[1]).deltaX = 99;
  EXPECT_EQ(edge.deltaX, 5);

  // Both write the same bytes while their edges agree.
  static_cast<StraightEdgeRecord&>(*copy.records[1]).deltaX = 5;
  SwfBitWriter a(6);
  SwfBitWriter b(6);
  shape.Write(a);
  copy.Write(b);
  EXPECT_EQ(a.GetBytes(), b.GetBytes());
  records.clear();
  EXPECT_TRUE(records.empty());
}

namespace {

// A DefineShape4 with every kind of record: a start, straight edges of each kind and width
// (to the widest delta a record holds), a curve, and a style change with new styles that
// fill and stroke with bitmaps.
std::unique_ptr<DefineShape4Tag> ShapeOfEveryRecord() {
  auto tag = std::make_unique<DefineShape4Tag>();
  tag->SetCharacterId(9);
  tag->bounds() = std::make_unique<SwfRect>(0, 0, 2000, 2000);
  tag->shape() = std::make_unique<ShapeWithStyle>(true);
  ShapeWithStyle& shape = *tag->shape();
  shape.extendedLineStyles = true;
  shape.fillStyles = std::make_unique<FillStyleArray>(true);
  shape.fillStyles->AddStyle(BitmapFill(30));
  auto start = std::make_unique<StyleChangeRecord>(0, &shape);
  start->InitMoveTo(-40, 7000, &shape);
  start->SetFillStyleIndex(1, false);
  start->UpdateFlags();
  shape.records.push_back(std::move(start));
  shape.records.push_back(StraightEdgeRecord(0, 0, StraightEdgeRecord::kGeneral));
  shape.records.push_back(StraightEdgeRecord(-1, 63, StraightEdgeRecord::kGeneral));
  shape.records.push_back(StraightEdgeRecord(64, 0, StraightEdgeRecord::kHorizontal));
  shape.records.push_back(StraightEdgeRecord(0, -65535, StraightEdgeRecord::kVertical));
  shape.records.push_back(CurvedEdgeRecord(-65535, 65535, -8192, 8191));
  auto restyle = std::make_unique<StyleChangeRecord>(0, &shape);
  restyle->newFillStyles = std::make_unique<FillStyleArray>(true);
  auto solid = std::make_unique<FillStyle>(true);
  solid->InitSolidColor(std::make_unique<SwfRgba>(1, 2, 3, 4), true);
  restyle->newFillStyles->AddStyle(std::move(solid));
  restyle->newFillStyles->AddStyle(BitmapFill(40));
  restyle->newLineStyles = std::make_unique<LineStyleArray>(true);
  restyle->newLineStyles->extended = true;
  for (uint16_t flags : {uint16_t(LineStyle::kHasFill), uint16_t(LineStyle::kHasFill | LineStyle::kJoinMiter)}) {
    auto line = std::make_unique<LineStyle>(20, nullptr, true);
    line->extended = true;
    line->flags = flags;
    line->miterLimit = 0x0300;
    line->fill = BitmapFill(flags == LineStyle::kHasFill ? 50 : kNoBitmapId);
    restyle->newLineStyles->AddStyle(std::move(line));
  }
  restyle->SetFillStyleIndex(2, true);
  restyle->SetLineStyleIndex(2);
  restyle->UpdateFlags();
  shape.records.push_back(std::move(restyle));
  shape.records.push_back(StraightEdgeRecord(5, 5, StraightEdgeRecord::kGeneral));
  shape.records.push_back(EndShapeRecord());
  return tag;
}

}  // namespace

// A shape read from a movie keeps its records as the bytes read: it is written by copying
// them, its bitmaps are listed and renumbered in those bytes, and the first look at a record
// decodes them into the records a decoding reading gives, bound to the shape.
TEST(ShapeTest, RecordsReadAreKeptAsReadUntilAskedFor) {
  auto built = ShapeOfEveryRecord();
  const Bytes written = tagtest::WriteTag(*built, 8);
  DefineShape4Tag tag;
  const auto result = tagtest::ReadTag(written, tag, 8);
  ASSERT_FALSE(result.overrun);
  ASSERT_NE(tag.shape()->records.GetAsRead(), nullptr);
  EXPECT_EQ(tag.shape()->records.size(), 9u);
  EXPECT_EQ(tag.shape()->NewStyleBitmapIds(), (std::vector<uint16_t>{40, 50, kNoBitmapId}));
  EXPECT_EQ(tag.BitmapIds(), (std::vector<uint16_t>{30, 40, 50}));
  EXPECT_EQ(tagtest::WriteTag(tag, 8), written);
  EXPECT_NE(tag.shape()->records.GetAsRead(), nullptr);

  EXPECT_FALSE(tag.CanRelocate(65535 - 50, 0, 0));
  EXPECT_TRUE(tag.CanRelocate(100, 0, 0));
  tag.Relocate(100, 0, 0);
  ASSERT_NE(tag.shape()->records.GetAsRead(), nullptr);
  EXPECT_EQ(tag.shape()->NewStyleBitmapIds(), (std::vector<uint16_t>{140, 150, kNoBitmapId}));
  built->Relocate(100, 0, 0);
  const Bytes relocated = tagtest::WriteTag(*built, 8);
  EXPECT_EQ(tagtest::WriteTag(tag, 8), relocated);

  // Decoded, the records are those built (moved the same way), and write the same bytes.
  EXPECT_EQ(Kinds(tag.shape()->records), Kinds(built->shape()->records));
  EXPECT_EQ(tag.shape()->records.GetAsRead(), nullptr);
  EXPECT_EQ(Trace(*tag.shape()), Trace(*built->shape()));
  const auto& restyle = static_cast<const StyleChangeRecord&>(*tag.shape()->records[6]);
  EXPECT_EQ(restyle.owner, tag.shape().get());
  ASSERT_TRUE(restyle.newLineStyles);
  EXPECT_EQ(restyle.newLineStyles->styles[0]->fill->bitmapId, 150);
  EXPECT_EQ(restyle.newLineStyles->styles[1]->miterLimit, 0x0300);
  EXPECT_EQ(tagtest::WriteTag(tag, 8), relocated);
}

// Edges of every kind and coordinate width, stepped over while the shape is kept as read
// (with more bytes of the movie after the tag, as a movie has them), count as the records
// they decode into and trace the outline built.
TEST(ShapeTest, EdgesOfEveryKindAndWidthAreSteppedOverAsTheyDecode) {
  DefineShapeTag tag;
  tag.SetCharacterId(1);
  tag.BuildRectangle(0, 0, 100, 100, SolidFill(1, 1, 1), nullptr);
  auto& records = tag.shape()->records;
  for (int bits = 2; bits <= 17; ++bits) {
    const int32_t d = int32_t{1} << (bits - 2);  // takes `bits` bits with its sign
    records.insert(records.end() - 1, StraightEdgeRecord(d, -d));
    records.insert(records.end() - 1, StraightEdgeRecord(d, 0));
    records.insert(records.end() - 1, StraightEdgeRecord(0, -d));
    records.insert(records.end() - 1, CurvedEdgeRecord(d, d, -d, -d));
  }
  const Bytes written = tagtest::WriteTag(tag, 6);
  Bytes movie = written;
  movie.insert(movie.end(), 16, 0x00);
  DefineShapeTag read;
  const auto result = tagtest::ReadTag(movie, read, 6);
  ASSERT_FALSE(result.overrun);
  EXPECT_EQ(result.nextTag, written.size());
  ASSERT_NE(read.shape()->records.GetAsRead(), nullptr);
  EXPECT_EQ(read.shape()->records.size(), tag.shape()->records.size());
  EXPECT_EQ(tagtest::WriteTag(read, 6), written);
  EXPECT_EQ(Trace(*read.shape()), Trace(*tag.shape()));
}

// Records held as read keep the index widths they were read with: wider ones than the styles
// need are copied as they are; narrower ones than the styles now need are written afresh.
// Records that run past the end of their tag are decoded as far as they go.
TEST(ShapeTest, RecordsAsReadKeepTheirIndexWidthsAndCutRecordsAreDecoded) {
  DefineShapeTag tag;
  tag.SetCharacterId(1);
  tag.BuildRectangle(0, 0, 100, 100, SolidFill(1, 1, 1), nullptr);
  // The tag with its records written with the fill index width given.
  auto withFillBits = [&](int fillBits) {
    SwfBitWriter body(6);
    body.WriteU16(1);
    tag.bounds()->Write(body);
    tag.shape()->fillStyles->Write(body);
    body.WriteU8(0);
    tag.shape()->SetBitCounts(fillBits, 0);
    tag.shape()->Shape::Write(body);
    const Bytes bytes = body.GetBytes();
    SwfBitWriter out(6);
    SwfTag::WriteTagHeader(kSwfTagDefineShape, out, bytes.size(), false);
    out.WriteBytes(bytes);
    return out.GetBytes();
  };
  const Bytes wide = withFillBits(15);
  DefineShapeTag read;
  ASSERT_FALSE(tagtest::ReadTag(wide, read, 6).overrun);
  ASSERT_NE(read.shape()->records.GetAsRead(), nullptr);
  EXPECT_EQ(read.shape()->records.GetAsRead()->fillBits, 15);
  EXPECT_EQ(tagtest::WriteTag(read, 6), wide);

  const Bytes narrow = withFillBits(1);
  DefineShapeTag few;
  ASSERT_FALSE(tagtest::ReadTag(narrow, few, 6).overrun);
  for (uint8_t i = 0; i < 3; ++i) few.shape()->fillStyles->AddStyle(SolidFill(i, 0, 0));  // 4 styles: 3 bits
  const Bytes rewritten = tagtest::WriteTag(few, 6);
  EXPECT_EQ(few.shape()->records.GetAsRead(), nullptr);
  DefineShapeTag again;
  ASSERT_FALSE(tagtest::ReadTag(rewritten, again, 6).overrun);
  ASSERT_NE(again.shape()->records.GetAsRead(), nullptr);
  EXPECT_EQ(again.shape()->records.GetAsRead()->fillBits, 3);
  EXPECT_EQ(Trace(*again.shape()), Trace(*tag.shape()));

  // The end record cut off: what is there is decoded, and an end record added.
  Bytes cut = narrow;
  ASSERT_GT(cut.size(), 2u);
  cut.erase(cut.end() - 2, cut.end());
  cut[0] = static_cast<uint8_t>((cut[0] & 0xC0) | (cut.size() - 2));
  DefineShapeTag partial;
  tagtest::ReadTag(cut, partial, 6);
  ASSERT_TRUE(partial.shape());
  EXPECT_EQ(partial.shape()->records.GetAsRead(), nullptr);
  EXPECT_EQ(partial.shape()->records.back()->GetKind(), ShapeRecord::kEnd);
}

namespace {

std::unique_ptr<FillStyle> FocalGradientFill(bool alpha) {
  auto fill = std::make_unique<FillStyle>(alpha);
  fill->fillType = kFillFocalRadialGradient;
  fill->matrix = SwfMatrix::Make(100, -100, 2, 1, 30, 30);
  fill->gradient = std::make_unique<SwfGradient>(alpha);
  fill->gradient->spreadMode = 1;
  for (uint8_t ratio : {0, 128, 255}) {
    fill->gradient->records.push_back(std::make_unique<SwfGradRecord>(
        ratio, alpha ? std::make_unique<SwfRgba>(ratio, 2, 3, 4) : std::make_unique<SwfRgb>(ratio, 2, 3), alpha));
  }
  fill->focalPoint = -0x80;
  return fill;
}

// Shapes of every version whose bitmap fills stand in every place one can: the shape's own
// fills (beside solid and gradient fills), a stroke filled with a bitmap (after a miter
// limit), and the new styles of a style change; more of them than a shape holds inline.
struct KeptShapeCase {
  const char* name;
  std::function<std::unique_ptr<DefineShapeTag>()> make;
  std::vector<uint16_t> bitmaps;
};

std::vector<KeptShapeCase> KeptShapeCases() {
  return {
      {"DefineShape rectangle",
       [] {
         auto tag = std::make_unique<DefineShapeTag>();
         tag->SetCharacterId(3);
         tag->BuildRectangle(-20, 40, 300, 200, BitmapFill(12),
                             std::make_unique<LineStyle>(20, std::make_unique<SwfRgb>(1, 2, 3), false));
         return tag;
       },
       {12}},
      {"DefineShape3 beside gradients",
       [] {
         auto tag = std::make_unique<DefineShape3Tag>();
         tag->SetCharacterId(4);
         tag->BuildRectangle(0, 0, 500, 500, FocalGradientFill(true), nullptr);
         tag->shape()->hasAlpha = true;
         tag->shape()->fillStyles->hasAlpha = true;
         tag->shape()->fillStyles->AddStyle(BitmapFill(21));
         tag->shape()->fillStyles->AddStyle(BitmapFill(kNoBitmapId));
         tag->shape()->fillStyles->AddStyle(BitmapFill(22));
         return std::unique_ptr<DefineShapeTag>(std::move(tag));
       },
       {21, 22}},
      {"DefineShape4 of every place",
       [] {
         std::unique_ptr<DefineShape4Tag> tag = ShapeOfEveryRecord();
         tag->edgeBounds() = SwfRect(10, 10, 1990, 1990);
         tag->shapeFlags() = DefineShape4Tag::kNonScalingStrokes;
         ShapeWithStyle& shape = *tag->shape();
         shape.fillStyles->AddStyle(FocalGradientFill(true));
         shape.fillStyles->AddStyle(BitmapFill(31));
         shape.lineStyles = std::make_unique<LineStyleArray>(true);
         shape.lineStyles->extended = true;
         auto stroke = std::make_unique<LineStyle>(40, nullptr, true);
         stroke->extended = true;
         stroke->flags = LineStyle::kHasFill | LineStyle::kJoinMiter;
         stroke->miterLimit = 0x0280;
         stroke->fill = BitmapFill(32);
         shape.lineStyles->AddStyle(std::move(stroke));
         shape.lineStyles->AddStyle(std::make_unique<LineStyle>(20, std::make_unique<SwfRgba>(1, 2, 3, 4), true));
         shape.lineStyles->styles.back()->extended = true;
         return std::unique_ptr<DefineShapeTag>(std::move(tag));
       },
       {30, 31, 32, 40, 50}},
  };
}

// A new tag of the same class.
std::unique_ptr<DefineShapeTag> CreateShapeTagLike(const DefineShapeTag& tag) {
  return std::unique_ptr<DefineShapeTag>(static_cast<DefineShapeTag*>(CreateSwfTag(tag.TagCode(), 0).release()));
}

std::vector<uint16_t> Moved(std::vector<uint16_t> ids, int delta) {
  for (uint16_t& id : ids) id = static_cast<uint16_t>(id + delta);
  return ids;
}

// The bitmap ids of the decoded parts, in order, the "no bitmap" id included.
std::vector<uint16_t> PartBitmapIds(const DefineShapeTag& tag) {
  std::vector<uint16_t> ids;
  for (const auto& style : tag.shape()->fillStyles->styles) {
    if (IsBitmapFill(style->fillType)) ids.push_back(style->bitmapId);
  }
  if (tag.shape()->lineStyles) {
    for (const auto& style : tag.shape()->lineStyles->styles) {
      if (style->fill && IsBitmapFill(style->fill->fillType)) ids.push_back(style->fill->bitmapId);
    }
  }
  for (uint16_t id : tag.shape()->NewStyleBitmapIds()) ids.push_back(id);
  return ids;
}

}  // namespace

// A shape read from a movie stays its bytes while its bitmaps are listed, checked for and
// renumbered, and while it is written; renumbered and then decoded, its parts hold the new
// ids; and it writes the same bytes as the same shape decoded first and renumbered after.
TEST(ShapeTest, ShapesReadStayBytesThroughRenumberingAndDecodeWithTheNewIds) {
  for (const KeptShapeCase& c : KeptShapeCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DefineShapeTag> built = c.make();
    const Bytes written = tagtest::WriteTag(*built, 8);
    std::unique_ptr<DefineShapeTag> kept = CreateShapeTagLike(*built);
    ASSERT_FALSE(tagtest::ReadTag(written, *kept, 8).overrun);
    ASSERT_TRUE(kept->IsKeptAsRead());
    EXPECT_EQ(kept->BitmapIds(), c.bitmaps);
    EXPECT_EQ(tagtest::WriteTag(*kept, 8), written);
    const uint16_t highest = *std::max_element(c.bitmaps.begin(), c.bitmaps.end());
    EXPECT_FALSE(kept->CanRelocate(kNoBitmapId - highest, 0, 0));
    EXPECT_TRUE(kept->CanRelocate(kNoBitmapId - 1 - highest, 0, 0));
    // A copy shares the bytes but keeps ids of its own.
    std::unique_ptr<DefineShapeTag> copy = CreateShapeTagLike(*built);
    copy->CopyFrom(*kept);
    EXPECT_TRUE(copy->IsKeptAsRead());
    kept->Relocate(100, 0, 0);
    EXPECT_EQ(copy->BitmapIds(), c.bitmaps);
    EXPECT_EQ(tagtest::WriteTag(*copy, 8), written);
    EXPECT_EQ(kept->BitmapIds(), Moved(c.bitmaps, 100));
    EXPECT_EQ(kept->GetCharacterId(), built->GetCharacterId() + 100);
    ASSERT_TRUE(kept->IsKeptAsRead());
    const Bytes relocated = tagtest::WriteTag(*kept, 8);

    std::unique_ptr<DefineShapeTag> decoded = CreateShapeTagLike(*built);
    ASSERT_FALSE(tagtest::ReadTag(written, *decoded, 8).overrun);
    const std::vector<uint16_t> before = PartBitmapIds(*decoded);
    EXPECT_FALSE(decoded->IsKeptAsRead());
    decoded->Relocate(100, 0, 0);
    EXPECT_EQ(tagtest::WriteTag(*decoded, 8), relocated);
    built->Relocate(100, 0, 0);
    EXPECT_EQ(tagtest::WriteTag(*built, 8), relocated);

    // Decoded after the renumbering: the parts name the new ids (the "no bitmap" id stays).
    std::vector<uint16_t> after = before;
    for (uint16_t& id : after) id = RelocateBitmapId(id, 100);
    EXPECT_EQ(PartBitmapIds(*kept), after);
    EXPECT_FALSE(kept->IsKeptAsRead());
    EXPECT_EQ(kept->BitmapIds(), Moved(c.bitmaps, 100));
    EXPECT_EQ(tagtest::WriteTag(*kept, 8), relocated);
  }
}

// Every cut of a shape's body (the tag's length saying where it ends) reads as the parts read
// one after another from the same bytes: to the same place, with the same overrun, into parts
// that write the same bytes.
TEST(ShapeTest, ShapesCutShortReadAsTheirPartsReadOneByOne) {
  for (const KeptShapeCase& c : KeptShapeCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<DefineShapeTag> built = c.make();
    const Bytes written = tagtest::WriteTag(*built, 8);
    const size_t headerSize = (written[0] & 0x3F) == 0x3F ? 6 : 2;
    const Bytes body(written.begin() + long(headerSize), written.end());
    const bool four = built->TagCode() == kSwfTagDefineShape4;
    for (size_t length = 0; length <= body.size(); ++length) {
      SCOPED_TRACE(length);
      const Bytes cut(body.begin(), body.begin() + long(length));
      SwfBitWriter tagBytes(8);
      SwfTag::WriteTagHeader(built->TagCode(), tagBytes, cut.size(), true);
      tagBytes.WriteBytes(cut);
      std::unique_ptr<DefineShapeTag> read = CreateShapeTagLike(*built);
      const tagtest::ReadResult result = tagtest::ReadTag(tagBytes.GetBytes(), *read, 8);

      SwfReader parts(cut, 8);
      std::unique_ptr<DefineShapeTag> expected = CreateShapeTagLike(*built);
      expected->SetCharacterId(parts.ReadU16());
      expected->bounds() = std::make_unique<SwfRect>();
      expected->bounds()->Read(parts);
      parts.ByteAlign();
      if (four) {
        auto& shape4 = static_cast<DefineShape4Tag&>(*expected);
        shape4.edgeBounds().Read(parts);
        parts.ByteAlign();
        shape4.shapeFlags() = parts.ReadU8();
      }
      expected->shape() = std::make_unique<ShapeWithStyle>(expected->HasAlphaColours());
      expected->shape()->extendedLineStyles = four;
      expected->shape()->Read(parts);

      EXPECT_EQ(result.consumed, parts.GetPosition());
      EXPECT_EQ(result.overrun, parts.HasOverrun());
      EXPECT_EQ(read->IsKeptAsRead(), length == body.size());
      EXPECT_EQ(tagtest::WriteTag(*read, 8), tagtest::WriteTag(*expected, 8));
    }
  }
}
