/*
 * Tests FontSpec matching and FontCollection. AddFont merges specs into entries by family, style,
 * size and colour, and its last argument makes sizes count as one. Family names match regardless
 * of case and blanks. CreateFontTags then builds one DefineFont2 per family and style, draws ids
 * from the caller's counter, and gives every entry of that font the same id and the union of their
 * characters. After that, WriteFontTag writes each font's tag at most once until ResetEmitted,
 * GetGlyphIndex finds a character's position in the font, and GetFontSampleSprite writes one
 * text-and-sprite pair per size.
 */
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "media/FontCollection.h"
#include "swf/DefineSpriteTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/TextTags.h"

namespace {

// Builds a spec with the family, size, colour and boldness set one by one; each test uses it to
// state specs compactly.
FontSpec Spec(const wchar_t* family, int size, uint32_t color, bool bold = false) {
  FontSpec spec;
  spec.SetFontByName(family);
  spec.SetSize(size);
  spec.SetColor(color);
  spec.SetBold(bold);
  return spec;
}

// Keeps the tags of type T, in stream order, by dynamic_cast.
template <typename T>
std::vector<T*> TagsOf(const std::vector<std::unique_ptr<SwfTag>>& tags) {
  std::vector<T*> found;
  for (const auto& tag : tags) {
    if (auto* t = dynamic_cast<T*>(tag.get())) found.push_back(t);
  }
  return found;
}

TEST(FontSpec, StartsAsWhite32PointTextAndMatchesByFamilyStyleColourAndSize) {
  FontSpec spec;
  EXPECT_EQ(spec.GetSize(), 32);
  EXPECT_EQ(spec.GetColor(), 0xFFFFFFu);
  const FontSpec a = Spec(L"DejaVu Sans", 12, 0xFF);
  struct Case {
    FontSpec other;
    bool size, colour, matches;
  } cases[] = {
      {Spec(L"DejaVu Sans", 12, 0xFF), true, true, true},
      {Spec(L"DejaVu Sans", 20, 0xFF), true, true, false},
      {Spec(L"DejaVu Sans", 20, 0xFF), false, true, true},
      {Spec(L"DejaVu Sans", 12, 0xFF00), true, true, false},
      {Spec(L"DejaVu Sans", 12, 0xFF00), true, false, true},
      {Spec(L"DejaVu Sans", 12, 0xFF, true), false, false, false},
      {Spec(L"DejaVu Serif", 12, 0xFF), false, false, false},
      // Family names as fontconfig compares them: case and blanks do not make another family.
      {Spec(L"dejavu sans", 12, 0xFF), true, true, true},
      {Spec(L"DEJAVUSANS", 12, 0xFF), true, true, true},
      {Spec(L"DejaVu Sans Mono", 12, 0xFF), true, true, false},
  };
  // The two flags choose whether size and colour take part in the match. Family and style always
  // do: the bold case fails with both flags off.
  for (const Case& c : cases) EXPECT_EQ(a.Matches(c.other, c.size, c.colour), c.matches);
}

TEST(FontCollection, ColoursAndSizesShareOneFontAndStylesDoNot) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  FontCollection fonts;
  // With unique names, the font tag's name gets its id appended, for example "DejaVu Sans10".
  fonts.SetUniqueNames(true);
  const WideString hello = L"hello", world = L"world", bold = L"BOLD";
  fonts.AddFont(Spec(L"DejaVu Sans", 12, 0xFF), &hello, false);
  fonts.AddFont(Spec(L"DejaVu Sans", 12, 0xFF00), &world, false);     // another colour
  fonts.AddFont(Spec(L"DejaVu Sans", 30, 0xFF), &world, false);       // another size
  fonts.AddFont(Spec(L"DejaVu Sans", 12, 0xFF, true), &bold, false);  // another style
  fonts.AddFont(Spec(L"DejaVu Sans", 12, 0xFF), &bold, false);        // the first entry again
  fonts.AddFont(Spec(L"dejavu  SANS", 12, 0xFF), &bold, false);       // the first entry, spelt otherwise
  // The repeated and respelled specs join the first entry. That leaves four entries: 12/red,
  // 12/green, 30/red and bold.
  ASSERT_EQ(fonts.GetEntries().size(), 4u);
  mediatest::Movie movie;
  uint16_t nextId = 9;
  ASSERT_TRUE(fonts.CreateFontTags(movie.writer, nextId));
  // Ids are taken by incrementing the counter first, so from 9 the two fonts get 10 and 11, and
  // the counter ends on the last id used.
  EXPECT_EQ(nextId, 11);
  ASSERT_EQ(fonts.GetFontTags().size(), 2u);
  const auto& entries = fonts.GetEntries();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i]->fontId, 10);
    // The three plain entries share one font, whose characters are the union of "hello", "world"
    // and "BOLD", sorted by code, with capitals before lower case.
    EXPECT_EQ(entries[i]->characters, WideString(L"BDLOdehlorw"));
  }
  EXPECT_EQ(entries[3]->fontId, 11);
  EXPECT_EQ(entries[3]->characters, WideString(L"BDLO"));
  EXPECT_EQ(fonts.GetFontTags()[0]->name, WideString(L"DejaVu Sans10"));
  EXPECT_EQ(fonts.GetFontTags()[0]->codes,
            (std::vector<uint16_t>{'B', 'D', 'L', 'O', 'd', 'e', 'h', 'l', 'o', 'r', 'w'}));
  EXPECT_EQ(fonts.GetFontTags()[1]->flags & DefineFont2Tag::kBold, DefineFont2Tag::kBold);

  // With sizes ignored the sizes are one entry; lookups follow the last AddFont.
  FontCollection ignoring;
  ignoring.AddFont(Spec(L"DejaVu Sans", 12, 0xFF), &hello, true);
  ignoring.AddFont(Spec(L"DejaVu Sans", 30, 0xFF), &world, true);
  EXPECT_EQ(ignoring.GetEntries().size(), 1u);
  // A size of 99 still finds the merged entry, but colour 0xFE does not, because colour is still
  // compared.
  EXPECT_NE(ignoring.FindFont(Spec(L"DejaVu Sans", 99, 0xFF)), nullptr);
  EXPECT_EQ(ignoring.FindFont(Spec(L"DejaVu Sans", 99, 0xFE)), nullptr);
}

TEST(FontCollection, EachFontTagIsWrittenOnceUntilRebuilt) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  FontCollection fonts;
  const WideString text = L"abc";
  const FontSpec red = Spec(L"DejaVu Sans", 12, 0xFF), green = Spec(L"DejaVu Sans", 12, 0xFF00);
  fonts.AddFont(red, &text, true);
  fonts.AddFont(green, &text, true);
  mediatest::Movie movie;
  uint16_t nextId = 0;
  fonts.ResetEmitted();
  ASSERT_TRUE(fonts.CreateFontTags(movie.writer, nextId));
  // WriteFontTag returns the font's id and writes its tag only the first time. Red and green share
  // one font, so the second call adds nothing.
  EXPECT_EQ(fonts.WriteFontTag(red, movie.writer), 1);
  EXPECT_EQ(fonts.WriteFontTag(green, movie.writer), 1) << "the second entry of the font writes nothing more";
  EXPECT_EQ(fonts.WriteFontTag(red, movie.writer), 1);
  EXPECT_EQ(fonts.WriteFontTag(Spec(L"DejaVu Serif", 12, 0xFF), movie.writer), 0) << "a font never added";
  fonts.ResetEmitted();
  ASSERT_TRUE(fonts.CreateFontTags(movie.writer, nextId));
  // After ResetEmitted, a second CreateFontTags takes the next id, 2, from the same counter, and
  // the tag is written again.
  EXPECT_EQ(fonts.WriteFontTag(green, movie.writer), 2);
  auto tags = movie.Close();
  auto written = TagsOf<DefineFont2Tag>(tags);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0]->GetCharacterId(), 1);
  EXPECT_EQ(written[1]->GetCharacterId(), 2);
}

TEST(FontCollection, AMissingFontFailsTheBuildWithItsName) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  FontCollection fonts;
  const WideString text = L"abc";
  fonts.AddFont(Spec(L"No Such Family", 12, 0), &text, true);
  fonts.AddFont(Spec(L"DejaVu Sans", 12, 0), &text, true);
  mediatest::Movie movie;
  uint16_t nextId = 0;
  // The build fails and the error names the missing family, but the font that exists still gets
  // its tag.
  EXPECT_FALSE(fonts.CreateFontTags(movie.writer, nextId));
  EXPECT_NE(fonts.GetError().find(L"No Such Family"), WideString::npos);
  EXPECT_EQ(fonts.GetFontTags().size(), 1u) << "the fonts that are there are still built";
}

TEST(FontCollection, CharacterIdsNeverWrap) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  FontCollection fonts;
  const WideString text = L"a";
  fonts.AddFont(Spec(L"DejaVu Sans", 12, 0), &text, true);
  fonts.AddFont(Spec(L"DejaVu Serif", 12, 0), &text, true);
  mediatest::Movie movie;
  // Starting at 0xFFFE, the first font gets 0xFFFF. No id is left for the second, so it keeps 0,
  // the error cites 65535 and the sample sprite call gives 0.
  uint16_t nextId = 0xFFFE;
  EXPECT_FALSE(fonts.CreateFontTags(movie.writer, nextId));
  EXPECT_NE(fonts.GetError().find(L"65535"), WideString::npos);
  EXPECT_EQ(nextId, 0xFFFF);
  EXPECT_EQ(fonts.GetEntries()[0]->fontId, 0xFFFF);
  EXPECT_EQ(fonts.GetEntries()[1]->fontId, 0) << "no id 0 for the second font";
  EXPECT_EQ(fonts.GetFontSampleSprite(Spec(L"DejaVu Sans", 12, 0), movie.writer, nextId), 0);
}

TEST(FontCollection, GlyphIndicesAreCharacterPositionsFoundByNameIgnoringCase) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  FontCollection fonts;
  const WideString text = L"z\u00E9a\U0001D538\u0416a";
  fonts.AddFont(Spec(L"DejaVu Sans", 12, 0), &text, true);
  mediatest::Movie movie;
  uint16_t nextId = 0;
  ASSERT_TRUE(fonts.CreateFontTags(movie.writer, nextId));
  PlatformFont other;
  // A font named in capitals finds the same entry.
  other.SetFontByName(L"DEJAVU SANS");
  struct Case {
    char32_t c;
    int32_t index;
  } cases[] = {{U'a', 0}, {U'z', 1}, {U'\u00E9', 2}, {U'\u0416', 3}, {U'\U0001D538', -1}, {U'b', -1}};
  for (const Case& c : cases) EXPECT_EQ(fonts.GetGlyphIndex(c.c, other), c.index) << static_cast<uint32_t>(c.c);
  other.SetBold(true);
  EXPECT_EQ(fonts.GetGlyphIndex(U'a', other), -1) << "another style";
  // Six characters in the text yield four glyphs, matching the highest index of 3.
  EXPECT_EQ(fonts.GetFontTags()[0]->GetGlyphCount(), 4u) << "glyph indices and glyphs agree";
}

TEST(FontCollection, SampleSpritesOncePerSizeAfterTheFont) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  FontCollection fonts;
  const WideString text = L"W";
  FontSpec spec = Spec(L"DejaVu Sans", 20, 0x0000FF);
  fonts.AddFont(spec, &text, true);
  mediatest::Movie movie;
  uint16_t nextId = 0;
  ASSERT_TRUE(fonts.CreateFontTags(movie.writer, nextId));
  // The font has id 1, the edit text 2 and the sprite 3. Asking again for the same size returns 3
  // without new ids, while size 40 takes 4 and 5.
  EXPECT_EQ(fonts.GetFontSampleSprite(spec, movie.writer, nextId), 3);
  EXPECT_EQ(fonts.GetFontSampleSprite(spec, movie.writer, nextId), 3);
  FontSpec bigger = spec;
  bigger.SetSize(40);
  EXPECT_EQ(fonts.GetFontSampleSprite(bigger, movie.writer, nextId), 5);
  EXPECT_EQ(nextId, 5);
  const int32_t advance = spec.GetCharAdvanceEm(U'W');
  auto tags = movie.Close();
  std::vector<int> codes;
  for (const auto& t : tags) codes.push_back(t->TagCode());
  // Tag code 39 is DefineSprite, and the trailing 0 is the End tag written on Close.
  EXPECT_EQ(codes, (std::vector<int>{kSwfTagDefineFont2, kSwfTagDefineEditText, 39, kSwfTagDefineEditText, 39, 0}));
  auto texts = TagsOf<DefineEditTextTag>(tags);
  ASSERT_EQ(texts.size(), 2u);
  const DefineEditTextTag& w = *texts[0];
  EXPECT_EQ(w.GetCharacterId(), 2);
  EXPECT_EQ(w.fontId, 1);
  // 20 pixels at 20 twips each.
  EXPECT_EQ(w.fontHeight, 400);
  EXPECT_EQ(w.initialText, WideString(L"W"));
  EXPECT_EQ(w.variableName, WideString(L"dummyletter"));
  EXPECT_EQ(w.alignment, DefineEditTextTag::kAlignCenter);
  ASSERT_TRUE(w.textColor);
  // For colour 0x0000FF the red component is 0xFF, so the low byte is read as red.
  EXPECT_EQ(w.textColor->red, 0xFF);
  EXPECT_EQ(w.textColor->blue, 0);
  // The glyph advance is in 1024-unit em space and is scaled to the 400-twip height. For example,
  // an advance of 1024 gives a half of 400, so the bounds are twice the advance wide and 800 twips
  // tall.
  const int32_t half = static_cast<int32_t>(advance / (1024.0 / 400));
  EXPECT_EQ(*w.bounds, SwfRect(-2 * half, -400, 2 * half, 400));
  const uint16_t expected = DefineEditTextTag::kHasFont | DefineEditTextTag::kHasLayout |
                            DefineEditTextTag::kUseOutlines | DefineEditTextTag::kNoSelect |
                            DefineEditTextTag::kReadOnly | DefineEditTextTag::kHasText |
                            DefineEditTextTag::kHasTextColor;
  EXPECT_EQ(w.flags, expected);
  auto sprites = TagsOf<DefineSpriteTag>(tags);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->GetCharacterId(), 3);
}

}  // namespace
