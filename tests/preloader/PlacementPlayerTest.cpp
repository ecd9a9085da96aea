// Where built movies show the display and the messages, played in a real player (Ruffle in
// Chromium): aligned to the document by their alignment words, whatever x and y the project
// holds, wholly on the stage at its edges, and a text of many lines placed by its lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/TextBlock.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/TextEffect.h"
#include "swf/ActionPush.h"
#include "swf/DoActionTag.h"
#include "swf/SimpleActions.h"
#include "swf/Twips.h"
#include "tests/preloader/DisplayTestSupport.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/support/PlayerRunner.h"
#include "tests/support/TestFonts.h"

namespace {
namespace placement_player_test {

constexpr int kTimeLimitMs = 180000;
constexpr int kStageWidth = 320;
constexpr int kStageHeight = 240;

// A box on the stage, in stage pixels.
struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
};

std::string Describe(const Box& b) {
  if (b.empty) return "nothing";
  return '(' + std::to_string(b.left) + "," + std::to_string(b.top) + ")-(" + std::to_string(b.right) + "," +
         std::to_string(b.bottom) + ")";
}

// The box of everything on the stage that differs from the white background, in stage pixels
// (the player shows the stage scaled to fit its 550 x 400 box, centred); where `columns` is
// given, of the stage's columns from its first up to its second only.
Box InkBox(const playertest::Image& image, int stageWidth = kStageWidth, int stageHeight = kStageHeight,
           std::pair<double, double> columns = {0.0, 1e9}) {
  const double scale = std::min(550.0 / stageWidth, 400.0 / stageHeight);
  const double left = (550.0 - stageWidth * scale) / 2;
  const double top = (400.0 - stageHeight * scale) / 2;
  Box box;
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  // The player letterboxes the stage: only whole pixels of the stage are looked at.
  for (int y = static_cast<int>(std::ceil(top)); y < static_cast<int>(top + stageHeight * scale) && y < image.height;
       ++y) {
    for (int x = static_cast<int>(std::ceil(left)); x < static_cast<int>(left + stageWidth * scale) && x < image.width;
         ++x) {
      const double column = (x - left) / scale;
      if (column < columns.first || column >= columns.second) continue;
      const uint8_t* p = image.At(x, y);
      if (p[0] > 230 && p[1] > 230 && p[2] > 230) continue;
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return box;
  box.empty = false;
  box.left = (x0 - left) / scale;
  box.top = (y0 - top) / scale;
  box.right = (x1 + 1 - left) / scale;
  box.bottom = (y1 + 1 - top) / scale;
  return box;
}

FontSpec Font(int32_t size) {
  FontSpec font;
  EXPECT_TRUE(font.SetFontByName(L"DejaVu Sans"));
  font.SetSize(size);
  return font;
}

class PlacementPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(playertest::PlayerUnavailableReason(), "");
    ASSERT_TRUE(testfonts::UseTestFonts());
  }

  projecttest::ScratchDir dir;
};

struct Placement {
  HAlign h;
  VAlign v;
};

// Classic Bar at 200 x 16 on a 320 x 240 stage, aligned to the document with x and y left at
// 0 (as a project file that gives none leaves them): its box is where the alignments put it,
// and a progress message and a load message aligned the same way stand wholly on the stage
// against the same edges.
TEST_F(PlacementPlayerTest, DisplaysAndMessagesStandWhereTheirAlignmentsPutThem) {
  const Placement placements[] = {
      {kHAlignRight, kVAlignBottom}, {kHAlignLeft, kVAlignTop}, {kHAlignCenter, kVAlignCenter}};
  std::vector<playertest::Movie> movies;
  std::vector<playertest::Capture> captures;
  for (size_t i = 0; i < std::size(placements); ++i) {
    const Placement& at = placements[i];
    for (int kind = 0; kind < 3; ++kind) {
      PreloaderData project;
      ASSERT_TRUE(project.SetTargetSize(kStageWidth, kStageHeight));
      project.SetTargetUrl(L"http://example.com/target.swf");
      project.SetTargetFps(30.0f);
      project.SetBackgroundColor(0xFFFFFF);
      project.SetPreviewMode(true, false);
      if (kind == 0) {
        PreloaderDisplay* display = displaytest::ShowDisplay(project, displaytest::Shipped("Bars/classic-bar.swf"));
        ASSERT_NE(display, nullptr);
        ASSERT_TRUE(display->SetWidth(200));
        ASSERT_TRUE(display->SetHeight(16));
        display->SetHAlign(at.h);
        display->SetVAlign(at.v);
        display->SetAlignToDoc(true);
        ASSERT_EQ(display->GetX(), 0);
        ASSERT_EQ(display->GetY(), 0);
      } else if (kind == 1) {
        auto message = std::make_unique<ProgressMessage>();
        message->SetFont(Font(16));
        message->SetText(L"Ready");
        message->SetHAlign(at.h);
        message->SetVAlign(at.v);
        message->SetAlignToDoc(true);
        project.InsertProgressMessage(std::move(message), 0);
      } else {
        auto message = std::make_unique<LoadMessage>();
        message->SetFont(Font(16));
        message->SetText(L"Wait");
        message->SetHAlign(at.h);
        message->SetVAlign(at.v);
        message->SetAlignToDoc(true);
        message->SetTextEffect(project.GetTextEffectLibrary().FindByName(L"None"));
        project.InsertLoadMessage(std::move(message), 0);
      }
      const std::string name = "placed-" + std::to_string(i) + "-" + std::to_string(kind);
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path(name + ".swf"), project, true)) << builder.GetError();
      movies.push_back({name, dir.Native(name + ".swf"), dir.Native(""), 20, kTimeLimitMs});
      movies.back().screenshot = dir.Native(name + ".png");
    }
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < std::size(placements); ++i) {
    const Placement& at = placements[i];
    for (int kind = 0; kind < 3; ++kind) {
      const playertest::MovieResult& result = run.results[i * 3 + static_cast<size_t>(kind)];
      ASSERT_EQ(result.error, "") << result.name;
      const Box box = InkBox(result.screenshot);
      if (const char* keep = std::getenv("PLENWICK_KEEP_SCREENSHOTS"); keep != nullptr && *keep != '\0')
        std::filesystem::copy_file(dir.Native(result.name + ".png"),
                                   std::filesystem::path(keep) / (result.name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
      ASSERT_FALSE(box.empty) << result.name << ": nothing shows";
      const std::string where = result.name + ": " + Describe(box);
      if (kind == 0) {
        // The bar's drawn box, exactly (its edges may be smoothed by a pixel).
        const double x = at.h == kHAlignLeft ? 0 : at.h == kHAlignCenter ? 60 : 120;
        const double y = at.v == kVAlignTop ? 0 : at.v == kVAlignCenter ? 112 : 224;
        EXPECT_NEAR(box.left, x, 1.0) << where;
        EXPECT_NEAR(box.top, y, 1.0) << where;
        EXPECT_NEAR(box.right, x + 200, 1.0) << where;
        EXPECT_NEAR(box.bottom, y + 16, 1.0) << where;
        continue;
      }
      // A text of 16 pixels: against the edge its alignments name, within a few pixels, and
      // wholly on the stage.
      EXPECT_GE(box.left, 0.0) << where;
      EXPECT_GE(box.top, 0.0) << where;
      EXPECT_LE(box.right, kStageWidth) << where;
      EXPECT_LE(box.bottom, kStageHeight) << where;
      if (at.h == kHAlignLeft) {
        EXPECT_LT(box.left, 6.0) << where;
      }
      if (at.h == kHAlignRight) {
        EXPECT_GT(box.right, kStageWidth - 6.0) << where;
      }
      if (at.h == kHAlignCenter) {
        EXPECT_NEAR((box.left + box.right) / 2, kStageWidth / 2, 4.0) << where;
      }
      if (at.v == kVAlignTop) {
        EXPECT_LT(box.top, 8.0) << where;
      }
      if (at.v == kVAlignBottom) {
        EXPECT_GT(box.bottom, kStageHeight - 8.0) << where;
      }
      if (at.v == kVAlignCenter) {
        EXPECT_NEAR((box.top + box.bottom) / 2, kStageHeight / 2, 4.0) << where;
      }
    }
  }
}

// Messages aligned to an edge of the document in real builds, shown while their target arrives
// slowly, on a stage the player shows pixel for pixel: each text stands against its edge and
// shows whole, as tall (or as wide) as the same text standing in the middle of the stage;
// descenders at the bottom, tall and accented letters at the top, every line of a text of many
// lines, with leading or without, right to left or left to right.
TEST_F(PlacementPlayerTest, MessagesAlignedToAnEdgeShowWhole) {
  constexpr int kWidth = 550, kHeight = 400;
  auto padding = std::make_unique<DoActionTag>();
  padding->AddAction(std::make_unique<ActionPush>(WideString(60000, L'x')));
  padding->AddAction(std::make_unique<ActionPop>());
  projecttest::WriteActionMovie(dir.Native("slow.swf"), kWidth * 20, kHeight * 20, 30.0f, 6, std::move(padding));
  struct Case {
    bool load;  // a load message; else a progress message
    const wchar_t* family;
    int32_t size, leading;
    const wchar_t* text;
    HAlign h;
    VAlign v;
  };
  const wchar_t* const kSixLines = L"Ab\ncd\nef\ngh\nij\npq";
  const wchar_t* const kThreeLines = L"\u00C9b\npy\nqg";
  const Case cases[] = {
      {true, L"DejaVu Sans", 24, 0, L"py", kHAlignCenter, kVAlignBottom},
      {false, L"DejaVu Sans", 24, 0, L"py", kHAlignCenter, kVAlignBottom},
      {true, L"DejaVu Sans", 24, 0, L"\u05E7\u05DA", kHAlignCenter, kVAlignBottom},
      {false, L"DejaVu Sans", 24, 0, L"\u05E7\u05DA", kHAlignCenter, kVAlignBottom},
      {false, L"DejaVu Sans", 20, 0, kSixLines, kHAlignCenter, kVAlignBottom},
      {true, L"DejaVu Sans", 20, 0, kSixLines, kHAlignCenter, kVAlignBottom},
      {false, L"FreeSerif", 30, 10, kThreeLines, kHAlignCenter, kVAlignBottom},
      {true, L"FreeSerif", 30, -5, kThreeLines, kHAlignCenter, kVAlignBottom},
      {false, L"DejaVu Sans", 24, 0, L"\u00C9\u00C5", kHAlignCenter, kVAlignTop},
      {true, L"DejaVu Sans", 37, 0, L"\u00C9py", kHAlignCenter, kVAlignTop},
      {false, L"FreeSerif", 30, 10, kThreeLines, kHAlignCenter, kVAlignTop},
      {false, L"DejaVu Sans", 24, 0, L"jxy", kHAlignLeft, kVAlignCenter},
      {true, L"DejaVu Sans", 24, 0, L"jxy", kHAlignRight, kVAlignCenter},
      {false, L"DejaVu Sans", 24, 0, L"\u05E7\u05DA", kHAlignRight, kVAlignCenter},
      {true, L"DejaVu Sans", 24, 0, L"\u05E7\u05DA", kHAlignLeft, kVAlignCenter},
  };
  // Each case, then the same text centred both ways.
  std::vector<playertest::Movie> movies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (const bool middle : {false, true}) {
      const Case& c = cases[i];
      PreloaderData project;
      ASSERT_TRUE(project.SetTargetSize(kWidth, kHeight));
      project.SetTargetUrl(dir.Path("slow.swf"));
      project.SetTargetFps(30.0f);
      project.SetBackgroundColor(0xFFFFFF);
      FontSpec font;
      ASSERT_TRUE(font.SetFontByName(c.family));
      font.SetSize(c.size);
      const HAlign h = middle ? kHAlignCenter : c.h;
      const VAlign v = middle ? kVAlignCenter : c.v;
      const auto set = [&](TextMessage& message) {
        message.SetFont(font);
        message.SetText(c.text);
        ASSERT_TRUE(message.SetLeading(c.leading));
        message.SetVAlign(v);
        message.SetAlignToDoc(true);
      };
      if (c.load) {
        auto message = std::make_unique<LoadMessage>();
        set(*message);
        message->SetHAlign(h);
        message->SetTextEffect(project.GetTextEffectLibrary().FindByName(L"None"));
        project.InsertLoadMessage(std::move(message), 0);
      } else {
        auto message = std::make_unique<ProgressMessage>();
        set(*message);
        message->SetHAlign(h);
        project.InsertProgressMessage(std::move(message), 0);
      }
      const std::string name = "edge-" + std::to_string(i) + (middle ? "-middle" : "");
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path(name + ".swf"), project, true)) << builder.GetError();
      movies.push_back({name, dir.Native(name + ".swf"), dir.Native(""), 20, kTimeLimitMs});
      movies.back().screenshot = dir.Native(name + ".png");
      movies.back().slowFile = "slow.swf";
      movies.back().slowFrames = 200;
    }
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const playertest::MovieResult& edge = run.results[2 * i];
    const playertest::MovieResult& middle = run.results[2 * i + 1];
    ASSERT_EQ(edge.error, "") << edge.name;
    ASSERT_EQ(middle.error, "") << middle.name;
    const Box at = InkBox(edge.screenshot, kWidth, kHeight);
    const Box whole = InkBox(middle.screenshot, kWidth, kHeight);
    const std::string where = edge.name + ": " + Describe(at) + ", in the middle " + Describe(whole);
    ASSERT_FALSE(at.empty) << where;
    ASSERT_FALSE(whole.empty) << where;
    // Against its edge (within the player's gutter and the glyphs' own side bearings), and cut
    // nowhere: the smoothing of a glyph's edge may take a row or column more or less where the
    // text stands at a fraction of a pixel.
    if (c.v == kVAlignBottom) {
      EXPECT_GT(at.bottom, kHeight - 4.0) << where;
    }
    if (c.v == kVAlignTop) {
      EXPECT_LT(at.top, 4.0) << where;
    }
    if (c.h == kHAlignLeft) {
      EXPECT_LT(at.left, 4.0) << where;
    }
    if (c.h == kHAlignRight) {
      EXPECT_GT(at.right, kWidth - 4.0) << where;
    }
    EXPECT_NEAR(at.bottom - at.top, whole.bottom - whole.top, 1.0) << where;
    EXPECT_NEAR(at.right - at.left, whole.right - whole.left, 1.0) << where;
  }
}

// Progress messages of one, two and six lines in real builds, shown while their target arrives
// slowly, each beside the same text as a load message aligned the same way (the progress
// message against the stage's left edge, the load message against its right): the drawn lines
// of both stand where the alignment puts them, the first line's top level with the load
// message's for top, the middle between the first line's top and the last one's bottom for
// centre, the last line's bottom for bottom, whether aligned to the document or by their own
// y. A progress text is as tall as the player lays its lines out (the lines lie its line step
// apart, the load message's letters a font size and the leading) and shows whole.
TEST_F(PlacementPlayerTest, ProgressMessagesOfManyLinesStandAsTheSameLoadMessages) {
  constexpr int kWidth = 550, kHeight = 240;
  auto padding = std::make_unique<DoActionTag>();
  padding->AddAction(std::make_unique<ActionPush>(WideString(60000, L'x')));
  padding->AddAction(std::make_unique<ActionPop>());
  projecttest::WriteActionMovie(dir.Native("slow.swf"), kWidth * 20, kHeight * 20, 30.0f, 6, std::move(padding));
  struct Case {
    VAlign v;
    bool toDocument;  // else placed by its own y
    int32_t y;
    int lines;  // of the text, each ended by `lineEnd`
    int32_t size, leading;
    const wchar_t* lineEnd;
  };
  const Case cases[] = {
      {kVAlignCenter, true, 0, 1, 24, 0, L"\n"},    {kVAlignCenter, true, 0, 2, 24, 0, L"\n"},
      {kVAlignCenter, true, 0, 6, 20, 0, L"\n"},    {kVAlignTop, true, 0, 1, 24, 0, L"\n"},
      {kVAlignTop, true, 0, 2, 24, 0, L"\n"},       {kVAlignTop, true, 0, 6, 20, 0, L"\n"},
      {kVAlignBottom, true, 0, 1, 24, 0, L"\n"},    {kVAlignBottom, true, 0, 2, 24, 0, L"\n"},
      {kVAlignBottom, true, 0, 6, 20, 0, L"\n"},    {kVAlignBottom, false, 200, 2, 24, 0, L"\n"},
      {kVAlignBottom, false, 200, 6, 20, 0, L"\n"}, {kVAlignCenter, true, 0, 3, 24, 8, L"\r"},
      {kVAlignCenter, true, 0, 2, 24, 0, L"\r\n"},
  };
  // A progress text's lines: a word, then the percent loaded; the load message shows a number
  // in its place (all digits are drawn as tall).
  const auto text = [](const Case& c, bool load) {
    WideString lines;
    for (int i = 0; i < c.lines; ++i) {
      if (i > 0) lines += c.lineEnd;
      if (c.lines == 1) lines += L"Loading ";
      lines += i % 2 == 0 && c.lines > 1 ? L"Loading" : load ? L"50%" : L"%percent%%";
    }
    return lines;
  };
  std::vector<playertest::Movie> movies;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    PreloaderData project;
    ASSERT_TRUE(project.SetTargetSize(kWidth, kHeight));
    project.SetTargetUrl(dir.Path("slow.swf"));
    project.SetTargetFps(30.0f);
    project.SetBackgroundColor(0xFFFFFF);
    const auto set = [&](TextMessage& message, bool load) {
      message.SetFont(Font(c.size));
      message.SetText(text(c, load));
      ASSERT_TRUE(message.SetLeading(c.leading));
      message.SetVAlign(c.v);
      message.SetAlignToDoc(c.toDocument);
      ASSERT_TRUE(message.SetX(load ? kWidth - 10 : 10));
      ASSERT_TRUE(message.SetY(c.y));
    };
    auto progress = std::make_unique<ProgressMessage>();
    set(*progress, false);
    progress->SetHAlign(kHAlignLeft);
    project.InsertProgressMessage(std::move(progress), 0);
    auto load = std::make_unique<LoadMessage>();
    set(*load, true);
    load->SetHAlign(kHAlignRight);
    load->SetTextEffect(project.GetTextEffectLibrary().FindByName(L"None"));
    project.InsertLoadMessage(std::move(load), 0);
    const std::string name = "lines-" + std::to_string(i);
    PreloaderBuilder builder;
    ASSERT_TRUE(builder.Build(dir.Path(name + ".swf"), project, true)) << builder.GetError();
    movies.push_back({name, dir.Native(name + ".swf"), dir.Native(""), 20, kTimeLimitMs});
    movies.back().screenshot = dir.Native(name + ".png");
    movies.back().slowFile = "slow.swf";
    movies.back().slowFrames = 200;
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const playertest::MovieResult& result = run.results[i];
    ASSERT_EQ(result.error, "") << result.name;
    if (const char* keep = std::getenv("PLENWICK_KEEP_SCREENSHOTS"); keep != nullptr && *keep != '\0')
      std::filesystem::copy_file(dir.Native(result.name + ".png"), std::filesystem::path(keep) / (result.name + ".png"),
                                 std::filesystem::copy_options::overwrite_existing);
    const Box progress = InkBox(result.screenshot, kWidth, kHeight, {0.0, kWidth / 2.0});
    const Box load = InkBox(result.screenshot, kWidth, kHeight, {kWidth / 2.0, kWidth});
    const std::string where = result.name + " (" + std::to_string(c.lines) + " lines, valign " + std::to_string(c.v) +
                              (c.toDocument ? "" : " by its own y") + "): progress " + Describe(progress) + ", load " +
                              Describe(load);
    ASSERT_FALSE(progress.empty) << where;
    ASSERT_FALSE(load.empty) << where;
    // Where the alignment puts the lines, within the smoothing of a glyph's edge and the
    // letters' own places rounded to pixels.
    if (c.v == kVAlignTop) {
      EXPECT_NEAR(progress.top, load.top, 1.5) << where;
    }
    if (c.v == kVAlignCenter) {
      EXPECT_NEAR((progress.top + progress.bottom) / 2, (load.top + load.bottom) / 2, 1.5) << where;
    }
    if (c.v == kVAlignBottom) {
      EXPECT_NEAR(progress.bottom, load.bottom, 1.5) << where;
    }
    // Whole: its lines lie the player's line step apart where the load message's lie a font
    // size and the leading apart; each CR and each LF begins a line in both (a CR LF two).
    const WideString shown = text(c, false);
    const auto lineEnds =
        std::count_if(shown.begin(), shown.end(), [](wchar_t ch) { return ch == L'\r' || ch == L'\n'; });
    const int64_t fontHeight = PixelsToWideTwips(c.size);
    const double step =
        static_cast<double>(TextBlock::EditTextLineStep(Font(c.size), fontHeight, PixelsToWideTwips(c.leading))) / 20;
    const double taller = static_cast<double>(lineEnds) * (step - c.size - c.leading);
    // Both boxes' edges may take a smoothed row more or less.
    EXPECT_NEAR(progress.bottom - progress.top, load.bottom - load.top + taller, 2.0) << where;
  }
}

}  // namespace placement_player_test
}  // namespace
