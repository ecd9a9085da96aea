// Long builds in the real program on an X server with a window manager, as a person meets
// them: a large merged target compressed into the preloader. While it builds, the window
// repaints what another window covered, the build's window shows how far it has got, Escape
// stops it with the earlier movie unchanged and nothing beside it, and a quit asked for during
// a build stops the build and ends the program. A builder that crashes leaves the window open
// with its project and the edits made to it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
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
// The inflated size of the compressed target whose reading takes seconds.
constexpr int kPackedMegabytes = 400;

using testutil::ReadFile;
using Clock = std::chrono::steady_clock;

// A compressed movie of `megabytes` DefineBinaryData tags of a megabyte each, of text of
// sixteen letters in no order: it inflates slowly for its size. The data of each tag is the same
// stretch of deflated bytes, flushed so that it stands alone, so the file is written quickly.
void WriteCompressedMovie(const std::string& path, int megabytes) {
  constexpr uint32_t kBlock = 1u << 20;
  const auto le16 = [](std::string& out, uint32_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
  };
  const auto le32 = [&](std::string& out, uint32_t v) {
    le16(out, v);
    le16(out, v >> 16);
  };
  // After the eight bytes of signature, version and length: the stage (0..11000 x 0..8000
  // twips), 12 fps, one frame, FileAttributes and the background.
  std::string head = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, static_cast<char>(0xA0), 0x00};
  le16(head, 12 << 8);
  le16(head, 1);
  le16(head, 69 << 6 | 4);
  le32(head, 0);
  le16(head, 9 << 6 | 3);
  head += std::string(3, static_cast<char>(0xFF));
  std::string tail;
  le16(tail, 1 << 6);  // ShowFrame
  le16(tail, 0);       // End
  std::string block(kBlock, 'a');
  uint32_t state = 12345;
  for (char& c : block) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>('a' + (state >> 27 & 15));
  }
  // Raw deflate of a piece on its own, ending on a byte (Z_FULL_FLUSH) or as the last (Z_FINISH).
  const auto deflated = [](const std::string& piece, int flush) {
    z_stream zs{};
    deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, piece.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    zs.avail_in = static_cast<uInt>(piece.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, flush);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  };
  const auto adlerOf = [](uLong adler, const std::string& piece) {
    return adler32(adler, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
  };
  const std::string blockBytes = deflated(block, Z_FULL_FLUSH);
  const uLong blockAdler = adlerOf(adler32(0, nullptr, 0), block);
  uLong adler = adlerOf(adler32(0, nullptr, 0), head);
  std::string body = deflated(head, Z_FULL_FLUSH);
  uint64_t length = 8 + head.size() + tail.size();
  for (int m = 0; m < megabytes; ++m) {
    // The tag's header, id and reserved bytes.
    std::string tag;
    le16(tag, 87 << 6 | 0x3F);
    le32(tag, kBlock + 6);
    le16(tag, static_cast<uint32_t>(m + 1));
    le32(tag, 0);
    body += deflated(tag, Z_FULL_FLUSH);
    body += blockBytes;
    adler = adler32_combine(adlerOf(adler, tag), blockAdler, kBlock);
    length += tag.size() + kBlock;
  }
  adler = adlerOf(adler, tail);
  body += deflated(tail, Z_FINISH);
  for (int shift = 24; shift >= 0; shift -= 8) body += static_cast<char>(adler >> shift);
  ASSERT_LT(length, uint64_t{1} << 31);
  std::string start = "CWS";
  start += static_cast<char>(8);
  le32(start, static_cast<uint32_t>(length));
  start += "\x78\x01";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(start.data(), static_cast<std::streamsize>(start.size()));
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Whether a builder that the program started still runs.
bool BuilderRunning(pid_t program) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ..."
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == program && line.substr(open + 1, close - open - 1) == "build-preloader") return true;
  }
  return false;
}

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
  std::string ActiveWindow() { return session_->ActiveWindow(); }
  std::string WindowName(const std::string& window) { return session_->WindowName(window); }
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
  // replaced when the chooser asks (with `key`, once the question could be read).
  void ChooseOutput(const std::string& output, bool exists, const std::string& key = "alt+y") {
    std::string chooser;
    ASSERT_NO_FATAL_FAILURE(OpenChooser(output, chooser));
    ASSERT_TRUE(session_->Keys({"Return"}));
    if (!exists) return;
    std::string question;
    ASSERT_NO_FATAL_FAILURE(WaitForQuestion(chooser, question));
    ASSERT_NO_FATAL_FAILURE(Answer(question, key));
  }
  // Ctrl+B in the main window and the output typed into the Save chooser, which has the focus.
  void OpenChooser(const std::string& output, std::string& chooser) {
    ASSERT_TRUE(session_->Focus(main_));
    ASSERT_TRUE(session_->Keys({"ctrl+b"}));
    ASSERT_TRUE(XSession::WaitUntil(
        [&] {
          chooser = ActiveWindow();
          return !chooser.empty() && chooser != main_;
        },
        30))
        << "no chooser";
    ASSERT_TRUE(session_->Keys({"ctrl+a"}));
    ASSERT_TRUE(session_->Type(output));
  }
  // The chooser's question whether to replace the file, once it has the focus.
  void WaitForQuestion(const std::string& chooser, std::string& question) {
    ASSERT_TRUE(XSession::WaitUntil(
        [&] {
          question = ActiveWindow();
          return !question.empty() && question != main_ && question != chooser;
        },
        30))
        << "the chooser did not ask to replace the file";
  }
  // Answers the question with the key as a person who has read it does, once it has been shown
  // a moment; pressed again while the question is still there (a loaded machine may take longer
  // to let it take keys).
  void Answer(const std::string& question, const std::string& key) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    for (int press = 0; press < 20; ++press) {
      ASSERT_TRUE(session_->Keys({key}));
      if (XSession::WaitUntil([&] { return ActiveWindow() != question; }, 3)) return;
    }
    FAIL() << "the question took no " << key;
  }
  // Where the builds write: out/movie.swf.
  std::string Output() const { return session_->Path("out/movie.swf"); }
  // The program started on a project that merges a target of the megabytes, which do not
  // compress (the build takes seconds), with an earlier movie of the bytes at Output().
  void StartOnLargeTarget(int megabytes, const std::string& earlier) {
    const std::string target = session_->Path("large.swf");
    apptest::WriteLargeMovie(target, megabytes);
    const std::string project = WriteProject("large.plw", target);
    ASSERT_TRUE(testutil::WriteFile(Output(), earlier));
    ASSERT_FALSE(Start(project).empty());
  }
  // The quit key, pressed during a build, stops it and ends the program: the earlier movie is
  // as it was and nothing is left beside it.
  void QuitKeyEndsTheBuild(const std::string& earlier) {
    ASSERT_TRUE(session_->Keys({"ctrl+q"}));
    EXPECT_EQ(session_->WaitForExit(pid_, 30), 0) << "the quit key did not end the program";
    // Compared whole, but not printed: a movie that replaced it would fill the log.
    EXPECT_TRUE(ReadFile(Output()) == earlier) << "the movie was replaced";
    EXPECT_EQ(testutil::ListNames(session_->Path("out")), std::vector<std::string>{"movie.swf"});
  }

  std::unique_ptr<XSession> session_;
  pid_t pid_ = -1;
  std::string main_;
};

TEST_F(DesktopBuildTest, ALongBuildKeepsTheWindowAliveAndEscapeOrQuitStopsIt) {
  // A target of 300 megabytes that do not compress: its compression alone takes seconds.
  ASSERT_NO_FATAL_FAILURE(StartOnLargeTarget(300, "earlier"));
  const std::string output = Output();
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
  // Every pixel of the main window outside the build's window (and its frame) is as before. The
  // build's window widens as a step's longer title comes: where it stands is read again.
  Rect shown = dialog;
  const auto outsideDialog = [&](int x, int y) {
    return !(x >= shown.x - 40 && y >= shown.y - 60 && x < shown.x + shown.width + 40 &&
             y < shown.y + shown.height + 40);
  };
  int differing = 0;
  const bool repainted = XSession::WaitUntil(
      [&] {
        const XSession::Image after = session_->Capture();
        if (after.width != before.width) return false;
        if (const Rect now = Geometry(progress); now.width > 0) shown = now;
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

// An Escape pressed as a build starts stops it, before the build's window is shown or has the
// focus too: the earlier movie stays byte for byte, nothing is left beside it, and no message
// follows.
TEST_F(DesktopBuildTest, AnEscapeAsTheBuildStartsStopsIt) {
  // A target of 100 megabytes that do not compress: the build takes seconds.
  const std::string earlier = std::string("FWS earlier movie\0\xFF\n", 21);
  ASSERT_NO_FATAL_FAILURE(StartOnLargeTarget(100, earlier));
  const std::string output = Output();

  for (const int delayMs : {200, 400}) {
    SCOPED_TRACE("Escape " + std::to_string(delayMs) + " ms after the build was confirmed");
    ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, true));
    const auto confirmed = Clock::now();
    ASSERT_TRUE(XSession::WaitUntil([&] { return BuilderRunning(pid_); }, 30)) << "no build started";
    // The key goes to the program: the window manager has given one of its windows the focus
    // again once the chooser went (a loaded machine may take a moment over that).
    ASSERT_TRUE(XSession::WaitUntil(
        [&] {
          const std::string active = ActiveWindow();
          return active == main_ || WindowName(active).rfind("Building", 0) == 0;
        },
        30))
        << "the program's windows have no focus";
    std::this_thread::sleep_until(confirmed + std::chrono::milliseconds(delayMs));
    ASSERT_TRUE(session_->Keys({"Escape"}));
    const bool stopped = XSession::WaitUntil([&] { return !BuilderRunning(pid_); }, kLong);
    session_->Screenshot(session_->Path("escape-" + std::to_string(delayMs) + ".png"));
    ASSERT_TRUE(stopped) << "the build did not end";
    // Compared whole, but not printed: a movie that replaced it would fill the log.
    ASSERT_TRUE(ReadFile(output) == earlier) << "the build was not stopped: the movie was replaced";
    EXPECT_EQ(testutil::ListNames(session_->Path("out")), std::vector<std::string>{"movie.swf"});
    EXPECT_TRUE(session_->WaitUntilNoWindow("^Building", 10));
    // No message follows a cancelled build: the main window has the keys.
    ASSERT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 10)) << WindowName(ActiveWindow());
  }
  ASSERT_TRUE(session_->Keys({"ctrl+q"}));
  EXPECT_EQ(session_->WaitForExit(pid_, kLong), 0);
}

// A click on the main window during a build leaves the build's window in front of it, and the
// quit key pressed there stops the build and ends the program, the earlier movie unchanged.
TEST_F(DesktopBuildTest, AClickOnTheMainWindowLeavesTheBuildInFrontAndTheQuitKeyWorksThere) {
  ASSERT_NO_FATAL_FAILURE(StartOnLargeTarget(300, "earlier"));
  ASSERT_NO_FATAL_FAILURE(ChooseOutput(Output(), true));
  const std::string progress = session_->WaitForWindow("^Building", 30);
  ASSERT_FALSE(progress.empty()) << "the build shows no progress";
  ASSERT_TRUE(XSession::WaitUntil([&] { return session_->Above(progress, main_); }, 10))
      << "the build's window did not come in front";

  // A click in the main window where the build's window does not cover it: the window manager
  // gives the main window the focus and raises it, and the build's window stays above it.
  const Rect window = Geometry(main_), dialog = Geometry(progress);
  ASSERT_GT(window.width, 0);
  const int x = window.x + 24, y = window.y + window.height - 24;
  ASSERT_FALSE(dialog.Holds(x, y));
  ASSERT_TRUE(session_->Tool({"mousemove", std::to_string(x), std::to_string(y)}) && session_->Tool({"click", "1"}));
  ASSERT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 10)) << "the click did not reach the window";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  session_->Screenshot(session_->Path("clicked.png"));
  EXPECT_TRUE(session_->Above(progress, main_)) << "the main window came in front of the build's";
  ASSERT_FALSE(session_->WaitForWindow("^Building", 1).empty()) << "the build ended before the quit key";

  QuitKeyEndsTheBuild("earlier");
}

// An Escape pressed right after the build is confirmed (at once, or a tenth of a second on, as a
// person would at the earliest), while the chooser's question and the chooser close and the
// focus passes back through the window manager, stops the build wherever the focus stands and
// however late the program reads the key: the earlier movie stays byte for byte and nothing is
// left beside it. The confirming key is the question's Alt+Y, which the toolkit would otherwise
// act on only a tenth of a second later, leaving the question to take the Escape as its No.
TEST_F(DesktopBuildTest, AnEscapeRightAfterTheConfirmationStopsTheBuild) {
  const std::string earlier = std::string("FWS earlier movie\0\xFF\n", 21);
  ASSERT_NO_FATAL_FAILURE(StartOnLargeTarget(100, earlier));
  const std::string output = Output();

  int round = 0;
  for (const int delayMs : {0, 100, 0, 100, 150}) {
    SCOPED_TRACE("Escape " + std::to_string(delayMs) + " ms after the build was confirmed, round " +
                 std::to_string(++round));
    ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, true));
    const auto confirmed = Clock::now();
    std::this_thread::sleep_until(confirmed + std::chrono::milliseconds(delayMs));
    // Sent to wherever the focus is: no wait for a window of the program to have it.
    ASSERT_TRUE(session_->Keys({"Escape"}));
    // The program is idle again: no builder, no build's window, the main window has the keys
    // (no message follows a cancelled build), and stays so for a second.
    auto idleSince = Clock::now();
    const bool idle = XSession::WaitUntil(
        [&] {
          if (BuilderRunning(pid_) || ActiveWindow() != main_) idleSince = Clock::now();
          return Clock::now() - idleSince > std::chrono::seconds(1);
        },
        kLong);
    session_->Screenshot(session_->Path("early-escape-" + std::to_string(round) + ".png"));
    // Compared whole, but not printed: a movie that replaced it would fill the log.
    EXPECT_TRUE(ReadFile(output) == earlier) << "the build was not stopped: the movie was replaced";
    ASSERT_TRUE(idle) << "the program did not come back to its window; " << WindowName(ActiveWindow());
    EXPECT_EQ(testutil::ListNames(session_->Path("out")), std::vector<std::string>{"movie.swf"});
  }
  ASSERT_TRUE(session_->Keys({"ctrl+q"}));
  EXPECT_EQ(session_->WaitForExit(pid_, kLong), 0);
}

// A "y" typed right after Return in the chooser (a twentieth or a seventh of a second on, before
// the question is shown or while it has just come up) does not answer the question: it stays on
// screen and the earlier file stays byte for byte. Nor does a "y" pressed then and held down
// (from a tenth or three tenths of a second on) for as long as the server repeats it, well past
// the moment the question takes keys. Both hold where the program is busy and reads Return and
// the "y" only once both are in. A "y" pressed once the question has been shown replaces the
// file. The early "y" is known to have been read before the file is looked at: the question
// is answered No afterwards, with a key the program reads after it.
TEST_F(DesktopBuildTest, AKeyPressedBeforeTheReplaceQuestionCouldBeReadDoesNotAnswerIt) {
  const std::string earlier = std::string("FWS earlier movie\0\xFF\n", 21);
  ASSERT_NO_FATAL_FAILURE(StartOnLargeTarget(1, earlier));
  const std::string output = Output();

  struct Press {
    int delayMs;  // after Return
    int heldMs;   // 0: pressed and released at once
    bool busy;    // the program reads Return and the press only once both are in
  };
  const auto seconds = [](int ms) {
    char text[24];
    std::snprintf(text, sizeof text, "%d.%03d", ms / 1000, ms % 1000);
    return std::string(text);
  };
  for (const Press press : {Press{50, 0, false}, Press{150, 0, false}, Press{100, 2000, false}, Press{300, 2000, false},
                            Press{50, 0, true}, Press{100, 2000, true}}) {
    const std::string name =
        std::to_string(press.delayMs) + (press.heldMs > 0 ? "-held" : "") + (press.busy ? "-busy" : "");
    SCOPED_TRACE("\"y\" " + std::to_string(press.delayMs) + " ms after Return, held " + std::to_string(press.heldMs) +
                 " ms" + (press.busy ? ", the program busy meanwhile" : ""));
    std::string chooser, question;
    ASSERT_NO_FATAL_FAILURE(OpenChooser(output, chooser));
    // A busy program is one that is stopped until the keys are in.
    if (press.busy) {
      ASSERT_EQ(::kill(pid_, SIGSTOP), 0);
    }
    if (press.heldMs == 0) {
      const bool sent = session_->Keys({"Return", "y"}, press.delayMs);
      if (press.busy) ::kill(pid_, SIGCONT);
      ASSERT_TRUE(sent);
      ASSERT_NO_FATAL_FAILURE(WaitForQuestion(chooser, question));
    } else if (press.busy) {
      // Held on while the question comes up and takes keys.
      const bool sent = session_->Tool({"key", "Return", "sleep", seconds(press.delayMs), "keydown", "y"});
      ::kill(pid_, SIGCONT);
      ASSERT_TRUE(sent);
      ASSERT_NO_FATAL_FAILURE(WaitForQuestion(chooser, question));
      std::this_thread::sleep_for(std::chrono::milliseconds(press.heldMs));
      ASSERT_TRUE(session_->Tool({"keyup", "y"}));
    } else {
      // Held while the server repeats it (from about two thirds of a second on, 25 times a
      // second), the question up all the while. One run of the tool sends it all, so that the
      // press keeps its moment however busy the machine is: a tool started for the press alone
      // may start only once the question takes keys.
      const pid_t keys = session_->Start({"xdotool", "key", "Return", "sleep", seconds(press.delayMs), "keydown", "y",
                                          "sleep", seconds(press.heldMs), "keyup", "y"});
      ASSERT_GT(keys, 0);
      ASSERT_NO_FATAL_FAILURE(WaitForQuestion(chooser, question));
      ASSERT_EQ(session_->WaitForExit(keys, kLong), 0) << "the keys were not sent";
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    session_->Screenshot(session_->Path("question-" + name + ".png"));
    EXPECT_EQ(ActiveWindow(), question) << "the question is gone: " << WindowName(ActiveWindow());
    // No, then the chooser closed: the program is idle again in its window.
    if (ActiveWindow() == question) {
      ASSERT_NO_FATAL_FAILURE(Answer(question, "n"));
    }
    const bool idle = XSession::WaitUntil(
        [&] {
          const std::string active = ActiveWindow();
          if (active == chooser) session_->Keys({"Escape"});
          return active == main_ && !BuilderRunning(pid_);
        },
        kLong);
    // Compared whole, but not printed: a movie that replaced it would fill the log.
    ASSERT_TRUE(ReadFile(output) == earlier) << "the early key answered the question: the file was replaced";
    ASSERT_TRUE(idle) << WindowName(ActiveWindow());
    EXPECT_EQ(testutil::ListNames(session_->Path("out")), std::vector<std::string>{"movie.swf"});
  }

  // A "y" once the question could be read replaces the file.
  ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, true, "y"));
  ASSERT_TRUE(XSession::WaitUntil([&] { return ReadFile(output).compare(0, 3, "CWS") == 0; }, kLong))
      << "the movie was not written";
}

// With the preloaders palette open, a stopped build gives the keys back to the window the user
// was in, the main window, every time; and the quit key pressed in the palette during a build
// stops it and ends the program.
TEST_F(DesktopBuildTest, AStoppedBuildGivesTheKeysBackToTheMainWindowAndTheQuitKeyWorksInThePalette) {
  session_->WriteQuietSettings(true);
  ASSERT_NO_FATAL_FAILURE(StartOnLargeTarget(100, "earlier"));
  const std::string output = Output();
  const std::string palette = session_->WaitForWindow("^Preloaders", 30);
  ASSERT_FALSE(palette.empty()) << "the palette is not shown";

  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, true));
    ASSERT_TRUE(XSession::WaitUntil([&] { return BuilderRunning(pid_); }, 30)) << "no build started";
    // The window manager has given the focus back to one of the program's windows.
    std::string active;
    ASSERT_TRUE(XSession::WaitUntil(
        [&] {
          active = ActiveWindow();
          return active == main_ || active == palette || WindowName(active).rfind("Building", 0) == 0;
        },
        30))
        << "the program's windows have no focus";
    EXPECT_NE(active, palette) << "the palette took the focus as the build started";
    ASSERT_TRUE(session_->Keys({"Escape"}));
    ASSERT_TRUE(XSession::WaitUntil([&] { return !BuilderRunning(pid_); }, kLong)) << "the build did not end";
    ASSERT_TRUE(session_->WaitUntilNoWindow("^Building", 10));
    // The main window has the keys and keeps them.
    bool held = XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 10);
    for (int i = 0; held && i < 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      held = ActiveWindow() == main_;
    }
    session_->Screenshot(session_->Path("stopped-" + std::to_string(round) + ".png"));
    ASSERT_TRUE(held) << "the keys went to " << WindowName(ActiveWindow());
    EXPECT_TRUE(ReadFile(output) == "earlier") << "the movie was replaced";
  }

  ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, true));
  ASSERT_FALSE(session_->WaitForWindow("^Building", 30).empty()) << "the build shows no progress";
  ASSERT_TRUE(session_->Focus(palette));
  QuitKeyEndsTheBuild("earlier");
}

// While a large compressed target is read, inflated and merged, the build's window shows the
// step moving: its texts change at least about once a second, however long the step.
TEST_F(DesktopBuildTest, TheProgressOfALongStepMovesEverySecond) {
  const std::string target = session_->Path("packed.swf");
  ASSERT_NO_FATAL_FAILURE(WriteCompressedMovie(target, kPackedMegabytes));
  const std::string project = WriteProject("packed.plw", target);
  const std::string output = session_->Path("out/movie.swf");
  ASSERT_FALSE(Start(project).empty());
  ASSERT_NO_FATAL_FAILURE(ChooseOutput(output, false));
  const std::string progress = session_->WaitForWindow("^Building", 30);
  ASSERT_FALSE(progress.empty()) << "the build shows no progress";
  // The steps the window shows are recorded as it sets its title, from here on: a short step
  // shown only between two looks at the screen (each look takes a while on a slow machine) is
  // counted all the same.
  ASSERT_TRUE(session_->WatchTitles(progress)) << "the window's titles cannot be followed";
  const Rect dialog = Geometry(progress);
  ASSERT_GT(dialog.width, 0);

  // The window's texts: its rows but those of the busy bar, which moves by itself. The bar is
  // the band of blue rows across the window's middle (the highlight of the style), and a few
  // rows of its frame around it.
  int barTop = 0, barBottom = 0;
  ASSERT_TRUE(XSession::WaitUntil(
      [&] {
        const XSession::Image image = session_->Capture();
        if (image.width == 0) return false;
        barTop = barBottom = 0;
        for (int y = dialog.y; y < dialog.y + dialog.height && y < image.height; ++y) {
          const uint32_t p = image.At(dialog.x + dialog.width / 2, y);
          const int r = static_cast<int>(p >> 16 & 0xFF), b = static_cast<int>(p & 0xFF);
          if (b < r + 60) continue;
          if (barTop == 0) barTop = y - dialog.y;
          barBottom = y - dialog.y + 1;
        }
        return barTop > 0;
      },
      10))
      << "no busy bar in the build's window";
  barTop -= 4;
  barBottom += 4;
  const auto texts = [&](const XSession::Image& image) {
    std::vector<uint32_t> pixels;
    for (int y = dialog.y; y < dialog.y + dialog.height && y < image.height; ++y) {
      const int row = y - dialog.y;
      if (row >= barTop && row < barBottom) continue;
      for (int x = dialog.x; x < dialog.x + dialog.width && x < image.width; ++x) pixels.push_back(image.At(x, y));
    }
    return pixels;
  };
  // Until the window has gone past the long steps (to finishing the file or compressing it,
  // which follow writing the target's frames out), or a minute.
  const auto past = [](const std::string& title) {
    return title.find("Finishing") != std::string::npos || title.find("Compressing") != std::string::npos;
  };
  const auto inflates = [](const std::string& title) { return title.find("Inflating") != std::string::npos; };
  // The titles the window took, in order, up to the first past the long steps.
  const auto titlesShown = [&] {
    std::vector<std::string> titles;
    for (const std::string& title : session_->WatchedTitles(progress)) {
      titles.push_back(title);
      if (past(title)) break;
    }
    return titles;
  };
  std::vector<uint32_t> shown;
  auto changed = Clock::now();
  Clock::duration longest{};
  std::vector<std::string> titles;
  int shots = 0;
  Clock::time_point inflating{};
  bool pictured = false;
  for (const auto deadline = Clock::now() + std::chrono::minutes(1); Clock::now() < deadline;) {
    titles = titlesShown();
    if (!titles.empty() && past(titles.back())) break;
    // The window has gone.
    if (WindowName(progress).empty()) break;
    if (inflating == Clock::time_point{} && std::any_of(titles.begin(), titles.end(), inflates))
      inflating = Clock::now();
    // A picture of the window some way into inflating, for a person to look at.
    if (inflating != Clock::time_point{} && Clock::now() - inflating > std::chrono::milliseconds(800) && !pictured)
      pictured = session_->Screenshot(session_->Path("progress-inflating.png"));
    const XSession::Image image = session_->Capture();
    if (image.width == 0) continue;
    std::vector<uint32_t> now = texts(image);
    const auto at = Clock::now();
    if (now != shown) {
      shown = std::move(now);
      changed = at;
    }
    longest = std::max(longest, at - changed);
    if (at - changed > std::chrono::milliseconds(700) && shots < 3)
      session_->Screenshot(session_->Path("progress-still-" + std::to_string(shots++) + ".png"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  session_->Screenshot(session_->Path("progress-end.png"));
  titles = titlesShown();
  std::string seen;
  for (const std::string& title : titles) seen += "\n  " + title;
  EXPECT_LT(std::chrono::duration<double>(longest).count(), 1.5)
      << "the bar's rows " << barTop << " to " << barBottom << " of " << dialog.height << "; the steps seen:" << seen;
  // The texts were watched through the whole of inflating, while the window went on to the
  // steps after it.
  const auto inflatingShown = std::find_if(titles.begin(), titles.end(), inflates);
  EXPECT_NE(inflatingShown, titles.end()) << "the window never showed inflating; the steps seen:" << seen;
  EXPECT_TRUE(!titles.empty() && past(titles.back()) && titles.end() - inflatingShown >= 2)
      << "the window did not go on past the long steps; the steps seen:" << seen;
  // The build is stopped; the program ends.
  if (!session_->WaitForWindow("^Building", 1).empty()) {
    ASSERT_TRUE(session_->Focus(progress));
    ASSERT_TRUE(session_->Keys({"Escape"}));
  }
  EXPECT_TRUE(session_->WaitUntilNoWindow("^Building", 30));
  ASSERT_TRUE(session_->Keys({"ctrl+q"}));
  EXPECT_EQ(session_->WaitForExit(pid_, kLong), 0);
}

}  // namespace
