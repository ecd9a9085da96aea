// Where built movies show the display and the messages, played in a real player (Ruffle in
// Chromium): aligned to the document by their alignment words, whatever x and y the project
// holds, and wholly on the stage at its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/TextEffect.h"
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
// (the player shows the stage scaled to fit its 550 x 400 box, centred).
Box InkBox(const playertest::Image& image) {
  const double scale = std::min(550.0 / kStageWidth, 400.0 / kStageHeight);
  const double left = (550.0 - kStageWidth * scale) / 2;
  const double top = (400.0 - kStageHeight * scale) / 2;
  Box box;
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  // The player letterboxes the stage: only whole pixels of the stage are looked at.
  for (int y = static_cast<int>(std::ceil(top)); y < static_cast<int>(top + kStageHeight * scale) && y < image.height;
       ++y) {
    for (int x = static_cast<int>(std::ceil(left)); x < static_cast<int>(left + kStageWidth * scale) && x < image.width;
         ++x) {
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

}  // namespace placement_player_test
}  // namespace
