/*
 * Checks JpegBitmap against streams made directly with libjpeg by the fixtures: quality clamping,
 * compression round trips scored by PSNR, every colour space decoding to packed 24-bit RGB,
 * refusal of damaged, truncated or oversized streams with the largest allocation held down,
 * loading from a file, and the search for a span from SOI to EOI. Each case uses a fresh
 * JpegBitmap, so no state carries from one case to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "media/JpegBitmap.h"
#include "tests/media/AllocationTracker.h"
#include "tests/media/ImageFixtures.h"
#include "tests/support/Scratch.h"

using imagetest::Bytes;

namespace {

TEST(JpegBitmapTest, QualityIsClampedToPercent) {
  // Each pair is the value given and the value kept: anything below 0 becomes 0 and anything above
  // 100 becomes 100.
  const std::pair<int, int> cases[] = {{-5, 0}, {0, 0}, {55, 55}, {100, 100}, {250, 100}};
  for (auto [given, kept] : cases) {
    JpegBitmap jpeg;
    jpeg.SetQuality(given);
    EXPECT_EQ(jpeg.GetQuality(), kept) << given;
  }
}

TEST(JpegBitmapTest, CompressedPixelsDecodeBackAndHigherQualityIsCloser) {
  const int w = 96, h = 64;
  const Bytes px = imagetest::Ramp(w, h);
  double psnr[2] = {};
  size_t sizes[2] = {};
  // The two ends of the range are compared: quality 10 must give the smaller file and a PSNR more
  // than 8 dB below quality 100.
  const int qualities[2] = {10, 100};
  for (int i = 0; i < 2; ++i) {
    JpegBitmap enc;
    enc.SetQuality(qualities[i]);
    ASSERT_TRUE(enc.Compress(w, h, px.data()));
    sizes[i] = enc.CompressedSize();
    ASSERT_GT(sizes[i], 100u);
    // After Compress, Pixels() holds the compressed stream, so it must start with the SOI marker
    // and end with the last byte of EOI.
    EXPECT_EQ(enc.Pixels()[0], 0xFF);
    EXPECT_EQ(enc.Pixels()[1], 0xD8);
    EXPECT_EQ(enc.Pixels()[sizes[i] - 1], 0xD9);
    JpegBitmap dec;
    ASSERT_TRUE(dec.DecodeFromMemory(enc.Pixels(), enc.CompressedSize()));
    ASSERT_EQ(dec.Width(), uint32_t(w));
    ASSERT_EQ(dec.Height(), uint32_t(h));
    ASSERT_EQ(dec.BitsPerPixel(), 24);
    // Psnr runs over px.size() bytes, so the decoded buffer must use Ramp's layout of three bytes
    // a pixel, row after row.
    psnr[i] = imagetest::Psnr(px.data(), dec.Pixels(), px.size());
  }
  EXPECT_LT(sizes[0], sizes[1]);
  EXPECT_GT(psnr[0], 22.0);
  EXPECT_GT(psnr[1], 38.0);
  EXPECT_GT(psnr[1], psnr[0] + 8);
}

TEST(JpegBitmapTest, EmptyOrMissingPixelsAreNotCompressed) {
  const uint8_t px[3] = {1, 2, 3};
  JpegBitmap jpeg;
  EXPECT_FALSE(jpeg.Compress(0, 1, px));
  EXPECT_FALSE(jpeg.Compress(1, 0, px));
  EXPECT_FALSE(jpeg.Compress(1, 1, nullptr));
  // A JPEG frame header stores each dimension in 16 bits, so a width of 70000 cannot be written.
  EXPECT_FALSE(jpeg.Compress(70000, 1, px));
  // None of the refused calls leaves any compressed bytes behind.
  EXPECT_EQ(jpeg.CompressedSize(), 0u);
}

// Greyscale, CMYK (as Adobe writes it: inverted, with its APP14) and RGB-coded files all
// come out as R G B; a flat colour shows where each component went.
TEST(JpegBitmapTest, EveryColourSpaceDecodesToRgb) {
  struct Case {
    const char* name;
    imagetest::JpegOptions options;
    Bytes pixel;  // one pixel as the encoder takes it
    int r, g, b;  // what the decoder must give
  };
  // The JpegOptions fields are given in order: components, input space, stored space, quality,
  // JFIF header, progressive.
  const Case cases[] = {
      {"grey", {1, JCS_GRAYSCALE, JCS_GRAYSCALE, 100, true, false}, {100}, 100, 100, 100},
      // Inverted CMYK: full magenta and yellow ink, no cyan, no black, i.e. red.
      {"cmyk red", {4, JCS_CMYK, JCS_CMYK, 100, false, false}, {255, 0, 0, 255}, 255, 0, 0},
      // Half cyan ink and half black: (1 - 0.5) * (1 - 0.5) = a quarter of red left.
      {"cmyk dark", {4, JCS_CMYK, JCS_CMYK, 100, false, false}, {128, 255, 255, 128}, 64, 128, 128},
      {"rgb coded", {3, JCS_RGB, JCS_RGB, 100, false, false}, {10, 200, 90}, 10, 200, 90},
      {"progressive", {3, JCS_RGB, JCS_YCbCr, 100, true, true}, {10, 200, 90}, 10, 200, 90},
  };
  for (const Case& c : cases) {
    const int w = 16, h = 8;
    Bytes px;
    // Every pixel is the same, so any pixel away from the edges shows how the colour was mapped.
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), c.pixel.begin(), c.pixel.end());
    const Bytes file = imagetest::EncodeJpeg(px.data(), w, h, c.options);
    JpegBitmap dec;
    ASSERT_TRUE(dec.DecodeFromMemory(file.data(), file.size())) << c.name;
    ASSERT_EQ(dec.BitsPerPixel(), 24) << c.name;
    ASSERT_EQ(dec.Size(), size_t(w * h * 3)) << c.name;
    // Row 4, column 8 of the 16 x 8 image: (4 * 16 + 8) * 3 = 216 bytes in.
    const uint8_t* mid = dec.Pixels() + (4 * w + 8) * 3;
    // A tolerance of 3 allows for the rounding of a lossy encode at quality 100.
    EXPECT_NEAR(mid[0], c.r, 3) << c.name;
    EXPECT_NEAR(mid[1], c.g, 3) << c.name;
    EXPECT_NEAR(mid[2], c.b, 3) << c.name;
  }
}

TEST(JpegBitmapTest, DamagedAndTruncatedStreamsAreRefused) {
  const Bytes px = imagetest::Ramp(64, 64);
  const Bytes good = imagetest::EncodeJpeg(px.data(), 64, 64);
  imagetest::JpegOptions progressive;
  progressive.progressive = true;
  const Bytes goodProgressive = imagetest::EncodeJpeg(px.data(), 64, 64, progressive);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases = {
      {"header only", Bytes(good.begin(), good.begin() + 200)},
      {"half the scan", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
      {"progressive, half", Bytes(goodProgressive.begin(), goodProgressive.begin() + long(goodProgressive.size() / 2))},
      {"not a JPEG", Bytes(good.size(), 0x5A)},
      {"two bytes", Bytes{0xFF, 0xD8}},
  };
  // The copy keeps its length and structure but must still be refused once the table's bytes are
  // broken.
  Bytes badTables = good;
  badTables[22] = 0xFF;  // inside the first table, a marker where none may be
  badTables[23] = 0xC4;
  cases.push_back({"broken table", badTables});
  for (const Case& c : cases) {
    JpegBitmap dec;
    EXPECT_FALSE(dec.DecodeFromMemory(c.bytes.data(), c.bytes.size())) << c.name;
  }
  // Only the closing EOI missing: every pixel has arrived.
  JpegBitmap dec;
  // Dropping the two EOI bytes must still decode, unlike the cuts above, which lose scan data.
  EXPECT_TRUE(dec.DecodeFromMemory(good.data(), good.size() - 2));
}

TEST(JpegBitmapTest, HugeDimensionsInASmallFileCostNoHugeBuffer) {
  const Bytes px = imagetest::Ramp(16, 16);
  struct Case {
    uint16_t w, h;
  };
  // 65535 x 65535 is beyond the pixel limit; 8000 x 8000 is within it, but the data ends.
  for (const Case c : {Case{65535, 65535}, Case{8000, 8000}, Case{65535, 1}}) {
    Bytes file = imagetest::EncodeJpeg(px.data(), 16, 16);
    // SetJpegSize rewrites the first SOF0 or SOF2 header; if none is found the case cannot run.
    ASSERT_TRUE(imagetest::SetJpegSize(file, c.w, c.h));
    // Reset just before the decode, so the measurement covers this decode alone.
    imagetest::ResetLargestAllocation();
    JpegBitmap dec;
    EXPECT_FALSE(dec.DecodeFromMemory(file.data(), file.size())) << c.w << "x" << c.h;
    // The bound is 8 << 20 = 8388608 bytes, while 8000 x 8000 x 3 would need 192000000, so the
    // decoder must not allocate for the declared size before the data arrives.
    EXPECT_LE(imagetest::LargestAllocation(), size_t{8} << 20) << c.w << "x" << c.h;
  }
}

TEST(JpegBitmapTest, LoadsAFileAndFailsOnAMissingOne) {
  const Bytes px = imagetest::Ramp(40, 30);
  const Bytes file = imagetest::EncodeJpeg(px.data(), 40, 30);
  testutil::ScratchFolder scratch("plenwick-jpeg");
  const std::string path = scratch / "load.jpg";
  ASSERT_TRUE(testutil::WriteFile(path, file));
  JpegBitmap dec;
  ASSERT_TRUE(dec.LoadFile(Utf8ToWide(path)));
  EXPECT_EQ(dec.Width(), 40u);
  EXPECT_EQ(dec.Height(), 30u);
  // The file was encoded at the fixture's default quality of 90, so 30 dB is a loose floor.
  EXPECT_GT(imagetest::Psnr(px.data(), dec.Pixels(), px.size()), 30.0);
  std::filesystem::remove(path);
  // The same path, now removed, must fail on a fresh bitmap.
  EXPECT_FALSE(JpegBitmap().LoadFile(Utf8ToWide(path)));
}

TEST(JpegBitmapTest, FindsTheSpanFromStartToEndOfImage) {
  struct Case {
    const char* name;
    Bytes data;
    // The length counts from the SOI through the end of the EOI; "after junk" gives 2 + 5, so the
    // trailing 9 is left out.
    long start;  // -1: none
    size_t length;
  };
  const Case cases[] = {
      {"plain", {0xFF, 0xD8, 1, 2, 0xFF, 0xD9}, 0, 6},
      {"after junk", {7, 7, 0xFF, 0xD8, 3, 0xFF, 0xD9, 9}, 2, 5},
      {"a later start wins", {0xFF, 0xD8, 1, 0xFF, 0xD8, 2, 0xFF, 0xD9}, 3, 5},
      {"end before start", {0xFF, 0xD9, 0xFF, 0xD8, 1}, -1, 0},
      {"no end", {0xFF, 0xD8, 1, 2, 3}, -1, 0},
      {"empty", {}, -1, 0},
  };
  for (const Case& c : cases) {
    // Preset to a value no case expects, so a span that is found must overwrite it.
    size_t length = 99;
    const uint8_t* at = FindJpegSoiToEoi(c.data.data(), c.data.size(), length);
    if (c.start < 0) {
      EXPECT_EQ(at, nullptr) << c.name;
    } else {
      EXPECT_EQ(at, c.data.data() + c.start) << c.name;
      EXPECT_EQ(length, c.length) << c.name;
    }
  }
}

}  // namespace
