/*
 * Writes and reads back the display-list tags to check their exact bytes, and checks how Relocate
 * and CanRelocate move depths and character ids. Fixed bodies are compared byte for byte.
 * PlaceObject is checked both from a corpus tag and from tags built in code, so the optional
 * colour transform is tested after a matrix that ends mid-byte and when it is absent. Depths clamp
 * to the 16-bit range and report the clamp beforehand, while ids that overflow wrap around.
 */
#include <gtest/gtest.h>

#include "TagTestSupport.h"
#include "swf/DisplayListTags.h"
#include "tests/support/Corpus.h"

using tagtest::Bytes;

TEST(DisplayListTagsTest, FixedBodiesReadBack) {
  FreeCharacterTag free(0x1234);
  Bytes first;
  // The short record header is code << 6 | length: 0x00C2 is code 3 with a two-byte body, followed
  // by id 0x1234 in little-endian order.
  auto freeCopy = tagtest::RoundTrip(free, 6, &first);
  ASSERT_TRUE(freeCopy);
  EXPECT_EQ(first, (Bytes{0xC2, 0x00, 0x34, 0x12}));
  EXPECT_EQ(freeCopy->characterId, 0x1234);

  RemoveObjectTag remove(7, 300);
  auto removeCopy = tagtest::RoundTrip(remove, 6, &first);
  ASSERT_TRUE(removeCopy);
  // 0x0144 is code 5 with a four-byte body: id 7 as 07 00, then depth 300 = 0x012C as 2C 01.
  EXPECT_EQ(first, (Bytes{0x44, 0x01, 0x07, 0x00, 0x2C, 0x01}));
  EXPECT_EQ(removeCopy->characterId, 7);
  EXPECT_EQ(removeCopy->depth, 300);

  RemoveObject2Tag remove2(300);
  auto remove2Copy = tagtest::RoundTrip(remove2, 6, &first);
  ASSERT_TRUE(remove2Copy);
  // 0x0702 is code 28 with a two-byte body that holds only the depth, because this form carries no
  // character id.
  EXPECT_EQ(first, (Bytes{0x02, 0x07, 0x2C, 0x01}));
  EXPECT_EQ(remove2Copy->depth, 300);
}

// The colour transform of a PlaceObject starts on the byte after the matrix, which ends
// mid-byte, and is present only when the body has bytes left.
TEST(DisplayListTagsTest, PlaceObjectColourTransformFollowsTheMatrix) {
  PLENWICK_NEED_CORPUS("swf-tags");
  const Bytes input = tagtest::CorpusTag("place-object/po1-with-color-transform");
  PlaceObjectTag place;
  const auto result = tagtest::ReadTag(input, place, 6);
  EXPECT_EQ(result.code, 4);
  EXPECT_FALSE(result.overrun);
  EXPECT_EQ(result.consumed, 10u);
  EXPECT_EQ(place.characterId, 42);
  EXPECT_EQ(place.depth, 1);
  ASSERT_TRUE(place.matrix);
  ASSERT_TRUE(place.colorTransform);
  EXPECT_TRUE(place.colorTransform->hasAdd);
  EXPECT_FALSE(place.colorTransform->hasMult);
  auto copy = tagtest::RoundTrip(place, 6);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy->colorTransform);
  EXPECT_EQ(copy->colorTransform->redAdd, place.colorTransform->redAdd);
  EXPECT_EQ(copy->colorTransform->greenAdd, place.colorTransform->greenAdd);
  EXPECT_EQ(copy->colorTransform->blueAdd, place.colorTransform->blueAdd);

  // A matrix with a translation ends mid-byte; the colour transform is written after it.
  PlaceObjectTag built;
  built.characterId = 3;
  built.depth = 2;
  built.SetMatrix(SwfMatrix::Make(100, -200, 1, 1, 0, 0));
  built.colorTransform = std::make_unique<SwfCxform>();
  built.colorTransform->SetTint(0x00FF00);
  auto builtCopy = tagtest::RoundTrip(built, 6);
  ASSERT_TRUE(builtCopy);
  EXPECT_EQ(builtCopy->matrix->translateX, 100);
  EXPECT_EQ(builtCopy->matrix->translateY, -200);
  ASSERT_TRUE(builtCopy->colorTransform);
  // The tint's full green channel reads back as an add term of 256.
  EXPECT_EQ(builtCopy->colorTransform->greenAdd, 256);

  PlaceObjectTag plain;
  plain.characterId = 3;
  plain.depth = 2;
  Bytes plainBytes;
  auto plainCopy = tagtest::RoundTrip(plain, 6, &plainBytes);
  ASSERT_TRUE(plainCopy);
  EXPECT_FALSE(plainCopy->colorTransform);
  // With no matrix set, the matrix is still written, as a single zero byte after id 3 and depth 2;
  // no colour transform follows, so the read finds the body used up.
  EXPECT_EQ(tagtest::BodyOf(plainBytes), (Bytes{3, 0, 2, 0, 0}));
}

// Placing and removing tags move depths by one rule, so a removal still meets the object it
// removes; a move that would leave the 16-bit range saturates and is reported beforehand.
TEST(DisplayListTagsTest, DepthsRelocateByOneRule) {
  struct Case {
    uint16_t depth;
    int delta;
    uint16_t moved;
    bool fits;
  };
  // Relocated depths clamp to 0..65535. For example, 65530 + 10 = 65540 becomes 65535 and does not
  // fit, while 5 - 5 = 0 lands exactly on the bound and fits.
  const Case cases[] = {
      {1, 10, 11, true}, {65530, 5, 65535, true}, {65530, 10, 65535, false}, {5, -10, 0, false}, {5, -5, 0, true},
  };
  for (const Case& c : cases) {
    PlaceObjectTag place;
    place.depth = c.depth;
    RemoveObjectTag remove(1, c.depth);
    RemoveObject2Tag remove2(c.depth);
    SwfTag* tags[] = {&place, &remove, &remove2};
    for (SwfTag* tag : tags) {
      // CanRelocate is asked before Relocate because Relocate changes the depth it judges. The
      // second argument is the depth delta.
      EXPECT_EQ(tag->CanRelocate(0, c.delta, 0), c.fits) << tag->TagCode() << " " << c.depth << " " << c.delta;
      tag->Relocate(0, c.delta, 0);
    }
    EXPECT_EQ(place.depth, c.moved);
    EXPECT_EQ(remove.depth, c.moved);
    EXPECT_EQ(remove2.depth, c.moved);
  }
}

TEST(DisplayListTagsTest, IdsRelocateAndReportOverflow) {
  PlaceObjectTag place;
  place.characterId = 65535;
  RemoveObjectTag remove(65535, 1);
  FreeCharacterTag free(65535);
  RemoveObject2Tag remove2(1);
  // Unlike depths, ids wrap: 65535 + 1 is refused but, if done anyway, gives 0.
  EXPECT_FALSE(place.CanRelocate(1, 0, 0));
  EXPECT_FALSE(remove.CanRelocate(1, 0, 0));
  EXPECT_FALSE(free.CanRelocate(1, 0, 0));
  EXPECT_TRUE(remove2.CanRelocate(1, 0, 0));  // it carries no id
  place.Relocate(1, 0, 0);
  free.Relocate(1, 0, 0);
  EXPECT_EQ(place.characterId, 0);
  EXPECT_EQ(free.characterId, 0);
  free.Relocate(100, 0, 0);
  EXPECT_EQ(free.characterId, 100);
  // Id 100 minus 100 reaches 0 and is allowed; minus 101 would go below zero.
  EXPECT_TRUE(free.CanRelocate(-100, 0, 0));
  EXPECT_FALSE(free.CanRelocate(-101, 0, 0));
}
