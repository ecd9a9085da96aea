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
  // kMax / 20 is the largest pixel count whose twips fit: 107374182 pixels give 2147483640 twips;
  // one pixel more is held at kMax.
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

TEST(TwipsTest, WideTwipsAreHeldAtTheEndsOfThe64BitRange) {
  constexpr int64_t kWideMax = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(PixelsToWideTwips(int64_t{kMax} + 1), (int64_t{kMax} + 1) * 20);  // past 32 bits: kept
  // The 64-bit form is held at the largest multiple of 20 within range, kWideMax / 20 * 20, and
  // the negative end mirrors it.
  EXPECT_EQ(PixelsToWideTwips(kWideMax), kWideMax / 20 * 20);
  EXPECT_EQ(PixelsToWideTwips(-kWideMax), -(kWideMax / 20 * 20));
}

TEST(TwipsTest, TwipsBecomeWholePixelsCutTowardZero) {
  EXPECT_EQ(TwipsToPixels(11000), 550);
  // 39 twips are 1.95 pixels and -39 are -1.95; both cut toward zero, to 1 and -1.
  EXPECT_EQ(TwipsToPixels(39), 1);
  EXPECT_EQ(TwipsToPixels(-39), -1);
}

}  // namespace
