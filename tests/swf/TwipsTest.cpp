// Pixels to twips and back, at the ends of the 32-bit range too.
#include "swf/Twips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(TwipsTest, PixelsBecomeTwipsHeldAtTheEndsOfTheRange) {
  struct Case {
    int64_t pixels;
    int32_t twips;
  };
  const Case cases[] = {
      {0, 0},
      {1, 20},
      {-3, -60},
      {kMax / 20, kMax / 20 * 20},
      {kMax / 20 + 1, kMax},  // past the range: held, not wrapped
      {kMin / 20 - 1, kMin},
      {std::numeric_limits<int64_t>::max(), kMax},
      {std::numeric_limits<int64_t>::min(), kMin},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelsToTwips(c.pixels), c.twips) << c.pixels;
}

TEST(TwipsTest, TwipsBecomeWholePixelsCutTowardZero) {
  EXPECT_EQ(TwipsToPixels(11000), 550);
  EXPECT_EQ(TwipsToPixels(39), 1);
  EXPECT_EQ(TwipsToPixels(-39), -1);
}

}  // namespace
