// The id- and depth-bearing tags of SWF 8 and later, read from real movies of the corpus: each
// tag is read by its own class (not kept as bytes), written back byte for byte, and moved by
// a relocation: every id it defines or names and every depth it places at moves, and moving
// back writes the original bytes again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "swf/CharacterDataTags.h"
#include "swf/DefineShapeTag.h"
#include "swf/FontTags.h"
#include "swf/MorphShape.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/ShapeStyles.h"
#include "swf/SwfCompression.h"
#include "swf/SwfTagFactory.h"
#include "swf/SwfTagList.h"
#include "tests/support/Corpus.h"
#include "tests/swf/TagTestSupport.h"

namespace {
namespace swf8_tags_corpus_test {

namespace fs = std::filesystem;
using tagtest::Bytes;

struct FoundTag {
  int code = 0;
  Bytes bytes;  // header included
};

// The tags of an uncompressed movie body from `pos` to `end`, sprites' children included.
void CollectTags(const Bytes& data, size_t pos, size_t end, std::vector<FoundTag>& out) {
  while (pos + 2 <= end) {
    const size_t start = pos;
    const unsigned header = data[pos] | data[pos + 1] << 8;
    pos += 2;
    size_t length = header & 0x3F;
    if (length == 0x3F) {
      if (pos + 4 > end) return;
      length = data[pos] | data[pos + 1] << 8 | data[pos + 2] << 16 | size_t(data[pos + 3]) << 24;
      pos += 4;
    }
    if (pos + length > end) return;
    const int code = static_cast<int>(header >> 6);
    out.push_back({code, Bytes(data.begin() + long(start), data.begin() + long(pos + length))});
    if (code == kSwfTagDefineSprite && length >= 4) CollectTags(data, pos + 4, pos + length, out);
    pos += length;
  }
}

// Every tag of the movie (a corpus path), and its version; empty when it cannot be read.
std::vector<FoundTag> TagsOfMovie(const std::string& movie, uint8_t& version) {
  const Bytes file = tagtest::ReadFileBytes((corpustest::Root() / movie).string());
  if (file.size() < 9) return {};
  Bytes plain = file;
  if (file[0] == 'C' && InflateSwf(file.data(), file.size(), plain) != SwfInflateResult::kOk) return {};
  version = plain[3];
  const size_t rectBits = 5 + 4 * (plain[8] >> 3);
  const size_t tagsStart = 8 + (rectBits + 7) / 8 + 4;
  std::vector<FoundTag> tags;
  CollectTags(plain, tagsStart, plain.size(), tags);
  return tags;
}

struct Named {
  std::vector<uint16_t> ids;
  std::vector<uint16_t> depths;
};

// What the tag defines and names.
Named NamedBy(const SwfTag& tag) {
  Named named;
  uint16_t defined = 0;
  if (GetDefinedCharacterId(tag, defined)) named.ids.push_back(defined);
  SwfTagReferences refs;
  tag.CollectReferences(refs);
  named.ids.insert(named.ids.end(), refs.ids.begin(), refs.ids.end());
  named.depths = refs.depths;
  std::sort(named.ids.begin(), named.ids.end());
  return named;
}

size_t FirstDifference(const Bytes& a, const Bytes& b) {
  return static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
}

std::vector<uint16_t> Moved(std::vector<uint16_t> values, int delta) {
  for (uint16_t& value : values) value = static_cast<uint16_t>(value + delta);
  return values;
}

struct Case {
  const char* movie;  // under the corpus folder
  int code;
  size_t minIds;  // ids the first tag of the code defines or names, at least
  // The body comes back byte for byte; else bounds and matrices are written in the fewest
  // bits, as for the tags of earlier versions, and the writing must be a fixed point.
  bool exact = true;
};

// Tags of the code from real movies. BitmapLineStyle strokes with a bitmap fill; the morph
// gradient movie holds focal gradients; PlaceObject3-theworks every optional field.
const Case kCases[] = {
    {"ruffle-swf-tags/DefineFont3-CS6.swf", kSwfTagDefineFont3, 1},
    {"ruffle-avm1/edittext_font_size/test.swf", kSwfTagDefineFont3, 1},
    {"ruffle-swf-tags/DefineFont3-CS6.swf", kSwfTagDefineFontAlignZones, 1},
    {"ruffle-avm1/edittext_autosize_setter/test.swf", kSwfTagDefineFontName, 1},
    {"ruffle-avm1/edittext_font_size/test.swf", kSwfTagCsmTextSettings, 1},
    {"ruffle-swf-tags/DefineShape4.swf", kSwfTagDefineShape4, 1},
    {"ruffle-swf-tags/BitmapLineStyle.swf", kSwfTagDefineShape4, 2},
    {"ruffle-avm1/bitmap_filters/test.swf", kSwfTagDefineShape4, 1},
    {"ruffle-swf-tags/DefineMorphShape2.swf", kSwfTagDefineMorphShape2, 1},
    {"ruffle-swf-tags/DefineMorphShape2-GradientFlags.swf", kSwfTagDefineMorphShape2, 1},
    {"ruffle-avm1/place_and_lookup/test.swf", kSwfTagDefineMorphShape2, 1, false},
    {"ruffle-swf-tags/PlaceObject3-theworks.swf", kSwfTagPlaceObject3, 1},
    {"ruffle-swf-tags/PlaceObject3-Image.swf", kSwfTagPlaceObject3, 1},
    {"ruffle-avm1/bitmap_filters/test.swf", kSwfTagPlaceObject3, 1, false},
    {"ruffle-avm1/clone_sprite_types/test.swf", kSwfTagDefineBitsJpeg4, 1},
    {"ruffle-swf-tags/DefineBinaryData.swf", kSwfTagDefineBinaryData, 1},
    {"ruffle-swf-tags/DefineFont4.swf", kSwfTagDefineFont4, 1},
    {"ruffle-swf-tags/DefineScalingGrid.swf", kSwfTagDefineScalingGrid, 1},
};

class Swf8TagsCorpusTest : public ::testing::TestWithParam<Case> {};

TEST_P(Swf8TagsCorpusTest, ReadWrittenBackAndRenumbered) {
  const Case& c = GetParam();
  PLENWICK_NEED_CORPUS(fs::path(c.movie).begin()->string());
  uint8_t version = 0;
  const std::vector<FoundTag> tags = TagsOfMovie(c.movie, version);
  int seen = 0;
  constexpr int kIdDelta = 300;
  constexpr int kDepthDelta = 40;
  for (const FoundTag& found : tags) {
    if (found.code != c.code) continue;
    const std::string where = std::string(c.movie) + " tag " + std::to_string(seen);
    std::unique_ptr<SwfTag> tag = CreateSwfTag(found.code, static_cast<uint32_t>(tagtest::BodyOf(found.bytes).size()));
    ASSERT_EQ(dynamic_cast<RawTag*>(tag.get()), nullptr) << where << ": kept as bytes";
    const tagtest::ReadResult read = tagtest::ReadTag(found.bytes, *tag, version);
    ASSERT_FALSE(read.overrun) << where;
    EXPECT_EQ(read.consumed, read.bodyLength) << where << ": the class leaves bytes of the body unread";
    // The body byte for byte (the header may take the long form for a short body).
    const Bytes body = tagtest::BodyOf(found.bytes);
    const Bytes written = tagtest::BodyOf(tagtest::WriteTag(*tag, version));
    if (c.exact) {
      ASSERT_EQ(written, body) << where << ": not written back byte for byte; first difference at byte "
                               << FirstDifference(written, body) << " of " << body.size();
    } else {
      std::unique_ptr<SwfTag> reread = CreateSwfTag(found.code, static_cast<uint32_t>(written.size()));
      ASSERT_FALSE(tagtest::ReadTag(tagtest::WriteTag(*tag, version), *reread, version).overrun) << where;
      ASSERT_EQ(tagtest::BodyOf(tagtest::WriteTag(*reread, version)), written) << where << ": no fixed point";
    }

    const Named before = NamedBy(*tag);
    if (seen == 0) {
      EXPECT_GE(before.ids.size(), c.minIds) << where;
    }
    ASSERT_TRUE(tag->CanRelocate(kIdDelta, kDepthDelta, 0)) << where;
    tag->Relocate(kIdDelta, kDepthDelta, 0);
    // What the moved tag writes reads back with every id and depth moved.
    const Bytes moved = tagtest::WriteTag(*tag, version);
    std::unique_ptr<SwfTag> again = CreateSwfTag(found.code, static_cast<uint32_t>(tagtest::BodyOf(moved).size()));
    ASSERT_FALSE(tagtest::ReadTag(moved, *again, version).overrun) << where;
    const Named after = NamedBy(*again);
    EXPECT_EQ(after.ids, Moved(before.ids, kIdDelta)) << where;
    EXPECT_EQ(after.depths, Moved(before.depths, kDepthDelta)) << where;
    again->Relocate(-kIdDelta, -kDepthDelta, 0);
    EXPECT_EQ(tagtest::BodyOf(tagtest::WriteTag(*again, version)), written)
        << where << ": moving back does not restore the tag";
    ++seen;
  }
  EXPECT_GT(seen, 0) << c.movie << " holds no tag of code " << c.code;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(info.param.movie) + "_" + std::to_string(info.param.code);
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Swf8TagsCorpusTest, ::testing::ValuesIn(kCases), CaseName);

// A filled stroke's bitmap is among the ids a DefineShape4 names, and the dependency
// collectors find it.
TEST(Swf8Tags, ABitmapThatFillsAStrokeIsNamedByTheShape) {
  PLENWICK_NEED_CORPUS("ruffle-swf-tags");
  uint8_t version = 0;
  for (const FoundTag& found : TagsOfMovie("ruffle-swf-tags/BitmapLineStyle.swf", version)) {
    if (found.code != kSwfTagDefineShape4) continue;
    DefineShape4Tag shape;
    ASSERT_FALSE(tagtest::ReadTag(found.bytes, shape, version).overrun);
    ASSERT_TRUE(shape.shape() && shape.shape()->lineStyles);
    bool strokeFilled = false;
    for (const auto& line : shape.shape()->lineStyles->styles) {
      if (line->fill && IsBitmapFill(line->fill->fillType)) {
        strokeFilled = true;
        const std::vector<uint16_t> ids = shape.BitmapIds();
        EXPECT_NE(std::find(ids.begin(), ids.end(), line->fill->bitmapId), ids.end());
      }
    }
    if (strokeFilled) return;
  }
  FAIL() << "no DefineShape4 with a bitmap-filled stroke";
}

}  // namespace swf8_tags_corpus_test
}  // namespace
