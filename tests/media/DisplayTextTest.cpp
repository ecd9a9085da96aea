// Texts as a movie draws them: lines that read right to left are put in the order they are
// drawn and their Arabic letters take their joined forms, each named by a character the
// embedded font can carry.
#include <gtest/gtest.h>

#include <string>

#include "host/FontFaces.h"
#include "host/Text.h"
#include "media/DisplayText.h"
#include "media/GlyphOutline.h"
#include "tests/support/TestFonts.h"

namespace {

PlatformFont ShownTextFont(const wchar_t* family = L"DejaVu Sans") {
  PlatformFont font;
  font.SetFontByName(family);
  font.SetSize(20);
  return font;
}

std::string Utf8(const WideString& text) { return host::text::WideToUtf8(text); }

TEST(DisplayTextTest, LinesComeOutInTheOrderTheyAreDrawn) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  struct Case {
    const wchar_t* text;
    const wchar_t* drawn;  // left to right
    bool endsRightToLeft;
  };
  const Case cases[] = {
      // Hebrew reads right to left; the number and its percent sign keep their own order at
      // the line's left end, where the sentence ends.
      {L"\u05E9\u05DC\u05D5\u05DD, \u05D8\u05D5\u05E2\u05DF \u05D0\u05EA \u05D4\u05E1\u05E8\u05D8 50%",
       L"50% \u05D8\u05E8\u05E1\u05D4 \u05EA\u05D0 \u05DF\u05E2\u05D5\u05D8 ,\u05DD\u05D5\u05DC\u05E9", true},
      // Brackets in a right-to-left line are mirrored; a Latin word inside keeps its order.
      {L"\u05D0 (\u05D1) abc \u05D2", L"\u05D2 abc (\u05D1) \u05D0", true},
      // Arabic: seen initial, lam-alef final as one ligature, meem alone; then beh three times:
      // initial, medial, final.
      {L"\u0633\u0644\u0627\u0645 \u0628\u0628\u0628", L"\uFE90\uFE92\uFE91 \u0645\uFEFC\uFEB3", true},
      // Each line has its own direction; line ends stay where they are.
      {L"\u05D0\u05D1\r\nab \u05D2\u05D3", L"\u05D1\u05D0\r\nab \u05D3\u05D2", false},
      // Left-to-right texts are shaped too: f and i are drawn as the ligature the font maps;
      // what the shaper leaves alone stays as typed, marks of direction left out.
      {L"Loaded (50%) \u201Cfi\u201D", L"Loaded (50%) \u201C\uFB01\u201D", false},
      {L"a\u200Fb\u202Ec\u202C", L"abc", false},
      {L"", L"", false},
  };
  for (const Case& c : cases) {
    const DisplayText shown = LayOutDisplayText(ShownTextFont(), c.text);
    EXPECT_EQ(Utf8(shown.Codes()), Utf8(c.drawn)) << Utf8(c.text);
    EXPECT_EQ(shown.endsRightToLeft, c.endsRightToLeft) << Utf8(c.text);
  }
}

TEST(DisplayTextTest, EachDrawnCharacterKnowsWhereItStandsInTheText) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  // "50" then two Hebrew letters: the letters come first, reversed; the ligature of lam and
  // alef stands for the lam.
  const DisplayText hebrew = LayOutDisplayText(ShownTextFont(), L"50\u05D0\u05D1");
  ASSERT_EQ(hebrew.characters.size(), 4u);
  EXPECT_EQ(hebrew.characters[0].source, 3u);
  EXPECT_EQ(hebrew.characters[1].source, 2u);
  EXPECT_EQ(hebrew.characters[2].source, 0u);
  EXPECT_EQ(hebrew.characters[3].source, 1u);
  const DisplayText arabic = LayOutDisplayText(ShownTextFont(), L"\u0644\u0627 x");
  ASSERT_EQ(arabic.characters.size(), 3u);
  EXPECT_EQ(arabic.characters[0].code, L'x');
  EXPECT_EQ(arabic.characters[0].source, 3u);
  EXPECT_EQ(arabic.characters[2].code, L'\uFEFB');
  EXPECT_EQ(arabic.characters[2].source, 0u);
}

TEST(DisplayTextTest, AJoinedFormWithoutACharacterOfItsOwnIsEmbeddedUnderAPrivateOne) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  const PlatformFont font = ShownTextFont();
  auto face = font.GetFace();
  ASSERT_NE(face, nullptr);
  // The initial form of noon ghunna (Urdu) has no character: neither it nor any presentation
  // form reaches the glyph the font joins it with.
  const std::u32string typed = U"\u06BA\u06BA";
  const std::vector<host::fonts::FontFace::ShapedGlyph> shaped = face->Shape(typed, true);
  ASSERT_EQ(shaped.size(), 2u);
  const uint32_t initialGlyph = shaped[1].glyph;  // drawn on the right
  ASSERT_NE(initialGlyph, face->GlyphIndex(U'\u06BA'));

  const DisplayText shown = LayOutDisplayText(font, L"\u06BA\u06BA");
  ASSERT_EQ(shown.characters.size(), 2u);
  const wchar_t code = shown.characters[1].code;
  EXPECT_GE(static_cast<uint32_t>(code), 0xE000u);
  EXPECT_LE(static_cast<uint32_t>(code), 0xF8FFu);
  EXPECT_EQ(face->GlyphOfCode(static_cast<char32_t>(code)), initialGlyph);
  EXPECT_EQ(face->CodeForGlyph(initialGlyph, U'\u06BA'), static_cast<char32_t>(code));
  // The final form is a presentation form the font maps.
  EXPECT_EQ(shown.characters[0].code, L'\uFB9F');

  // The font measures the private character and embeds the joined glyph's outline under it.
  EXPECT_GT(font.GetCharAdvance(static_cast<char32_t>(code)), 0);
  WideString error;
  const WideString chars(1, code);
  auto tag = GlyphShapeBuilder::MakeDefineFont2(font, chars, 1, false, &error);
  ASSERT_NE(tag, nullptr) << Utf8(error);
  ASSERT_EQ(tag->GetGlyphCount(), 1u);
  EXPECT_EQ(tag->codes[0], static_cast<uint16_t>(code));
  EXPECT_GT(tag->advances[0], 0);
  SwfRect bounds;
  GlyphShapeBuilder builder;
  ASSERT_TRUE(builder.BuildGlyph(font, static_cast<char32_t>(code), bounds));
  EXPECT_FALSE(builder.GetEdges().empty());
}

// A letter with its marks is drawn under a code the font leaves out; the same code typed in a
// text is no character of the font: it is missing, wherever it stands and whichever way its
// line reads.
TEST(DisplayTextTest, ACodeGivenToALetterWithMarksIsNoCharacterOfTheFont) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  for (const wchar_t* family : {L"DejaVu Sans", L"FreeSerif"}) {
    SCOPED_TRACE(Utf8(family));
    const PlatformFont font = ShownTextFont(family);
    auto face = font.GetFace();
    ASSERT_NE(face, nullptr);
    const DisplayText marked = LayOutDisplayText(font, L"\u0628\u064E\u0651");
    ASSERT_EQ(marked.characters.size(), 1u);
    const wchar_t given = marked.characters[0].code;
    ASSERT_EQ(face->GlyphIndex(static_cast<char32_t>(given)), 0u);
    for (const WideString typed : {L"x" + WideString(1, given) + L"y", L"\u05D0" + WideString(1, given) + L"\u05D1",
                                   L"\u0628" + WideString(1, given) + L"\u0628"}) {
      SCOPED_TRACE(Utf8(typed));
      const DisplayText shown = LayOutDisplayText(font, typed);
      EXPECT_EQ(shown.missing, WideString(1, given));
    }
  }
}

TEST(DisplayTextTest, WithoutTheFontRightToLeftRunsAreStillReversedAndMirrored) {
  PlatformFont missing;
  missing.SetFontByName(L"No Such Family 7f3a");
  const DisplayText shown = LayOutDisplayText(missing, L"\u05D0(\u05D1)");
  EXPECT_EQ(Utf8(shown.Codes()), Utf8(L"(\u05D1)\u05D0"));
  EXPECT_TRUE(shown.endsRightToLeft);
}

}  // namespace

namespace {

// Any characters at all lay out (surrogates alone, values beyond Unicode, unclosed isolates):
// each drawn character points into the text.
TEST(DisplayTextTest, AnyCharactersLayOutWithinTheText) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  WideString text = L"\u05D0";
  for (uint32_t c : {0xD800u, 0xDFFFu, 0x110000u, 0xFFFFFFFFu, 0x202Eu, 0x0u, 0xE000u, 0x2067u, 0x05D1u})
    text.push_back(static_cast<wchar_t>(c));
  text += L"\r\n(\u0628]";
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<wchar_t>(0x0590 + (i * 37) % 0x200));
  const DisplayText shown = LayOutDisplayText(ShownTextFont(), text);
  ASSERT_FALSE(shown.characters.empty());
  for (const DisplayCharacter& c : shown.characters) EXPECT_LT(c.source, text.size());
}

// A character keeps its first 30 marks, whichever way its line reads; what is kept still points
// at where it stands in the text, past the marks left out.
TEST(DisplayTextTest, MarksPastThirtyOnACharacterAreLeftOut) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  struct Case {
    wchar_t first, mark, last;
    bool rightToLeft;
  };
  const Case cases[] = {
      {L'\u05D0', L'\u05B8', L'\u05D1', true},
      {L'\u0628', L'\u064E', L'\u0628', true},
      {L'a', L'\u0301', L'b', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.mark));
    for (const size_t marks : {30u, 40u}) {
      WideString text(1, c.first);
      text += WideString(marks, c.mark);
      text += WideString(1, c.last) + L"\u064E";
      const DisplayText shown = LayOutDisplayText(ShownTextFont(), text);
      EXPECT_EQ(shown.marksLeftOut, marks - 30);
      size_t afterMarks = 0;
      for (const DisplayCharacter& shownCharacter : shown.characters) {
        EXPECT_TRUE(shownCharacter.source <= 30 || shownCharacter.source > marks) << shownCharacter.source;
        if (shownCharacter.source > marks) ++afterMarks;
      }
      EXPECT_GE(afterMarks, 1u);  // the last letter and its mark, shaped or not
      EXPECT_EQ(shown.endsRightToLeft, c.rightToLeft);
    }
  }
}

// Only marks that draw count: the invisible characters a stack may hold (the joiners, the word
// joiner, the grapheme joiner, a soft hyphen) neither count nor end it, so a letter keeps the
// marks among them up to the bound.
TEST(DisplayTextTest, InvisibleCharactersAmongMarksNeitherCountNorEndTheStack) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  for (const wchar_t invisible : {L'\u200C', L'\u200D', L'\u00AD', L'\u2060', L'\u034F'}) {
    SCOPED_TRACE(static_cast<uint32_t>(invisible));
    struct Case {
      WideString text;
      size_t leftOut;
    };
    const Case cases[] = {
        {L"x" + WideString(31, invisible) + L"y", 0},
        {L"x" + WideString(40, invisible) + WideString(30, L'\u0301') + L"y", 0},
        {L"x" + WideString(30, L'\u0301') + WideString(5, invisible) + L"\u0301y", 1},
        {L"\u0628" + WideString(10, invisible) + L"\u064E" + WideString(10, invisible) + L"\u0650" +
             WideString(10, invisible) + L"\u0651",
         0},
    };
    for (const Case& c : cases) {
      const DisplayText shown = LayOutDisplayText(ShownTextFont(), c.text);
      EXPECT_EQ(shown.marksLeftOut, c.leftOut) << Utf8(c.text);
    }
  }
  // The last mark of a letter with 31 invisible characters before it is drawn: the letter drawn
  // with it differs from the letter drawn without it.
  const WideString grapheme = L"\u0628" + WideString(10, L'\u034F') + L"\u064E" + WideString(10, L'\u034F') +
                              L"\u0650" + WideString(11, L'\u034F');
  const DisplayText without = LayOutDisplayText(ShownTextFont(), grapheme);
  const DisplayText with = LayOutDisplayText(ShownTextFont(), grapheme + L"\u0651");
  ASSERT_EQ(without.characters.size(), 1u);
  ASSERT_EQ(with.characters.size(), 1u);
  EXPECT_NE(with.characters[0].code, without.characters[0].code);
}

}  // namespace

namespace {

// The marks of direction never reach the shaper: the marks on either side of one are one stack
// on the letter before them, and its first 30 are all it keeps, whatever separates them.
TEST(DisplayTextTest, MarksSeparatedByMarksOfDirectionAreOneStack) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  struct Separator {
    const char* what;
    const wchar_t* between;
  };
  const Separator separators[] = {
      {"RLM", L"\u200F"},
      {"LRM", L"\u200E"},
      {"ALM", L"\u061C"},
      {"PDF", L"\u202C"},
      {"RLE, PDF", L"\u202B\u202C"},
      {"RLI, PDI", L"\u2067\u2069"},
      {"RLM, ZWNJ", L"\u200F\u200C"},
  };
  const std::pair<wchar_t, wchar_t> letters[] = {{L'\u0628', L'\u064E'}, {L'\u05E9', L'\u05B8'}};
  constexpr size_t kGroups = 40;
  for (const Separator& separator : separators) {
    for (const auto& [letter, mark] : letters) {
      SCOPED_TRACE(std::string(separator.what) + " after " + std::to_string(static_cast<uint32_t>(mark)));
      WideString text(1, letter);
      for (size_t g = 0; g < kGroups; ++g) text += WideString(30, mark) + separator.between;
      text.push_back(letter);
      const DisplayText shown = LayOutDisplayText(ShownTextFont(), text);
      // Neither a joiner nor the marks of direction count: the joiners are kept, the marks past
      // the first 30 left out.
      EXPECT_EQ(shown.marksLeftOut, kGroups * 30 - 30);
      EXPECT_LE(shown.characters.size(), 31u + 2u);
      for (const DisplayCharacter& c : shown.characters)
        EXPECT_TRUE(c.source <= 31 || c.source == text.size() - 1 || text[c.source] == L'\u200C') << c.source;
    }
  }
}

}  // namespace
