// The program's modal dialogs on a real X server with a window manager, used by mouse and keys
// as a person uses them: a dialog closed leaves the main window taking clicks, a dialog the
// window manager lost (unmapped behind the program's back) is shown again instead of leaving
// the program waiting on a window nobody can see, and the palette takes the focus and Quit's key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/XSession.h"

namespace {
namespace desktop_dialogs_test {

namespace fs = std::filesystem;
using testsupport::XSession;

const std::string kProgram = std::string(PLENWICK_BUNDLE_DIR) + "/bin/plenwick";
// Generous: the machine may be loaded.
constexpr double kLong = 90;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class DesktopDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XSession::ToolsInstalled()) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (tools/install-deps.sh)";
    session_ = std::make_unique<XSession>();
    ASSERT_TRUE(session_->Ready()) << session_->Why();
    session_->WriteQuietSettings();
    pid_ = session_->Start({kProgram}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
    ASSERT_GT(pid_, 0);
    main_ = session_->WaitForWindow("Plenwick: Untitled", kLong);
    ASSERT_FALSE(main_.empty()) << "no main window";
    ASSERT_TRUE(session_->Focus(main_));
  }
  void TearDown() override {
    if (HasFailure() && session_ && session_->Ready()) {
      session_->Screenshot(session_->Path("failure.png"));
      std::cerr << "plenwick's output:\n" << ReadFile(session_->Path("plenwick.log")) << "\n";
    }
    session_.reset();
  }
  // A click at a point of the main window (from its top left corner, below the title bar).
  bool Click(int x, int y) {
    return session_->Tool({"mousemove", "--window", main_, std::to_string(x), std::to_string(y)}) &&
           session_->Tool({"click", "1"});
  }
  // Quits by keys; the status the program ended with.
  int Quit() {
    session_->Focus(main_);
    session_->Keys({"ctrl+q"});
    return session_->WaitForExit(pid_, kLong);
  }

  std::unique_ptr<XSession> session_;
  pid_t pid_ = -1;
  std::string main_;
};

// Where the Message page's controls stand in the main window.
constexpr int kAddX = 600, kAddY = 108, kPropertiesX = 490, kPropertiesY = 369;

// The Effect Properties window closed by Escape or by its Close button: the main window takes
// clicks again, so Properties… opens the window a second time.
TEST_F(DesktopDialogsTest, AfterEffectPropertiesTheMainWindowTakesClicks) {
  // The Message page, a new message, its effect Fade In (by the effect's letter).
  ASSERT_TRUE(session_->Keys({"alt+m"}));
  ASSERT_TRUE(Click(kAddX, kAddY));
  ASSERT_TRUE(XSession::WaitUntil(
      [&] {
        std::string name;
        session_->Tool({"getwindowname", main_}, &name);
        return name.find('*') != std::string::npos;
      },
      20))
      << "Add made no message";
  ASSERT_TRUE(session_->Keys({"alt+c", "F"}));
  // Closed by Escape, then by the close box (the window manager's Alt+F4): each time the window
  // opens again.
  for (const char* close : {"Escape", "alt+F4", "Escape"}) {
    SCOPED_TRACE(close);
    ASSERT_TRUE(Click(kPropertiesX, kPropertiesY));
    const std::string properties = session_->WaitForWindow("^Effect Properties$", 30);
    ASSERT_FALSE(properties.empty()) << "Properties… opened no window";
    ASSERT_TRUE(session_->Focus(properties));
    ASSERT_TRUE(session_->Keys({close}));
    ASSERT_TRUE(session_->WaitUntilNoWindow("^Effect Properties$", 30)) << "the window did not close";
  }
  // The changed project would be asked about on quitting: the session ends the program.
  EXPECT_TRUE(session_->Running(pid_));
}

// A modal dialog the window manager has lost (unmapped while the program holds it shown) is
// shown again, takes its keys, and leaves the main window working after it closes.
TEST_F(DesktopDialogsTest, ALostModalDialogIsShownAgain) {
  ASSERT_TRUE(session_->Keys({"alt+h", "a"}));
  const std::string about = session_->WaitForWindow("^About Plenwick$", 30);
  ASSERT_FALSE(about.empty()) << "Help > About opened no window";
  ASSERT_TRUE(session_->Tool({"windowunmap", about}));
  EXPECT_TRUE(session_->WaitUntilNoWindow("^About Plenwick$", 5));
  const std::string again = session_->WaitForWindow("^About Plenwick$", 40);
  ASSERT_FALSE(again.empty()) << "the unmapped dialog stayed unseen";
  ASSERT_TRUE(session_->Focus(again));
  ASSERT_TRUE(session_->Keys({"Escape"}));
  ASSERT_TRUE(session_->WaitUntilNoWindow("^About Plenwick$", 30)) << "the dialog did not close";
  EXPECT_EQ(Quit(), 0);
}

// Window > Preloaders brings the palette up with the keyboard's focus, and Ctrl+Q pressed there
// quits the program as it does in the main window.
TEST_F(DesktopDialogsTest, ThePaletteTakesTheFocusAndCtrlQQuitsFromIt) {
  ASSERT_TRUE(session_->Keys({"alt+w", "r"}));
  const std::string palette = session_->WaitForWindow("^Preloaders", 30);
  ASSERT_FALSE(palette.empty()) << "Window > Preloaders showed no palette";
  EXPECT_TRUE(XSession::WaitUntil(
      [&] {
        std::string active;
        return session_->Tool({"getactivewindow"}, &active) && active == palette;
      },
      20))
      << "the palette did not get the focus";
  ASSERT_TRUE(session_->Focus(palette));
  ASSERT_TRUE(session_->Keys({"ctrl+q"}));
  EXPECT_EQ(session_->WaitForExit(pid_, kLong), 0);
}

}  // namespace desktop_dialogs_test
}  // namespace
