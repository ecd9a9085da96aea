// The player's window for a stage: the stage's size when the screen holds it, scaled down
// with its proportions when it doesn't, always inside the screen's free area.
#include <gtest/gtest.h>

#include <QRect>

#include "host/web/StageWindow.h"

namespace {

TEST(StageWindow, TheStageIsScaledDownToFitTheScreenAndCentredOnIt) {
  const struct {
    int width, height;
    QRect free, window;
  } cases[] = {
      {550, 400, QRect(0, 0, 1024, 600), QRect(237, 100, 550, 400)},     // fits: its own size
      {640, 800, QRect(0, 0, 1024, 576), QRect(282, 0, 460, 576)},       // too tall: 0.72 of it
      {2000, 500, QRect(0, 24, 1000, 576), QRect(0, 187, 1000, 250)},    // too wide, below a panel
      {1024, 576, QRect(0, 0, 1024, 576), QRect(0, 0, 1024, 576)},       // exactly the screen
      {3000, 3000, QRect(100, 50, 800, 600), QRect(200, 50, 600, 600)},  // a screen not at 0, 0
      {0, 400, QRect(0, 0, 1024, 600), QRect()},                         // no stage
      {550, 400, QRect(), QRect()},                                      // no screen
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const QRect window = host::web::StageWindowOnScreen(c.width, c.height, c.free);
    EXPECT_EQ(window, c.window);
    if (!window.isNull()) {
      EXPECT_TRUE(c.free.contains(window));
    }
  }
}

}  // namespace
