// The messages in the built movie: the placeholder script and glyphs of progress texts, the
// letter layout of load messages, their sprites and effects, and the loader's script parts
// that start and end them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/FontFaces.h"
#include "media/GlyphOutlineCache.h"
#include "media/OutlineUnion.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/TextEffect.h"
#include "swf/ActionConstantPool.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/FontTags.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/Shape.h"
#include "swf/SwfReader.h"
#include "swf/SwfTagList.h"
#include "swf/TextTags.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/preloader/ScriptNotation.h"
#include "tests/preloader/ShapedText.h"
#include "tests/support/ActionChecker.h"
#include "tests/support/MadeFonts.h"
#include "tests/support/TestFonts.h"

namespace {
namespace messages_build_test {

std::string Decode(DoActionTag& tag, uint8_t version = 7) {
  const std::vector<uint8_t> bytes = scriptnotation::Bytes(tag, version);
  const actioncheck::CheckResult check = actioncheck::CheckActionList(bytes);
  EXPECT_TRUE(check.Ok()) << check.Report();
  std::vector<scriptnotation::Action> actions;
  std::string error;
  EXPECT_TRUE(scriptnotation::Decoder(bytes).Run(actions, error)) << error;
  return scriptnotation::Join(actions);
}

const char* const kPool = "ConstantPool [\"prcnt\", \"btl\", \"btt\", \"frl\", \"frt\"]";

TEST(ProgressTextTest, PlaceholdersBecomeTheLoaderValuesJoinedInOrder) {
  struct Case {
    const wchar_t* text;
    const char* script;  // after the pool
    const wchar_t* glyphs;
  };
  const Case cases[] = {
      {L"Loaded:%percent%%",
       "Push [inline \"Loaded:\"]; Push [\"prcnt\"]; GetVariable; Push [int 100]; Multiply; Push [dbl 1e-09]; Add2; "
       "ToInteger; Add2; "
       "Push [inline \"%\"]; Add2",
       L"Loaded:%0123456789"},
      {L"%kbytes/%totalkbytes",
       "Push [\"btl\"]; GetVariable; Push [dbl 1024]; Divide; ToInteger; Push [inline \"/\"]; Add2; "
       "Push [\"btt\"]; GetVariable; Push [dbl 1024]; Divide; ToInteger; Add2",
       L"./.0123456789"},
      // The letters f and f are drawn as the ligature the font has for them.
      {L"50%off", "Push [inline \"50o\uFB00\"]", L"50o\uFB00"},
      {L"%%", "Push [inline \"%\"]", L"%0123456789"},
      {L"%totalframes", "Push [\"frt\"]; GetVariable", L"0123456789"},
      {L"%frames of %totalframes, %bytes/%totalbytes",
       "Push [\"frl\"]; GetVariable; Push [inline \" of \"]; Add2; Push [\"frt\"]; GetVariable; Add2; "
       "Push [inline \", \"]; Add2; Push [\"btl\"]; GetVariable; Add2; Push [inline \"/\"]; Add2; "
       "Push [\"btt\"]; GetVariable; Add2",
       L" of , /0123456789"},
      {L"", "", L""},
      // A text that reads right to left goes to the field in the order it is drawn; a
      // placeholder keeps its place as the number it becomes, at the left end here, where the
      // sentence ends.
      {L"\u05D8\u05D5\u05E2\u05DF %percent%%",
       "Push [\"prcnt\"]; GetVariable; Push [int 100]; Multiply; Push [dbl 1e-09]; Add2; ToInteger; "
       "Push [inline \"% \u05DF\u05E2\u05D5\u05D8\"]; Add2",
       L"% \u05DF\u05E2\u05D5\u05D80123456789"},
      // Numbers joined by "/" stay one group in their own order, at the right end, where the
      // sentence begins; the Hebrew words are reversed.
      {L"%kbytes/%totalkbytes \u05E7\u05F4\u05D1",
       "Push [inline \"\u05D1\u05F4\u05E7 \"]; Push [\"btl\"]; GetVariable; Push [dbl 1024]; Divide; ToInteger; Add2; "
       "Push [inline \"/\"]; Add2; Push [\"btt\"]; GetVariable; Push [dbl 1024]; Divide; ToInteger; Add2",
       L"\u05D1\u05F4\u05E7 ./.0123456789"},
      // Arabic letters take their joined forms: beh initial, medial, final, drawn right to left.
      {L"\u0628\u0628\u0628 %frames", "Push [\"frl\"]; GetVariable; Push [inline \" \uFE90\uFE92\uFE91\"]; Add2",
       L" \uFE90\uFE92\uFE910123456789"},
  };
  ASSERT_TRUE(testfonts::UseTestFonts());
  FontSpec font;
  ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
  for (const Case& c : cases) {
    ProgressMessage message;
    message.SetFont(font);
    message.SetText(c.text);
    DoActionTag actions;
    auto pool = std::make_unique<ActionConstantPool>();
    for (const wchar_t* name : {L"prcnt", L"btl", L"btt", L"frl", L"frt"}) pool->AddString(name);
    ActionConstantPool& poolRef = *pool;
    actions.AddAction(std::move(pool));
    message.BuildPlaceholderActions(actions, poolRef);
    const std::string expected = std::string(kPool) + (c.script[0] ? "; " : "") + c.script;
    EXPECT_EQ(Decode(actions), expected) << WideToUtf8(c.text);
    EXPECT_EQ(WideToUtf8(message.GetGlyphText()), WideToUtf8(c.glyphs)) << WideToUtf8(c.text);
  }
}

class MessageLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testfonts::UseTestFonts());
    FontSpec font;
    ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
    font.SetSize(20);
    message.SetFont(font);
    advanceA = message.GetFont().GetCharAdvance(U'a') * 20;
    advanceB = message.GetFont().GetCharAdvance(U'b') * 20;
    ASSERT_GT(advanceA, 0);
  }
  LoadMessage message;
  int32_t advanceA = 0;
  int32_t advanceB = 0;
};

TEST_F(MessageLayoutTest, LettersSitAtTheCentresOfTheirAdvancesOnTheirLines) {
  message.SetHAlign(kHAlignLeft);
  message.SetVAlign(kVAlignTop);
  message.SetTracking(3);
  message.SetLeading(5);
  // CR and LF each break the line: "b" is on the third line.
  const std::vector<LetterRecord> letters = TextEffect::LayoutLetters(message, L"aa\r\nb");
  ASSERT_EQ(letters.size(), 3u);
  EXPECT_EQ(letters[0].x, advanceA / 2);
  EXPECT_EQ(letters[1].x, advanceA + 60 + advanceA / 2);
  EXPECT_EQ(letters[0].y, 200);
  EXPECT_EQ(letters[2].x, advanceB / 2);
  EXPECT_EQ(letters[2].y, 200 + 2 * (400 + 100));
  EXPECT_EQ(letters[2].character, U'b');

  // Tracking comes off once at the end of each line.
  int32_t x0 = 0, y0 = 0;
  const std::vector<int32_t> widths = TextEffect::MeasureLines(message, L"aa\r\nb", x0, y0);
  EXPECT_EQ(widths, (std::vector<int32_t>{2 * advanceA + 60, 0, advanceB}));
}

TEST_F(MessageLayoutTest, AlignmentsPlaceTheBlockAroundTheOrigin) {
  // Spaces are letters too.
  const WideString text = L"a b";
  int32_t x0 = 0, y0 = 0;
  const int32_t width = TextEffect::MeasureLines(message, text, x0, y0).at(0);
  struct Case {
    HAlign h;
    VAlign v;
    int32_t x0, y0;
  };
  for (const Case& c : {Case{kHAlignLeft, kVAlignTop, 0, 0}, Case{kHAlignCenter, kVAlignCenter, -(width >> 1), -200},
                        Case{kHAlignRight, kVAlignBottom, -width, -400}}) {
    message.SetHAlign(c.h);
    message.SetVAlign(c.v);
    const std::vector<LetterRecord> letters = TextEffect::LayoutLetters(message, text);
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[0].x, c.x0 + advanceA / 2) << c.h;
    EXPECT_EQ(letters[0].y, c.y0 + 200) << c.v;
  }
}

TEST_F(MessageLayoutTest, AVeryWideTextKeepsItsLettersInOrderAtTheEdgeOfTheRange) {
  message.SetHAlign(kHAlignLeft);
  ASSERT_TRUE(message.SetTracking(5000));
  // 30000 letters 100000 twips apart pass the 32-bit range; the last ones stay at its edge.
  const std::vector<LetterRecord> letters = TextEffect::LayoutLetters(message, WideString(30000, L'a'));
  ASSERT_EQ(letters.size(), 30000u);
  EXPECT_EQ(letters[1].x - letters[0].x, advanceA + 100000);
  EXPECT_EQ(letters.back().x, INT32_MAX);
  for (size_t i = 1; i < letters.size(); ++i) ASSERT_GE(letters[i].x, letters[i - 1].x) << i;
}

TEST(TextEffectLibraryTest, NamesAreExactAndInMenuOrder) {
  TextEffectLibrary library;
  library.Fill();
  EXPECT_EQ(library.FindByName(L"none"), nullptr);
  EXPECT_EQ(library.IndexOf(L"Trail Dots 2"), 5);
  EXPECT_EQ(library.Get(4)->GetExtraGlyphs(), L".");
  EXPECT_EQ(library.Get(3)->GetExtraGlyphs(), L"");
}

// Builds the project's full preview and reads the movie back.
class MessageMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testfonts::UseTestFonts());
    project.SetTargetUrl(L"http://example.com/target.swf");
    project.SetPreviewMode(true, false);
  }

  LoadMessage* AddLoadMessage(const wchar_t* text, const wchar_t* effect) {
    auto message = std::make_unique<LoadMessage>();
    FontSpec font;
    EXPECT_TRUE(font.SetFontByName(L"DejaVu Sans"));
    font.SetSize(24);
    message->SetFont(font);
    message->SetText(text);
    message->SetTextEffect(project.GetTextEffectLibrary().FindByName(effect));
    LoadMessage* added = message.get();
    project.InsertLoadMessage(std::move(message), 1000);
    return added;
  }

  bool Build(std::string* error = nullptr) {
    PreloaderBuilder builder;
    const bool ok = builder.Build(dir.Path("out.swf"), project, true);
    if (error) *error = builder.GetError();
    warnings = builder.GetWarnings();
    if (!ok) return false;
    SwfReader reader;
    if (!reader.LoadFileWithOptions(dir.Path("out.swf"), true, 0, true)) return false;
    tags = reader.TakeTags();
    return true;
  }

  DefineSpriteTag* Sprite(uint16_t id) { return dynamic_cast<DefineSpriteTag*>(FindTagByCharacterId(id, tags)); }
  DefineSpriteTag* Loader() {
    PlaceObject2Tag* ldr = FindPlaceObject2ByName(L"ldr", tags);
    return ldr ? Sprite(ldr->characterId) : nullptr;
  }
  // The loader's placement of that name.
  PlaceObject2Tag* InLoader(const wchar_t* name) {
    DefineSpriteTag* loader = Loader();
    if (!loader) return nullptr;
    for (const auto& child : loader->Children()) {
      auto* place = dynamic_cast<PlaceObject2Tag*>(child.get());
      if (place && place->name == name) return place;
    }
    return nullptr;
  }
  // The sprite the loader places as "msg0", its placement in `place`; null when there is none.
  DefineSpriteTag* MessageSprite(PlaceObject2Tag** place = nullptr) {
    PlaceObject2Tag* msg = InLoader(L"msg0");
    if (place != nullptr) *place = msg;
    return msg != nullptr ? Sprite(msg->characterId) : nullptr;
  }
  void RemoveLoadMessages() {
    while (project.GetLoadMessageCount() > 0) project.DeleteLoadMessage(0);
  }
  void RemoveMessages() {
    RemoveLoadMessages();
    while (project.GetProgressMessageCount() > 0) project.DeleteProgressMessage(0);
  }
  // The project's one message, of the text in the font: a progress message, or a load message
  // without an effect.
  void PutOneMessage(const wchar_t* text, bool progress, const FontSpec& font) {
    RemoveMessages();
    if (progress) {
      AddProgressMessage(text, font);
    } else {
      AddLoadMessage(text, L"None")->SetFont(font);
    }
  }
  // A progress message of the text in the font, the first of the project's.
  ProgressMessage* AddProgressMessage(const WideString& text, const FontSpec& font) {
    auto message = std::make_unique<ProgressMessage>();
    message->SetFont(font);
    message->SetText(text);
    ProgressMessage* added = message.get();
    project.InsertProgressMessage(std::move(message), 0);
    return added;
  }
  static std::vector<PlaceObject2Tag*> Placements(DefineSpriteTag& sprite) {
    std::vector<PlaceObject2Tag*> out;
    for (const auto& child : sprite.Children())
      if (auto* place = dynamic_cast<PlaceObject2Tag*>(child.get())) out.push_back(place);
    return out;
  }
  // The frame 3 script of the loader.
  std::string LoaderScript() {
    DefineSpriteTag* loader = Loader();
    if (!loader) return "";
    int n = 0;
    for (const auto& child : loader->Children())
      if (auto* actions = dynamic_cast<DoActionTag*>(child.get()); actions && ++n == 3) return Decode(*actions);
    return "";
  }

  projecttest::ScratchDir dir;
  PreloaderData project;
  std::vector<std::unique_ptr<SwfTag>> tags;
  std::vector<std::string> warnings;  // the last build's
};

TEST_F(MessageMovieTest, EachEffectAnimatesItsLetterSpriteForItsFrames) {
  struct Case {
    const wchar_t* effect;
    uint16_t frames;
    bool stops;
  };
  for (const Case& c :
       {Case{L"None", 1, false}, Case{L"Fade In", 13, true}, Case{L"Flicker", 3, false}, Case{L"Throb", 25, false}}) {
    SCOPED_TRACE(WideToUtf8(c.effect));
    RemoveLoadMessages();
    AddLoadMessage(L"Hi", c.effect);
    ASSERT_TRUE(Build());
    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const std::vector<PlaceObject2Tag*> letters = Placements(*sprite);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[1]->name, L"ltr_1");
    DefineSpriteTag* letter = Sprite(letters[0]->characterId);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->GetFrameCount(), c.frames);
    const std::vector<PlaceObject2Tag*> steps = Placements(*letter);
    ASSERT_EQ(steps.size(), c.frames);
    EXPECT_EQ(steps[0]->name, L"ltr");
    // Every animated frame sets the alpha; the first hides the letter.
    if (c.frames > 1) {
      ASSERT_NE(steps[0]->colorTransformAlpha, nullptr);
      ASSERT_NE(steps[1]->colorTransformAlpha, nullptr);
    }
    // The frame of each action: only Fade In stops, on its last frame.
    int frame = 0;
    std::vector<int> actionFrames;
    for (const auto& child : letter->Children()) {
      if (child->TagCode() == kSwfTagShowFrame) ++frame;
      if (dynamic_cast<DoActionTag*>(child.get())) actionFrames.push_back(frame);
    }
    EXPECT_EQ(actionFrames, c.stops ? std::vector<int>{c.frames - 1} : std::vector<int>{});
  }
}

// The message's Fade In speed sets the length of the fade in frames of the movie's rate.
TEST_F(MessageMovieTest, TheFadeLastsTheMessagesSpeed) {
  const struct {
    int32_t speed;
    float fps;
    uint16_t frames;  // frame 0 hidden, then one frame per step
  } cases[] = {{1000, 12.0f, 13}, {2500, 12.0f, 31}, {500, 60.0f, 31}, {0, 12.0f, 2}, {60000, 24.0f, 1441}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " ms at " + std::to_string(c.fps));
    RemoveLoadMessages();
    project.SetTargetFps(c.fps);
    ASSERT_TRUE(AddLoadMessage(L"Hi", L"Fade In")->SetEffectSpeed(c.speed));
    ASSERT_TRUE(Build());
    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const std::vector<PlaceObject2Tag*> letters = Placements(*sprite);
    ASSERT_FALSE(letters.empty());
    DefineSpriteTag* letter = Sprite(letters[0]->characterId);
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->GetFrameCount(), c.frames);
  }
}

TEST_F(MessageMovieTest, AMessageThatStartsLateWaitsInATwoFrameWrapper) {
  struct Case {
    StartType type;
    int32_t time, percent;
    bool wrapped;
  };
  for (const Case& c : {Case{kStartTime, 0, 50, false}, Case{kStartTime, 1, 0, true},
                        Case{kStartPercent, 5000, 0, false}, Case{kStartPercent, 0, 1, true}}) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.time) + " " + std::to_string(c.percent));
    RemoveLoadMessages();
    LoadMessage* m = AddLoadMessage(L"A", L"None");
    m->SetStartType(c.type);
    m->SetStartTime(c.time);
    m->SetStartPercent(c.percent);
    ASSERT_TRUE(Build());
    PlaceObject2Tag* msg = nullptr;
    DefineSpriteTag* sprite = MessageSprite(&msg);
    ASSERT_NE(sprite, nullptr);
    const std::vector<PlaceObject2Tag*> placed = Placements(*sprite);
    ASSERT_EQ(placed.size(), 1u);
    if (!c.wrapped) {
      EXPECT_EQ(placed[0]->name, L"ltr_0");
      continue;
    }
    EXPECT_EQ(sprite->GetFrameCount(), 2);
    // The wrapper takes the id after everything the effect defined.
    EXPECT_GT(msg->characterId, placed[0]->characterId);
    EXPECT_TRUE(placed[0]->name.empty());
    EXPECT_NE(Sprite(placed[0]->characterId), nullptr);
  }
}

TEST_F(MessageMovieTest, TrailDotsFollowTheLastLetterAndLeaveTheProjectAsItWas) {
  for (const wchar_t* effect : {L"Trail Dots", L"Trail Dots 2"}) {
    SCOPED_TRACE(WideToUtf8(effect));
    RemoveLoadMessages();
    LoadMessage* m = AddLoadMessage(L"ab\ncd", effect);
    project.GetModificationCount(true);
    ASSERT_TRUE(Build());
    EXPECT_EQ(m->GetText(), L"ab\ncd");
    EXPECT_EQ(project.GetModificationCount(false), 0);
    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const std::vector<PlaceObject2Tag*> placed = Placements(*sprite);
    ASSERT_EQ(placed.size(), 7u);
    // The dots follow "d" on the second line.
    ASSERT_NE(placed[3]->matrix, nullptr);
    for (size_t i = 4; i < 7; ++i) {
      ASSERT_NE(placed[i]->matrix, nullptr);
      EXPECT_EQ(placed[i]->matrix->translateY, placed[3]->matrix->translateY);
      EXPECT_GT(placed[i]->matrix->translateX, placed[i - 1]->matrix->translateX);
      EXPECT_NE(placed[i]->characterId, placed[3]->characterId);
    }
  }
}

// The letters of a message sprite as they stand, in placement order: each one's character (from
// the action that gives it) and its placement.
struct PlacedLetter {
  std::string character;
  int32_t x = 0;
  uint16_t sprite = 0;
};

std::vector<PlacedLetter> Letters(DefineSpriteTag& sprite) {
  std::vector<PlacedLetter> letters;
  std::string pending;
  for (const auto& child : sprite.Children()) {
    if (auto* actions = dynamic_cast<DoActionTag*>(child.get())) {
      const std::string script = Decode(*actions);
      const std::string key = "/ltr:dummyletter\", inline \"";
      const size_t at = script.find(key);
      pending =
          at == std::string::npos ? "?" : script.substr(at + key.size(), script.find("\"]", at) - at - key.size());
    } else if (auto* place = dynamic_cast<PlaceObject2Tag*>(child.get()); place && place->matrix) {
      letters.push_back({pending, place->matrix->translateX, place->characterId});
    }
  }
  return letters;
}

// The characters from left to right.
std::string LeftToRight(std::vector<PlacedLetter> letters) {
  std::stable_sort(letters.begin(), letters.end(),
                   [](const PlacedLetter& a, const PlacedLetter& b) { return a.x < b.x; });
  std::string out;
  for (const PlacedLetter& letter : letters) out += letter.character;
  return out;
}

WideString Wide(const std::u32string& text) {
  WideString wide;
  for (char32_t c : text) wide.push_back(static_cast<wchar_t>(c));
  return wide;
}

// The embedded font of the messages (the last one the movie defines); null without one.
const DefineFont2Tag* MessageFont(const std::vector<std::unique_ptr<SwfTag>>& tags) {
  const DefineFont2Tag* font = nullptr;
  for (const auto& tag : tags)
    if (auto* f = dynamic_cast<DefineFont2Tag*>(tag.get())) font = f;
  return font;
}

TEST_F(MessageMovieTest, RightToLeftMessagesAreDrawnInReadingOrderWithJoinedLetters) {
  struct Case {
    const wchar_t* text;
    const wchar_t* drawn;  // left to right
  };
  const Case cases[] = {
      {L"\u05E9\u05DC\u05D5\u05DD, \u05D8\u05D5\u05E2\u05DF \u05D0\u05EA \u05D4\u05E1\u05E8\u05D8 50%",
       L"50% \u05D8\u05E8\u05E1\u05D4 \u05EA\u05D0 \u05DF\u05E2\u05D5\u05D8 ,\u05DD\u05D5\u05DC\u05E9"},
      // Seen initial, lam-alef final, meem alone. After Arabic letters the digits are an Arabic
      // number, which a percent sign does not join: the sign is drawn to its left.
      {L"\u0633\u0644\u0627\u0645 50%", L"%50 \u0645\uFEFC\uFEB3"},
      {L"Hi 50%", L"Hi 50%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    RemoveLoadMessages();
    LoadMessage* m = AddLoadMessage(c.text, L"None");
    m->SetHAlign(kHAlignLeft);
    ASSERT_TRUE(Build());
    EXPECT_EQ(m->GetText(), c.text);
    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const std::vector<PlacedLetter> letters = Letters(*sprite);
    EXPECT_EQ(LeftToRight(letters), WideToUtf8(c.drawn));
    // Each letter sits at the centre of its own advance: the shaped form's, not the typed
    // letter's.
    const PlatformFont& font = m->GetFont();
    const WideString drawn = c.drawn;
    ASSERT_EQ(letters.size(), drawn.size());
    int64_t x = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const int64_t advance = font.GetCharAdvance(static_cast<char32_t>(drawn[i])) * 20;
      EXPECT_EQ(letters[i].x, x + advance / 2) << i;
      x += advance;
    }
    // The movie's font carries every form drawn.
    const DefineFont2Tag* embedded = MessageFont(tags);
    ASSERT_NE(embedded, nullptr);
    for (wchar_t ch : drawn)
      EXPECT_NE(std::find(embedded->codes.begin(), embedded->codes.end(), static_cast<uint16_t>(ch)),
                embedded->codes.end())
          << static_cast<uint32_t>(ch);
  }
}

// No writing stacks tens of thousands of marks on a letter: such a text is drawn with the
// first 30 marks of each letter, whichever way it reads, and the build names the message that
// loses the others. The project keeps the text as typed.
TEST_F(MessageMovieTest, MarksPastWhatWritingStacksAreLeftOutWithAWarning) {
  struct Case {
    const char* what;
    char32_t letter;
    char32_t mark;
    size_t letters;
    size_t marks;  // on each letter
  };
  const Case cases[] = {
      {"Arabic, one letter", 0x0628, 0x064E, 1, 65536},
      {"Hebrew, one letter", 0x05E9, 0x05B8, 1, 65536},
      {"Arabic, two letters", 0x0628, 0x064E, 2, 32769},
      {"Hebrew, two letters", 0x05E9, 0x05B8, 2, 32769},
      // Marks and joiners in turn: only the marks count.
      {"Arabic, marks and joiners", 0x0628, 0x200D, 1, 65536},
      {"Latin, one letter", 'a', 0x0301, 1, 65536},
  };
  for (const Case& c : cases) {
    for (const bool progress : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (progress ? ", progress message" : ", load message"));
      RemoveMessages();
      WideString text;
      for (size_t l = 0; l < c.letters; ++l) {
        text.push_back(static_cast<wchar_t>(c.letter));
        for (size_t m = 0; m < c.marks; ++m)
          text.push_back(static_cast<wchar_t>(c.mark == 0x200D && m % 2 == 0 ? 0x064E : c.mark));
      }
      const TextMessage* message = nullptr;
      if (progress) {
        FontSpec font;
        ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
        font.SetSize(20);
        message = AddProgressMessage(text, font);
      } else {
        message = AddLoadMessage(text.c_str(), L"None");
      }
      std::string error;
      ASSERT_TRUE(Build(&error)) << error;
      EXPECT_EQ(message->GetText(), text);
      const size_t kept = c.letters * (1 + 30);
      const size_t drawn = c.mark == 0x200D ? c.marks / 2 : c.marks;
      const std::string what = progress ? "progress message 1" : "load message 1";
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], "The " + what +
                                 " puts more than 30 combining marks on one character: the movie shows the first 30 "
                                 "and leaves out the " +
                                 std::to_string(c.letters * (drawn - 30)) + " past them.");
      if (progress) {
        const DefineEditTextTag* field = nullptr;
        for (const auto& tag : tags)
          if (auto* found = dynamic_cast<const DefineEditTextTag*>(tag.get())) field = found;
        ASSERT_NE(field, nullptr);
        EXPECT_LE(field->initialText.size(), kept);
      } else {
        DefineSpriteTag* sprite = MessageSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_LE(Letters(*sprite).size(), kept);
      }
      // The movie was written in place of its temporary.
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(dir.Native("")))
        names.push_back(entry.path().filename().string());
      EXPECT_EQ(names, std::vector<std::string>{"out.swf"});
    }
  }
  // Up to the bound nothing is left out.
  RemoveMessages();
  AddLoadMessage((L"\u0628" + std::wstring(30, L'\u064E')).c_str(), L"None");
  ASSERT_TRUE(Build());
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

// Where a contour starts (its first point), in 1024ths of an em, y downwards, from the point
// where its letter is drawn.
struct ContourStart {
  int32_t x = 0;
  int32_t y = 0;
};

// The box of a glyph's ink, in 1024 units per em, y downwards.
struct InkBox {
  double left = 1e18, top = 1e18, right = -1e18, bottom = -1e18;
  void Add(double x, double y) {
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  }
  bool Near(const InkBox& other, double slack) const {
    return std::abs(left - other.left) <= slack && std::abs(top - other.top) <= slack &&
           std::abs(right - other.right) <= slack && std::abs(bottom - other.bottom) <= slack;
  }
};

// Where the movie's font holds the glyph it embeds under the code; none when it embeds none.
std::optional<size_t> EmbeddedGlyph(const DefineFont2Tag& font, char32_t code) {
  const auto at = std::find(font.codes.begin(), font.codes.end(), static_cast<uint16_t>(code));
  if (at == font.codes.end()) return std::nullopt;
  return static_cast<size_t>(at - font.codes.begin());
}

// The contours of each letter as the movie draws it: the glyph its font gives the letter's code,
// with its advance (-1 for a code the font leaves out).
std::vector<std::vector<ContourStart>> DrawnLetters(const DefineFont2Tag& font, const std::string& lettersUtf8,
                                                    std::vector<int32_t>& advances, std::vector<InkBox>& boxes) {
  std::vector<std::vector<ContourStart>> letters;
  for (wchar_t code : Utf8ToWide(lettersUtf8)) {
    const std::optional<size_t> embedded = EmbeddedGlyph(font, code);
    letters.emplace_back();
    if (!embedded) {
      advances.push_back(-1);
      boxes.emplace_back();
      continue;
    }
    const size_t glyph = *embedded;
    const SwfRect& bounds = *font.bounds[glyph];
    boxes.push_back({static_cast<double>(bounds.xmin), static_cast<double>(bounds.ymin),
                     static_cast<double>(bounds.xmax), static_cast<double>(bounds.ymax)});
    for (const auto& record : font.glyphs[glyph]->records) {
      if (record->GetKind() != ShapeRecord::kStyleChange) continue;
      const auto* style = static_cast<const StyleChangeRecord*>(record.get());
      if ((style->flags & kStyleMoveTo) != 0) letters.back().push_back(ContourStart{style->moveX, style->moveY});
    }
    // A character the font lacks draws nothing and takes no room.
    if (letters.back().empty() && font.advances[glyph] == 0) {
      letters.pop_back();
      boxes.pop_back();
      continue;
    }
    advances.push_back(font.advances[glyph]);
  }
  return letters;
}

// The contours HarfBuzz lays the line out with (shapedtext::Shape) grouped by its clusters left
// to right: each glyph where the shaper put it from the point where its cluster starts, and the
// cluster's advance.
std::vector<std::vector<ContourStart>> ShapedClusters(const host::fonts::FontFace& face, const std::u32string& text,
                                                      std::vector<int32_t>& advances, std::vector<InkBox>& boxes) {
  const double scale = 1024.0 / face.UnitsPerEm();
  std::vector<std::vector<ContourStart>> clusters;
  for (const shapedtext::Cluster& cluster : shapedtext::Shape(face.FilePath(), text)) {
    std::vector<ContourStart> contours;
    InkBox box;
    for (const shapedtext::Glyph& glyph : cluster.glyphs) {
      const auto x = [&](host::fonts::FontFace::Point p) { return (p.x + static_cast<double>(glyph.x)) * scale; };
      const auto y = [&](host::fonts::FontFace::Point p) { return -(p.y + static_cast<double>(glyph.y)) * scale; };
      host::fonts::FontFace::Point at;
      host::fonts::FontFace::OutlineSink sink;
      sink.moveTo = [&](host::fonts::FontFace::Point p) {
        contours.push_back({static_cast<int32_t>((p.x + static_cast<double>(glyph.x)) * scale),
                            -static_cast<int32_t>((p.y + static_cast<double>(glyph.y)) * scale)});
        box.Add(x(p), y(p));
        at = p;
      };
      sink.lineTo = [&](host::fonts::FontFace::Point p) {
        box.Add(x(p), y(p));
        at = p;
      };
      // The curves' ink, sampled finely.
      sink.conicTo = [&](host::fonts::FontFace::Point c, host::fonts::FontFace::Point p) {
        for (int s = 1; s <= 64; ++s) {
          const double t = s / 64.0, u = 1 - t;
          box.Add(u * u * x(at) + 2 * u * t * x(c) + t * t * x(p), u * u * y(at) + 2 * u * t * y(c) + t * t * y(p));
        }
        at = p;
      };
      sink.cubicTo = [&](host::fonts::FontFace::Point c1, host::fonts::FontFace::Point c2,
                         host::fonts::FontFace::Point p) {
        for (int s = 1; s <= 64; ++s) {
          const double t = s / 64.0, u = 1 - t;
          box.Add(u * u * u * x(at) + 3 * u * u * t * x(c1) + 3 * u * t * t * x(c2) + t * t * t * x(p),
                  u * u * u * y(at) + 3 * u * u * t * y(c1) + 3 * u * t * t * y(c2) + t * t * t * y(p));
        }
        at = p;
      };
      EXPECT_TRUE(face.Outline(glyph.glyph, sink));
    }
    clusters.push_back(contours);
    boxes.push_back(box);
    advances.push_back(static_cast<int32_t>(static_cast<double>(cluster.advance) * scale));
  }
  return clusters;
}

std::string Describe(const std::vector<ContourStart>& contours) {
  std::string out;
  for (const ContourStart& c : contours) out += "(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")";
  return out;
}

// The letters drawn (left to right) are the clusters HarfBuzz lays the text out in, one for one,
// each with its advance and every contour where the shaper put it. The first letter that is not
// ends the comparison.
void ExpectDrawnAsShaped(const DefineFont2Tag& font, const std::string& lettersUtf8, const host::fonts::FontFace& face,
                         const std::u32string& text) {
  std::vector<int32_t> drawnAdvances, shapedAdvances;
  std::vector<InkBox> drawnBoxes, shapedBoxes;
  const auto drawn = DrawnLetters(font, lettersUtf8, drawnAdvances, drawnBoxes);
  const auto shaped = ShapedClusters(face, text, shapedAdvances, shapedBoxes);
  EXPECT_EQ(drawn.size(), shaped.size()) << "letters drawn, clusters shaped";
  for (size_t i = 0; i < std::min(shaped.size(), drawn.size()); ++i) {
    SCOPED_TRACE(i);
    bool same = std::abs(drawnAdvances[i] - shapedAdvances[i]) <= 1 && drawn[i].size() == shaped[i].size();
    for (size_t k = 0; same && k < shaped[i].size(); ++k)
      same = std::abs(drawn[i][k].x - shaped[i][k].x) <= 1 && std::abs(drawn[i][k].y - shaped[i][k].y) <= 1;
    // Glyphs whose contours overlap are embedded as the outline of their ink, merged into
    // contours of their own: the ink's box is where the shaper put the glyphs' own.
    if (!same && std::abs(drawnAdvances[i] - shapedAdvances[i]) <= 1) same = drawnBoxes[i].Near(shapedBoxes[i], 2.5);
    if (!same) {
      ADD_FAILURE() << Describe(drawn[i]) << " advance " << drawnAdvances[i] << " drawn, shaped " << Describe(shaped[i])
                    << " advance " << shapedAdvances[i];
      break;
    }
  }
}

// Real words with their marks, in Arabic and Hebrew, Hindi, Thai and Vietnamese, built into a
// movie: each letter the movie draws is one cluster of the shaper, every glyph of it (a letter,
// each mark, a glyph that stands for two marks together, a vowel sign written before its letter,
// the half form of a conjunct) where the shaper put it. A mark the font has no glyph for is
// drawn as nothing, never as another letter, and the build says so once.
TEST_F(MessageMovieTest, EveryMarkOfRealWordsIsDrawnAsTheShaperLaidItOut) {
  struct Case {
    const char* what;
    const wchar_t* family;
    const char32_t* text;
    const char* missing;  // the characters the warning names; empty: no warning
  };
  const char32_t* const lamFathaShadda = U"\u0644\u064E\u0651";
  const char32_t* const muhammad = U"\u0645\u064F\u062D\u064E\u0645\u0651\u064E\u062F\u064C";
  const char32_t* const basmala =
      U"\u0628\u0650\u0633\u0652\u0645\u0650 \u0627\u0644\u0644\u0651\u064E\u0647\u0650 "
      U"\u0627\u0644\u0631\u0651\u064E\u062D\u0652\u0645\u064E\u0670\u0646\u0650 "
      U"\u0627\u0644\u0631\u0651\u064E\u062D\u0650\u064A\u0645\u0650";
  const char32_t* const pointedHebrew =
      U"\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u05D9\u05EA "
      U"\u05D1\u05BC\u05B8\u05E8\u05B8\u05D0";
  const char32_t* const cantillatedHebrew =
      U"\u05D1\u05BC\u05B0\u05E8\u05B5\u05D0\u05E9\u05C1\u05B4\u0596\u05D9\u05EA "
      U"\u05D1\u05BC\u05B8\u05E8\u05B8\u05A3\u05D0 \u05D0\u05B1\u05DC\u05B9\u05D4\u05B4\u0591\u05D9\u05DD";
  const char32_t* const shin = U"\u05E9\u05B4\u05C1\u0596";
  // "Hindi": the vowel sign i is written before the letter it follows; n and d form a conjunct.
  const char32_t* const hindi = U"\u0939\u093F\u0928\u094D\u0926\u0940";
  // "Here": each tone mark stands above the vowel above its letter.
  const char32_t* const thaiHere = U"\u0E17\u0E35\u0E48\u0E19\u0E35\u0E48";
  // "Vietnamese language" with its marks typed apart: e, circumflex, acute; e, dot below,
  // circumflex.
  const char32_t* const vietnamese = U"Tie\u0302\u0301ng Vie\u0323\u0302t";
  const Case cases[] = {
      {"lam, fatha, shadda", L"DejaVu Sans", lamFathaShadda, ""},
      {"lam, fatha, shadda", L"FreeSerif", lamFathaShadda, ""},
      {"Muhammad", L"DejaVu Sans", muhammad, ""},
      {"the basmala", L"DejaVu Sans", basmala, ""},
      {"the basmala", L"FreeSerif", basmala, ""},
      {"pointed Hebrew", L"DejaVu Sans", pointedHebrew, ""},
      {"a verse with cantillation", L"FreeSerif", cantillatedHebrew, ""},
      {"a verse with cantillation", L"DejaVu Sans", cantillatedHebrew,
       "\"\u25CC\u0596\" (U+0596), \"\u25CC\u05A3\" (U+05A3), \"\u25CC\u0591\" (U+0591)"},
      {"shin, hiriq, shin dot, tipeha", L"FreeSerif", shin, ""},
      {"shin, hiriq, shin dot, tipeha", L"DejaVu Sans", shin, "\"\u25CC\u0596\" (U+0596)"},
      {"Hindi", L"FreeSerif", hindi, ""},
      {"Hindi", L"FreeSans", hindi, ""},
      {"Thai", L"FreeSerif", thaiHere, ""},
      {"Vietnamese", L"DejaVu Sans", vietnamese, ""},
      {"Vietnamese", L"FreeSerif", vietnamese, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " in " + WideToUtf8(c.family));
    RemoveLoadMessages();
    LoadMessage* message = AddLoadMessage(Wide(c.text).c_str(), L"None");
    ASSERT_TRUE(message->Font().SetFontByName(c.family));
    std::string error;
    ASSERT_TRUE(Build(&error)) << error;
    if (*c.missing == 0) {
      EXPECT_EQ(warnings, std::vector<std::string>{});
    } else {
      EXPECT_EQ(warnings.size(), 1u);
      for (const std::string& warning : warnings) {
        EXPECT_NE(warning.find("has no glyph for the character"), std::string::npos) << warning;
        EXPECT_NE(warning.find(c.missing), std::string::npos) << warning;
        EXPECT_NE(warning.find("load message 1"), std::string::npos) << warning;
      }
    }

    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const DefineFont2Tag* font = MessageFont(tags);
    ASSERT_NE(font, nullptr);
    auto face = message->GetFont().GetFace();
    ASSERT_NE(face, nullptr);
    ExpectDrawnAsShaped(*font, LeftToRight(Letters(*sprite)), *face, c.text);
  }
}

// Whether the font's glyph for the code draws nothing and takes no room; false when the font
// has no glyph for the code.
bool DrawsNothing(const DefineFont2Tag& font, char32_t code) {
  const std::optional<size_t> glyph = EmbeddedGlyph(font, code);
  if (!glyph) return false;
  for (const auto& record : font.glyphs[*glyph]->records)
    if (record->GetKind() != ShapeRecord::kEnd) return false;
  return font.advances[*glyph] == 0;
}

std::string CodePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
  return name;
}

// A private-use character typed in a message is the font's own character or none. Beside a
// letter with marks, one the font maps is drawn as the font's own glyph; one it leaves out,
// even the very code the letter with marks takes when nothing else asks for it, is drawn as
// nothing, and the build says so. The letter with marks is drawn as the shaper placed it, under
// a code no text holds.
TEST_F(MessageMovieTest, ATypedPrivateUseCharacterIsTheFontsOwnGlyphOrWarned) {
  const std::u32string marked = U"\u0628\u064E\u0651";
  const WideString markedText = Wide(marked);
  for (const wchar_t* family : {L"DejaVu Sans", L"FreeSerif"}) {
    SCOPED_TRACE(WideToUtf8(family));
    RemoveLoadMessages();
    ASSERT_TRUE(AddLoadMessage(markedText.c_str(), L"None")->Font().SetFontByName(family));
    ASSERT_TRUE(Build());
    ASSERT_EQ(warnings, std::vector<std::string>{});
    DefineSpriteTag* alone = MessageSprite();
    ASSERT_NE(alone, nullptr);
    const std::vector<PlacedLetter> aloneLetters = Letters(*alone);
    ASSERT_EQ(aloneLetters.size(), 1u);
    const WideString aloneCode = Utf8ToWide(aloneLetters[0].character);
    ASSERT_EQ(aloneCode.size(), 1u);
    auto face = project.GetLoadMessage(0)->GetFont().GetFace();
    ASSERT_NE(face, nullptr);
    struct Case {
      std::string what;
      char32_t typed;
    };
    std::vector<Case> cases = {{"the code the letter with marks takes alone", static_cast<char32_t>(aloneCode[0])},
                               {"U+E372", 0xE372}};
    for (char32_t c = 0xE000; c <= 0xF8FF; ++c) {
      if (face->GlyphIndex(c) == 0) continue;
      cases.push_back({"a private-use character the font maps", c});
      break;
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + ", " + CodePointName(c.typed));
      const bool own = face->GlyphIndex(c.typed) != 0;
      RemoveLoadMessages();
      ASSERT_TRUE(AddLoadMessage(markedText.c_str(), L"None")->Font().SetFontByName(family));
      const WideString typed = L"x" + WideString(1, static_cast<wchar_t>(c.typed)) + L"y";
      ASSERT_TRUE(AddLoadMessage(typed.c_str(), L"None")->Font().SetFontByName(family));
      std::string error;
      ASSERT_TRUE(Build(&error)) << error;
      if (own) {
        EXPECT_EQ(warnings, std::vector<std::string>{});
      } else {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("has no glyph"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(CodePointName(c.typed)), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("load message 2"), std::string::npos) << warnings[0];
      }
      const DefineFont2Tag* font = MessageFont(tags);
      ASSERT_NE(font, nullptr);
      const std::string typedUtf8 = WideToUtf8(WideString(1, static_cast<wchar_t>(c.typed)));
      if (own)
        ExpectDrawnAsShaped(*font, typedUtf8, *face, std::u32string(1, c.typed));
      else
        EXPECT_TRUE(DrawsNothing(*font, c.typed));
      DefineSpriteTag* sprite = MessageSprite();
      ASSERT_NE(sprite, nullptr);
      const std::string drawn = LeftToRight(Letters(*sprite));
      EXPECT_NE(drawn, typedUtf8);
      ExpectDrawnAsShaped(*font, drawn, *face, marked);
    }
  }
}

// Different Hebrew letters with two or three different points each, `count` of them in a row.
std::u32string MarkedLetters(size_t count) {
  const char32_t points[] = {0x05B0, 0x05B1, 0x05B2, 0x05B3, 0x05B4, 0x05B5, 0x05B6,
                             0x05B7, 0x05B8, 0x05B9, 0x05BB, 0x05BC, 0x05BD};
  constexpr size_t kPoints = std::size(points);
  std::vector<std::u32string> stacks;
  for (size_t a = 0; a < kPoints; ++a)
    for (size_t b = a + 1; b < kPoints; ++b) {
      stacks.push_back({points[a], points[b]});
      for (size_t c = b + 1; c < kPoints; ++c) stacks.push_back({points[a], points[b], points[c]});
    }
  std::u32string text;
  for (size_t i = 0; i < count; ++i) {
    text.push_back(static_cast<char32_t>(0x05D0 + i % 27));
    text += stacks[(i / 27) % stacks.size()];
  }
  return text;
}

// 9,000 different letters with marks, more than the private-use area holds, in one message: each
// is drawn as the shaper placed it, with no warning, under a code of its own that no text holds,
// also where another message takes up the whole private-use area with characters of its own.
TEST_F(MessageMovieTest, NineThousandDifferentLettersWithMarksAreEachDrawnAsTheShaperPlacedThem) {
  constexpr size_t kLetters = 9000;
  const std::u32string marked = MarkedLetters(kLetters);
  std::u32string privateUse;
  for (char32_t c = 0xE000; c <= 0xF8FF; ++c) privateUse.push_back(c);
  struct Case {
    const wchar_t* family;
    std::u32string other;  // the text of a progress message
  };
  const Case cases[] = {{L"DejaVu Sans", U""}, {L"FreeSerif", U""}, {L"DejaVu Sans", privateUse}};
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.family) + (c.other.empty() ? "" : ", the private-use area typed"));
    RemoveMessages();
    LoadMessage* message = AddLoadMessage(Wide(marked).c_str(), L"None");
    ASSERT_TRUE(message->Font().SetFontByName(c.family));
    if (!c.other.empty()) AddProgressMessage(Wide(c.other), message->GetFont());
    std::string error;
    ASSERT_TRUE(Build(&error)) << error;
    auto face = message->GetFont().GetFace();
    ASSERT_NE(face, nullptr);
    std::u32string missing;
    for (char32_t ch : c.other)
      if (face->GlyphIndex(ch) == 0) missing.push_back(ch);
    if (missing.empty()) {
      EXPECT_EQ(warnings, std::vector<std::string>{});
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find("has no glyph"), std::string::npos) << warnings[0];
      EXPECT_NE(warnings[0].find(CodePointName(missing[0])), std::string::npos) << warnings[0];
    }
    const DefineFont2Tag* font = MessageFont(tags);
    ASSERT_NE(font, nullptr);
    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const std::string drawn = LeftToRight(Letters(*sprite));
    ExpectDrawnAsShaped(*font, drawn, *face, marked);
    // Every letter with marks has a code of its own, and no text holds one of them.
    std::set<wchar_t> codes;
    for (wchar_t code : Utf8ToWide(drawn)) codes.insert(code);
    EXPECT_EQ(codes.size(), kLetters);
    for (wchar_t code : codes) {
      EXPECT_EQ(marked.find(static_cast<char32_t>(code)), std::u32string::npos) << CodePointName(code);
      EXPECT_EQ(c.other.find(static_cast<char32_t>(code)), std::u32string::npos) << CodePointName(code);
    }
    for (char32_t ch : missing) EXPECT_TRUE(DrawsNothing(*font, ch)) << CodePointName(ch);
  }
}

// Where the texts themselves hold every code the build could give a letter with marks (the
// private-use area, the CJK ideographs, the Hangul and Yi syllables), the letters with marks
// are drawn glyph by glyph, each glyph by a character of the font's own, and the build says so;
// the characters typed stay themselves.
TEST_F(MessageMovieTest, LettersWithMarksLeftWithoutACodeAreDrawnUnplacedWithAWarning) {
  constexpr size_t kLetters = 20;
  const std::u32string marked = MarkedLetters(kLetters);
  std::u32string everyCode;
  for (const auto& [first, last] :
       {std::pair<char32_t, char32_t>{0x3400, 0x9FFF}, {0xA000, 0xA48C}, {0xAC00, 0xD7A3}, {0xE000, 0xF8FF}})
    for (char32_t c = first; c <= last; ++c) everyCode.push_back(c);
  for (const wchar_t* family : {L"DejaVu Sans", L"FreeSerif"}) {
    SCOPED_TRACE(WideToUtf8(family));
    RemoveMessages();
    LoadMessage* message = AddLoadMessage(Wide(marked).c_str(), L"None");
    ASSERT_TRUE(message->Font().SetFontByName(family));
    AddProgressMessage(Wide(everyCode), message->GetFont());
    std::string error;
    ASSERT_TRUE(Build(&error)) << error;
    const std::string unplaced =
        "has no code left in the movie for " + std::to_string(kLetters) + " shaped letters of the load message 1";
    EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [&](const std::string& w) { return w.find(unplaced) != std::string::npos; }),
              1)
        << ::testing::PrintToString(warnings);
    auto face = message->GetFont().GetFace();
    ASSERT_NE(face, nullptr);
    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const DefineFont2Tag* font = MessageFont(tags);
    ASSERT_NE(font, nullptr);
    for (wchar_t code : Utf8ToWide(LeftToRight(Letters(*sprite))))
      EXPECT_NE(face->GlyphIndex(static_cast<char32_t>(code)), 0u) << CodePointName(code);
    for (char32_t ch : everyCode) {
      if (face->GlyphIndex(ch) != 0) continue;
      ASSERT_TRUE(DrawsNothing(*font, ch)) << CodePointName(ch);
    }
  }
}

// A character the font lacks is named in the warning as it shows (a mark on a dotted circle)
// and by its code point, the first eight of them, and the warning says what to do.
TEST_F(MessageMovieTest, TheMissingGlyphWarningShowsTheCharactersAndSaysToChooseAnotherFont) {
  struct Case {
    const wchar_t* text;
    bool progress;
    const char* warning;
  };
  const Case cases[] = {
      {L"Hi \u0915\u093E", false,
       "The font \"DejaVu Sans\" has no glyph for the characters \"\u0915\" (U+0915), \"\u25CC\u093E\" (U+093E) of "
       "the load message 1: the movie shows nothing in their place. Choose a font that has them."},
      {L"x\u0E01 %percent%%", true,
       "The font \"DejaVu Sans\" has no glyph for the character \"\u0E01\" (U+0E01) of the progress message 1: the "
       "movie shows nothing in its place. Choose a font that has it."},
      {L"\u0E01\u0E02\u0E03\u0E04\u0E05\u0E06\u0E07\u0E08\u0E09\u0E0A", false,
       "The font \"DejaVu Sans\" has no glyph for the characters \"\u0E01\" (U+0E01), \"\u0E02\" (U+0E02), \"\u0E03\" "
       "(U+0E03), \"\u0E04\" (U+0E04), \"\u0E05\" (U+0E05), \"\u0E06\" (U+0E06), \"\u0E07\" (U+0E07), \"\u0E08\" "
       "(U+0E08) and 2 more of the load message 1: the movie shows nothing in their place. Choose a font that has "
       "them."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    RemoveMessages();
    if (c.progress) {
      FontSpec font;
      ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
      AddProgressMessage(c.text, font);
    } else {
      AddLoadMessage(c.text, L"None");
    }
    std::string error;
    ASSERT_TRUE(Build(&error)) << error;
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
  }
}

// A copy of DejaVu Sans under the family "Broken Sans" (every "DejaVu Sans" of its names, in
// both encodings of its name table, renamed), with its table `tag` changed by `damage`.
std::string BrokenSans(const char* tag, const std::function<void(std::string& table)>& damage) {
  std::string file = projecttest::ReadText(std::string(testfonts::kDejaVuFolder) + "/DejaVuSans.ttf");
  const auto renameAll = [&file](const std::string& from, const std::string& to) {
    for (size_t at = file.find(from); at != std::string::npos; at = file.find(from, at + to.size()))
      file.replace(at, from.size(), to);
  };
  renameAll("DejaVu Sans", "Broken Sans");
  renameAll(std::string("\0D\0e\0j\0a\0V\0u\0 \0S\0a\0n\0s", 22), std::string("\0B\0r\0o\0k\0e\0n\0 \0S\0a\0n\0s", 22));
  const auto u32 = [&file](size_t at) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(file[at + k]);
    return v;
  };
  const size_t tables = static_cast<uint8_t>(file[4]) << 8 | static_cast<uint8_t>(file[5]);
  for (size_t i = 0; i < tables; ++i) {
    const size_t record = 12 + 16 * i;
    if (file.compare(record, 4, tag) != 0) continue;
    std::string table = file.substr(u32(record + 8), u32(record + 12));
    damage(table);
    file.replace(u32(record + 8), table.size(), table);
  }
  return file;
}

// A font whose outlines are damaged draws nothing for the characters whose glyphs it can't give:
// the build warns that their outlines cannot be read, not that the font lacks them.
TEST_F(MessageMovieTest, CharactersADamagedFontDrawsAsNothingAreWarnedOf) {
  struct Case {
    const char* what;
    const char* table;
    std::function<void(std::string&)> damage;
    bool warned;
  };
  const Case cases[] = {
      {"renamed only", "glyf", [](std::string&) {}, false},
      {"every glyph at offset 0", "loca", [](std::string& t) { std::fill(t.begin(), t.end(), '\0'); }, true},
      {"every glyph past the outlines", "loca", [](std::string& t) { std::fill(t.begin(), t.end(), '\x7F'); }, true},
      {"outlines zeroed", "glyf", [](std::string& t) { std::fill(t.begin(), t.end(), '\0'); }, true},
      {"outlines of 0xFF", "glyf", [](std::string& t) { std::fill(t.begin(), t.end(), '\xFF'); }, true},
  };
  const WideString text = L"Hello \u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    projecttest::ScratchDir fonts;
    projecttest::WriteText(fonts.Native("BrokenSans.ttf"), BrokenSans(c.table, c.damage));
    ASSERT_TRUE(testfonts::UseTestFontsAnd(fonts.Native("")));
    for (const bool progress : {false, true}) {
      RemoveMessages();
      FontSpec font;
      ASSERT_TRUE(font.SetFontByName(L"Broken Sans"));
      font.SetSize(24);
      if (progress) {
        AddProgressMessage(text, font);
      } else {
        AddLoadMessage(text.c_str(), L"None")->SetFont(font);
      }
      std::string error;
      ASSERT_TRUE(Build(&error)) << error;
      const std::string what = progress ? "progress message 1" : "load message 1";
      if (!c.warned) {
        EXPECT_EQ(warnings, std::vector<std::string>{}) << what;
        continue;
      }
      EXPECT_EQ(warnings,
                std::vector<std::string>{
                    "The font \"Broken Sans\" lists glyphs for the characters \"H\" (U+0048), \"e\" (U+0065), \"l\" "
                    "(U+006C), \"o\" (U+006F), \"\u0645\" (U+0645), \"\u25CC\u064E\" (U+064E), \"\u0631\" (U+0631), "
                    "\"\u25CC\u0652\" (U+0652) and 4 more of the " +
                    what +
                    ", but their outlines cannot be read: the font's file may be damaged. The movie shows nothing in "
                    "their place. Choose another font, or replace the font's file with a sound copy."});
    }
  }
  ASSERT_TRUE(testfonts::UseTestFontsAnd(""));
}

// A font whose glyphs lie over themselves in great numbers: a glyph whose union would pass the
// bound of its work is embedded as the font draws it, every contour kept, and a warning names
// it with the typed characters it stands for; the glyphs under the bound merge as ever.
TEST_F(MessageMovieTest, GlyphsPastTheBoundOfTheUnionAreEmbeddedAsDrawnAndNamed) {
  const madefonts::Contour square = {{100, 0}, {100, 600}, {700, 600}, {700, 0}};
  const madefonts::Contour crossing = {{400, 300}, {400, 900}, {1000, 900}, {1000, 300}};
  const madefonts::Contour acute = {{300, 700}, {300, 800}, {500, 800}, {500, 700}};
  projecttest::ScratchDir fonts;
  projecttest::WriteText(fonts.Native("CrossedSans.ttf"),
                         madefonts::TrueTypeFont("Crossed Sans", {{u' ', {}, 300},
                                                                  {u'o', {square}, 900},
                                                                  {u'x', madefonts::BarsThroughAPoint(1250), 900},
                                                                  {u'y', madefonts::StackedSquares(500), 900},
                                                                  {u'z', {square, crossing}, 1100},
                                                                  {u'\u0301', {acute}, 0}}));
  ASSERT_TRUE(testfonts::UseTestFontsAnd(fonts.Native("")));
  FontSpec font;
  ASSERT_TRUE(font.SetFontByName(L"Crossed Sans"));
  font.SetSize(24);
  const std::string past = " with more contours, or more crossings of them, than the build merges: ";
  struct Case {
    const wchar_t* text;
    bool progress;
    std::string warning;
    std::vector<std::pair<wchar_t, size_t>> contours;  // of glyphs of the embedded font
  };
  const Case cases[] = {
      {L"zo yx",
       false,
       "The font \"Crossed Sans\" draws the glyphs of \"x\" (U+0078), \"y\" (U+0079) of the load message 1" + past +
           "they are embedded as the font draws them, and a player that fills by the even-odd rule leaves blank "
           "every place where an even number of their contours lie over one another: holes in the glyphs, or whole "
           "glyphs.",
       {{L'x', 1250}, {L'y', 500}, {L'z', 1}, {L'o', 1}}},
      {L"xo",
       true,
       "The font \"Crossed Sans\" draws the glyph of \"x\" (U+0078) of the progress message 1" + past +
           "it is embedded as the font draws it, and a player that fills by the even-odd rule leaves blank every "
           "place where an even number of its contours lie over one another: holes in the glyph, or the whole "
           "glyph.",
       {{L'x', 1250}, {L'o', 1}}},
      // The letter and its mark are one glyph of the movie, named by both.
      {L"oy\u0301",
       false,
       "The font \"Crossed Sans\" draws the glyph of \"y\u0301\" (U+0079 U+0301) of the load message 1" + past +
           "it is embedded as the font draws it, and a player that fills by the even-odd rule leaves blank every "
           "place where an even number of its contours lie over one another: holes in the glyph, or the whole "
           "glyph.",
       {{L'o', 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    PutOneMessage(c.text, c.progress, font);
    std::string error;
    ASSERT_TRUE(Build(&error)) << error;
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    const DefineFont2Tag* embedded = MessageFont(tags);
    ASSERT_NE(embedded, nullptr);
    std::vector<int32_t> advances;
    std::vector<InkBox> boxes;
    const auto contours = [&](wchar_t code) {
      advances.clear();
      boxes.clear();
      const auto letters = DrawnLetters(*embedded, WideToUtf8(WideString(1, code)), advances, boxes);
      return letters.empty() ? size_t{0} : letters.front().size();
    };
    for (const auto& [code, count] : c.contours) EXPECT_EQ(contours(code), count) << WideToUtf8(WideString(1, code));
  }
  ASSERT_TRUE(testfonts::UseTestFontsAnd(""));
}

// A font of many glyphs, each within the bound of one glyph's union but near it: the build
// merges them until its budget of union work is spent, and embeds the glyphs that would need
// merging past it as the font draws them, with a warning that names them and says why. A glyph
// whose contours overlap none needs no merging and is not named.
TEST_F(MessageMovieTest, GlyphsPastTheBuildsBudgetOfMergingAreEmbeddedAsDrawnAndNamed) {
  std::vector<GlyphOutline::Contour> stacked = madefonts::OnTheCurve(madefonts::StackedSquares(90));
  OutlineUnion::Work one;
  ASSERT_TRUE(OutlineUnion::MergeOverlaps(stacked, &one));
  const size_t merging = GlyphOutlineCache::kBudgetMeetings / one.meetings;
  const int count = static_cast<int>(merging) + 2;

  const madefonts::Contour square = {{100, 0}, {100, 600}, {700, 600}, {700, 0}};
  const madefonts::Contour crossing = {{400, 300}, {400, 900}, {1000, 900}, {1000, 300}};
  std::vector<madefonts::Glyph> glyphs = madefonts::GlyphsAlike(u'\u0100', count, madefonts::StackedSquares(90), 900);
  glyphs.push_back({u'\u0400', {square}, 900});
  glyphs.push_back({u'\u0401', {square, crossing}, 1100});
  projecttest::ScratchDir fonts;
  projecttest::WriteText(fonts.Native("StackedSans.ttf"), madefonts::TrueTypeFont("Stacked Sans", glyphs));
  ASSERT_TRUE(testfonts::UseTestFontsAnd(fonts.Native("")));
  FontSpec font;
  ASSERT_TRUE(font.SetFontByName(L"Stacked Sans"));
  font.SetSize(24);
  WideString text;
  for (int i = 0; i < count; ++i) text += static_cast<wchar_t>(0x100 + i);
  text += L"\u0400\u0401";
  RemoveMessages();
  AddLoadMessage(text.c_str(), L"None")->SetFont(font);
  std::string error;
  ASSERT_TRUE(Build(&error)) << error;

  const auto named = [](wchar_t c) {
    char point[16];
    std::snprintf(point, sizeof point, "U+%04X", static_cast<unsigned>(c));
    return "\"" + WideToUtf8(WideString(1, c)) + "\" (" + point + ")";
  };
  // The glyphs left as drawn spent none of the budget: what is left still merges the glyph that
  // needs less.
  const std::string list =
      named(static_cast<wchar_t>(0x100 + merging)) + ", " + named(static_cast<wchar_t>(0x100 + merging + 1));
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "The build spent its budget for merging overlapping contours before it came to the glyphs "
                          "of " +
                          list +
                          " of the load message 1 in the font \"Stacked Sans\": they are embedded as the font draws "
                          "them, and a player that fills by the even-odd rule leaves blank every place where an even "
                          "number of their contours lie over one another: holes in the glyphs, or whole glyphs."});
  const DefineFont2Tag* embedded = MessageFont(tags);
  ASSERT_NE(embedded, nullptr);
  const auto contours = [&](wchar_t code) {
    std::vector<int32_t> advances;
    std::vector<InkBox> boxes;
    const auto letters = DrawnLetters(*embedded, WideToUtf8(WideString(1, code)), advances, boxes);
    return letters.empty() ? size_t{0} : letters.front().size();
  };
  for (int i = 0; i < count; ++i)
    EXPECT_EQ(contours(static_cast<wchar_t>(0x100 + i)), static_cast<size_t>(i) < merging ? 1u : 90u) << i;
  EXPECT_EQ(contours(L'\u0400'), 1u);
  EXPECT_EQ(contours(L'\u0401'), 1u);
  ASSERT_TRUE(testfonts::UseTestFontsAnd(""));
}

// A font whose glyphs are past their own bounds of merging, scores of them in one message:
// thousands of thin slanted strokes side by side (which Clipper would take seconds each to
// merge) and contours whose edges lie across one another's spans in great numbers. Each is
// embedded as drawn and named, and they leave the build's budget of merging whole: the glyphs of
// the other messages whose parts overlap, a Devanagari conjunct with its vowel sign in FreeSerif
// and a letter with a crossing stroke in a font of its own, merge and are not named.
TEST_F(MessageMovieTest, GlyphsLeftAsDrawnLeaveTheBuildsBudgetToTheGlyphsItMerges) {
  constexpr int kSerpentines = 25, kSlanted = 60;
  std::vector<madefonts::Glyph> hostile =
      madefonts::GlyphsAlike(u'\u0100', kSerpentines, {madefonts::Serpentine(4900)}, 900);
  for (const auto& glyph : madefonts::GlyphsAlike(u'\u0400', kSlanted, madefonts::SlantedBars(4000), 900))
    hostile.push_back(glyph);
  const madefonts::Contour square = {{100, 0}, {100, 600}, {700, 600}, {700, 0}};
  const madefonts::Contour crossing = {{400, 300}, {400, 900}, {1000, 900}, {1000, 300}};
  projecttest::ScratchDir fonts;
  projecttest::WriteText(fonts.Native("HostileSans.ttf"), madefonts::TrueTypeFont("Hostile Sans", hostile));
  projecttest::WriteText(fonts.Native("CrossedSans.ttf"),
                         madefonts::TrueTypeFont("Crossed Sans", {{u'z', {square, crossing}, 1100}}));
  ASSERT_TRUE(testfonts::UseTestFontsAnd(fonts.Native("")));
  WideString text;
  for (int i = 0; i < kSerpentines; ++i) text += static_cast<wchar_t>(0x100 + i);
  for (int i = 0; i < kSlanted; ++i) text += static_cast<wchar_t>(0x400 + i);
  RemoveMessages();
  const std::pair<const wchar_t*, WideString> messages[] = {
      {L"Hostile Sans", text},
      {L"FreeSerif", L"\u0928\u092E\u0938\u094D\u0924\u0947"},
      {L"Crossed Sans", L"z"},
  };
  for (const auto& [family, shown] : messages) {
    FontSpec font;
    ASSERT_TRUE(font.SetFontByName(family));
    font.SetSize(24);
    AddLoadMessage(shown.c_str(), L"None")->SetFont(font);
  }
  std::string error;
  ASSERT_TRUE(Build(&error)) << error;

  std::string list;
  for (int i = 0; i < 8; ++i) {
    char point[16];
    std::snprintf(point, sizeof point, "U+%04X", 0x100 + i);
    list += "\"" + WideToUtf8(WideString(1, static_cast<wchar_t>(0x100 + i))) + "\" (" + point + "), ";
  }
  list.resize(list.size() - 2);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "The font \"Hostile Sans\" draws the glyphs of " + list + " and " +
                          std::to_string(kSerpentines + kSlanted - 8) +
                          " more of the load message 1 with more contours, or more crossings of them, than the build "
                          "merges: they are embedded as the font draws them, and a player that fills by the even-odd "
                          "rule leaves blank every place where an even number of their contours lie over one "
                          "another: holes in the glyphs, or whole glyphs."});
  const DefineFont2Tag* crossed = nullptr;
  for (const auto& tag : tags)
    if (auto* f = dynamic_cast<DefineFont2Tag*>(tag.get()); f != nullptr && f->name.starts_with(L"Crossed Sans"))
      crossed = f;
  ASSERT_NE(crossed, nullptr);
  std::vector<int32_t> advances;
  std::vector<InkBox> boxes;
  const auto letters = DrawnLetters(*crossed, "z", advances, boxes);
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters.front().size(), 1u) << "the letter and its stroke are one contour";
  ASSERT_TRUE(testfonts::UseTestFontsAnd(""));
}

// A sound glyph of more contours than FreeType reads (4,095 or more in one TrueType glyph) draws
// nothing: the warning says so, not that the font's file may be damaged. One contour fewer is
// read and drawn.
TEST_F(MessageMovieTest, AGlyphOfMoreContoursThanAreReadIsWarnedOfAsSuch) {
  const auto squares = [](int count) {
    std::vector<madefonts::Contour> contours;
    for (int i = 0; i < count; ++i) contours.push_back({{3 * i, 0}, {3 * i, 2}, {3 * i + 2, 2}, {3 * i + 2, 0}});
    return contours;
  };
  projecttest::ScratchDir fonts;
  projecttest::WriteText(fonts.Native("ManySans.ttf"), madefonts::TrueTypeFont("Many Sans", {{u'a', squares(4095), 900},
                                                                                             {u'b', squares(4094), 900},
                                                                                             {u'c', squares(5000), 900},
                                                                                             {u'o', squares(1), 900}}));
  ASSERT_TRUE(testfonts::UseTestFontsAnd(fonts.Native("")));
  FontSpec font;
  ASSERT_TRUE(font.SetFontByName(L"Many Sans"));
  font.SetSize(24);
  struct Case {
    const wchar_t* text;
    bool progress;
    std::string warning;
  };
  const Case cases[] = {
      {L"boa", false,
       "The font \"Many Sans\" draws the character \"a\" (U+0061) of the load message 1 with a glyph of more "
       "contours than the program reads: the movie shows nothing in its place. Choose another font."},
      {L"caob", true,
       "The font \"Many Sans\" draws the characters \"c\" (U+0063), \"a\" (U+0061) of the progress message 1 with "
       "glyphs of more contours than the program reads: the movie shows nothing in their place. Choose another "
       "font."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.text));
    PutOneMessage(c.text, c.progress, font);
    std::string error;
    ASSERT_TRUE(Build(&error)) << error;
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
  }
  ASSERT_TRUE(testfonts::UseTestFontsAnd(""));
}

TEST_F(MessageMovieTest, TrailDotsOfARightToLeftMessageTrailOnItsLeft) {
  for (const wchar_t* effect : {L"Trail Dots", L"Trail Dots 2"}) {
    SCOPED_TRACE(WideToUtf8(effect));
    RemoveLoadMessages();
    AddLoadMessage(L"ab\n\u05D0\u05D1", effect);
    ASSERT_TRUE(Build());
    DefineSpriteTag* sprite = MessageSprite();
    ASSERT_NE(sprite, nullptr);
    const std::vector<PlacedLetter> letters = Letters(*sprite);
    ASSERT_EQ(letters.size(), 7u);
    // "ab", then the dots left of the Hebrew line, the first to show next to its last letter.
    std::vector<PlacedLetter> dots, hebrew;
    for (size_t i = 2; i < letters.size(); ++i) (letters[i].character == "." ? dots : hebrew).push_back(letters[i]);
    ASSERT_EQ(dots.size(), 3u);
    ASSERT_EQ(hebrew.size(), 2u);
    EXPECT_EQ(LeftToRight(hebrew), WideToUtf8(L"\u05D1\u05D0"));
    std::sort(dots.begin(), dots.end(), [](const PlacedLetter& a, const PlacedLetter& b) { return a.x > b.x; });
    EXPECT_LT(dots[0].x, std::min(hebrew[0].x, hebrew[1].x));
    for (const PlacedLetter& dot : dots) EXPECT_NE(dot.sprite, letters[0].sprite);
    // The same dots as the left-to-right message shows after its text, in the same order.
    RemoveLoadMessages();
    AddLoadMessage(L"ab\ncd", effect);
    ASSERT_TRUE(Build());
    DefineSpriteTag* plain = MessageSprite();
    ASSERT_NE(plain, nullptr);
    const std::vector<PlacedLetter> ltr = Letters(*plain);
    ASSERT_EQ(ltr.size(), 7u);
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(dots[k].sprite, ltr[4 + k].sprite) << k;
  }
}

TEST_F(MessageMovieTest, BuildingTwiceGivesTheSameMovie) {
  AddLoadMessage(L"Wait", L"Trail Dots");
  AddLoadMessage(L"Now", L"Throb");
  auto progress = std::make_unique<ProgressMessage>();
  progress->SetText(L"%percent%%");
  project.InsertProgressMessage(std::move(progress), 10);
  ASSERT_TRUE(Build());
  const std::string first = projecttest::ReadText(dir.Native("out.swf"));
  ASSERT_TRUE(Build());
  EXPECT_EQ(projecttest::ReadText(dir.Native("out.swf")), first);
}

TEST_F(MessageMovieTest, AVersion5MovieRefusesTextsBeyondLatin1) {
  // A target loaded with loadMovie from an address: a movie of version 5.
  project.SetTargetType(kTargetExternal);
  AddLoadMessage(L"Caf\u00e9", L"None");
  std::string error;
  EXPECT_TRUE(Build(&error)) << error;
  auto progress = std::make_unique<ProgressMessage>();
  progress->SetText(L"\u20ac %percent");
  project.InsertProgressMessage(std::move(progress), 10);
  EXPECT_FALSE(Build(&error));
  EXPECT_NE(error.find("U+20AC"), std::string::npos) << error;
  EXPECT_NE(error.find("progress message 1"), std::string::npos) << error;
  project.SetTargetType(kTargetExternal7);
  EXPECT_TRUE(Build(&error)) << error;
}

TEST_F(MessageMovieTest, AlphaBelowFullGivesAColourTransform) {
  AddLoadMessage(L"A", L"None")->SetAlpha(255);
  AddLoadMessage(L"B", L"None")->SetAlpha(254);
  ASSERT_TRUE(Build());
  ASSERT_NE(InLoader(L"msg0"), nullptr);
  EXPECT_EQ(InLoader(L"msg0")->colorTransformAlpha, nullptr);
  ASSERT_NE(InLoader(L"msg1"), nullptr);
  EXPECT_NE(InLoader(L"msg1")->colorTransformAlpha, nullptr);
}

TEST_F(MessageMovieTest, AProgressTextSitsInItsSpriteByItsVerticalAlignment) {
  struct Case {
    VAlign align;
    int32_t y;  // twips
  };
  for (const Case& c : {Case{kVAlignTop, 1000 + 200}, Case{kVAlignCenter, 1000}, Case{kVAlignBottom, 1000 - 200}}) {
    SCOPED_TRACE(c.align);
    while (project.GetProgressMessageCount() > 0) project.DeleteProgressMessage(0);
    auto message = std::make_unique<ProgressMessage>();
    message->SetAlignToDoc(false);
    FontSpec font;
    ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
    font.SetSize(20);
    message->SetFont(font);
    message->SetText(L"%percent");
    message->SetX(30);
    message->SetY(50);
    message->SetVAlign(c.align);
    project.InsertProgressMessage(std::move(message), 0);
    ASSERT_TRUE(Build());
    PlaceObject2Tag* pl = InLoader(L"pl0");
    ASSERT_NE(pl, nullptr);
    // The sprite holds the position; the loader places it as it stands.
    EXPECT_EQ(pl->matrix, nullptr);
    DefineSpriteTag* sprite = Sprite(pl->characterId);
    ASSERT_NE(sprite, nullptr);
    const std::vector<PlaceObject2Tag*> placed = Placements(*sprite);
    ASSERT_EQ(placed.size(), 1u);
    ASSERT_NE(placed[0]->matrix, nullptr);
    EXPECT_EQ(placed[0]->matrix->translateX, 600);
    EXPECT_EQ(placed[0]->matrix->translateY, c.y);
  }
}

// A message aligned to the top or bottom edge of the document stands where its alignment puts
// it unless its drawn glyphs would pass that edge: then it moves in just far enough (a text of
// many lines by its lines). Texts that fit, centred texts, texts placed by their own x and y
// and turned texts stay where they were.
TEST_F(MessageMovieTest, AMessageMovesInFromAnEdgeOnlyAsFarAsItsGlyphsWouldPassIt) {
  ASSERT_TRUE(project.SetTargetSize(300, 200));
  enum Move { kStays, kUp, kDown, kUpByLines };
  struct Case {
    bool load;
    const wchar_t* text;
    int32_t size;
    VAlign v;
    bool toDocument;
    double skew;
    Move move;
  };
  const Case cases[] = {
      {false, L"Wait", 16, kVAlignBottom, true, 0, kStays},
      {false, L"py", 24, kVAlignBottom, true, 0, kUp},
      {false, L"\u05E7\u05DA", 24, kVAlignBottom, true, 0, kUp},
      {false, L"py", 24, kVAlignBottom, false, 0, kStays},
      {false, L"py", 24, kVAlignBottom, true, 10, kStays},
      {false, L"py", 24, kVAlignCenter, true, 0, kStays},
      {false, L"\u00C9\u00C5", 24, kVAlignTop, true, 0, kDown},
      {false, L"ace", 24, kVAlignTop, true, 0, kStays},
      {false, L"Ab\ncd\nef", 20, kVAlignBottom, true, 0, kUpByLines},
      {true, L"Wait", 16, kVAlignBottom, true, 0, kStays},
      {true, L"py", 24, kVAlignBottom, true, 0, kUp},
      {true, L"Ab\npy", 24, kVAlignBottom, true, 0, kUp},
      {true, L"py", 24, kVAlignBottom, false, 0, kStays},
      {true, L"\u00C9\u00C5", 24, kVAlignTop, true, 0, kDown},
      {true, L"ace", 24, kVAlignTop, true, 0, kStays},
  };
  for (const Case& c : cases) {
    const std::string name = (c.load ? "load message " : "progress message ") + WideToUtf8(c.text);
    SCOPED_TRACE(name + " valign " + std::to_string(c.v) + (c.toDocument ? "" : " by its own y") +
                 (c.skew != 0 ? " turned" : ""));
    RemoveMessages();
    FontSpec font;
    ASSERT_TRUE(font.SetFontByName(L"DejaVu Sans"));
    font.SetSize(c.size);
    const auto set = [&](TextMessage& message) {
      message.SetFont(font);
      message.SetText(c.text);
      message.SetVAlign(c.v);
      message.SetAlignToDoc(c.toDocument);
      message.SetSkew(c.skew);
      // Where an alignment to the document would put it.
      ASSERT_TRUE(message.SetY(c.v == kVAlignTop ? 0 : c.v == kVAlignCenter ? 100 : 200));
    };
    // Where the alignment alone puts the text, in twips.
    int32_t before = c.v == kVAlignTop ? 0 : c.v == kVAlignCenter ? 2000 : 4000;
    int32_t after = 0;
    if (c.load) {
      LoadMessage* message = AddLoadMessage(c.text, L"None");
      set(*message);
      ASSERT_TRUE(Build());
      PlaceObject2Tag* msg = InLoader(L"msg0");
      ASSERT_NE(msg, nullptr);
      ASSERT_NE(msg->matrix, nullptr);
      after = msg->matrix->translateY;
    } else {
      auto message = std::make_unique<ProgressMessage>();
      set(*message);
      project.InsertProgressMessage(std::move(message), 0);
      before += c.v == kVAlignTop ? c.size * 10 : c.v == kVAlignBottom ? -c.size * 10 : 0;
      ASSERT_TRUE(Build());
      PlaceObject2Tag* pl = InLoader(L"pl0");
      ASSERT_NE(pl, nullptr);
      DefineSpriteTag* sprite = Sprite(pl->characterId);
      ASSERT_NE(sprite, nullptr);
      const std::vector<PlaceObject2Tag*> placed = Placements(*sprite);
      ASSERT_EQ(placed.size(), 1u);
      ASSERT_NE(placed[0]->matrix, nullptr);
      after = placed[0]->matrix->translateY;
    }
    // A single line passes the edge by a few pixels at most; three lines by two of theirs
    // (each at least the font size) and a few pixels more.
    switch (c.move) {
      case kStays: EXPECT_EQ(after, before); break;
      case kUp:
        EXPECT_LT(after, before);
        EXPECT_GT(after, before - 5 * 20);
        break;
      case kDown:
        EXPECT_GT(after, before);
        EXPECT_LT(after, before + 5 * 20);
        break;
      case kUpByLines: EXPECT_LT(after, before - 2 * c.size * 20); break;
    }
  }
}

TEST_F(MessageMovieTest, ManyMessagesReferToThePoolPastItsFirst256Names) {
  for (int i = 0; i < 140; ++i) AddLoadMessage(L"x", L"None")->SetEndType(kEndTime);
  ASSERT_TRUE(Build());
  const std::string script = LoaderScript();
  EXPECT_NE(script.find("Push [\"bmsg139\"]; GetVariable; Push [int 1]; Equals2"), std::string::npos);
  EXPECT_NE(script.find("Push [dbl 0, \"msg139\"]; GetVariable; Push [\"unloadMovie\"]"), std::string::npos);
}

TEST_F(MessageMovieTest, AnEmptyProgressTextStillGivesItsFieldAValue) {
  // Without a value of its own, SetMember would take the field for the value and the script
  // would run one short on the stack for every message after it.
  for (const wchar_t* text : {L"", L"%percent"}) {
    auto message = std::make_unique<ProgressMessage>();
    FontSpec font;
    EXPECT_TRUE(font.SetFontByName(L"DejaVu Sans"));
    font.SetSize(16);
    message->SetFont(font);
    message->SetText(text);
    project.InsertProgressMessage(std::move(message), 1000);
  }
  ASSERT_TRUE(Build());
  const std::string script = LoaderScript();
  EXPECT_NE(script.find("Push [inline \"pl0\"]; GetVariable; Push [inline \"text\"]; Push [inline \"\"]; SetMember; "
                        "Push [inline \"pl1\"]; GetVariable; Push [inline \"text\"]; Push [\"prcnt\"]"),
            std::string::npos)
      << script;
}

TEST_F(MessageMovieTest, AMessageMixingKindsMeasuresItsEndFromItsStart) {
  LoadMessage* m = AddLoadMessage(L"A", L"None");
  m->SetStartType(kStartPercent);
  m->SetStartPercent(50);
  m->SetEndType(kEndTime);
  m->SetEndTime(1000);
  LoadMessage* same = AddLoadMessage(L"B", L"None");
  same->SetStartType(kStartTime);
  same->SetStartTime(300);
  same->SetEndType(kEndTime);
  same->SetEndTime(1000);
  ASSERT_TRUE(Build());
  const std::string script = LoaderScript();
  EXPECT_NE(script.find("Push [\"bmsg0\", int 1]; SetVariable; Push [\"smsg0\"]; GetTime; Push [\"stm\"]; "
                        "GetVariable; Subtract; SetVariable"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("Push [int 1000]; GetTime; Push [\"stm\"]; GetVariable; Subtract; Push [\"smsg0\"]; "
                        "GetVariable; Subtract; Less2"),
            std::string::npos)
      << script;
  // The same kinds count the end from the start value as they stand.
  EXPECT_NE(script.find("Push [int 1300]; GetTime; Push [\"stm\"]; GetVariable; Subtract; Less2"), std::string::npos);
  EXPECT_EQ(script.find("smsg1"), std::string::npos);
}

}  // namespace messages_build_test
}  // namespace
