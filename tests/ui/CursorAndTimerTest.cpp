// The busy cursor and timers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <chrono>

#include "UiTestSupport.h"
#include "host/ui/Application.h"
#include "tests/support/WaitUntil.h"
#include "ui/DialogWindow.h"

namespace {

// The test expects no override cursor both before and after it runs, so a cursor left set by any
// earlier test makes it fail.
TEST(Cursor, TheWatchIsShownWhileAWaitCursorLivesAndOneArrowUndoesIt) {
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  {
    WaitCursor busy;
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // SetWatchCursor still reports success while the WaitCursor is alive, yet the single scope
    // exit below clears the cursor completely.
    EXPECT_TRUE(SetWatchCursor());  // not a stack
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(host::ui::IsWatchCursorShown());
}

// Runs the event loop until the condition holds or the time has passed.
template <typename F>
bool WaitFor(F done, int ms = 2000) {
  // Checks `done` through testutil::WaitUntil, processing Qt events for up to 10 ms between checks
  // so timers can fire; the result says whether `done` held before `ms` ran out.
  return testutil::WaitUntil(done, std::chrono::milliseconds(ms),
                             [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

TEST(TimerTest, FiresOnceOrRepeatedlyUntilStopped) {
  int once = 0, repeated = 0;
  host::ui::Timer single([&] { ++once; });
  host::ui::Timer repeating([&] { ++repeated; });
  // A second argument of 0 gives a single shot and 5 repeats every 5 ms; the single timer reports
  // not running after its one call.
  EXPECT_TRUE(single.Start(5, 0));
  EXPECT_TRUE(repeating.Start(5, 5));
  EXPECT_TRUE(WaitFor([&] { return once == 1 && repeated >= 3; }));
  repeating.Stop();
  EXPECT_FALSE(repeating.IsRunning());
  EXPECT_FALSE(single.IsRunning());
  const int stoppedAt = repeated;
  // The condition never holds, so this only pumps events for 60 ms to show that no tick arrives
  // after Stop.
  WaitFor([] { return false; }, 60);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeated, stoppedAt);
  EXPECT_FALSE(single.Start(-1, 0));
}

}  // namespace
