#include "media/GlyphOutlineCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "host/FontFaces.h"
#include "media/DisplayText.h"
#include "media/OutlineUnion.h"
#include "platform/PlatformFont.h"
#include "tests/support/MadeFonts.h"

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

// A font of many glyphs, each of squares over one another that meet in nearly as many pairs of
// edges as one glyph's union may meet: the glyphs merge while the build's budget lasts, and the
// work of all of them stays within it. Past it, a glyph whose edges would meet in more pairs than
// are left is left as the font draws it, known to be past the budget, while one whose edges meet
// none still needs no merging and one that meets fewer merges.
// A new build has the whole budget again.
TEST(GlyphOutlineCache, ABuildsUnionsStayWithinItsBudget) {
  std::vector<GlyphOutline::Contour> glyph = madefonts::OnTheCurve(madefonts::StackedSquares(90));
  OutlineUnion::Work one;
  ASSERT_TRUE(OutlineUnion::MergeOverlaps(glyph, &one));
  ASSERT_GT(one.meetings, OutlineUnion::kMaxMeetings / 2) << "the glyph is near the bound";
  const size_t merging = GlyphOutlineCache::kBudgetMeetings / one.meetings;
  const int count = static_cast<int>(merging) + 3;

  const madefonts::Contour square = {{100, 0}, {100, 600}, {700, 600}, {700, 0}};
  const madefonts::Contour crossing = {{400, 300}, {400, 900}, {1000, 900}, {1000, 300}};
  std::vector<madefonts::Glyph> glyphs = madefonts::GlyphsAlike(u'\u0100', count, madefonts::StackedSquares(90), 900);
  glyphs.push_back({u'\u0400', {square}, 900});
  glyphs.push_back({u'\u0401', {square, crossing}, 1100});
  mediatest::ScratchDir fonts;
  std::ofstream(fonts.Path("Stacked.ttf"), std::ios::binary) << madefonts::TrueTypeFont("Stacked Sans", glyphs);
  ASSERT_TRUE(testfonts::UseTestFontsAnd(fonts.Path("")));
  PlatformFont font;
  ASSERT_TRUE(font.SetFontByName(L"Stacked Sans"));
  GlyphOutline outline;
  ASSERT_TRUE(outline.SetFont(font));
  const auto contours = [&outline](char32_t c) {
    EXPECT_TRUE(outline.Outline(c));
    return outline.GetContours().size();
  };
  {
    GlyphOutlineCache::Scope scope;
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(i);
      const bool merges = static_cast<size_t>(i) < merging;
      EXPECT_EQ(contours(U'\u0100' + i), merges ? 1u : 90u);
      EXPECT_EQ(outline.IsLeftAsDrawn(), !merges);
      EXPECT_EQ(outline.IsPastBuildBudget(), !merges);
    }
    EXPECT_EQ(contours(U'\u0400'), 1u);
    EXPECT_FALSE(outline.IsLeftAsDrawn());
    // The glyphs left as drawn spent none of it: what is left still merges a glyph that needs
    // less.
    EXPECT_EQ(contours(U'\u0401'), 1u);
    EXPECT_FALSE(outline.IsLeftAsDrawn());
    const OutlineUnion::Work spent = GlyphOutlineCache::Spent();
    EXPECT_LE(spent.meetings, GlyphOutlineCache::kBudgetMeetings);
    EXPECT_LE(spent.pairsLooked, GlyphOutlineCache::kBudgetPairsLooked);
  }
  {
    GlyphOutlineCache::Scope scope;
    EXPECT_EQ(contours(U'\u0100' + count - 1), 1u);
    EXPECT_FALSE(outline.IsLeftAsDrawn());
  }
  ASSERT_TRUE(testfonts::UseTestFontsAnd(""));
}

// Glyphs left as drawn past their own bounds spend nothing of the build's budget of merging: after
// scores of them, past the bound of the pairs of edges looked at, of the steps of Clipper's
// sweep, or of the pairs that meet (found after looking at most of the pairs allowed), the
// glyphs of a real font whose parts overlap still merge. Those past the first two bounds are
// left before a pair is looked at and no union is made of any of them; the pairs looked at for
// the others spend a budget of their own, past which a glyph may still look at as many as a real
// font's glyph needs.
TEST(GlyphOutlineCache, GlyphsLeftAsDrawnLeaveTheBudgetToTheGlyphsItMerges) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  madefonts::Contour farRows = madefonts::Serpentine(2800);
  std::vector<madefonts::Contour> lateMeetings = {farRows};
  for (const madefonts::Contour& square : madefonts::StackedSquares(160)) {
    lateMeetings.emplace_back();
    for (const auto& [x, y] : square) lateMeetings.back().push_back({x + 3100, y});
  }
  constexpr int kEach = 30, kSlanted = 60;
  std::vector<madefonts::Glyph> glyphs = madefonts::GlyphsAlike(u'\u0100', kEach, {madefonts::Serpentine(4900)}, 900);
  for (const auto& glyph : madefonts::GlyphsAlike(u'\u0200', kEach, lateMeetings, 900)) glyphs.push_back(glyph);
  for (const auto& glyph : madefonts::GlyphsAlike(u'\u0300', kSlanted, madefonts::SlantedBars(4000), 900))
    glyphs.push_back(glyph);
  mediatest::ScratchDir fonts;
  std::ofstream(fonts.Path("Hostile.ttf"), std::ios::binary) << madefonts::TrueTypeFont("Hostile Sans", glyphs);
  ASSERT_TRUE(testfonts::UseTestFontsAnd(fonts.Path("")));
  PlatformFont hostile, serif;
  ASSERT_TRUE(hostile.SetFontByName(L"Hostile Sans"));
  ASSERT_TRUE(serif.SetFontByName(L"FreeSerif"));
  {
    GlyphOutlineCache::Scope scope;
    GlyphOutline outline;
    ASSERT_TRUE(outline.SetFont(hostile));
    for (const char32_t first : {U'\u0100', U'\u0200', U'\u0300'}) {
      for (int i = 0; i < (first == U'\u0300' ? kSlanted : kEach); ++i) {
        SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(first + i));
        ASSERT_TRUE(outline.Outline(first + i));
        EXPECT_TRUE(outline.IsLeftAsDrawn());
        if (first != U'\u0200') {
          EXPECT_FALSE(outline.IsPastBuildBudget());
        }
      }
    }
    const OutlineUnion::Work spent = GlyphOutlineCache::Spent();
    EXPECT_EQ(spent.pairsLooked, 0u);
    EXPECT_EQ(spent.sweepSteps, 0u);
    EXPECT_EQ(spent.meetings, 0u);
    EXPECT_GT(GlyphOutlineCache::PairsLookedAside(), GlyphOutlineCache::kBudgetPairsLookedAside / 2);
    EXPECT_LE(GlyphOutlineCache::PairsLookedAside(),
              GlyphOutlineCache::kBudgetPairsLookedAside + OutlineUnion::kMaxPairsLooked);

    // Namaste in FreeSerif: a conjunct with its vowel sign is one glyph whose parts overlap.
    const DisplayText namaste = LayOutDisplayText(serif, L"\u0928\u092E\u0938\u094D\u0924\u0947");
    ASSERT_TRUE(outline.SetFont(serif));
    for (const DisplayCharacter& c : namaste.characters) {
      SCOPED_TRACE(testing::Message() << std::hex << static_cast<uint32_t>(c.code));
      ASSERT_TRUE(outline.Outline(static_cast<char32_t>(c.code)));
      EXPECT_FALSE(outline.IsLeftAsDrawn());
    }
    EXPECT_GT(GlyphOutlineCache::Spent().meetings, 0u) << "no glyph of the word needed merging";
  }
  ASSERT_TRUE(testfonts::UseTestFontsAnd(""));
}

}  // namespace glyph_outline_cache_test
}  // namespace
