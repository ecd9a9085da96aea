/*
 * Tests four routines: WriteAmfValue's big-endian output and returned byte count, AddPixelNoise
 * with an injected random source, HslToRgb, and WriteNoiseTypeAttribute writing through an
 * XmlWriter to a scratch file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "media/ImageNoise.h"
#include "swf/AmfValue.h"
#include "tests/support/PlayerRunner.h"
#include "tests/support/Scratch.h"

using Bytes = std::vector<uint8_t>;

namespace {

TEST(AmfValueTest, ValuesAreWrittenBigEndian) {
  AmfValue number;
  number.number = 1.0;
  AmfValue yes;
  yes.type = AmfValue::kBoolean;
  yes.boolean = 1;
  AmfValue text;
  text.type = AmfValue::kString;
  text.text = L"ab\u00e9";
  AmfValue array;
  array.type = AmfValue::kEcmaArray;
  array.properties.push_back({L"x", number});
  // The string's count is 4 because é takes two bytes in UTF-8.
  const std::pair<AmfValue, Bytes> cases[] = {
      {number, {0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {yes, {0x01, 0x01}},
      {text, {0x02, 0x00, 0x04, 'a', 'b', 0xC3, 0xA9}},
      {array, {0x08, 0, 0, 0, 1, 0x00, 0x01, 'x', 0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09}},
  };
  for (const auto& [value, bytes] : cases) {
    ByteStreamWriter writer;
    // The returned count must equal the number of bytes written.
    EXPECT_EQ(WriteAmfValue(value, writer), bytes.size());
    EXPECT_EQ(writer.GetBytes(), bytes);
  }
  // A string beyond a 16-bit count becomes a long string.
  AmfValue longText;
  longText.type = AmfValue::kString;
  longText.text = WideString(70000, L'z');
  ByteStreamWriter writer;
  // 70000 needs more than 16 bits, so the count takes 4 bytes, and with the marker that makes 5
  // bytes before the text.
  EXPECT_EQ(WriteAmfValue(longText, writer), 5u + 70000u);
  EXPECT_EQ(Bytes(writer.GetBytes().begin(), writer.GetBytes().begin() + 5), (Bytes{0x0C, 0x00, 0x01, 0x11, 0x70}));
}

int g_fixed = 0;
// Passed as the random source, this returns g_fixed, so each case has one known outcome.
int FixedRandom() { return g_fixed; }

TEST(ImageNoiseTest, NoiseKindsFollowTheirFormulasAndStayInRange) {
  // u = 0.02: impulse black; u = 0.97: impulse white; in between unchanged.
  struct Case {
    int kind;
    int random;
    uint32_t value;
    int expected;
  };
  // Each random value is a fraction of 2147483647, so u = random / 2147483647; for the Laplacian
  // case 10 ln 0.5 is about -6.93, which gives 93.
  const Case cases[] = {
      {kNoiseImpulse, int(0.02 * 2147483647), 100, 0},
      {kNoiseImpulse, int(0.97 * 2147483647), 100, 255},
      {kNoiseImpulse, int(0.5 * 2147483647), 0x1234, 0x34},  // only the low byte counts
      {kNoiseUniform, 2147483647, 100, 102},                 // + (1 - 0.5) x 4
      {kNoiseUniform, 0, 254, 255},                          // 0 counts as 1: 256 clamped
      {kNoiseLaplacian, int(0.25 * 2147483647), 100, 93},    // 100 + 10 ln 0.5
      {kNoisePoisson, 0, 10, 255},                           // a source stuck at 0 still ends
      {99, int(0.5 * 2147483647), 7, 7},
  };
  for (const Case& c : cases) {
    g_fixed = c.random;
    EXPECT_EQ(AddPixelNoise(c.value, c.kind, FixedRandom), c.expected) << c.kind << " " << c.random;
  }
  for (int kind = 0; kind < 6; ++kind) {
    // Kinds 0 to 5 run with the default random source on values 0 to 199, and no result is
    // checked.
    for (int i = 0; i < 200; ++i) (void)AddPixelNoise(static_cast<uint32_t>(i), kind);  // no overflow, no hang
  }
}

TEST(ImageNoiseTest, HueSaturationLightnessToRgb) {
  struct Case {
    double h, s, l;
    int r, g, b;
  };
  const Case cases[] = {{0, 0, 0.5, 128, 128, 128},   {0, 1, 0.5, 255, 0, 0}, {1.0 / 3, 1, 0.5, 0, 255, 0},
                        {2.0 / 3, 1, 0.5, 0, 0, 255}, {1, 1, 0.5, 255, 0, 0}, {0.5, 1, 0.25, 0, 128, 128}};
  for (const Case& c : cases) {
    uint8_t r = 0, g = 0, b = 0;
    // The return value is compared with the blue component, and hue 1 wraps to the same red as hue
    // 0.
    EXPECT_EQ(HslToRgb(c.h, c.s, c.l, r, g, b), c.b);
    EXPECT_EQ((Bytes{r, g, b}), (Bytes{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)})) << c.h << " " << c.s << " " << c.l;
  }
}

TEST(ImageNoiseTest, TheKindIsWrittenAsAnAttribute) {
  testutil::ScratchFolder scratch("plenwick-noise");
  const std::filesystem::path path = scratch / "noise-attribute.xml";
  XmlWriterOptions options;
  options.writeHeader = false;
  XmlWriter writer;
  ASSERT_TRUE(writer.Open(Utf8ToWide(path.string()), options, true));
  writer.WriteRaw(L"<f a=\"1");
  // The attribute is written as a closing quote followed by type="name with no closing quote of
  // its own, so it has to sit inside an attribute value that is already open.
  EXPECT_TRUE(WriteNoiseTypeAttribute(kNoiseMultGaussian, writer));
  writer.WriteRaw(L"\"/>");
  // An unknown kind still returns true and writes the attribute with an empty name.
  EXPECT_TRUE(WriteNoiseTypeAttribute(42, writer));
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(playertest::ReadTextFile(path), "<f a=\"1\" type=\"mult_gaussian\"/>\" type=\"\n");
  std::filesystem::remove(path);
}

}  // namespace
