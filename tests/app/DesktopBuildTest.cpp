// Long builds in the real program on an X server with a window manager, as a person meets
// them: a large merged target compressed into the preloader. While it builds, the window
// repaints what another window covered, the build's window shows how far it has got, Escape
// stops it with the earlier movie unchanged and nothing beside it, and a quit asked for during
// a build stops the build and ends the program. A builder that crashes leaves the window open
// with its project and the edits made to it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/XSession.h"

namespace {

namespace fs = std::filesystem;
using testsupport::XSession;

const std::string kProgram = std::string(PLENWICK_BUNDLE_DIR) + "/bin/plenwick";
// Generous: the machine may be loaded.
constexpr double kLong = 90;
// The colour of the window that covers the program's.
constexpr uint32_t kCoverColour = 0xFF00FF;

using testutil::ReadFile;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool Holds(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

class DesktopBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XSession::ToolsInstalled()) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (tools/install-deps.sh)";
    session_ = std::make_unique<XSession>();
    ASSERT_TRUE(session_->Ready()) << session_->Why();
    session_->WriteQuietSettings();
    fs::create_directories(session_->Path("out"));
  }
  void TearDown() override {
    if (HasFailure() && session_ && session_->Ready()) {
      session_->Screenshot(session_->Path("failure.png"));
      std::cerr << "plenwick's output:\n" << ReadFile(session_->Path("plenwick.log")) << "\n";
    }
    session_.reset();
  }
  // A project that merges the target into a compressed preloader.
  std::string WriteProject(const std::string& name, const std::string& target) {
    PreloaderData project;
    project.SetTargetType(kTargetMerge);
    project.SetTargetUrl(Utf8ToWide(target));
    project.SetCompress(true);
    const std::string path = session_->Path(name);
    EXPECT_TRUE(SaveProjectFile(Utf8ToWide(path), project, nullptr));
    return path;
  }
  std::string Start(const std::string& project, const std::string& bundle = PLENWICK_BUNDLE_DIR) {
    pid_ = session_->Start({kProgram, project}, {{"PLENWICK_BUNDLE", bundle}});
    EXPECT_GT(pid_, 0);
    main_ = session_->WaitForWindow("^Plenwick: .*" + fs::path(project).filename().string(), kLong);
    EXPECT_FALSE(main_.empty()) << "no main window";
    return main_;
  }
  std::string ActiveWindow() {
    std::string active;
    session_->Tool({"getactivewindow"}, &active);
    return active;
  }
  std::string WindowName(const std::string& window) {
    std::string name;
    session_->Tool({"getwindowname", window}, &name);
    return name;
  }
  Rect Geometry(const std::string& window) {
    std::string out;
    Rect r;
    if (!session_->Tool({"getwindowgeometry", "--shell", window}, &out)) return r;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const int value = std::atoi(line.c_str() + eq + 1);
      if (key == "X") r.x = value;
      if (key == "Y") r.y = value;
      if (key == "WIDTH") r.width = value;
      if (key == "HEIGHT") r.height = value;
    }
    return r;
  }
  // Ctrl+B in the main window, the output typed into the Save chooser, and the old file
  // replaced when the chooser asks.
  void ChooseOutput(const std::string& output, bool exists) {
    ASSERT_TRUE(session_->Focus(main_));
    ASSERT_TRUE(session_->Keys({"ctrl+b"}));
    std::string chooser;
    ASSERT_TRUE(XSession::WaitUntil(
        [&] {
          chooser = ActiveWindow();
          return !chooser.empty() && chooser != main_;
        },
        30))
        << "no chooser";
    ASSERT_TRUE(session_->Keys({"ctrl+a"}));
    ASSERT_TRUE(session_->Type(output));
    ASSERT_TRUE(session_->Keys({"Return"}));
    if (!exists) return;
    std::string question;
    ASSERT_TRUE(XSession::WaitUntil(
        [&] {
          question = ActiveWindow();
          return !question.empty() && question != main_ && question != chooser;
        },
        30))
        << "the chooser did not ask to replace the file";
    ASSERT_TRUE(session_->Keys({"alt+y"}));
  }

  std::unique_ptr<XSession> session_;
  pid_t pid_ = -1;
  std::string main_;
};

TEST_F(DesktopBuildTest, ALongBuildKeepsTheWindowAliveAndEscapeOrQuitStopsIt) {
  // A target of 300 megabytes that do not compress: its compression alone takes seconds.
  const std::string target = session_->Path("large.swf");
  apptest::WriteLargeMovie(target, 300);
  const std::string project = WriteProject("large.plw", target);
  const std::string output = session_->Path("out/movie.swf");
  std::ofstream(output) << "earlier";
  ASSERT_FALSE(Start(project).empty());
  const std::string temporary = session_->Path("run/plenwick");
  const std::vector<std::string> temporariesBefore = testutil::ListNames(temporary);

  ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, true));
  const std::string progress = session_->WaitForWindow("^Building", 30);
  ASSERT_FALSE(progress.empty()) << "the build shows no progress";
  std::set<std::string> states;
  const auto note = [&] {
    const std::string title = WindowName(progress);
    if (!title.empty()) states.insert(title);
  };
  note();

  // Covered by another window and uncovered again, the main window shows what it showed.
  const Rect window = Geometry(main_);
  const Rect dialog = Geometry(progress);
  ASSERT_GT(window.width, 0);
  const XSession::Image before = session_->Capture();
  ASSERT_GT(before.width, 0);
  session_->Screenshot(session_->Path("progress-1.png"));
  const pid_t cover = session_->Start(
      {"xmessage", "-geometry", "1280x1024+0+0", "-bg", "magenta", "-fg", "magenta", "-center", "covering"});
  ASSERT_GT(cover, 0);
  ASSERT_FALSE(session_->WaitForWindow("^xmessage$", 30).empty()) << "nothing covered the window";
  ASSERT_TRUE(XSession::WaitUntil(
      [&] {
        const XSession::Image now = session_->Capture();
        return now.width > 0 && now.At(window.x + window.width / 2, window.y + 5) == kCoverColour;
      },
      20))
      << "the cover did not show";
  note();
  session_->Screenshot(session_->Path("covered.png"));
  ::kill(cover, SIGTERM);
  EXPECT_NE(session_->WaitForExit(cover, 20), -1);
  // Every pixel of the main window outside the build's window (and its frame) is as before.
  const auto outsideDialog = [&](int x, int y) {
    return !(x >= dialog.x - 40 && y >= dialog.y - 60 && x < dialog.x + dialog.width + 40 &&
             y < dialog.y + dialog.height + 40);
  };
  int differing = 0;
  const bool repainted = XSession::WaitUntil(
      [&] {
        const XSession::Image after = session_->Capture();
        if (after.width != before.width) return false;
        differing = 0;
        for (int y = window.y; y < window.y + window.height && y < after.height; ++y)
          for (int x = window.x; x < window.x + window.width && x < after.width; ++x)
            if (outsideDialog(x, y) && after.At(x, y) != before.At(x, y)) ++differing;
        return differing == 0;
      },
      5);
  session_->Screenshot(session_->Path("uncovered.png"));
  EXPECT_TRUE(repainted) << differing << " pixels of the main window were not painted again";

  // The build's window tells the steps as they come.
  XSession::WaitUntil(
      [&] {
        note();
        return states.size() >= 2;
      },
      60);
  session_->Screenshot(session_->Path("progress-2.png"));
  EXPECT_GE(states.size(), 2u) << (states.empty() ? std::string() : *states.begin());
  for (const std::string& state : states) EXPECT_EQ(state.rfind("Building \u201Cmovie.swf\u201D", 0), 0u) << state;
  ASSERT_FALSE(session_->WaitForWindow("^Building", 1).empty()) << "the build ended before Escape";

  // Escape stops it within a moment, the earlier movie unchanged and nothing beside it.
  ASSERT_TRUE(session_->Focus(progress));
  ASSERT_TRUE(session_->Keys({"Escape"}));
  EXPECT_TRUE(session_->WaitUntilNoWindow("^Building", 10)) << "Escape did not stop the build";
  EXPECT_EQ(ReadFile(output), "earlier");
  EXPECT_EQ(testutil::ListNames(session_->Path("out")), std::vector<std::string>{"movie.swf"});
  EXPECT_EQ(testutil::ListNames(temporary), temporariesBefore);
  EXPECT_TRUE(session_->Running(pid_));
  // No message follows a cancelled build: the main window has the keys.
  EXPECT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 10));

  // Quit during a build stops the build and ends the program; the movie stays as it was.
  ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, true));
  const std::string again = session_->WaitForWindow("^Building", 30);
  ASSERT_FALSE(again.empty()) << "the second build shows no progress";
  ASSERT_TRUE(session_->Focus(again));
  ASSERT_TRUE(session_->Keys({"ctrl+q"}));
  EXPECT_EQ(session_->WaitForExit(pid_, kLong), 0);
  EXPECT_EQ(ReadFile(output), "earlier");
  EXPECT_EQ(testutil::ListNames(session_->Path("out")), std::vector<std::string>{"movie.swf"});
}

// The builder crashes (a stand-in in a bundle of the test's own aborts as soon as it starts):
// the window says the build failed and stays, with the project and its unsaved edit, which a
// save then writes.
TEST_F(DesktopBuildTest, ABuilderThatCrashesLeavesTheWindowAndTheEdits) {
  const std::string bundle = session_->Path("Plenwick.app");
  fs::create_directories(bundle + "/bin");
  fs::create_directory_symlink(std::string(PLENWICK_BUNDLE_DIR) + "/Resources", bundle + "/Resources");
  {
    std::ofstream builder(bundle + "/bin/build-preloader");
    builder << "#!/bin/sh\necho 'step Writing the messages'\nkill -ABRT $$\n";
  }
  ::chmod((bundle + "/bin/build-preloader").c_str(), 0755);
  const std::string target = session_->Path("target.swf");
  apptest::WriteMovie(target, 400, 300, 24);
  const std::string project = WriteProject("edited.plw", target);
  ASSERT_FALSE(Start(project, bundle).empty());
  ASSERT_TRUE(session_->Focus(main_));

  // An edit: a new load message on the Message page.
  ASSERT_TRUE(session_->Keys({"alt+m"}));
  ASSERT_TRUE(session_->Tool({"mousemove", "--window", main_, "600", "108"}) && session_->Tool({"click", "1"}));
  ASSERT_TRUE(XSession::WaitUntil([&] { return WindowName(main_).find('*') != std::string::npos; }, 20))
      << "Add made no message";

  const std::string output = session_->Path("out/movie.swf");
  ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, false));
  std::string message;
  ASSERT_TRUE(XSession::WaitUntil(
      [&] {
        message = ActiveWindow();
        return !message.empty() && message != main_ && WindowName(message).find("Building") == std::string::npos;
      },
      30))
      << "no message said the build failed";
  session_->Screenshot(session_->Path("crashed.png"));
  ASSERT_TRUE(session_->Keys({"Return"}));
  ASSERT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 20));
  EXPECT_TRUE(session_->Running(pid_));
  EXPECT_NE(WindowName(main_).find('*'), std::string::npos) << "the edit is gone";
  EXPECT_TRUE(testutil::ListNames(session_->Path("out")).empty());

  ASSERT_TRUE(session_->Keys({"ctrl+s"}));
  EXPECT_TRUE(XSession::WaitUntil([&] { return WindowName(main_).find('*') == std::string::npos; }, 20));
  EXPECT_NE(ReadFile(project).find("<load_message "), std::string::npos) << ReadFile(project);
  ASSERT_TRUE(session_->Keys({"ctrl+q"}));
  EXPECT_EQ(session_->WaitForExit(pid_, kLong), 0);
}

}  // namespace
