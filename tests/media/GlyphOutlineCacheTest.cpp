#include "media/GlyphOutlineCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "host/FontFaces.h"
#include "platform/PlatformFont.h"

namespace {
namespace glyph_outline_cache_test {

using Parts = std::vector<host::fonts::FontFace::PlacedGlyph>;

// The glyphs the shaper puts together for the text, each at its place, and their advance.
Parts Cluster(const host::fonts::FontFace& face, const std::u32string& text, int64_t& advance) {
  Parts parts;
  advance = 0;
  for (const auto& g : face.Shape(text, false)) {
    parts.push_back({g.glyph, advance + g.xOffset, g.yOffset});
    advance += g.advance;
  }
  return parts;
}

std::vector<GlyphOutline::Contour> OutlineOf(const PlatformFont& font, char32_t code) {
  GlyphOutline outline;
  EXPECT_TRUE(outline.SetFont(font));
  EXPECT_TRUE(outline.Outline(code));
  return outline.GetContours();
}

// A shaped cluster's glyph is known by its parts, not by the glyph index its code leads to: when
// the codes are given afresh and another cluster takes the same index, it gets its own outline.
// The same glyph asked for again is taken from what was kept, and the outlines go with the last
// scope.
TEST(GlyphOutlineCache, AClusterIsKnownByItsPartsWhateverCodeItIsGiven) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  PlatformFont font;
  ASSERT_TRUE(font.SetFontByName(L"FreeSerif"));
  const auto face = font.GetFace();
  ASSERT_NE(face, nullptr);
  int64_t advanceHi = 0, advanceKi = 0;
  const Parts hi = Cluster(*face, U"\u0939\u093F", advanceHi);  // ha with the vowel sign i
  const Parts ki = Cluster(*face, U"\u0915\u093F", advanceKi);  // ka with the vowel sign i
  ASSERT_GT(hi.size(), 1u);
  ASSERT_GT(ki.size(), 1u);

  face->KeepCodesFree(U"");
  const auto expectedKi = OutlineOf(font, face->CodeForCluster(ki, advanceKi));
  {
    GlyphOutlineCache::Scope scope;
    face->KeepCodesFree(U"");
    const char32_t codeHi = face->CodeForCluster(hi, advanceHi);
    const uint32_t glyphHi = face->GlyphOfCode(codeHi);
    const auto keptHi = OutlineOf(font, codeHi);
    EXPECT_NE(keptHi, expectedKi);

    face->KeepCodesFree(U"");
    const char32_t codeKi = face->CodeForCluster(ki, advanceKi);
    ASSERT_EQ(face->GlyphOfCode(codeKi), glyphHi) << "the second cluster takes the glyph index of the first";
    EXPECT_EQ(OutlineOf(font, codeKi), expectedKi);
    EXPECT_EQ(GlyphOutlineCache::Count(), 2u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(OutlineOf(font, codeKi), expectedKi);
    EXPECT_FALSE(OutlineOf(font, U'\u0939').empty());
    EXPECT_EQ(GlyphOutlineCache::Count(), 3u);
  }
  EXPECT_EQ(GlyphOutlineCache::Count(), 0u);
  EXPECT_EQ(GlyphOutlineCache::Find(face, face->GlyphIndex(U'\u0939')), nullptr);
}

}  // namespace glyph_outline_cache_test
}  // namespace
