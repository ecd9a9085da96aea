// Typed edits and the build's boxes in the real program on an X server with a window manager,
// driven by keys as a person drives it: a removal effect's length and an import's file typed
// are each one step that Edit > Undo takes back and Edit > Redo does again, marking the title;
// a build the program refuses is refused before any question, and a build with notes ends in
// one box. A value typed that rounds the stored one is saved as typed, and neither a value the
// file holds out of range nor a settings folder that can't be written keeps Ctrl+Q from ending
// the program; such a value is said in a box over the window, mended by typing in its own field
// and saved as it is until then. What the window holds is read from the file Ctrl+S saves; what
// the boxes say is seen in the screenshots each test leaves in the session's home
// (PLENWICK_KEEP_X_HOME keeps it).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/WideString.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "preloader/RemovalEffect.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/XSession.h"

namespace {
namespace desktop_edits_test {

namespace fs = std::filesystem;
using testsupport::XSession;
using testutil::ReadFile;

const std::string kProgram = std::string(PLENWICK_BUNDLE_DIR) + "/bin/plenwick";
// Generous: the machine may be loaded.
constexpr double kLong = 90;
// Where the main window shows the Display page's tab (from its top left corner, below the
// title bar).
constexpr int kDisplayTabX = 201, kTabsY = 78;
// Where the tool bar's Preloaders button stands.
constexpr int kPaletteButtonX = 290, kToolBarY = 44;
// Where the Display page shows the fields of the two skew angles, and where the Message page
// shows the button of the effect's properties.
constexpr int kSkew0X = 442, kSkew1X = 508, kSkewY = 329;
constexpr int kEffectPropertiesX = 489, kEffectPropertiesY = 370;

class DesktopEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XSession::ToolsInstalled()) GTEST_SKIP() << "Xvfb, openbox and xdotool are needed (tools/install-deps.sh)";
    session_ = std::make_unique<XSession>();
    ASSERT_TRUE(session_->Ready()) << session_->Why();
    session_->WriteQuietSettings();
  }
  void TearDown() override {
    if (HasFailure() && session_ && session_->Ready()) {
      session_->Screenshot(session_->Path("failure.png"));
      std::cerr << "plenwick's output:\n" << ReadFile(session_->Path("plenwick.log")) << "\n";
    }
    session_.reset();
  }
  std::string Save(const std::string& name, const PreloaderData& project) {
    const std::string path = session_->Path(name);
    EXPECT_TRUE(SaveProjectFile(Utf8ToWide(path), project, nullptr));
    return path;
  }
  void Start(const std::string& project) {
    pid_ = session_->Start({kProgram, project}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
    ASSERT_GT(pid_, 0);
    main_ = session_->WaitForWindow("^Plenwick: .*" + fs::path(project).filename().string(), kLong);
    ASSERT_FALSE(main_.empty()) << "no main window";
    ASSERT_TRUE(session_->Focus(main_));
  }
  std::string ActiveWindow() { return session_->ActiveWindow(); }
  std::string WindowName(const std::string& window) { return session_->WindowName(window); }
  bool Marked() { return WindowName(main_).find('*') != std::string::npos; }
  // Waits until the title is marked as `marked` says.
  bool WaitForMark(bool marked) {
    return XSession::WaitUntil([&] { return Marked() == marked; }, 20);
  }
  // Waits until a window other than those given is active; its id, empty when none came.
  std::string WaitForWindowOver(const std::vector<std::string>& others) {
    std::string window;
    const bool came = XSession::WaitUntil(
        [&] {
          window = ActiveWindow();
          if (window.empty()) return false;
          for (const std::string& other : others)
            if (window == other) return false;
          return true;
        },
        30);
    return came ? window : std::string();
  }
  // Ctrl+S, then the project file read until `holds` is true of it.
  bool SavedAs(const std::string& file, const std::function<bool(const PreloaderData&)>& holds) {
    session_->Keys({"ctrl+s"});
    return XSession::WaitUntil(
        [&] {
          PreloaderData saved;
          return OpenProjectFile(Utf8ToWide(file), saved, nullptr) && holds(saved);
        },
        20);
  }
  // Closes each box of the program's own title (a box's title; the splash has it too) with
  // Return until the main window of that name has the keys; the screen is kept before each
  // Return.
  void AnswerBoxesUntil(const std::string& mainName, const std::string& png) {
    ASSERT_TRUE(XSession::WaitUntil(
        [&] {
          const std::string active = ActiveWindow();
          if (!active.empty() && WindowName(active) == "Plenwick") {
            session_->Screenshot(session_->Path(png));
            session_->Keys({"Return"});
          }
          main_ = session_->WaitForWindow(mainName, 0.5);
          return !main_.empty() && ActiveWindow() == main_;
        },
        kLong))
        << "the main window did not come to the front";
  }
  void Quit() {
    ASSERT_TRUE(session_->Focus(main_));
    session_->Keys({"ctrl+q"});
    EXPECT_EQ(session_->WaitForExit(pid_, kLong), 0);
  }

  std::unique_ptr<XSession> session_;
  pid_t pid_ = -1;
  std::string main_;
};

// The removal effect's length typed on the Document page, and a movie's path typed into the
// File field of the Imports page for an import whose file is not on this computer: each marks
// the title, Edit > Undo takes it back (the title marked again against the saved file) and
// Edit > Redo does it again.
TEST_F(DesktopEditsTest, ALengthAndAFileTypedAreEachOneUndoStep) {
  const std::string old = session_->Path("old.swf"), other = session_->Path("other.swf");
  apptest::WriteMovie(old, 1200, 800, 12.0f);
  apptest::WriteMovie(other, 400, 300, 12.0f);
  PreloaderData made;
  made.SetRemovalEffect(made.GetRemovalEffectLibrary().FindByName(L"Exit Top"));
  auto import = std::make_unique<ImportItem>();
  import->SetPath(Utf8ToWide(old));
  made.InsertImport(std::move(import), 0);
  made.SelectImport(0);
  const std::string project = Save("edits.plw", made);
  fs::remove(old);
  ASSERT_NO_FATAL_FAILURE(Start(project));
  ASSERT_FALSE(Marked());

  const auto lasting = [](int ms) {
    return [ms](const PreloaderData& p) {
      return p.GetRemovalEffect() != nullptr && p.GetRemovalEffect()->GetDuration() == ms;
    };
  };
  ASSERT_TRUE(session_->Keys({"alt+n", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("2.5"));
  ASSERT_TRUE(session_->Keys({"Tab"}));
  EXPECT_TRUE(WaitForMark(true)) << "the typed length did not mark the project";
  session_->Screenshot(session_->Path("lasting-typed.png"));
  EXPECT_TRUE(SavedAs(project, lasting(2500))) << ReadFile(project);
  EXPECT_TRUE(WaitForMark(false));
  ASSERT_TRUE(session_->Keys({"alt+e", "u"}));
  EXPECT_TRUE(WaitForMark(true)) << "Undo took nothing back";
  EXPECT_TRUE(SavedAs(project, lasting(1000))) << ReadFile(project);
  ASSERT_TRUE(session_->Keys({"alt+e", "r"}));
  EXPECT_TRUE(WaitForMark(true)) << "Redo did nothing";
  EXPECT_TRUE(SavedAs(project, lasting(2500))) << ReadFile(project);

  const auto imported = [](const std::string& path, int width, int height) {
    return [=](const PreloaderData& p) {
      const ImportItem* i = p.GetImport(0);
      return i != nullptr && i->GetPath() == Utf8ToWide(path) && i->GetFinalWidth() == width &&
             i->GetFinalHeight() == height;
    };
  };
  ASSERT_TRUE(session_->Keys({"alt+i"}));
  session_->Screenshot(session_->Path("imports-missing.png"));
  ASSERT_TRUE(session_->Keys({"alt+l", "ctrl+a"}));
  ASSERT_TRUE(session_->Type(other));
  ASSERT_TRUE(session_->Keys({"Tab"}));
  EXPECT_TRUE(WaitForMark(true)) << "the typed file did not mark the project";
  session_->Screenshot(session_->Path("imports-typed.png"));
  ASSERT_TRUE(session_->Keys({"alt+e", "u"}));
  session_->Screenshot(session_->Path("imports-undone.png"));
  EXPECT_TRUE(SavedAs(project, imported(old, 1200, 800))) << ReadFile(project);
  EXPECT_TRUE(WaitForMark(false));
  ASSERT_TRUE(session_->Keys({"alt+e", "r"}));
  EXPECT_TRUE(WaitForMark(true)) << "Redo did nothing";
  session_->Screenshot(session_->Path("imports-redone.png"));
  EXPECT_TRUE(SavedAs(project, imported(other, 400, 300))) << ReadFile(project);
  Quit();
}

// A value typed and left without Return or Tab, by a click on another page's tab, by Ctrl+S
// and by Ctrl+B, is taken at once as a step of its own: the title is marked (or Ctrl+S saves
// it), and one Edit > Undo takes back that value alone, the step before it kept. A file typed
// for an import as a relative path is read beside the project, not in the program's working
// folder, and Ctrl+S saves it with its own sizes, which the page shows at once; one that is
// not there is saved and shown as missing, without the sizes of the file before it.
TEST_F(DesktopEditsTest, AValueLeftByATabCtrlSOrCtrlBIsAStepOfItsOwn) {
  const std::string target = session_->Path("target.swf"), old = session_->Path("old.swf");
  apptest::WriteMovie(target, 400, 300, 12.0f);
  apptest::WriteMovie(old, 1200, 800, 12.0f);
  fs::create_directories(session_->Path("pics"));
  apptest::WriteMovie(session_->Path("pics/clip.swf"), 320, 240, 12.0f);
  // The program is started in another folder than the project's.
  ASSERT_NE(fs::current_path(), fs::path(session_->Home()));
  ASSERT_FALSE(fs::exists("pics/clip.swf"));
  PreloaderData made;
  made.SetTargetType(kTargetExternal);
  made.SetTargetUrl(Utf8ToWide(target));
  made.SetTargetFps(12.0f);
  auto import = std::make_unique<ImportItem>();
  import->SetPath(Utf8ToWide(old));
  made.InsertImport(std::move(import), 0);
  made.SelectImport(0);
  const std::string project = Save("typed.plw", made);
  ASSERT_NO_FATAL_FAILURE(Start(project));
  const auto rate = [](float fps) { return [fps](const PreloaderData& p) { return p.GetTargetFps() == fps; }; };
  const auto typeRate = [&](const char* fps) {
    ASSERT_TRUE(session_->Keys({"alt+d", "alt+r", "ctrl+a"}));
    ASSERT_TRUE(session_->Type(fps));
  };
  // The step before: a rate typed and confirmed.
  ASSERT_NO_FATAL_FAILURE(typeRate("20"));
  ASSERT_TRUE(session_->Keys({"Return"}));
  ASSERT_TRUE(SavedAs(project, rate(20)));

  // Left by a click on the Display tab.
  ASSERT_NO_FATAL_FAILURE(typeRate("17"));
  ASSERT_FALSE(Marked());
  ASSERT_TRUE(session_->Tool({"mousemove", "--window", main_, std::to_string(kDisplayTabX), std::to_string(kTabsY)}) &&
              session_->Tool({"click", "1"}));
  EXPECT_TRUE(WaitForMark(true)) << "the rate left by a tab click was not taken";
  session_->Screenshot(session_->Path("rate-left-by-tab.png"));
  ASSERT_TRUE(session_->Keys({"alt+e"}));
  session_->Screenshot(session_->Path("rate-left-by-tab-edit-menu.png"));
  ASSERT_TRUE(session_->Keys({"Escape"}));
  EXPECT_TRUE(SavedAs(project, rate(17))) << ReadFile(project);
  ASSERT_TRUE(session_->Keys({"alt+e", "u"}));
  EXPECT_TRUE(WaitForMark(true));
  EXPECT_TRUE(SavedAs(project, rate(20))) << "one Undo took back more or less than the typed rate";

  // Left by Ctrl+S: saved as its own step.
  ASSERT_NO_FATAL_FAILURE(typeRate("19"));
  EXPECT_TRUE(SavedAs(project, rate(19))) << ReadFile(project);
  EXPECT_TRUE(WaitForMark(false));
  ASSERT_TRUE(session_->Keys({"alt+e", "u"}));
  EXPECT_TRUE(WaitForMark(true));
  EXPECT_TRUE(SavedAs(project, rate(20))) << "one Undo took back more or less than the saved rate";

  // Left by Ctrl+B: the chooser comes, and the rate is a step of its own before it.
  ASSERT_NO_FATAL_FAILURE(typeRate("23"));
  ASSERT_TRUE(session_->Keys({"ctrl+b"}));
  const std::string chooser = WaitForWindowOver({main_});
  ASSERT_FALSE(chooser.empty()) << "no chooser";
  ASSERT_TRUE(session_->Keys({"Escape"}));
  ASSERT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 20));
  EXPECT_TRUE(WaitForMark(true)) << "the rate left by Ctrl+B was not taken";
  EXPECT_TRUE(SavedAs(project, rate(23))) << ReadFile(project);
  ASSERT_TRUE(session_->Keys({"alt+e", "u"}));
  EXPECT_TRUE(SavedAs(project, rate(20))) << "one Undo took back more or less than the rate left by Ctrl+B";

  // A relative file typed on the Imports page and saved with Ctrl+S.
  const auto imported = [](const std::string& path, int startWidth, int finalWidth) {
    return [=](const PreloaderData& p) {
      const ImportItem* i = p.GetImport(0);
      return i != nullptr && i->GetPath() == Utf8ToWide(path) && i->GetStartWidth() == startWidth &&
             i->GetFinalWidth() == finalWidth;
    };
  };
  ASSERT_TRUE(session_->Keys({"alt+i", "alt+l", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("pics/clip.swf"));
  EXPECT_TRUE(SavedAs(project, imported(session_->Path("pics/clip.swf"), 320, 320))) << ReadFile(project);
  session_->Screenshot(session_->Path("relative-import-saved.png"));
  ASSERT_TRUE(session_->Keys({"alt+l", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("pics/gone.swf"));
  EXPECT_TRUE(SavedAs(project, imported(session_->Path("pics/gone.swf"), 1, 100))) << ReadFile(project);
  session_->Screenshot(session_->Path("missing-import-saved.png"));
  ASSERT_TRUE(session_->Keys({"alt+e", "u"}));
  EXPECT_TRUE(SavedAs(project, imported(session_->Path("pics/clip.swf"), 320, 320))) << ReadFile(project);
  Quit();
}

// Build with a merged target deleted since the project was opened: a box says so before any
// file chooser.
TEST_F(DesktopEditsTest, AMissingTargetIsRefusedBeforeTheChooser) {
  const std::string target = session_->Path("gone.swf");
  apptest::WriteMovie(target, 400, 300, 12.0f);
  PreloaderData made;
  made.SetTargetType(kTargetMerge);
  made.SetTargetUrl(Utf8ToWide(target));
  ASSERT_NO_FATAL_FAILURE(Start(Save("missing.plw", made)));
  fs::remove(target);
  ASSERT_TRUE(session_->Keys({"ctrl+b"}));
  const std::string box = WaitForWindowOver({main_});
  ASSERT_FALSE(box.empty()) << "Build said nothing";
  EXPECT_TRUE(session_->WaitForWindow("^Build SWF$", 1).empty()) << "a chooser came before the refusal";
  session_->Screenshot(session_->Path("missing-target.png"));
  ASSERT_TRUE(session_->Keys({"Return"}));
  EXPECT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 20));
}

// Build into the target itself: the chooser closes on the name without asking whether to
// replace the file, a box refuses the build, and the target stays byte for byte.
TEST_F(DesktopEditsTest, AnOutputOverTheTargetIsRefusedWithoutAQuestion) {
  const std::string target = session_->Path("target.swf");
  apptest::WriteMovie(target, 400, 300, 12.0f);
  const std::string movie = ReadFile(target);
  PreloaderData made;
  made.SetTargetType(kTargetMerge);
  made.SetTargetUrl(Utf8ToWide(target));
  ASSERT_NO_FATAL_FAILURE(Start(Save("over.plw", made)));
  ASSERT_TRUE(session_->Keys({"ctrl+b"}));
  const std::string chooser = WaitForWindowOver({main_});
  ASSERT_FALSE(chooser.empty()) << "no chooser";
  ASSERT_EQ(WindowName(chooser), "Build SWF");
  ASSERT_TRUE(session_->Keys({"ctrl+a"}));
  ASSERT_TRUE(session_->Type(target));
  ASSERT_TRUE(session_->Keys({"Return"}));
  const std::string refusal = WaitForWindowOver({main_, chooser});
  ASSERT_FALSE(refusal.empty()) << "nothing followed the chooser";
  session_->Screenshot(session_->Path("output-over-target.png"));
  // The question would be a window of the chooser's title over the chooser, which stays open.
  EXPECT_TRUE(session_->WaitUntilNoWindow("^Build SWF$", 5)) << "the chooser asked to replace the target";
  ASSERT_TRUE(session_->Focus(refusal));
  ASSERT_TRUE(session_->Keys({"Return"}));
  EXPECT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 20));
  EXPECT_EQ(ReadFile(target), movie);
}

// A build with notes (a display whose library movie is gone, an import whose file is not here)
// ends in one box, which the first key after the build closes; the main window then has the
// keys.
TEST_F(DesktopEditsTest, ABuildWithNotesEndsInOneBox) {
  const std::string target = session_->Path("target.swf");
  apptest::WriteMovie(target, 400, 300, 12.0f);
  PreloaderData made;
  made.SetTargetType(kTargetMerge);
  made.SetTargetUrl(Utf8ToWide(target));
  auto import = std::make_unique<ImportItem>();
  import->SetPath(Utf8ToWide(session_->Path("no-such-picture.png")));
  made.InsertImport(std::move(import), 0);
  const std::string project = Save("notes.plw", made);
  // The display as the project names it, its movie no longer in the library.
  std::string text = ReadFile(project);
  const std::string none = "<display enable=\"false\" />";
  const size_t at = text.find(none);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, none.size(), "<display enable=\"true\" name=\"Gone Bar\" filename=\"gone-bar.swf\" />");
  ASSERT_TRUE(testutil::WriteFile(project, text));

  ASSERT_NO_FATAL_FAILURE(Start(project));
  ASSERT_TRUE(session_->Keys({"ctrl+b"}));
  const std::string chooser = WaitForWindowOver({main_});
  ASSERT_FALSE(chooser.empty()) << "no chooser";
  ASSERT_TRUE(session_->Keys({"ctrl+a"}));
  ASSERT_TRUE(session_->Type(session_->Path("built.swf")));
  ASSERT_TRUE(session_->Keys({"Return"}));
  std::string box;
  ASSERT_TRUE(XSession::WaitUntil(
      [&] {
        box = ActiveWindow();
        return !box.empty() && box != main_ && box != chooser && WindowName(box).rfind("Building", 0) != 0;
      },
      60))
      << "no box after the build";
  EXPECT_TRUE(fs::exists(session_->Path("built.swf")));
  session_->Screenshot(session_->Path("built-with-notes.png"));
  ASSERT_TRUE(session_->Keys({"Return"}));
  // No second box comes: the main window keeps the keys.
  EXPECT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 20));
  EXPECT_FALSE(XSession::WaitUntil([&] { return ActiveWindow() != main_; }, 3))
      << "a second box came: " << WindowName(ActiveWindow());
}

// From the palette the tool bar's Preloaders button brings up, the menu keys act as from the
// main window: a display chosen there by keys is one step that Ctrl+Z takes back, and Ctrl+B
// opens the Build chooser.
TEST_F(DesktopEditsTest, TheMenuKeysActFromThePalette) {
  const std::string target = session_->Path("target.swf");
  apptest::WriteMovie(target, 400, 300, 12.0f);
  PreloaderData made;
  made.SetTargetType(kTargetMerge);
  made.SetTargetUrl(Utf8ToWide(target));
  ASSERT_NO_FATAL_FAILURE(Start(Save("palette.plw", made)));
  ASSERT_TRUE(
      session_->Tool({"mousemove", "--window", main_, std::to_string(kPaletteButtonX), std::to_string(kToolBarY)}) &&
      session_->Tool({"click", "1"}));
  const std::string palette = session_->WaitForWindow("^Preloaders", 30);
  ASSERT_FALSE(palette.empty()) << "the Preloaders button showed no palette";
  ASSERT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == palette; }, 20)) << "the palette has no focus";
  // A group opened, and its first display chosen.
  ASSERT_TRUE(session_->Keys({"Down", "Right", "Down"}));
  // The first display the Display page plays makes the main window anew (a window of another
  // id), which may take a while on a busy machine: it is found again by its marked title.
  main_ = session_->WaitForWindow("^Plenwick: .*palette\\.plw\\*$", kLong);
  ASSERT_FALSE(main_.empty()) << "no display was chosen in the palette";
  session_->Screenshot(session_->Path("palette-chosen.png"));
  // The window made anew may have taken the focus: the keys go to the palette again.
  const std::string again = session_->WaitForWindow("^Preloaders", 30);
  ASSERT_FALSE(again.empty()) << "the palette went";
  ASSERT_TRUE(session_->Focus(again));
  ASSERT_TRUE(session_->Keys({"ctrl+z"}));
  EXPECT_TRUE(XSession::WaitUntil([&] { return !Marked(); }, kLong)) << "Ctrl+Z in the palette did not undo";
  ASSERT_EQ(ActiveWindow(), again);
  ASSERT_TRUE(session_->Keys({"ctrl+b"}));
  const std::string chooser = WaitForWindowOver({main_, again});
  ASSERT_FALSE(chooser.empty()) << "Ctrl+B in the palette opened nothing";
  EXPECT_EQ(WindowName(chooser), "Build SWF");
  session_->Screenshot(session_->Path("palette-build.png"));
  ASSERT_TRUE(session_->Keys({"Escape"}));
  EXPECT_TRUE(session_->WaitUntilNoWindow("^Build SWF$", 20));
  Quit();
}

// An angle typed on the Display page that is the stored one rounded to a tenth (0.15, then 0.1)
// is saved as typed, and so is a speed typed in the effect's window that is the stored one
// rounded to hundredths (15 ms, then 0.01 s); each field shows what the file holds.
TEST_F(DesktopEditsTest, AValueTypedThatRoundsTheStoredOneIsSavedAsTyped) {
  const std::string project = session_->Path("typed.plw");
  ASSERT_TRUE(testutil::WriteFile(
      project,
      "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" version_minor=\"210\">\n"
      "<preloader_data target_fps=\"12\" type=\"smart\" >\n"
      "<display enable=\"true\" name=\"Classic Bar\" rotate_type=\"skew\" skew0=\"0\" skew1=\"0\" />\n"
      "<load_messages selection=\"0\" >\n<load_message txt=\"m\" >\n<text_fx name=\"Fade In\" speed=\"15\" />\n"
      "</load_message>\n</load_messages>\n</preloader_data>\n</plenwick>\n</xml>\n"));
  ASSERT_NO_FATAL_FAILURE(Start(project));
  // Ctrl+S, then the file read until it holds the text: the display's angles are read without its
  // library, as the file writes them.
  const auto saves = [&](const std::string& text) {
    session_->Keys({"ctrl+s"});
    return XSession::WaitUntil([&] { return ReadFile(project).find(text) != std::string::npos; }, 20);
  };
  ASSERT_TRUE(session_->Keys({"alt+s"}));
  // Showing the display may make the main window anew.
  ASSERT_TRUE(XSession::WaitUntil([&] { return !session_->WaitForWindow("^Plenwick: .*typed\\.plw", 1).empty(); }, 20));
  const auto typeAt = [&](int x, const char* text) {
    main_ = session_->WaitForWindow("^Plenwick: .*typed\\.plw", kLong);
    ASSERT_TRUE(session_->Tool({"mousemove", "--window", main_, std::to_string(x), std::to_string(kSkewY)}) &&
                session_->Tool({"click", "1"}));
    ASSERT_TRUE(session_->Keys({"ctrl+a"}));
    ASSERT_TRUE(session_->Type(text));
    ASSERT_TRUE(session_->Keys({"Tab"}));
  };
  ASSERT_NO_FATAL_FAILURE(typeAt(kSkew0X, "0.15"));
  EXPECT_TRUE(saves("skew0=\"0.15\" skew1=\"0\"")) << ReadFile(project);
  ASSERT_NO_FATAL_FAILURE(typeAt(kSkew0X, "0.1"));
  EXPECT_TRUE(saves("skew0=\"0.1\" skew1=\"0\"")) << ReadFile(project);
  ASSERT_NO_FATAL_FAILURE(typeAt(kSkew1X, "0.25"));
  EXPECT_TRUE(saves("skew0=\"0.1\" skew1=\"0.25\"")) << ReadFile(project);
  ASSERT_NO_FATAL_FAILURE(typeAt(kSkew1X, "0.2"));
  EXPECT_TRUE(saves("skew0=\"0.1\" skew1=\"0.2\"")) << ReadFile(project);
  session_->Screenshot(session_->Path("skews-typed.png"));

  ASSERT_TRUE(session_->Keys({"alt+m"}));
  main_ = session_->WaitForWindow("^Plenwick: .*typed\\.plw", kLong);
  ASSERT_TRUE(session_->Tool({"mousemove", "--window", main_, std::to_string(kEffectPropertiesX),
                              std::to_string(kEffectPropertiesY)}) &&
              session_->Tool({"click", "1"}));
  ASSERT_FALSE(session_->WaitForWindow("^Effect Properties$", 30).empty()) << "no effect window";
  session_->Screenshot(session_->Path("speed-shown.png"));
  ASSERT_TRUE(session_->Keys({"alt+s", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("0.01"));
  ASSERT_TRUE(session_->Keys({"Tab", "Escape"}));
  ASSERT_TRUE(session_->WaitUntilNoWindow("^Effect Properties$", 20));
  EXPECT_TRUE(SavedAs(project, [](const PreloaderData& p) {
    return p.GetLoadMessageCount() == 1 && p.GetLoadMessage(0)->GetEffectSpeed() == 10;
  })) << ReadFile(project);
  Quit();
}

// A frame rate with a fraction (the 29.97 of a movie's header, held as 29.96875) shows whole in
// its field, and tabbing through it from the stage size, Return in it, and Return after a rate
// refused and its box closed with Escape each leave it as it is: no mark, no step, the file
// saved with its rate. A rate typed is taken; what the fields cannot take is refused with its
// reason.
TEST_F(DesktopEditsTest, AFrameRateTabbedThroughOrReturnedInIsKept) {
  const std::string target = session_->Path("target.swf");
  apptest::WriteMovie(target, 400, 300, 29.97f);
  PreloaderData made;
  made.SetTargetType(kTargetExternal);
  made.SetTargetUrl(Utf8ToWide(target));
  made.SetTargetFps(29.96875f);
  made.SetTargetSize(550, 400);
  const std::string project = Save("rate.plw", made);
  ASSERT_NE(ReadFile(project).find("target_fps=\"29.96875\""), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(Start(project));
  session_->Screenshot(session_->Path("rate-shown.png"));
  // Nothing marks the project in the second after the keys, and Ctrl+S saves the rate as it was.
  const auto kept = [&](const char* way) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(Marked()) << way;
    EXPECT_TRUE(SavedAs(project, [](const PreloaderData& p) { return p.GetTargetFps() == 29.96875f; })) << way;
    EXPECT_NE(ReadFile(project).find("target_fps=\"29.96875\""), std::string::npos) << way << ReadFile(project);
    ASSERT_TRUE(session_->Keys({"alt+e"}));
    session_->Screenshot(session_->Path(std::string("edit-menu-") + way + ".png"));
    ASSERT_TRUE(session_->Keys({"Escape"}));
  };
  // Stage width, then Tab to the height, Tab to the rate, Tab on.
  ASSERT_TRUE(session_->Keys({"alt+g", "Tab", "Tab", "Tab"}));
  ASSERT_NO_FATAL_FAILURE(kept("tabbed"));
  ASSERT_TRUE(session_->Keys({"alt+r", "Return"}));
  ASSERT_NO_FATAL_FAILURE(kept("returned"));
  // A rate refused, its box closed with Escape, then Return in the field.
  ASSERT_TRUE(session_->Keys({"alt+r", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("500"));
  ASSERT_TRUE(session_->Keys({"Return"}));
  const std::string box = WaitForWindowOver({main_});
  ASSERT_FALSE(box.empty()) << "no box for a refused rate";
  session_->Screenshot(session_->Path("rate-refused.png"));
  ASSERT_TRUE(session_->Keys({"Escape"}));
  ASSERT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 20));
  ASSERT_TRUE(session_->Keys({"Return"}));
  ASSERT_NO_FATAL_FAILURE(kept("refused-then-returned"));

  // What the fields cannot take, each said with its reason.
  const struct {
    const char* field;  // the key of the field's label
    const char* typed;
    const char* png;
  } refusals[] = {{"alt+r", "1e309", "rate-too-large.png"},
                  {"alt+g", "-5", "width-negative.png"},
                  {"alt+g", "1e3", "width-exponent.png"}};
  for (const auto& r : refusals) {
    ASSERT_TRUE(session_->Keys({r.field, "ctrl+a"}));
    // The minus as its key: xdotool would read a text that starts with it as an option.
    if (r.typed[0] == '-') {
      ASSERT_TRUE(session_->Keys({"minus"}));
    }
    ASSERT_TRUE(session_->Type(r.typed[0] == '-' ? r.typed + 1 : r.typed));
    ASSERT_TRUE(session_->Keys({"Return"}));
    ASSERT_FALSE(WaitForWindowOver({main_}).empty()) << "no box for " << r.typed;
    session_->Screenshot(session_->Path(r.png));
    ASSERT_TRUE(session_->Keys({"Escape"}));
    ASSERT_TRUE(XSession::WaitUntil([&] { return ActiveWindow() == main_; }, 20));
    // The field keeps the text refused in view; the value shown before, typed back, changes nothing.
    ASSERT_TRUE(session_->Keys({"ctrl+a"}));
    ASSERT_TRUE(session_->Type(r.field == std::string("alt+r") ? "29.96875" : "550"));
    ASSERT_TRUE(session_->Keys({"Tab"}));
  }
  ASSERT_NO_FATAL_FAILURE(kept("after-refusals"));

  // A rate typed is taken as typed.
  ASSERT_TRUE(session_->Keys({"alt+r", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("29.97"));
  ASSERT_TRUE(session_->Keys({"Return"}));
  EXPECT_TRUE(WaitForMark(true)) << "the typed rate did not mark the project";
  EXPECT_TRUE(SavedAs(project, [](const PreloaderData& p) { return p.GetTargetFps() == 29.97f; })) << ReadFile(project);
  EXPECT_NE(ReadFile(project).find("target_fps=\"29.97\""), std::string::npos) << ReadFile(project);
  session_->Screenshot(session_->Path("rate-typed.png"));
  Quit();
}

// A project whose frame rate is -0 opens, its box answered, and Ctrl+Q then ends the program at
// once with status 0, the file left as it was.
TEST_F(DesktopEditsTest, AFrameRateOutOfRangeInTheFileKeepsNothingFromQuitting) {
  const std::string project = session_->Path("rate.plw");
  const std::string file =
      "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" version_minor=\"210\">\n"
      "<preloader_data target_fps=\"-0\" type=\"smart\" >\n</preloader_data>\n</plenwick>\n</xml>\n";
  ASSERT_TRUE(testutil::WriteFile(project, file));
  pid_ = session_->Start({kProgram, project}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
  ASSERT_GT(pid_, 0);
  ASSERT_NO_FATAL_FAILURE(AnswerBoxesUntil("^Plenwick: .*rate\\.plw", "rate-out-of-range.png"));
  Quit();
  EXPECT_EQ(ReadFile(project), file);
}

// A stage of 0 x 99999 in the file: the box that says so comes over the main window, and the
// stage is mended by typing 300 and 200 in its fields, each taken while the other is still out
// of range, and saved as typed.
TEST_F(DesktopEditsTest, AStageOutOfRangeInTheFileIsMendedByTyping) {
  const std::string project = session_->Path("stage.plw");
  ASSERT_TRUE(testutil::WriteFile(
      project,
      "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" version_minor=\"210\">\n"
      "<preloader_data target_width=\"0\" target_height=\"99999\" >\n</preloader_data>\n</plenwick>\n</xml>\n"));
  pid_ = session_->Start({kProgram, project}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
  ASSERT_GT(pid_, 0);
  main_ = session_->WaitForWindow("^Plenwick: .*stage\\.plw", kLong);
  ASSERT_FALSE(main_.empty()) << "no main window";
  // The box comes once the window is there, over it.
  const std::string box = WaitForWindowOver({main_});
  ASSERT_FALSE(box.empty()) << "nothing was said of the stage";
  EXPECT_EQ(WindowName(box), "Plenwick");
  ASSERT_NO_FATAL_FAILURE(AnswerBoxesUntil("^Plenwick: .*stage\\.plw", "stage-out-of-range.png"));
  // The stage's fields, the width first: the height typed first is taken by itself.
  ASSERT_TRUE(session_->Keys({"alt+g", "Tab", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("200"));
  ASSERT_TRUE(session_->Keys({"Tab"}));
  EXPECT_TRUE(SavedAs(project, [](const PreloaderData& p) {
    return p.GetTargetWidth() == 0 && p.GetTargetHeight() == 200;
  })) << ReadFile(project);
  session_->Screenshot(session_->Path("stage-height-typed.png"));
  ASSERT_TRUE(session_->Keys({"alt+g", "ctrl+a"}));
  ASSERT_TRUE(session_->Type("300"));
  ASSERT_TRUE(session_->Keys({"Tab"}));
  EXPECT_TRUE(SavedAs(project, [](const PreloaderData& p) {
    return p.GetTargetWidth() == 300 && p.GetTargetHeight() == 200;
  })) << ReadFile(project);
  session_->Screenshot(session_->Path("stage-mended.png"));
  EXPECT_EQ(ActiveWindow(), main_) << "a box came: " << WindowName(ActiveWindow());
  Quit();
}

// A load message of alpha 300 in the file is named in the box that opens over the window, and
// Ctrl+S saves it as it is.
TEST_F(DesktopEditsTest, AMessagesAlphaOutOfRangeIsSaidAndSavedUnchanged) {
  const std::string project = session_->Path("alpha.plw");
  ASSERT_TRUE(testutil::WriteFile(
      project,
      "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" version_minor=\"210\">\n"
      "<preloader_data >\n<load_messages selection=\"0\" >\n<load_message txt=\"m\" alpha=\"300\" >\n"
      "</load_message>\n</load_messages>\n</preloader_data>\n</plenwick>\n</xml>\n"));
  pid_ = session_->Start({kProgram, project}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
  ASSERT_GT(pid_, 0);
  main_ = session_->WaitForWindow("^Plenwick: .*alpha\\.plw", kLong);
  ASSERT_FALSE(main_.empty()) << "no main window";
  ASSERT_FALSE(WaitForWindowOver({main_}).empty()) << "nothing was said of the alpha";
  ASSERT_NO_FATAL_FAILURE(AnswerBoxesUntil("^Plenwick: .*alpha\\.plw", "alpha-out-of-range.png"));
  ASSERT_TRUE(session_->Keys({"alt+m"}));
  session_->Screenshot(session_->Path("alpha-shown.png"));
  session_->Keys({"ctrl+s"});
  EXPECT_TRUE(XSession::WaitUntil(
      [&] {
        // Written by the program (which writes every attribute), the alpha as it was.
        const std::string saved = ReadFile(project);
        return saved.find("target_width=") != std::string::npos && saved.find(" alpha=\"300\"") != std::string::npos;
      },
      20))
      << ReadFile(project);
  Quit();
}

// Settings read from a folder that can't be written: the start says that they can't be kept,
// naming the folder, and Ctrl+Q then ends the program.
TEST_F(DesktopEditsTest, ASettingsFolderThatCantBeWrittenIsSaidAtTheStart) {
  const std::string settings = ReadFile(session_->Path("config/Plenwick/Plenwick.xml"));
  apptest::ReadOnlyFolder readOnly(session_->Path("config/Plenwick"));
  if (!readOnly.Made()) GTEST_SKIP() << readOnly.Why();
  PreloaderData made;
  pid_ = session_->Start({kProgram, Save("kept.plw", made)}, {{"PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR}});
  ASSERT_GT(pid_, 0);
  main_ = session_->WaitForWindow("^Plenwick: .*kept\\.plw", kLong);
  ASSERT_FALSE(main_.empty()) << "no main window";
  const std::string box = WaitForWindowOver({main_});
  ASSERT_FALSE(box.empty()) << "nothing was said of the settings";
  EXPECT_EQ(WindowName(box), "Plenwick");
  ASSERT_NO_FATAL_FAILURE(AnswerBoxesUntil("^Plenwick: .*kept\\.plw", "settings-not-kept.png"));
  Quit();
  EXPECT_EQ(ReadFile(session_->Path("config/Plenwick/Plenwick.xml")), settings);
}

}  // namespace desktop_edits_test
}  // namespace
