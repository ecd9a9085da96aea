// The program itself: it starts into its window, with the project it is given in the one window
// that appears, taking the toolkit's own options; a second start hands its document to the
// first and ends, and the first ends cleanly when the session asks it to, writing its
// preferences.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/XSession.h"

extern char** environ;

namespace {
namespace program_start_test {

const std::string kProgram = std::string(PLENWICK_BUNDLE_DIR) + "/bin/plenwick";

pid_t Start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The exit status, or -1 when the process has not ended in time (it is then killed).
int WaitFor(pid_t pid, int seconds) {
  int status = 0;
  if (testutil::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(seconds),
                          std::chrono::milliseconds(50)))
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

bool WaitForFile(const std::string& path, int seconds) {
  return testutil::WaitUntil([&] { return testutil::Exists(path); }, std::chrono::seconds(seconds),
                             std::chrono::milliseconds(50));
}

TEST(ProgramStart, ASecondStartHandsOverAndTheFirstEndsWhenAsked) {
  apptest::AppScratch scratch;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // No update server is asked during the test; the palette is open, which a quit must close
  // with the rest.
  std::filesystem::create_directories(scratch.Path("config/Plenwick"));
  ASSERT_TRUE(testutil::WriteFile(scratch.PreferencesFile(),
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n"
                                  "<bool key=\"check_software_updates\" value=\"false\" />\n"
                                  "<bool key=\"preloaders_window_visible\" value=\"true\" />\n</preferences>\n"));
  const pid_t first = Start({kProgram});
  ASSERT_GT(first, 0);
  // The first listens once its window is shown.
  const bool listening = WaitForFile(scratch.Path("run/plenwick/instance.socket"), 60);
  if (!listening) {
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    FAIL() << "the program did not open its window";
  }
  const pid_t second = Start({kProgram, scratch.Path("project.plw")});
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitFor(second, 30), 0);
  ASSERT_EQ(::kill(first, SIGTERM), 0);
  EXPECT_EQ(WaitFor(first, 30), 0);
  const std::string text = testutil::ReadFile(scratch.PreferencesFile());
  EXPECT_NE(text.find("app_path"), std::string::npos) << text;
  EXPECT_NE(text.find("key=\"preloaders_window_visible\" value=\"true\""), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("run/plenwick/instance.socket")));
}

// The toolkit's own options on the command line are taken, not refused: the program starts
// with them into its window (here on the platform the options name) and ends when asked.
TEST(ProgramStart, TheToolkitsOptionsAreTaken) {
  apptest::AppScratch scratch;
  std::filesystem::create_directories(scratch.Path("config/Plenwick"));
  ASSERT_TRUE(testutil::WriteFile(scratch.PreferencesFile(),
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n"
                                  "<bool key=\"check_software_updates\" value=\"false\" />\n</preferences>\n"));
  unsetenv("QT_QPA_PLATFORM");
  const pid_t pid = Start(
      {kProgram, "-platform", "offscreen", "-style", "fusion", "--reverse", "-name", "plenwick", "-session", "s1"});
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_GT(pid, 0);
  const bool listening = WaitForFile(scratch.Path("run/plenwick/instance.socket"), 60);
  if (!listening) {
    const int status = WaitFor(pid, 1);
    FAIL() << "the program did not open its window (status " << status << ")";
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

// Started with a project on a desktop: the one main window that appears holds the project from
// the first moment it shows (no empty "Untitled" window comes first, nor a second window later),
// and Ctrl+Q pressed once it shows ends the program.
TEST(ProgramStart, OneWindowAppearsWithTheProjectAndTakesItsKeys) {
  using testsupport::XSession;
  if (!XSession::ToolsInstalled()) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (tools/install-deps.sh)";
  XSession session;
  ASSERT_TRUE(session.Ready()) << session.Why();
  session.WriteQuietSettings();
  // A project whose display (the shipped library's Orbit) the Display page plays at once.
  const std::string project = session.Path("shown.plw");
  {
    PreloaderData data;
    ASSERT_TRUE(SaveProjectFile(Utf8ToWide(project), data, nullptr));
    std::string text = testutil::ReadFile(project);
    const std::string none = "<display enable=\"false\" />";
    const size_t at = text.find(none);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, none.size(),
                 "<display enable=\"true\" name=\"Orbit\" filename=\"orbit.swf\" width=\"64\" height=\"64\" "
                 "x=\"118\" y=\"68\" halign=\"center\" valign=\"center\" align_to_doc=\"true\" "
                 "rotate_type=\"normal\" skew0=\"0\" skew1=\"0\" fg_color=\"14254635\" bg_color=\"14538964\" />");
    ASSERT_TRUE(testutil::WriteFile(project, text));
  }
  const pid_t pid = session.Start({kProgram, project}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
  ASSERT_GT(pid, 0);
  // Every main window that shows, and the name each had when first seen.
  std::vector<std::pair<std::string, std::string>> seen;
  const auto look = [&] {
    std::string found;
    if (!session.Tool({"search", "--onlyvisible", "--name", "^Plenwick: "}, &found)) return;
    std::istringstream ids(found);
    for (std::string id; std::getline(ids, id);) {
      if (id.empty()) continue;
      bool known = false;
      for (const auto& s : seen) known = known || s.first == id;
      std::string name;
      if (!known && session.Tool({"getwindowname", id}, &name)) seen.emplace_back(id, name);
    }
  };
  ASSERT_TRUE(XSession::WaitUntil(
      [&] {
        look();
        return !seen.empty();
      },
      90))
      << "no main window";
  const std::string window = seen.front().first;
  EXPECT_NE(seen.front().second.find("shown.plw"), std::string::npos)
      << "the first window showed " << seen.front().second;
  // The window takes the keyboard as soon as it is there: Ctrl+Q then quits.
  ASSERT_TRUE(session.Focus(window));
  for (int i = 0; i < 20; ++i) {
    look();
    XSession::WaitUntil([] { return false; }, 0.05);
  }
  EXPECT_EQ(seen.size(), 1u) << "another window: " << seen.back().second;
  session.Keys({"ctrl+q"});
  const int status = session.WaitForExit(pid, 60);
  if (status != 0) {
    session.Screenshot(session.Path("failure.png"));
    std::cerr << testutil::ReadFile(session.Path("plenwick.log")) << "\n";
  }
  EXPECT_EQ(status, 0) << "Ctrl+Q did not end the program";
}

}  // namespace program_start_test
}  // namespace
