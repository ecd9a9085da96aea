// What a build's texts ask of the font libraries, counted as this binary passes the calls on
// (LibraryCallHooks.h): a font is looked up once a build however many messages name it, and
// found among the build's fonts as often as messages ask for it, the
// kerning of the embedded font is asked for no more than its characters grow, and a line of
// invisible characters is never left to the shaper to remove, whose removal of a line of them
// alone takes time with the square of their number.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/FontFaces.h"
#include "host/Text.h"
#include "host/TextLayout.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/preloader/calls/LibraryCallHooks.h"
#include "tests/support/TestFonts.h"

namespace {

struct MessageFont {
  const wchar_t* family;
  bool bold;
};

// Makes the project a preview with `count` load messages more that show `text`, the n-th in the
// n-th of `fonts` (taken in turn), each of its own size and colour.
void AddLoadMessages(PreloaderData& project, const std::vector<MessageFont>& fonts, size_t count,
                     const WideString& text) {
  project.SetTargetUrl(L"http://example.com/target.swf");
  project.SetPreviewMode(true, false);
  for (size_t i = 0; i < count; ++i) {
    auto message = std::make_unique<LoadMessage>();
    FontSpec font;
    font.SetFontByName(fonts[i % fonts.size()].family);
    font.SetBold(fonts[i % fonts.size()].bold);
    font.SetSize(12 + static_cast<int32_t>(i % 20));
    message->SetFont(font);
    message->SetColor(static_cast<uint32_t>(i * 0x010203));
    message->SetText(text);
    message->SetTextEffect(project.GetTextEffectLibrary().FindByName(L"None"));
    project.InsertLoadMessage(std::move(message), project.GetLoadMessageCount());
  }
}

class TextCostCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(testfonts::UseTestFonts()); }

  // Builds the project; false with the builder's error where it fails.
  bool Build(PreloaderData& project) {
    PreloaderBuilder builder;
    const bool ok = builder.Build(dir.Path("out.swf"), project, true);
    error = builder.GetError();
    warnings = builder.GetWarnings();
    return ok;
  }

  // The fontconfig queries of a build of `count` load messages in `fonts`.
  size_t FontQueriesOfABuild(const std::vector<MessageFont>& fonts, size_t count) {
    PreloaderData project;
    AddLoadMessages(project, fonts, count, L"Loading");
    const size_t before = librarycalls::FontQueries();
    EXPECT_TRUE(Build(project)) << error;
    return librarycalls::FontQueries() - before;
  }

  projecttest::ScratchDir dir;
  std::string error;
  std::vector<std::string> warnings;
};

// However many messages name a font, in whatever sizes and colours, a build asks fontconfig for
// it as often as a build of one message in it does.
TEST_F(TextCostCallsTest, ABuildLooksEachFontUpOnceHoweverManyMessagesNameIt) {
  const std::vector<std::vector<MessageFont>> cases = {
      {{L"DejaVu Sans", false}},
      {{L"DejaVu Sans", false}, {L"FreeSerif", false}, {L"DejaVu Sans", true}},
  };
  // Whatever a first build of the process asks once, it asks before the counts.
  FontQueriesOfABuild(cases[0], 1);
  for (const auto& fonts : cases) {
    SCOPED_TRACE(std::to_string(fonts.size()) + " fonts");
    const size_t few = FontQueriesOfABuild(fonts, fonts.size());
    EXPECT_GT(few, 0u);
    EXPECT_EQ(FontQueriesOfABuild(fonts, 60), few);
  }
}

// Ten times as many messages, each in its own colour, compare or fold the names of their fonts at
// most ten times as often: each finds its font among the build's at once, not by comparing it
// with every font found before.
TEST_F(TextCostCallsTest, MessagesOfManyColoursFindTheirFontAtOnce) {
  const auto foldings = [&](size_t count) {
    PreloaderData project;
    AddLoadMessages(project, {{L"DejaVu Sans", false}}, count, L"Loading");
    const size_t before = librarycalls::NameFoldings();
    EXPECT_TRUE(Build(project)) << error;
    return librarycalls::NameFoldings() - before;
  };
  const size_t few = foldings(20);
  EXPECT_GT(few, 0u);
  EXPECT_LE(foldings(200), 10 * few);
}

// A message of ten times as many different characters asks for at most ten times as many
// kerning adjustments: only the pairs the font's kerning table lists, never every pair.
TEST_F(TextCostCallsTest, TheKerningOfAnEmbeddedFontGrowsAsItsCharactersDo) {
  PlatformFont font;
  font.SetFontByName(L"DejaVu Sans");
  const auto face = font.GetFace();
  ASSERT_NE(face, nullptr);
  // Characters the font has that show alone, each once: letters, digits, signs.
  WideString characters;
  for (char32_t c = 0x21; c < 0x3000 && characters.size() < 2000; ++c)
    if (face->GlyphIndex(c) != 0 && host::fonts::ShownAlone(c).size() == 1)
      characters.push_back(static_cast<wchar_t>(c));
  ASSERT_EQ(characters.size(), 2000u);
  const auto lookups = [&](size_t count) {
    PreloaderData project;
    AddLoadMessages(project, {{L"DejaVu Sans", false}}, 1, characters.substr(0, count));
    const size_t before = librarycalls::KerningLookups();
    EXPECT_TRUE(Build(project)) << error;
    return librarycalls::KerningLookups() - before;
  };
  const size_t few = lookups(200);
  EXPECT_GT(few, 0u);
  EXPECT_LE(lookups(2000), 10 * few);
}

// A load message of nothing but one invisible character, thousands of times over, is built
// without the shaper removing a glyph, and shows nothing.
TEST_F(TextCostCallsTest, ALineOfInvisibleCharactersIsNotLeftToTheShaperToRemove) {
  const struct {
    const char* name;
    wchar_t character;
  } kinds[] = {{"ZERO WIDTH NON-JOINER", L'\u200C'},
               {"SOFT HYPHEN", L'\u00AD'},
               {"WORD JOINER", L'\u2060'},
               {"ZERO WIDTH SPACE", L'\u200B'},
               {"ZERO WIDTH NO-BREAK SPACE", L'\uFEFF'},
               {"MONGOLIAN VOWEL SEPARATOR", L'\u180E'},
               {"ZERO WIDTH JOINER", L'\u200D'},
               {"VARIATION SELECTOR-16", L'\uFE0F'}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    PreloaderData project;
    AddLoadMessages(project, {{L"DejaVu Sans", false}}, 1, WideString(3000, kind.character));
    const size_t before = librarycalls::GlyphsTheShaperRemoved();
    ASSERT_TRUE(Build(project)) << error;
    EXPECT_EQ(librarycalls::GlyphsTheShaperRemoved() - before, 0u);
    EXPECT_TRUE(project.GetLoadMessage(0)->GetDisplayText().empty());
    for (const std::string& warning : warnings) EXPECT_EQ(warning.find("no glyph"), std::string::npos) << warning;
  }
}

}  // namespace
