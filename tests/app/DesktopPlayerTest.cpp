// The program on a real X server with a window manager, driven by keys as a person drives it:
// it quits with the palette and a playing display preview open, ending with status 0 and its
// settings written, and a terminating signal ends it so whatever is open, asking nothing; a
// value typed and never confirmed survives Quit > Save; undo and redo across pages take one
// step at a time with a row selected; and a second start while a dialog is open changes
// nothing under the dialog. The Display page's preview plays in Qt WebEngine, so these tests
// count as tests that start a player.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "swf/ControlTags.h"
#include "swf/DisplayListTags.h"
#include "swf/SwfFileWriter.h"
#include "tests/support/XSession.h"

namespace {
namespace desktop_player_test {

namespace fs = std::filesystem;
using testsupport::XSession;

const std::string kProgram = std::string(PLENWICK_BUNDLE_DIR) + "/bin/plenwick";
// Generous: on a loaded machine the first start of Qt WebEngine takes long.
constexpr double kLong = 90;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether a process of that name (its comm starts so) has `parent` as its parent.
bool HasChildNamed(pid_t parent, const std::string& name) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  bool found = false;
  while (dirent* entry = ::readdir(proc)) {
    const std::string stat = ReadFile(std::string("/proc/") + entry->d_name + "/stat");
    // pid (comm) state ppid ...
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string comm = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent && comm.rfind(name, 0) == 0) found = true;
  }
  ::closedir(proc);
  return found;
}

class DesktopPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XSession::ToolsInstalled()) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (tools/install-deps.sh)";
    session_ = std::make_unique<XSession>(Screen());
    ASSERT_TRUE(session_->Ready()) << session_->Why();
    // No update server is asked; the palette is shown at start.
    fs::create_directories(session_->Path("config/Plenwick"));
    std::ofstream(Settings()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n"
                                 "<bool key=\"check_software_updates\" value=\"false\" />\n"
                                 "<bool key=\"preloaders_window_visible\" value=\"true\" />\n</preferences>\n";
  }
  void TearDown() override {
    if (HasFailure() && session_ && session_->Ready()) {
      session_->Screenshot(session_->Path("failure.png"));
      std::cerr << "plenwick's output:\n" << ReadFile(session_->Path("plenwick.log")) << "\n";
    }
    session_.reset();
  }
  // The size of the session's screen.
  virtual std::string Screen() const { return "1280x1024x24"; }
  std::string Settings() const { return session_->Path("config/Plenwick/Plenwick.xml"); }
  // A project file of the program's own making, with its percent.
  std::string WriteProject(const std::string& name, int percent) {
    PreloaderData project;
    EXPECT_TRUE(project.SetPercent(percent));
    const std::string path = session_->Path(name);
    EXPECT_TRUE(SaveProjectFile(Utf8ToWide(path), project, nullptr));
    return path;
  }
  // A project whose display is the shipped library's first animation; empty when it could not
  // be made.
  std::string WriteProjectWithDisplay(const std::string& name) {
    const std::string project = WriteProject(name, 20);
    std::string text = ReadFile(project);
    const std::string none = "<display enable=\"false\" />";
    const size_t at = text.find(none);
    EXPECT_NE(at, std::string::npos) << text;
    if (at == std::string::npos) return std::string();
    text.replace(at, none.size(),
                 "<display enable=\"true\" name=\"Orbit\" filename=\"orbit.swf\" width=\"64\" height=\"64\" "
                 "x=\"118\" y=\"68\" halign=\"center\" valign=\"center\" align_to_doc=\"true\" "
                 "rotate_type=\"normal\" skew0=\"0\" skew1=\"0\" fg_color=\"14254635\" bg_color=\"14538964\" />");
    std::ofstream(project, std::ios::trunc) << text;
    return project;
  }
  // Starts the program and waits for its main window with the title; its window id.
  std::string StartProgram(const std::vector<std::string>& args, const std::string& title, pid_t& pid) {
    std::vector<std::string> argv{kProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    pid = session_->Start(argv, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
    EXPECT_GT(pid, 0);
    const std::string window = session_->WaitForWindow(title, kLong);
    EXPECT_FALSE(window.empty()) << "no window " << title;
    return window;
  }
  std::string ActiveWindow() { return session_->ActiveWindow(); }
  // Waits until a window other than those given is active (a question or a chooser that
  // opened over them); its id, empty when none came.
  std::string WaitForDialogOver(const std::vector<std::string>& others) {
    std::string dialog;
    const bool came = XSession::WaitUntil(
        [&] {
          dialog = ActiveWindow();
          return !dialog.empty() && std::find(others.begin(), others.end(), dialog) == others.end();
        },
        30);
    return came ? dialog : std::string();
  }
  // Answers the close question with Save (its default button); the question's id.
  std::string AnswerSave(const std::string& main) {
    const std::string question = WaitForDialogOver({main});
    EXPECT_FALSE(question.empty()) << "Quit did not ask about the changed project";
    if (!question.empty()) {
      EXPECT_TRUE(session_->Keys({"Return"}));
    }
    return question;
  }
  std::string WindowName(const std::string& window) { return session_->WindowName(window); }

  std::unique_ptr<XSession> session_;
};

// A project whose display plays its preview in a web view, the palette open: Quit ends the
// program with status 0, and the settings file holds the window's place, the palette and the
// recent project.
TEST_F(DesktopPlayerTest, QuitWithThePaletteAndADisplayOpenEndsAndWritesTheSettings) {
  const std::string project = WriteProjectWithDisplay("with-display.plw");
  ASSERT_FALSE(project.empty());
  pid_t pid = -1;
  const std::string main = StartProgram({project}, "^Plenwick: .*with-display.plw$", pid);
  ASSERT_FALSE(main.empty());
  ASSERT_FALSE(session_->WaitForWindow("^Preloaders", 30).empty()) << "the palette is not shown";
  // The Display page's preview plays in a web engine of its own.
  EXPECT_TRUE(XSession::WaitUntil([&] { return HasChildNamed(pid, "QtWebEngine"); }, kLong))
      << "the display's preview did not start";
  ASSERT_TRUE(session_->Focus(main));
  session_->Keys({"ctrl+q"});
  EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
  const std::string settings = ReadFile(Settings());
  EXPECT_NE(settings.find("main_window_x"), std::string::npos) << settings;
  EXPECT_NE(settings.find("with-display.plw"), std::string::npos) << settings;
  EXPECT_NE(settings.find("key=\"preloaders_window_visible\" value=\"true\""), std::string::npos) << settings;
}

// A laptop's screen of 1280 x 800: the palette of a first start opens beside the main window,
// on the screen, instead of over the window's Target field.
class DesktopAt1280x800 : public DesktopPlayerTest {
 protected:
  std::string Screen() const override { return "1280x800x24"; }
};

TEST_F(DesktopAt1280x800, ThePaletteOpensBesideTheMainWindow) {
  pid_t pid = -1;
  const std::string main = StartProgram({}, "^Plenwick: Untitled", pid);
  ASSERT_FALSE(main.empty());
  const std::string palette = session_->WaitForWindow("^Preloaders", 30);
  ASSERT_FALSE(palette.empty()) << "the palette is not shown";
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  const auto geometry = [&](const std::string& window) {
    std::string out;
    EXPECT_TRUE(session_->Tool({"getwindowgeometry", "--shell", window}, &out));
    Box box;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      const size_t equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals);
      const int value = std::atoi(line.c_str() + equals + 1);
      if (key == "X") box.x = value;
      if (key == "Y") box.y = value;
      if (key == "WIDTH") box.width = value;
      if (key == "HEIGHT") box.height = value;
    }
    return box;
  };
  const Box m = geometry(main), p = geometry(palette);
  ASSERT_GT(m.width, 0);
  ASSERT_GT(p.width, 0);
  const bool apart = p.x >= m.x + m.width || p.x + p.width <= m.x || p.y >= m.y + m.height || p.y + p.height <= m.y;
  EXPECT_TRUE(apart) << "main " << m.x << "," << m.y << " " << m.width << "x" << m.height << "; palette " << p.x << ","
                     << p.y << " " << p.width << "x" << p.height;
  EXPECT_LE(p.x + p.width, 1280);
  EXPECT_GE(p.x, 0);
  session_->Screenshot(session_->Path("palette-beside.png"));
}

// A terminating signal ends the program whatever is open, with status 0 and without a
// question: a changed project with the palette and a playing display preview, the close
// question of a Quit, the full preview. The project's file keeps what was saved, and the
// settings (the window's place, the recent project) are written.
TEST_F(DesktopPlayerTest, ASignalEndsTheProgramWhateverIsOpen) {
  enum Open { kDisplayPreview, kCloseQuestion, kFullPreview };
  const struct {
    Open open;
    const char* name;
  } cases[] = {{kDisplayPreview, "signal-display.plw"},
               {kCloseQuestion, "signal-question.plw"},
               {kFullPreview, "signal-preview.plw"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = WriteProjectWithDisplay(c.name);
    ASSERT_FALSE(project.empty());
    const std::string saved = ReadFile(project);
    pid_t pid = -1;
    const std::string main = StartProgram({project}, std::string("^Plenwick: .*") + c.name, pid);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(XSession::WaitUntil([&] { return HasChildNamed(pid, "QtWebEngine"); }, kLong))
        << "the display's preview did not start";
    // A new stage width, confirmed: the project differs from its file.
    ASSERT_TRUE(session_->Focus(main));
    ASSERT_TRUE(session_->Keys({"alt+g", "ctrl+a"}));
    ASSERT_TRUE(session_->Type("333"));
    ASSERT_TRUE(session_->Keys({"Tab"}));
    EXPECT_TRUE(XSession::WaitUntil([&] { return WindowName(main).find('*') != std::string::npos; }, 10))
        << "the title does not mark the change: " << WindowName(main);
    if (c.open == kCloseQuestion) {
      ASSERT_TRUE(session_->Keys({"ctrl+q"}));
      ASSERT_FALSE(WaitForDialogOver({main}).empty()) << "Quit did not ask";
    } else if (c.open == kFullPreview) {
      ASSERT_TRUE(session_->Keys({"ctrl+p"}));
      ASSERT_FALSE(session_->WaitForWindow("^Plenwick Preview", kLong).empty()) << "no preview window";
    }
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
    EXPECT_EQ(ReadFile(project), saved) << "the project was written without being asked";
    const std::string settings = ReadFile(Settings());
    EXPECT_NE(settings.find("main_window_x"), std::string::npos) << settings;
    EXPECT_NE(settings.find(c.name), std::string::npos) << settings;
    EXPECT_TRUE(session_->WaitUntilNoWindow("^Plenwick", 30)) << "a window of the program stayed";
  }
}

// The program ends only once the web engine has stopped: none of the engine's threads that draw,
// composite or carry its messages (its GPU thread among them) still runs when the process ends,
// by a signal or by Quit, where it would meet the teardown of the libraries it runs in.
TEST_F(DesktopPlayerTest, TheWebEngineStopsBeforeTheProgramEnds) {
  for (const bool bySignal : {true, false}) {
    const std::string name = bySignal ? "threads-signal.plw" : "threads-quit.plw";
    SCOPED_TRACE(name);
    const std::string project = WriteProjectWithDisplay(name);
    ASSERT_FALSE(project.empty());
    const std::string threads = session_->Path(name + ".threads");
    // The helper is loaded first; a sanitizer's runtime then does not come first, which it
    // accepts when told. The session's own relaxation for a real X server (the keyboard
    // library's counted strndup) is kept, as this replaces the session's options.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const pid_t pid = session_->Start({kProgram, project},
                                      {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR},
                                       {"LD_PRELOAD", PLENWICK_TEST_EXIT_THREADS},
                                       {"PLENWICK_EXIT_THREADS", threads},
                                       {"ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                                            ":strict_string_checks=0:verify_asan_link_order=0"}});
    ASSERT_GT(pid, 0);
    const std::string main = session_->WaitForWindow("^Plenwick: .*" + name, kLong);
    ASSERT_FALSE(main.empty());
    ASSERT_TRUE(XSession::WaitUntil([&] { return HasChildNamed(pid, "QtWebEngine"); }, kLong))
        << "the display's preview did not start";
    if (bySignal) {
      ASSERT_EQ(::kill(pid, SIGTERM), 0);
    } else {
      ASSERT_TRUE(session_->Focus(main));
      ASSERT_TRUE(session_->Keys({"ctrl+q"}));
    }
    EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
    ASSERT_TRUE(fs::exists(threads)) << "the program did not end through its exit";
    std::istringstream left(ReadFile(threads));
    for (std::string thread; std::getline(left, thread);) {
      for (const char* engine : {"Chrome_", "CrGpu", "VizCompositor", "CompositorTile", "llvmpipe", "QXcbEventQueue"})
        EXPECT_NE(thread.rfind(engine, 0), 0u) << thread << " still runs as the process ends";
    }
  }
}

// A target typed into the Document page and never confirmed: Quit asks, Save writes it into
// the project's own file, and the program ends.
TEST_F(DesktopPlayerTest, ATypedValueSurvivesQuitAndSave) {
  const std::string project = WriteProject("typed.plw", 20);
  pid_t pid = -1;
  const std::string main = StartProgram({project}, "^Plenwick: .*typed.plw$", pid);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(session_->Focus(main));
  // A click into the Target field: the centre of its place on the Document page, which fills
  // the window's width below the menu bar, the tool bar and the tabs.
  ASSERT_TRUE(session_->Tool({"mousemove", "--window", main, "349", "145", "click", "1"}));
  const std::string typed = session_->Path("typed-target.swf");
  ASSERT_TRUE(session_->Type(typed));
  session_->Keys({"ctrl+q"});
  AnswerSave(main);
  EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
  EXPECT_NE(ReadFile(project).find(typed), std::string::npos) << ReadFile(project);
}

// A second start with another project while the Open chooser is up: it hands its project
// over and ends, the window keeps its project while the chooser is open, and once the chooser
// is closed the handed project opens.
TEST_F(DesktopPlayerTest, ASecondStartWaitsForTheOpenDialog) {
  const std::string first = WriteProject("first.plw", 20);
  const std::string second = WriteProject("second.plw", 30);
  pid_t pid = -1;
  const std::string main = StartProgram({first}, "^Plenwick: .*first.plw$", pid);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(session_->Focus(main));
  ASSERT_TRUE(session_->Keys({"ctrl+o"}));
  const std::string chooser = WaitForDialogOver({main});
  ASSERT_FALSE(chooser.empty()) << "no open chooser";
  const pid_t later = session_->Start({kProgram, second}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
  EXPECT_EQ(session_->WaitForExit(later, kLong), 0);
  // Nothing changes under the chooser (the request is retried several times meanwhile).
  EXPECT_FALSE(XSession::WaitUntil([&] { return WindowName(main).find("second.plw") != std::string::npos; }, 3));
  ASSERT_TRUE(session_->Focus(chooser));
  ASSERT_TRUE(session_->Keys({"Escape"}));
  EXPECT_TRUE(XSession::WaitUntil([&] { return WindowName(main).find("second.plw") != std::string::npos; }, 30))
      << WindowName(main);
  ASSERT_TRUE(session_->Focus(main));
  session_->Keys({"ctrl+q"});
  EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
}

// The full preview (a projector of its own, started by Preview) closes with Escape, Ctrl+W and
// Ctrl+Q; the program goes on.
TEST_F(DesktopPlayerTest, TheFullPreviewClosesWithEscapeCtrlWAndCtrlQ) {
  const std::string project = WriteProject("preview.plw", 20);
  pid_t pid = -1;
  const std::string main = StartProgram({project}, "^Plenwick: .*preview.plw$", pid);
  ASSERT_FALSE(main.empty());
  for (const char* key : {"Escape", "ctrl+w", "ctrl+q"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(session_->Focus(main));
    ASSERT_TRUE(session_->Keys({"ctrl+p"}));
    ASSERT_FALSE(session_->WaitForWindow("^Plenwick Preview", kLong).empty()) << "no preview window";
    // The preview's window is looked for again before each press: when the web view first
    // draws, the toolkit may replace the window it showed by a new one with the same title (on
    // a slow machine after it was found), and the old one never takes the focus. A window that
    // ignores the key is given it again, as a person would.
    bool closed = false;
    for (int press = 0; press < 5 && !closed; ++press) {
      const std::string preview = session_->WaitForWindow("^Plenwick Preview", 2);
      if (preview.empty()) {
        closed = true;
        break;
      }
      if (session_->Focus(preview)) session_->Keys({key});
      closed = session_->WaitUntilNoWindow("^Plenwick Preview", 10);
    }
    EXPECT_TRUE(closed) << "the preview took no focus or ignored the key";
  }
  EXPECT_TRUE(session_->Running(pid));
  ASSERT_TRUE(session_->Focus(main));
  session_->Keys({"ctrl+q"});
  EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
}

// Keys alone: Ctrl+Tab and Ctrl+Shift+Tab change the page, a label's letter reaches its field,
// Alt+F and a letter choose from the File menu, and what was typed on two pages is saved.
TEST_F(DesktopPlayerTest, KeysAloneChangePagesTypeIntoFieldsAndSave) {
  PreloaderData made;
  ASSERT_TRUE(made.SetPercent(20));
  auto message = std::make_unique<LoadMessage>();
  message->SetText(L"first");
  made.InsertLoadMessage(std::move(message), 0);
  const std::string project = session_->Path("keys.plw");
  ASSERT_TRUE(SaveProjectFile(Utf8ToWide(project), made, nullptr));
  pid_t pid = -1;
  const std::string main = StartProgram({project}, "^Plenwick: .*keys.plw$", pid);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(session_->Focus(main));
  // The Message page, three pages on, with the focus in its list: Space chooses the message,
  // and the text field is reached by its letter.
  ASSERT_TRUE(session_->Keys({"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "space", "alt+t", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("typed by keys"));
  // Back to the Document page the other way round; the stage's width by its letter.
  ASSERT_TRUE(
      session_->Keys({"ctrl+shift+Tab", "ctrl+Prior", "ctrl+Next", "ctrl+shift+Tab", "ctrl+Prior", "alt+g", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("333"));
  ASSERT_TRUE(session_->Keys({"Tab", "alt+f", "s"}));
  PreloaderData saved;
  EXPECT_TRUE(XSession::WaitUntil(
      [&] { return OpenProjectFile(Utf8ToWide(project), saved, nullptr) && saved.GetTargetWidth() == 333; }, 30))
      << ReadFile(project);
  ASSERT_EQ(saved.GetLoadMessageCount(), 1);
  EXPECT_EQ(saved.GetLoadMessage(0)->GetText(), L"typed by keys");
  EXPECT_EQ(saved.GetTargetUrl(), L"");
  session_->Screenshot(session_->Path("keys.png"));
  ASSERT_TRUE(session_->Focus(main));
  session_->Keys({"ctrl+q"});
  EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
}

// With a hand-placed load message selected on the Message page, a stage width typed on the
// Document page and the stage that Read Again takes from the target are one undo step each:
// Undo and Redo, pressed on the Document page, give back each stage in turn, and the message
// keeps its place throughout. What the window holds is read from the file Ctrl+S saves.
TEST_F(DesktopPlayerTest, UndoAcrossPagesWithAMessageSelectedTakesOneStepAtATime) {
  const std::string target = session_->Path("target.swf");
  {
    SwfFileWriter writer;
    writer.SetMovieParameters(480 * 20, 360 * 20, 12.0f, 6);
    ASSERT_TRUE(writer.Open(Utf8ToWide(target), true));
    writer.AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  PreloaderData made;
  ASSERT_TRUE(made.SetTargetUrl(Utf8ToWide(target)));
  ASSERT_TRUE(made.SetTargetSize(300, 200));
  auto message = std::make_unique<LoadMessage>();
  message->SetText(L"placed by hand");
  message->SetAlignToDoc(false);
  ASSERT_TRUE(message->SetX(17));
  ASSERT_TRUE(message->SetY(23));
  made.InsertLoadMessage(std::move(message), 0);
  const std::string project = session_->Path("undo.plw");
  ASSERT_TRUE(SaveProjectFile(Utf8ToWide(project), made, nullptr));

  pid_t pid = -1;
  const std::string main = StartProgram({project}, "^Plenwick: .*undo.plw", pid);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(session_->Focus(main));
  // The message chosen in the Message page's list, then back to the Document page.
  ASSERT_TRUE(session_->Keys({"ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "space", "ctrl+Prior", "ctrl+Prior", "ctrl+Prior"}));
  // The stage's width by its letter; then Read Again, just before the Target field.
  ASSERT_TRUE(session_->Keys({"alt+g", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("333"));
  ASSERT_TRUE(session_->Keys({"Tab", "alt+t", "shift+Tab", "space"}));

  // Saves and waits for the file to hold the stage; the message is checked as well.
  auto savedStage = [&](int width, int height) {
    session_->Keys({"ctrl+s"});
    PreloaderData saved;
    const bool came = XSession::WaitUntil(
        [&] {
          return OpenProjectFile(Utf8ToWide(project), saved, nullptr) && saved.GetTargetWidth() == width &&
                 saved.GetTargetHeight() == height;
        },
        20);
    EXPECT_TRUE(came) << "not " << width << "x" << height << ":\n" << ReadFile(project);
    if (came && saved.GetLoadMessageCount() == 1) {
      const LoadMessage* m = saved.GetLoadMessage(0);
      EXPECT_FALSE(m->GetAlignToDoc());
      EXPECT_EQ(m->GetX(), 17);
      EXPECT_EQ(m->GetY(), 23);
    }
    return came;
  };
  ASSERT_TRUE(savedStage(480, 360)) << "Read Again did not take the target's stage";
  const struct {
    const char* key;
    int width, height;
  } steps[] = {{"ctrl+z", 333, 200}, {"ctrl+z", 300, 200}, {"ctrl+z", 300, 200},
               {"ctrl+y", 333, 200}, {"ctrl+y", 480, 360}, {"ctrl+y", 480, 360}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.key << " to " << step.width << "x" << step.height);
    ASSERT_TRUE(session_->Keys({step.key}));
    savedStage(step.width, step.height);
  }
  ASSERT_TRUE(session_->Focus(main));
  session_->Keys({"ctrl+q"});
  EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
}

// Under German settings a number typed with the decimal comma is read as the number it
// writes: the removal effect "lasting 1,5" seconds is saved as 1500 ms.
TEST_F(DesktopPlayerTest, UnderGermanSettingsADecimalCommaIsRead) {
  const std::string project = WriteProject("komma.plw", 20);
  const pid_t pid =
      session_->Start({kProgram, project},
                      {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}, {"LANG", "de_DE.UTF-8"}, {"LC_ALL", "de_DE.UTF-8"}});
  ASSERT_GT(pid, 0);
  const std::string main = session_->WaitForWindow("^Plenwick: .*komma.plw$", kLong);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(session_->Focus(main));
  ASSERT_TRUE(session_->Keys({"alt+n", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("1,5"));
  ASSERT_TRUE(session_->Keys({"Tab", "ctrl+s"}));
  PreloaderData saved;
  EXPECT_TRUE(XSession::WaitUntil(
      [&] {
        return OpenProjectFile(Utf8ToWide(project), saved, nullptr) && saved.GetRemovalEffect() != nullptr &&
               saved.GetRemovalEffect()->GetDuration() == 1500;
      },
      30))
      << ReadFile(project);
  ASSERT_TRUE(session_->Focus(main));
  session_->Keys({"ctrl+q"});
  EXPECT_EQ(session_->WaitForExit(pid, kLong), 0);
}

}  // namespace desktop_player_test
}  // namespace
