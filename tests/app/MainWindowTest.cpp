// The main window's documents and commands: every way a changed project can be given up asks
// first, a saved project opens again as it was, a failed open leaves the project alone, undo
// and redo through the menu, the recent lists, and the build's messages and files.
#include "app/MainWindow.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "app/Signatures.h"
#include "host/ui/DataBrowser.h"
#include "platform/FileSystem.h"
#include "platform/HelpBook.h"
#include "platform/Processes.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/ProjectDocument.h"
#include "tests/app/MainWindowTestSupport.h"
#include "ui/MessageFormat.h"

namespace {

namespace fs = std::filesystem;
using apptest::MainWindowFixture;

using testutil::ReadFile;

// A small movie of the given stage and rate.
void WriteMovie(const fs::path& path, int width, int height, float fps) {
  apptest::WriteMovie(path, width, height, fps, 0x112233);
}

using apptest::Filled;

class MainWindowTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    apptest::CopyLibraryMovie(apptest::FixtureMovie("valid/anm-bar.swf"), Library() / "anm-bar.swf");
    apptest::CopyLibraryMovie(apptest::FixtureMovie("valid/letter-case.swf"), Library() / "Bars" / "letter-case.swf");
    MakeWindow();
  }
  PreloaderDisplay* LibraryDisplay(const wchar_t* name) {
    return window_->GetProject().GetPreloaderLibrary().FindByName(name);
  }
};

enum class Step { kEdit1, kEdit2, kEditBack, kSave, kUndo, kRedo };

struct CloseCase {
  const char* name;
  std::vector<Step> steps;
  bool asks;
};

// Whether closing asks is decided by what the project holds, not by the history: each row
// is a sequence of edits, undos, redos and saves on a new project. The title marks the same
// changes, and the question names the document.
TEST_F(MainWindowTest, ClosingAsksExactlyWhenTheProjectDiffersFromItsFile) {
  const std::vector<Step> sixEditsFiveUndos = {Step::kEdit1, Step::kEdit2, Step::kEdit1, Step::kEdit2,
                                               Step::kEdit1, Step::kEdit2, Step::kUndo,  Step::kUndo,
                                               Step::kUndo,  Step::kUndo,  Step::kUndo};
  const CloseCase cases[] = {
      {"nothing done", {}, false},
      {"one edit", {Step::kEdit1}, true},
      {"edit and save", {Step::kEdit1, Step::kSave}, false},
      {"edit undone", {Step::kEdit1, Step::kUndo}, false},
      {"edit undone and redone", {Step::kEdit1, Step::kUndo, Step::kRedo}, true},
      {"edit set back by another edit", {Step::kEdit1, Step::kEditBack}, false},
      {"saved, then undone", {Step::kEdit1, Step::kSave, Step::kUndo}, true},
      {"saved, undone, redone", {Step::kEdit1, Step::kSave, Step::kUndo, Step::kRedo}, false},
      {"saved, then edited", {Step::kEdit1, Step::kSave, Step::kEdit2}, true},
      {"six edits, five undos", sixEditsFiveUndos, true},
  };
  int n = 0;
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWindow();
    const std::wstring file = WPath("close" + std::to_string(n++) + ".plw");
    for (Step step : c.steps) {
      switch (step) {
        case Step::kEdit1: EditPercent(1); break;
        case Step::kEdit2: EditPercent(2); break;
        case Step::kEditBack: EditPercent(100); break;
        case Step::kUndo: Command(commands::kUndo); break;
        case Step::kRedo: Command(commands::kRedo); break;
        case Step::kSave:
          if (window_->GetDocumentPath().empty()) scratch_.AnswerChoosers({file});
          ASSERT_TRUE(window_->OnSave());
          break;
      }
    }
    // The title marks exactly the changes the question asks about.
    EXPECT_EQ(window_->HasModifiedMark(), c.asks);
    const QString title = window_->GetWindowRef()->Widget()->windowTitle();
    EXPECT_TRUE(title.endsWith("[*]")) << title.toStdString();
    const std::wstring name = window_->GetDocumentPath().empty() ? L"Untitled" : GetFileName(file);
    scratch_.ClearAlerts();
    scratch_.AnswerAlerts({2});  // Cancel, when asked
    EXPECT_EQ(window_->ConfirmClose(), !c.asks);
    ASSERT_EQ(scratch_.Alerts().size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_EQ(scratch_.Alerts()[0].heading, L"Save changes");
      EXPECT_EQ(scratch_.Alerts()[0].detail, L"Save changes to \u201C" + name + L"\u201D before closing?");
      EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
    }
  }
}

struct AnswerCase {
  const char* name;
  int button;          // 1 Save, 2 Cancel, 3 Don't Save
  const char* saveAs;  // the chooser's answer for Save ("" cancels it)
  bool closes;         // the new project replaces the edited one
  bool fileWritten;
};

// Each answer of the close question, on the New command.
TEST_F(MainWindowTest, TheAnswersOfTheCloseQuestion) {
  const AnswerCase cases[] = {
      {"cancel", 2, "", false, false},
      {"don't save", 3, "", true, false},
      {"save, chooser cancelled", 1, "", false, false},
      {"save", 1, "answer.plw", true, true},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeWindow();
    fs::remove(scratch_.Path("answer.plw"));
    EditPercent(42);
    scratch_.AnswerAlerts({c.button});
    scratch_.AnswerChoosers({c.saveAs[0] != 0 ? WPath(c.saveAs) : std::wstring()});
    EXPECT_TRUE(Command(commands::kNew));
    EXPECT_EQ(window_->GetProject().GetPercent(), c.closes ? 100 : 42);
    EXPECT_EQ(fs::exists(scratch_.Path("answer.plw")), c.fileWritten);
    scratch_.AnswerChoosers({});
    if (c.fileWritten) {
      ASSERT_TRUE(window_->OpenDocument(WPath("answer.plw")));
      EXPECT_EQ(window_->GetProject().GetPercent(), 42);
    }
  }
}

// A project saved, closed and opened again holds what it held, display included; the reopened
// project counts as unchanged, and the window shows its file everywhere.
TEST_F(MainWindowTest, ASavedProjectOpensAgainAsItWas) {
  PreloaderData& project = window_->GetProject();
  WriteMovie(scratch_.Path("target.swf"), 640, 480, 24.0f);
  scratch_.AnswerChoosers({WPath("target.swf")});
  ASSERT_TRUE(window_->GetDocumentPage().ChooseTarget());
  PreloaderDisplay* display = LibraryDisplay(L"Letter Case");
  ASSERT_NE(display, nullptr);
  window_->SelectDisplayType(display);
  EditPercent(70);
  ASSERT_EQ(window_->GetUndoHistory().Count(), 3);

  scratch_.AnswerChoosers({WPath("project.plw")});
  EXPECT_TRUE(Command(commands::kSave));
  ASSERT_EQ(scratch_.Choosers().size(), 2u);
  EXPECT_EQ(scratch_.Choosers()[1].defaultName, L"Untitled.plw");
  EXPECT_TRUE(Command(commands::kNew));
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(project.GetTargetUrl(), L"");
  EXPECT_EQ(window_->GetDisplayPage().GetShownDisplay(), nullptr);

  scratch_.AnswerChoosers({WPath("project.plw")});
  EXPECT_TRUE(Command(commands::kOpen));
  EXPECT_EQ(project.GetTargetUrl(), WPath("target.swf"));
  EXPECT_EQ(project.GetTargetWidth(), 640);
  EXPECT_EQ(project.GetTargetHeight(), 480);
  EXPECT_EQ(project.GetTargetFps(), 24.0f);
  EXPECT_EQ(project.GetBackgroundColor(), 0x332211u);  // red in the low byte
  EXPECT_EQ(project.GetPercent(), 70);
  EXPECT_EQ(project.GetDisplay(), display);
  EXPECT_TRUE(project.IsDisplayEnabled());
  EXPECT_EQ(window_->GetDisplayPage().GetShownDisplay(), display);
  // The palette shows the display without making an edit of it.
  EXPECT_FALSE(window_->GetUndoHistory().CanUndo());
  EXPECT_FALSE(window_->IsModified());
  EXPECT_EQ(window_->GetDocumentPath(), WPath("project.plw"));
  const WideString* recent = window_->GetRecentProjects().PathForCommand(MainWindow::kFirstRecentProject);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(*recent, WPath("project.plw"));
  EXPECT_TRUE(scratch_.Alerts().empty());

  // Save As offers the file's own name.
  scratch_.AnswerChoosers({std::wstring()});
  EXPECT_TRUE(Command(commands::kSaveAs));
  EXPECT_EQ(scratch_.Choosers().back().defaultName, L"project.plw");
  // A name typed without its extension gets it; Build offers the project's own name.
  scratch_.AnswerChoosers({WPath("copy")});
  EXPECT_TRUE(Command(commands::kSaveAs));
  EXPECT_EQ(window_->GetDocumentPath(), WPath("copy.plw"));
  EXPECT_TRUE(std::filesystem::exists(scratch_.Path("copy.plw")));
  // The new name heads the recent projects, the one before it next.
  for (int i = 0; i < 2; ++i) {
    const WideString* listed = window_->GetRecentProjects().PathForCommand(MainWindow::kFirstRecentProject + i);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(*listed, WPath(i == 0 ? "copy.plw" : "project.plw"));
  }
  scratch_.AnswerChoosers({WPath("movie")});
  EXPECT_TRUE(Command(commands::kBuild));
  EXPECT_EQ(scratch_.Choosers().back().defaultName, L"copy.swf");
  EXPECT_TRUE(std::filesystem::exists(scratch_.Path("movie.swf")));
}

struct FailedOpenCase {
  const char* name;
  const char* content;  // null: no file
  int text;
};

// An open that fails says why and leaves the open project, its file and its history alone.
TEST_F(MainWindowTest, AFailedOpenLeavesTheProjectUntouched) {
  const FailedOpenCase cases[] = {
      {"missing file", nullptr, 112},
      {"not XML", "<xml version=\"1.0\"><plenwick>", 101},
      {"empty file", "", 101},
      {"no project element", "<xml version=\"1.0\"><other/></xml>\n", 102},
  };
  EditPercent(33);
  scratch_.AnswerChoosers({WPath("kept.plw")});
  ASSERT_TRUE(Command(commands::kSave));
  EditPercent(34);
  for (const FailedOpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = scratch_.Path(std::string("bad-") + c.name + ".plw");
    if (c.content != nullptr) {
      ASSERT_TRUE(testutil::WriteFile(path, c.content));
    }
    scratch_.ClearAlerts();
    EXPECT_FALSE(window_->OpenDocument(Utf8ToWide(path)));
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(c.text == 112 ? 184 : 10081));
    EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kStop);
    // The text is the number's, with the file (and for a file that was read, the reason).
    const std::wstring marker = L"\x01";
    const std::wstring expected =
        c.text == 112 ? Filled(c.text, {Utf8ToWide(path)}) : Filled(c.text, {Utf8ToWide(path), marker});
    const std::wstring& shown = scratch_.Alerts()[0].detail;
    const size_t cut = expected.find(marker);
    EXPECT_EQ(shown.substr(0, std::min(cut, shown.size())), expected.substr(0, cut));
    EXPECT_EQ(window_->GetProject().GetPercent(), 34);
    EXPECT_EQ(window_->GetDocumentPath(), WPath("kept.plw"));
    EXPECT_EQ(window_->GetUndoHistory().Count(), 2);
    EXPECT_TRUE(window_->IsModified());
  }
}

// A project written by hand may hold numbers the program never writes: opening it says how each
// was read, with the text as written, before the user builds with it.
TEST_F(MainWindowTest, OpeningAProjectSaysHowNumbersNotWrittenPlainlyWereRead) {
  const std::string path = scratch_.Path("by-hand.plw");
  ASSERT_TRUE(testutil::WriteFile(path,
                                  "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n"
                                  "<preloader_data percent=\"+7\" >\n<load_messages >\n"
                                  "<load_message txt=\"m\" font_size=\"1e308\" />\n</load_messages>\n"
                                  "</preloader_data>\n</plenwick>\n</xml>\n"));
  scratch_.ClearAlerts();
  ASSERT_TRUE(window_->OpenDocument(Utf8ToWide(path)));
  EXPECT_EQ(window_->GetProject().GetPercent(), 7);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(195));
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
  EXPECT_EQ(
      scratch_.Alerts()[0].detail,
      Filled(196, {Utf8ToWide(path), std::wstring(L"\nThe project (element preloader_data): percent=\"+7\" is not "
                                                  L"a plain number; it is read as 7.\nLoad message 1 (element "
                                                  L"load_message): font_size=\"1e308\" is not a plain number; it "
                                                  L"is read as 1.")}));
}

// A value the file holds outside what the Document page takes is said once, on opening, naming
// the field; the page shows it and keeps it, and neither leaving its field nor closing the
// project is refused for it. The frame rate's field then takes a rate typed.
TEST_F(MainWindowTest, AValueOutOfRangeInTheFileIsSaidOnOpeningAndKeepsNothingFromClosing) {
  const struct {
    const char* attributes;
    uint32_t field;
    const wchar_t* line;
  } cases[] = {
      {"target_fps=\"-0\"", document_page::kStageRate, L"\nFrame rate: -0 (1 to 120)"},
      {"target_fps=\"500\"", document_page::kStageRate, L"\nFrame rate: 500 (1 to 120)"},
      {"target_width=\"0\" percent=\"150\"", document_page::kPreloadPercent,
       L"\nStage width: 0 (1 to 5000)\nPercentage to load: 150 (0 to 100)"},
      {"target_height=\"9000\"", document_page::kStageHeight, L"\nStage height: 9000 (1 to 5000)"},
  };
  window_->Show(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    const std::string path = scratch_.Path("out-of-range.plw");
    const std::string file = std::string("<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n<preloader_data ") +
                             c.attributes + " >\n</preloader_data>\n</plenwick>\n</xml>\n";
    ASSERT_TRUE(testutil::WriteFile(path, file));
    scratch_.ClearAlerts();
    ASSERT_TRUE(window_->OpenDocument(Utf8ToWide(path)));
    auto said = scratch_.Alerts();
    std::erase_if(said, [](const auto& alert) { return alert.heading != apptest::Numbered(240); });
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].icon, host::ui::AlertIcon::kCaution);
    EXPECT_EQ(said[0].detail, Filled(241, {Utf8ToWide(path), std::wstring(c.line)}));
    scratch_.ClearAlerts();
    ShowPage(0);
    QWidget* field = Signed(c.field);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(window_->ConfirmClose());
    EXPECT_TRUE(Command(commands::kNew));
    EXPECT_TRUE(scratch_.Alerts().empty()) << WideToUtf8(scratch_.Alerts()[0].detail);
    EXPECT_EQ(testutil::ReadFile(path), file);
  }
  ASSERT_TRUE(window_->OpenDocument(WPath("out-of-range.plw")));
  ShowPage(0);
  auto* rate = qobject_cast<QLineEdit*>(Signed(document_page::kStageRate));
  ASSERT_NE(rate, nullptr);
  rate->setFocus();
  rate->selectAll();
  QTest::keyClicks(rate, "24");
  QTest::keyClick(rate, Qt::Key_Tab);
  EXPECT_EQ(window_->GetProject().GetTargetFps(), 24.0f);
}

// Build says every value the build can't be made with, all in one box, before it asks for a
// file name; mended, Build goes on to ask for one.
TEST_F(MainWindowTest, BuildNamesEveryValueThatStopsItBeforeTheChooser) {
  window_->Show(true);
  const std::string path = scratch_.Path("refused.plw");
  ASSERT_TRUE(testutil::WriteFile(
      path, "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n<preloader_data target_url=\"" +
                scratch_.Path("movie.swf") +
                "\" target_width=\"0\" target_height=\"99999\" target_fps=\"500\" >\n<load_messages >\n"
                "<load_message txt=\"m\" alpha=\"300\" >\n</load_message>\n</load_messages>\n"
                "</preloader_data>\n</plenwick>\n</xml>\n"));
  ASSERT_TRUE(window_->OpenDocument(Utf8ToWide(path)));
  const apptest::ShownAlert refused = BuildRefused();
  EXPECT_EQ(refused.heading, apptest::Numbered(10083));
  EXPECT_EQ(refused.detail, Filled(153, {std::wstring(L"The stage size 0 x 99999 is outside 1 to 5000 pixels.\n"
                                                      L"The frame rate 500 is outside 1 to 120 frames per second.\n"
                                                      L"Load message 1: the alpha 300 is outside 0 to 255.")}));
  ASSERT_TRUE(window_->GetProject().SetTargetSize(300, 200));
  ASSERT_TRUE(window_->GetProject().SetTargetFps(12.0f));
  ASSERT_TRUE(window_->GetProject().GetLoadMessage(0)->SetAlpha(255));
  window_->RefreshPages();
  ExpectBuildAsksForAFile();
}

// Five steps back and forth through the Edit menu's commands, the menu items following.
TEST_F(MainWindowTest, UndoAndRedoAcrossFiveSteps) {
  EXPECT_FALSE(MenuItemEnabled(MainWindow::kEditMenu, commands::kUndo));
  EXPECT_FALSE(MenuItemEnabled(MainWindow::kEditMenu, commands::kRedo));
  for (int percent = 1; percent <= 5; ++percent) EditPercent(percent * 10);
  EXPECT_TRUE(MenuItemEnabled(MainWindow::kEditMenu, commands::kUndo));
  EXPECT_FALSE(MenuItemEnabled(MainWindow::kEditMenu, commands::kRedo));
  for (int want : {40, 30, 20, 10, 100}) {
    EXPECT_TRUE(Command(commands::kUndo));
    EXPECT_EQ(window_->GetProject().GetPercent(), want);
  }
  EXPECT_FALSE(MenuItemEnabled(MainWindow::kEditMenu, commands::kUndo));
  EXPECT_TRUE(MenuItemEnabled(MainWindow::kEditMenu, commands::kRedo));
  EXPECT_TRUE(Command(commands::kUndo));  // nothing left: nothing happens
  EXPECT_EQ(window_->GetProject().GetPercent(), 100);
  for (int want : {10, 20, 30, 40, 50}) {
    EXPECT_TRUE(Command(commands::kRedo));
    EXPECT_EQ(window_->GetProject().GetPercent(), want);
  }
  EXPECT_FALSE(MenuItemEnabled(MainWindow::kEditMenu, commands::kRedo));
}

// A step that changed the display: undo gives the palette and the Display page the earlier
// display again, and showing it is no new step.
TEST_F(MainWindowTest, UndoBringsThePaletteAndTheDisplayPageBack) {
  PreloaderDisplay* first = LibraryDisplay(L"Anm Bar");
  PreloaderDisplay* second = LibraryDisplay(L"Letter Case");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  window_->SelectDisplayType(first);
  window_->SelectDisplayType(second);
  ASSERT_EQ(window_->GetUndoHistory().Count(), 2);
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(window_->GetProject().GetDisplay(), first);
  EXPECT_EQ(window_->GetDisplayPage().GetShownDisplay(), first);
  EXPECT_EQ(window_->GetUndoHistory().Count(), 2);
  EXPECT_EQ(window_->GetUndoHistory().Position(), 1);
  FileListControl& list = window_->GetPalette().GetList();
  ASSERT_NE(list.Browser(), nullptr);
  const std::vector<uint32_t> selected = list.Browser()->Selection();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0], list.FindItemByName(L"Anm Bar")->id);
}

// Recent movies: choosing one makes it the target and puts it first.
TEST_F(MainWindowTest, ARecentMovieBecomesTheTargetAndMovesToTheTop) {
  WriteMovie(scratch_.Path("a.swf"), 100, 50, 10.0f);
  WriteMovie(scratch_.Path("b.swf"), 200, 80, 15.0f);
  window_->AddRecentMovie(WPath("a.swf"));
  window_->AddRecentMovie(WPath("b.swf"));
  host::ui::Event event;
  // b is first, a second.
  EXPECT_TRUE(window_->OnCommand(MainWindow::kFirstRecentMovie + 1, event));
  EXPECT_EQ(window_->GetProject().GetTargetUrl(), WPath("a.swf"));
  EXPECT_EQ(window_->GetProject().GetTargetWidth(), 100);
  EXPECT_EQ(*window_->GetRecentMovies().PathForCommand(MainWindow::kFirstRecentMovie), WPath("a.swf"));
  EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
  MenuRef submenu = MenuBar().GetMenu(MainWindow::kRecentMoviesMenu);
  ASSERT_TRUE(submenu);
  ASSERT_EQ(submenu->CountItems(), 2);
  EXPECT_EQ(submenu->ItemText(0), WPath("a.swf"));
}

// The build: success shows its note and puts the movie in place; a failure shows the
// generator's reason and leaves an earlier movie at the path as it was; FLA export always
// fails, and says so before it asks for a name; no temporary file stays behind in any case.
TEST_F(MainWindowTest, BuildMessagesAndFiles) {
  WriteMovie(scratch_.Path("target.swf"), 320, 240, 12.0f);
  PreloaderData& project = window_->GetProject();
  {
    EditTransaction edit(*window_, project);
    ASSERT_TRUE(window_->GetDocumentPage().ReadTargetInfo(WPath("target.swf"), true));
  }
  fs::create_directories(scratch_.Path("out"));

  // Built beside its target, so that the movie finds what it loads and the build warns of nothing.
  scratch_.AnswerChoosers({WPath("movie.swf")});
  ASSERT_TRUE(Command(commands::kBuild));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(151));
  EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Numbered(152));
  EXPECT_EQ(scratch_.Choosers().back().defaultName, L"Untitled.swf");
  // The chooser is titled after the command.
  EXPECT_EQ(scratch_.Choosers().back().title, L"Build SWF");
  const std::string built = ReadFile(scratch_.Path("movie.swf"));
  ASSERT_GE(built.size(), 8u);
  EXPECT_EQ(built.substr(1, 2), "WS");
  EXPECT_FALSE(window_->GetDocumentPage().GetOutputSizeText().empty());

  // A merged target that is no movie.
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("broken.swf"), "no movie"));
  project.SetTargetType(kTargetMerge);
  project.SetTargetUrl(WPath("broken.swf"));
  window_->RefreshPages();
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("out/movie.swf"), "earlier"));
  scratch_.ClearAlerts();
  scratch_.AnswerChoosers({WPath("out/movie.swf")});
  ASSERT_TRUE(Command(commands::kBuild));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, L"Target movie not readable");
  EXPECT_FALSE(window_->GetBuildError().empty());
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(153, {Utf8ToWide(window_->GetBuildError())}));
  EXPECT_EQ(ReadFile(scratch_.Path("out/movie.swf")), "earlier");

  // The output chosen is the target itself.
  project.SetTargetType(kTargetExternal7);
  project.SetTargetUrl(WPath("target.swf"));
  window_->RefreshPages();
  const std::string target = ReadFile(scratch_.Path("target.swf"));
  scratch_.ClearAlerts();
  scratch_.AnswerChoosers({WPath("target.swf")});
  ASSERT_TRUE(Command(commands::kBuild));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, L"Output would replace the target movie");
  EXPECT_EQ(ReadFile(scratch_.Path("target.swf")), target);

  // FLA export says it can't before a name is asked for.
  scratch_.ClearAlerts();
  const size_t choosers = scratch_.Choosers().size();
  scratch_.AnswerChoosers({WPath("out/movie.fla")});
  ASSERT_TRUE(Command(commands::kExportFla));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Numbered(154));
  EXPECT_EQ(scratch_.Choosers().size(), choosers);
  EXPECT_FALSE(fs::exists(scratch_.Path("out/movie.fla")));
  scratch_.AnswerChoosers({});

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch_.Path("out"))) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"movie.swf"});
}

// A project opened whose target movie is not on this computer says so, and names the button
// that chooses it again as the button reads.
TEST_F(MainWindowTest, AProjectWhoseTargetIsGoneNamesTheButtonThatChoosesIt) {
  PreloaderData project;
  project.SetTargetUrl(WPath("gone.swf"));
  ASSERT_TRUE(SaveProjectFile(WPath("gone-target.plw"), project));
  scratch_.ClearAlerts();
  ASSERT_TRUE(window_->OpenDocument(WPath("gone-target.plw")));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(182));
  auto* button =
      qobject_cast<QAbstractButton*>(apptest::WidgetOf(window_->GetWindowRef(), document_page::kChooseTarget, 1000));
  ASSERT_NE(button, nullptr);
  const std::wstring label = button->text().remove(QLatin1Char('&')).toStdWString();
  ASSERT_FALSE(label.empty());
  EXPECT_NE(scratch_.Alerts()[0].detail.find(label), std::wstring::npos) << WideToUtf8(scratch_.Alerts()[0].detail);
}

// A build the program would refuse is refused before anything is asked about it: a merged
// target that does not exist before the file chooser, by its name under a heading that says
// so; an output that is the target itself as the chooser closes, without the question whether
// to replace it. An ordinary output that exists is still asked about, and a build with notes
// ends in one box that gives the result and the notes together.
TEST_F(MainWindowTest, ABuildIsRefusedBeforeAnyQuestionAndEndsInOneBox) {
  WriteMovie(scratch_.Path("target.swf"), 320, 240, 12.0f);
  PreloaderData& project = window_->GetProject();
  project.SetTargetType(kTargetMerge);
  project.SetTargetUrl(WPath("gone.swf"));
  window_->RefreshPages();
  const apptest::ShownAlert missing = BuildRefused();
  EXPECT_EQ(missing.heading, apptest::Numbered(182));
  EXPECT_EQ(missing.detail, Filled(128, {std::wstring(L"gone.swf"), WPath("gone.swf")}));

  project.SetTargetUrl(WPath("target.swf"));
  window_->RefreshPages();
  const std::string target = ReadFile(scratch_.Path("target.swf"));
  scratch_.ClearAlerts();
  scratch_.AnswerChoosers({WPath("target.swf")});
  ASSERT_TRUE(Command(commands::kBuild));
  EXPECT_FALSE(scratch_.Choosers().back().askedToReplace);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, L"Output would replace the target movie");
  EXPECT_NE(scratch_.Alerts()[0].detail.find(L"is the target movie itself"), std::wstring::npos)
      << WideToUtf8(scratch_.Alerts()[0].detail);
  EXPECT_EQ(ReadFile(scratch_.Path("target.swf")), target);

  // An import whose file is not here: the movie is built without it, and says so.
  auto import = std::make_unique<ImportItem>();
  import->SetPath(WPath("no-such-picture.png"));
  project.InsertImport(std::move(import), 0);
  window_->RefreshPages();
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("out.swf"), "earlier"));
  scratch_.ClearAlerts();
  scratch_.AnswerChoosers({WPath("out.swf")});
  ASSERT_TRUE(Command(commands::kBuild));
  EXPECT_TRUE(scratch_.Choosers().back().askedToReplace);
  ASSERT_FALSE(window_->GetBuildWarnings().empty());
  std::wstring notes;
  for (const std::string& warning : window_->GetBuildWarnings()) notes += L"\n" + Utf8ToWide(warning);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(151));
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(167, {notes}));
  EXPECT_NE(ReadFile(scratch_.Path("out.swf")), "earlier");
}

// A build and a save keep the window painted and say that they work, and both signs are gone
// after. A save names itself on a line at the bottom of the window under the busy cursor; a
// build that takes a while names its step in a window of its own, and the cursor stays the
// arrow: the window goes on answering, and Cancel is there to be clicked.
TEST_F(MainWindowTest, BuildAndSaveShowTheirStep) {
  // A merged target large enough that its compression takes a while.
  apptest::WriteLargeMovie(scratch_.Path("target.swf"), 64);
  {
    EditTransaction edit(*window_, window_->GetProject());
    ASSERT_TRUE(window_->GetDocumentPage().ReadTargetInfo(WPath("target.swf"), true));
    window_->GetProject().SetTargetType(kTargetMerge);
    window_->GetProject().SetCompress(true);
  }
  window_->RefreshPages();
  QWidget* root = window_->GetWindowRef()->Widget();
  const auto shown = [root]() -> QString {
    for (QLabel* label : root->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
      if (!label->isHidden() && label->geometry().bottom() == root->height() - 1) return label->text();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != root && top->isVisible() && top->windowTitle().startsWith("Building")) return top->windowTitle();
    return {};
  };
  const struct {
    uint32_t command;
    const wchar_t* file;
    const char* says;
    bool busyCursor;
  } cases[] = {{commands::kBuild, L"movie.swf", "Building \u201Cmovie.swf\u201D: Compressing the movie", false},
               {commands::kBuild, L"a-preloader-movie-whose-name-is-long-enough-to-fill-a-title.swf",
                "Building \u201Ca-preloader-movie-whose-name-is-long-enough-to-fill-a-title.swf\u201D: Compressing the "
                "movie",
                false},
               {commands::kSaveAs, L"project.plw", "Saving project.plw", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<QString> lines;
    bool busyCursor = false;
    // The build's window leaves room for its whole title (in the bold of a title bar) beside
    // the frame's buttons. A window's new size comes to it as an event of the window system, after
    // the title it widens for: a title is cut only where it stays narrower than that for a while.
    QString cutTitle;
    QString narrowTitle;
    QElapsedTimer narrowFor;
    QFont bold = QApplication::font();
    bold.setBold(true);
    // Runs whenever the window lets events through during the work.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      QString narrow;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top != root && top->isVisible() && top->windowTitle().startsWith("Building") &&
            top->width() < QFontMetrics(bold).horizontalAdvance(top->windowTitle()) + 100)
          narrow = top->windowTitle();
      if (narrow != narrowTitle) {
        narrowTitle = narrow;
        narrowFor.start();
      } else if (!narrow.isEmpty() && narrowFor.elapsed() > 500) {
        cutTitle = narrow;
      }
      const QString line = shown();
      if (!line.isEmpty() && (lines.empty() || lines.back() != line)) lines.push_back(line);
      const QCursor* cursor = QApplication::overrideCursor();
      if (cursor != nullptr && cursor->shape() == Qt::WaitCursor) busyCursor = true;
    });
    watcher.start(0);
    scratch_.AnswerChoosers({WPath("") + c.file});
    host::ui::Event event;
    ASSERT_TRUE(window_->OnCommand(c.command, event));
    watcher.stop();
    EXPECT_EQ(busyCursor, c.busyCursor);
    bool named = false;
    for (const QString& line : lines) named = named || line.startsWith(QString::fromUtf8(c.says));
    EXPECT_TRUE(named) << lines.size() << " lines, the last: " << (lines.empty() ? "" : lines.back().toStdString());
    EXPECT_TRUE(cutTitle.isEmpty()) << "no room for the title " << cutTitle.toStdString();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(testutil::ReadFile(scratch_.Path("movie.swf")).substr(0, 3), "CWS");
}

// A build the folder refuses names the file the user chose, plain or compressed, never the
// temporary file it writes first, and leaves nothing behind.
TEST_F(MainWindowTest, ARefusedBuildNamesTheChosenFile) {
  WriteMovie(scratch_.Path("target.swf"), 320, 240, 12.0f);
  {
    EditTransaction edit(*window_, window_->GetProject());
    ASSERT_TRUE(window_->GetDocumentPage().ReadTargetInfo(WPath("target.swf"), true));
  }
  for (const bool compress : {false, true}) {
    SCOPED_TRACE(compress ? "compressed" : "plain");
    window_->GetProject().SetCompress(compress);  // a loaded target: compressed when asked
    window_->RefreshPages();
    scratch_.ClearAlerts();
    scratch_.AnswerChoosers({WPath("no-such-folder/movie.swf")});
    Command(commands::kBuild);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, L"Folder not found");
    const std::wstring& said = scratch_.Alerts()[0].detail;
    EXPECT_NE(said.find(WPath("no-such-folder/movie.swf")), std::wstring::npos) << WideToUtf8(said);
    EXPECT_EQ(said.find(L".part"), std::wstring::npos) << WideToUtf8(said);
  }
}

// A target that is not there is what to mend first, before a message that its absence keeps
// from showing (the movie takes its version from its target): the box says so under its heading.
TEST_F(MainWindowTest, AMissingTargetIsRefusedBeforeAMessageItKeepsFromShowing) {
  PreloaderData& project = window_->GetProject();
  project.SetTargetType(kTargetExternal);
  project.SetTargetUrl(WPath("gone.swf"));
  auto progress = std::make_unique<ProgressMessage>();
  progress->SetText(L"\u05E9\u05DC\u05D5\u05DD %percent%%");
  project.InsertProgressMessage(std::move(progress), 0);
  window_->RefreshPages();
  scratch_.ClearAlerts();
  scratch_.AnswerChoosers({WPath("movie.swf")});
  Command(commands::kBuild);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, L"Target movie not found");
  const std::wstring& said = scratch_.Alerts()[0].detail;
  EXPECT_NE(said.find(L"\"" + WPath("gone.swf") + L"\" cannot be read: No such file or directory."), std::wstring::npos)
      << WideToUtf8(said);
  EXPECT_FALSE(fs::exists(scratch_.Path("movie.swf")));
}

// The preview builds its movie in preview mode into the temporary folder and hands it to
// the player; a build the next command makes is no preview again.
TEST_F(MainWindowTest, ThePreviewBuildsAndHandsItsMovieToThePlayer) {
  struct Recorder : PreviewLauncher {
    std::vector<WideString> movies;
    bool previewMode = false;
    PreloaderData* project = nullptr;
    bool Launch(const WideString& path) override {
      movies.push_back(path);
      previewMode = project->IsPreview();
      return true;
    }
  } player;
  player.project = &window_->GetProject();
  WriteMovie(scratch_.Path("target.swf"), 320, 240, 12.0f);
  window_->GetProject().SetTargetUrl(WPath("target.swf"));
  window_->RefreshPages();
  window_->SetPreviewLauncher(&player);
  EXPECT_TRUE(Command(commands::kPreview));
  ASSERT_EQ(player.movies.size(), 1u);
  EXPECT_EQ(player.movies[0], window_->GetPreviewMoviePath());
  EXPECT_TRUE(player.previewMode);
  EXPECT_TRUE(PathExists(player.movies[0]));
  scratch_.AnswerChoosers({WPath("built.swf")});
  ASSERT_TRUE(Command(commands::kBuild));
  EXPECT_FALSE(window_->GetProject().IsPreview());
  window_->SetPreviewLauncher(nullptr);
}

// A preview that can't be shown says why: a movie the generator refuses, or a player that
// does not start.
TEST_F(MainWindowTest, APreviewThatFailsSaysWhy) {
  struct Player : PreviewLauncher {
    bool starts = true;
    int launched = 0;
    bool Launch(const WideString&) override {
      ++launched;
      return starts;
    }
  } player;
  window_->SetPreviewLauncher(&player);
  WriteMovie(scratch_.Path("target.swf"), 320, 240, 12.0f);
  const struct {
    const char* what;
    bool starts;
    int text;         // 0: no message
    int32_t originX;  // the target's, which the generator refuses beyond what SWF can place
  } cases[] = {{"plays", true, 0, 0}, {"movie refused", true, 193, 2000000000}, {"no player", false, 194, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window_->GetProject().SetTargetUrl(WPath("target.swf"));
    window_->GetProject().SetTargetOriginX(c.originX);
    window_->RefreshPages();
    player.starts = c.starts;
    player.launched = 0;
    scratch_.ClearAlerts();
    EXPECT_TRUE(Command(commands::kPreview));
    EXPECT_EQ(player.launched, c.text == 193 ? 0 : 1);
    ASSERT_EQ(scratch_.Alerts().size(), c.text == 0 ? 0u : 1u);
    if (c.text == 0) continue;
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(c.text == 193 ? 10085 : 10086));
    if (c.text == 193) {
      EXPECT_FALSE(window_->GetBuildError().empty());
      EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(193, {Utf8ToWide(window_->GetBuildError())}));
    } else {
      EXPECT_EQ(scratch_.Alerts()[0].detail, apptest::Numbered(194));
    }
  }
  window_->SetPreviewLauncher(nullptr);
}

// The title, the tool bar and the tab pages of the window as it opens.
TEST_F(MainWindowTest, TheWindowAsItOpens) {
  EXPECT_EQ(window_->GetToolBar().CountButtons(), 7);
  const uint32_t buttons[] = {commands::kNew,     commands::kOpen,  commands::kSave, commands::kPalette,
                              commands::kPreview, commands::kBuild, commands::kHelp};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(window_->GetToolBar().GetButton(i)->command, buttons[i]);
  QWidget* root = apptest::WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(window_->GetPalette().GetTypeCount(), 2);
  EXPECT_TRUE(window_->GetPalette().IsVisible());
  EXPECT_FALSE(window_->IsModified());
  // Unknown commands are left to others.
  EXPECT_FALSE(Command(host::ui::FourCC("zzzz")));
}

// The tool bar, the alignment buttons and the palette's rows show icons (the desktop theme's
// where a standard one fits, the bundle's own otherwise), the labels becoming tool tips.
TEST_F(MainWindowTest, ButtonsAndPaletteRowsShowIcons) {
  auto drawn = [](const QIcon& icon) { return !icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull(); };
  QWidget* root = window_->GetWindowRef()->Widget();
  int tools = 0;
  for (QObject* o : root->children()) {
    auto* button = qobject_cast<QToolButton*>(o);
    if (button == nullptr) continue;
    ++tools;
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_TRUE(drawn(button->icon()));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(button->toolTip(), button->text());
  }
  EXPECT_EQ(tools, 7);
  const struct {
    int pane;
    uint32_t signatures[6];
  } groups[] = {
      {1001,
       {display_page::kDisplayAlignLeft, display_page::kDisplayAlignCenter, display_page::kDisplayAlignRight,
        display_page::kDisplayAlignTop, display_page::kDisplayAlignMiddle, display_page::kDisplayAlignBottom}},
      {1002,
       {progress_page::kProgressLeft, progress_page::kProgressCenter, progress_page::kProgressRight,
        progress_page::kProgressTop, progress_page::kProgressMiddle, progress_page::kProgressBottom}},
      {1003,
       {message_page::kMessageAlignHal, message_page::kMessageAlignHac, message_page::kMessageAlignHar,
        message_page::kMessageAlignVat, message_page::kMessageAlignVac, message_page::kMessageAlignVab}},
      {1004,
       {imports_page::kImportsLeft, imports_page::kImportsCenter, imports_page::kImportsRight,
        imports_page::kImportsTop, imports_page::kImportsMiddle, imports_page::kImportsBottom}}};
  for (const auto& group : groups) {
    for (const auto& signature : group.signatures) {
      SCOPED_TRACE(std::to_string(group.pane) + " " + apptest::SignatureText(signature));
      auto* button = qobject_cast<QToolButton*>(apptest::WidgetOf(window_->GetWindowRef(), signature, group.pane));
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(drawn(button->icon()));
    }
    const char* const tips[] = {"Align left", "Centre horizontally", "Align right",
                                "Align top",  "Centre vertically",   "Align bottom"};
    for (int i = 0; i < 6; ++i) {
      QWidget* button = apptest::WidgetOf(window_->GetWindowRef(), group.signatures[i], group.pane);
      EXPECT_EQ(button->toolTip(), QString(tips[i])) << group.pane << " " << group.signatures[i];
    }
  }
  auto* palette = qobject_cast<QTreeView*>(
      apptest::WidgetOf(window_->GetPalette().GetWindowRef(), preloaders_palette::kPreloaderList, 2000));
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->model()->rowCount(), 2);  // a display and a folder
  for (int row = 0; row < 2; ++row)
    EXPECT_TRUE(drawn(palette->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>())) << row;
}

// The pages' lists are flat: no room for tree indicators, and with rows that fit no
// horizontal scroll bar. The palette stays a tree, without the scroll bar too.
TEST_F(MainWindowTest, FlatListsFitTheirPanes) {
  const struct {
    uint32_t signature;
    int pane;
  } lists[] = {
      {progress_page::kProgressList, 1002}, {message_page::kMessageList, 1003}, {imports_page::kImportsList, 1004}};
  window_->Show(true);
  auto* tabs = qobject_cast<QTabBar*>(apptest::WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0));
  ASSERT_NE(tabs, nullptr);
  for (const auto& list : lists) {
    SCOPED_TRACE(list.signature);
    tabs->setCurrentIndex(list.pane - 1000);
    auto* view = qobject_cast<QTreeView*>(apptest::WidgetOf(window_->GetWindowRef(), list.signature, list.pane));
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(view->isVisible());
    EXPECT_FALSE(view->rootIsDecorated());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());
    EXPECT_LE(view->header()->length(), view->viewport()->width());
  }
  auto* palette = qobject_cast<QTreeView*>(
      apptest::WidgetOf(window_->GetPalette().GetWindowRef(), preloaders_palette::kPreloaderList, 2000));
  ASSERT_NE(palette, nullptr);
  window_->GetPalette().Show(true);
  QApplication::processEvents();
  EXPECT_TRUE(palette->rootIsDecorated());
  EXPECT_FALSE(palette->horizontalScrollBar()->isVisible());
}

// Help opens the help page with the desktop's opener; when the desktop opens nothing, a
// message says so and names the page.
TEST_F(MainWindowTest, HelpSaysWhenTheDesktopCannotOpenThePage) {
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("help.html"), "<html></html>"));
  const WideString before = GetHelpBookPath();
  ASSERT_TRUE(RegisterHelpBook(WPath("help.html")));
  for (const bool opens : {true, false}) {
    SCOPED_TRACE(opens);
    std::vector<std::string> opened;
    SetOpenInFinderHandlerForTesting([&](const std::string& target) {
      opened.push_back(target);
      return opens;
    });
    scratch_.ClearAlerts();
    EXPECT_TRUE(Command(commands::kHelp));
    EXPECT_EQ(opened, std::vector<std::string>{scratch_.Path("help.html")});
    ASSERT_EQ(scratch_.Alerts().size(), opens ? 0u : 1u);
    if (!opens) {
      EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(190));
      EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(191, {WPath("help.html")}));
    }
  }
  SetOpenInFinderHandlerForTesting({});
  RegisterHelpBook(before);
}

// Runs the event loop until the condition holds or the seconds have passed; whether it holds.
bool RunEventsUntil(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(20);
  }
  return true;
}

// The desktop's opener may give up only seconds after it started (xdg-open on a desktop
// without a browser): Help says so then, and meanwhile the window goes on. An opener that
// succeeds, or runs on like a browser, says nothing; none is a child of ours, so none is left
// behind as a zombie. (The opener is a script first in the PATH.)
TEST_F(MainWindowTest, HelpSaysSoWhenTheOpenerFailsLate) {
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("help.html"), "<html></html>"));
  const WideString before = GetHelpBookPath();
  ASSERT_TRUE(RegisterHelpBook(WPath("help.html")));
  const std::string bin = scratch_.Path("bin");
  ASSERT_TRUE(fs::create_directories(bin));
  const char* const oldPath = std::getenv("PATH");
  // The PATH and the help come back however the test ends.
  const struct Restore {
    std::string path;
    WideString help;
    ~Restore() {
      ::setenv("PATH", path.c_str(), 1);
      RegisterHelpBook(help);
    }
  } restore{oldPath != nullptr ? oldPath : "/usr/bin:/bin", before};
  ::setenv("PATH", (bin + ":" + restore.path).c_str(), 1);
  const std::string pidFile = scratch_.Path("opener.pid");
  const struct {
    const char* script;
    bool runsOn;
    bool fails;
  } cases[] = {
      {"exec sleep 30", true, false},
      {"sleep 1", false, false},
      {"sleep 3; exit 4", false, true},
  };
  pid_t runsOn = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    fs::remove(pidFile);
    ASSERT_TRUE(testutil::WriteFile(bin + "/xdg-open", "#!/bin/sh\necho $$ > '" + pidFile + "'\n" + c.script + "\n"));
    ASSERT_EQ(::chmod((bin + "/xdg-open").c_str(), 0755), 0);
    scratch_.ClearAlerts();
    EXPECT_TRUE(Command(commands::kHelp));
    EXPECT_TRUE(scratch_.Alerts().empty()) << "the opener's end is not awaited";
    // The opener that ran on is no longer watched now: it may end without a word.
    if (runsOn > 0) {
      EXPECT_EQ(::kill(runsOn, SIGTERM), 0);
      runsOn = 0;
    }
    pid_t pid = 0;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          pid = static_cast<pid_t>(std::atol(testutil::ReadFile(pidFile).c_str()));
          return pid > 0;
        },
        30));
    if (c.fails) {
      ASSERT_TRUE(RunEventsUntil([&] { return !scratch_.Alerts().empty(); }, 30)) << "no word of the failure";
      ASSERT_EQ(scratch_.Alerts().size(), 1u);
      EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(190));
      EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(191, {WPath("help.html")}));
    } else {
      // It ends (or runs on) and the window has had time to look: still no word.
      RunEventsUntil([&] { return testutil::ParentOf(pid) == 0; }, c.runsOn ? 2 : 30);
      RunEventsUntil([] { return false; }, 1);
      EXPECT_TRUE(scratch_.Alerts().empty());
    }
    EXPECT_NE(testutil::ParentOf(pid), ::getpid()) << "the opener is not our child";
    if (c.runsOn) {
      EXPECT_NE(testutil::ParentOf(pid), 0) << "it runs on";
      runsOn = pid;
    }
  }
}

// The window opens with the focus in the Target field, the first field of the first page.
TEST_F(MainWindowTest, TheWindowOpensWithTheFocusInTheTargetField) {
  QWidget* target = apptest::WidgetOf(window_->GetWindowRef(), document_page::kTargetPath, 1000);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(window_->GetWindowRef()->Widget()->focusWidget(), target);
}

// F1 opens the help (the palette's keys reach the same command: see the tests on a real
// display).
TEST_F(MainWindowTest, F1OpensTheHelp) {
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("help.html"), "<html></html>"));
  const WideString before = GetHelpBookPath();
  ASSERT_TRUE(RegisterHelpBook(WPath("help.html")));
  int opened = 0;
  SetOpenInFinderHandlerForTesting([&](const std::string&) { return ++opened > 0; });
  QWidget* root = window_->GetWindowRef()->Widget();
  root->show();
  QApplication::setActiveWindow(root);
  QTest::keyClick(root->focusWidget() != nullptr ? root->focusWidget() : root, Qt::Key_F1);
  EXPECT_EQ(opened, 1);
  SetOpenInFinderHandlerForTesting({});
  RegisterHelpBook(before);
}

// Every page calls its alignment box by one name.
TEST_F(MainWindowTest, EveryPageSaysAlignToDocument) {
  const struct {
    uint32_t signature;
    int pane;
  } boxes[] = {{display_page::kDisplayAlignToDoc, 1001},
               {progress_page::kProgressAlignToDoc, 1002},
               {message_page::kMessageAlignToStage, 1003},
               {imports_page::kImportsAlignToDoc, 1004}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.pane);
    auto* check = qobject_cast<QAbstractButton*>(apptest::WidgetOf(window_->GetWindowRef(), box.signature, box.pane));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), QString("Align to document"));
  }
}

// Edit > Cut, Copy, Paste and Select All chosen from the menu act on the focused field.
TEST_F(MainWindowTest, TheEditMenuActsOnTheFocusedField) {
  window_->Show(true);
  QWidget* root = window_->GetWindowRef()->Widget();
  QApplication::setActiveWindow(root);
  QLineEdit* field = nullptr;
  for (QLineEdit* f : root->findChildren<QLineEdit*>())
    if (f->isVisible() && f->isEnabled() && !f->isReadOnly()) field = f;
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->setText("250");
  field->deselect();
  auto choose = [&](uint32_t command) {
    for (QAction* a : root->findChild<QMenuBar*>()->findChildren<QAction*>()) {
      if (a->property("command").toString() == QString::fromStdString(apptest::SignatureText(command))) {
        a->trigger();
        return true;
      }
    }
    return false;
  };
  QApplication::clipboard()->setText("none");
  ASSERT_TRUE(choose(commands::kSelectAll));
  EXPECT_EQ(field->selectedText(), QString("250"));
  ASSERT_TRUE(choose(commands::kCopy));
  EXPECT_EQ(QApplication::clipboard()->text(), QString("250"));
  ASSERT_TRUE(choose(commands::kCut));
  EXPECT_EQ(field->text(), QString(""));
  ASSERT_TRUE(choose(commands::kPaste));
  ASSERT_TRUE(choose(commands::kPaste));
  EXPECT_EQ(field->text(), QString("250250"));
}

// Every menu and menu item has its underlined letter, unique in its menu, and Alt with the
// letter opens the menu from the keyboard.
TEST_F(MainWindowTest, TheMenusAreReachedByTheirLetters) {
  window_->Show(true);
  QWidget* root = window_->GetWindowRef()->Widget();
  QApplication::setActiveWindow(root);
  auto* bar = root->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  auto letterOf = [](const QString& text) {
    const int at = text.indexOf('&');
    return at >= 0 && at + 1 < text.size() ? text[at + 1].toLower() : QChar();
  };
  auto checkUnique = [&](const QList<QAction*>& actions, const std::string& where) {
    std::set<char16_t> letters;
    for (QAction* a : actions) {
      if (a->isSeparator() || !a->isVisible()) continue;
      const QChar letter = letterOf(a->text());
      EXPECT_FALSE(letter.isNull()) << where << ": " << a->text().toStdString();
      EXPECT_TRUE(letters.insert(letter.unicode()).second) << where << ": " << a->text().toStdString();
    }
  };
  checkUnique(bar->actions(), "bar");
  QMenu* file = nullptr;
  for (QAction* a : bar->actions()) {
    if (a->menu() == nullptr) continue;
    checkUnique(a->menu()->actions(), a->text().toStdString());
    if (letterOf(a->text()) == QChar('f')) file = a->menu();
  }
  ASSERT_NE(file, nullptr);
  QTest::keyClick(root, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(QApplication::activePopupWidget(), file);
  if (QApplication::activePopupWidget() != nullptr) QApplication::activePopupWidget()->close();
}

// The menu bar sits above the window's content: it covers no tool button, tab or page, and a
// click on the top edge of a tool button reaches the button.
TEST_F(MainWindowTest, TheMenuBarCoversNothingOfTheWindow) {
  window_->Show(true);
  QWidget* root = window_->GetWindowRef()->Widget();
  auto* bar = root->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_GT(bar->height(), 0);
  EXPECT_EQ(bar->width(), root->width());
  int buttons = 0;
  for (QObject* o : root->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (child == nullptr || child == bar || child->isWindow() || !child->isVisible()) continue;
    EXPECT_FALSE(bar->geometry().intersects(child->geometry())) << child->objectName().toStdString();
    if (auto* button = qobject_cast<QToolButton*>(child)) {
      ++buttons;
      const QPoint top(button->geometry().center().x(), button->geometry().top() + 1);
      QWidget* hit = root->childAt(top);
      EXPECT_TRUE(hit == button || button->isAncestorOf(hit)) << button->objectName().toStdString();
    }
  }
  EXPECT_EQ(buttons, 7);
  // The bar follows the window's width.
  root->resize(root->width() + 40, root->height());
  EXPECT_EQ(bar->width(), root->width());
}

}  // namespace

namespace {

// The close box asks about a changed project like Quit; refused, the program goes on. An
// agreed quit keeps the window's and the palette's place and both recent lists.
TEST_F(MainWindowTest, QuitAsksFirstAndKeepsThePlaceAndTheRecentLists) {
  EditPercent(5);
  scratch_.AnswerAlerts({2});
  EXPECT_TRUE(window_->OnClose());
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_FALSE(window_->IsQuitting());
  EXPECT_EQ(window_->GetProject().GetPercent(), 5);

  window_->GetPalette().MoveTo(400, 300);
  window_->GetPalette().SetSize(250, 333);
  window_->GetPalette().OnClose();
  WriteMovie(scratch_.Path("movie.swf"), 10, 10, 12.0f);
  window_->AddRecentMovie(WPath("movie.swf"));
  AppPreferences& prefs = AppPreferences::Instance();
  prefs.paletteVisible = true;
  scratch_.AnswerAlerts({3});  // Don't Save
  EXPECT_TRUE(Command(commands::kQuit));
  EXPECT_TRUE(window_->IsQuitting());
  EXPECT_FALSE(prefs.paletteVisible);
  EXPECT_EQ(prefs.paletteX, 400);
  EXPECT_EQ(prefs.paletteY, 300);
  EXPECT_EQ(prefs.paletteWidth, 250);
  EXPECT_EQ(prefs.paletteHeight, 333);
  ASSERT_EQ(prefs.recentMovies.Count(), 1);
  EXPECT_EQ(*prefs.recentMovies.At(0), WPath("movie.swf"));
}

}  // namespace

namespace {

// A project that carries its target movie inside it is saved even when that movie has moved
// away: Save writes the file and only warns, and Quit > Save ends the program. Build still
// refuses, as it can't carry a movie it does not find.
TEST_F(MainWindowTest, AMergeProjectWhoseTargetMovedIsSavedWithAWarning) {
  {
    EditTransaction edit(*window_, window_->GetProject());
    window_->GetProject().SetTargetUrl(WPath("moved-away.swf"));
    window_->GetProject().SetTargetType(kTargetMerge);
  }
  window_->RefreshPages();
  scratch_.AnswerChoosers({WPath("merge.plw")});
  EXPECT_TRUE(Command(commands::kSave));
  ASSERT_TRUE(fs::exists(scratch_.Path("merge.plw")));
  EXPECT_NE(ReadFile(scratch_.Path("merge.plw")).find("moved-away.swf"), std::string::npos);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
  EXPECT_NE(scratch_.Alerts()[0].detail.find(WPath("moved-away.swf")), std::wstring::npos);
  EXPECT_FALSE(window_->IsModified());

  scratch_.ClearAlerts();
  EditPercent(7);
  scratch_.AnswerAlerts({1, 1});  // Save, then the warning's OK
  EXPECT_TRUE(Command(commands::kQuit));
  EXPECT_TRUE(window_->IsQuitting());
  EXPECT_NE(ReadFile(scratch_.Path("merge.plw")).find("percent=\"7\""), std::string::npos);
}

}  // namespace

namespace {

// The Document page tells the truth about the target and the build: a file that fails as a
// new target leaves the project's target shown with its facts, a project whose target is
// missing says so when it opens, and the last-built line shows a size only after a build of
// this project (a preview is no build).
TEST_F(MainWindowTest, TheTargetAndTheLastBuildAsTheyAre) {
  WriteMovie(scratch_.Path("target.swf"), 320, 240, 12.0f);
  scratch_.AnswerChoosers({WPath("target.swf")});
  ASSERT_TRUE(window_->GetDocumentPage().ChooseTarget());
  auto label = [this](uint32_t signature) {
    QWidget* w = apptest::WidgetOf(window_->GetWindowRef(), signature, 1000);
    return w == nullptr ? std::string("missing") : w->property("text").toString().toStdString();
  };
  ASSERT_EQ(label(document_page::kTargetWidth), "320");

  // A chosen file that is no movie: the message, and the page still shows the target.
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("broken.swf"), "no movie"));
  scratch_.AnswerChoosers({WPath("broken.swf")});
  EXPECT_FALSE(window_->GetDocumentPage().ChooseTarget());
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(label(document_page::kTargetPath), scratch_.Path("target.swf"));
  EXPECT_EQ(label(document_page::kTargetWidth), "320");
  EXPECT_EQ(label(document_page::kTargetHeight), "240");
  EXPECT_EQ(window_->GetProject().GetTargetUrl(), WPath("target.swf"));

  // A preview writes its movie but is no build.
  EXPECT_TRUE(Command(commands::kPreview));
  EXPECT_TRUE(window_->GetDocumentPage().GetOutputSizeText().empty());
  EXPECT_EQ(label(document_page::kBuiltSize), "N/A");
  fs::create_directories(scratch_.Path("out"));
  scratch_.AnswerChoosers({WPath("out/movie.swf")});
  ASSERT_TRUE(Command(commands::kBuild));
  std::wstring said;
  for (const apptest::ShownAlert& alert : scratch_.Alerts()) said += L"\n" + alert.heading + L": " + alert.detail;
  EXPECT_NE(label(document_page::kBuiltSize), "N/A") << WideToUtf8(said);

  // Saved, the target moved away, the project opened again: it says so, and the last build
  // was another project's.
  scratch_.AnswerChoosers({WPath("project.plw")});
  ASSERT_TRUE(Command(commands::kSave));
  fs::rename(scratch_.Path("target.swf"), scratch_.Path("elsewhere.swf"));
  ASSERT_TRUE(Command(commands::kNew));
  EXPECT_EQ(label(document_page::kBuiltSize), "N/A");
  scratch_.ClearAlerts();
  ASSERT_TRUE(window_->OpenDocument(WPath("project.plw")));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].icon, host::ui::AlertIcon::kCaution);
  EXPECT_NE(scratch_.Alerts()[0].detail.find(WPath("target.swf")), std::wstring::npos);
  EXPECT_EQ(label(document_page::kBuiltSize), "N/A");
}

// A project saved with a row selected in each list opens with those rows shown: each page
// edits its selected element, the project counts as unchanged, and saving it again writes the
// same file.
TEST_F(MainWindowTest, AReopenedProjectShowsItsSelectedRows) {
  WriteMovie(scratch_.Path("a.swf"), 100, 50, 12.0f);
  WriteMovie(scratch_.Path("b.swf"), 120, 60, 12.0f);
  {
    PreloaderData made;
    for (const wchar_t* text : {L"first %percent%", L"second %percent%", L"third %percent%"}) {
      auto progress = std::make_unique<ProgressMessage>();
      progress->SetText(text);
      made.InsertProgressMessage(std::move(progress), made.GetProgressMessageCount());
    }
    for (const wchar_t* text : {L"one", L"two", L"three"}) {
      auto message = std::make_unique<LoadMessage>();
      message->SetText(text);
      made.InsertLoadMessage(std::move(message), made.GetLoadMessageCount());
    }
    for (const char* name : {"a.swf", "b.swf"}) {
      auto item = std::make_unique<ImportItem>();
      item->SetPath(WPath(name));
      made.InsertImport(std::move(item), made.GetImportCount());
    }
    made.SelectProgressMessage(2);
    made.SelectLoadMessage(1);
    made.SelectImport(1);
    ASSERT_TRUE(SaveProjectFile(WPath("selected.plw"), made));
  }
  const std::string saved = ReadFile(scratch_.Path("selected.plw"));
  window_->Show(true);
  ASSERT_TRUE(window_->OpenDocument(WPath("selected.plw")));
  const struct {
    uint32_t list;
    int pane;
    int row;
    uint32_t field;
    std::string shows;
  } pages[] = {{progress_page::kProgressList, 1002, 2, progress_page::kProgressText, "third %percent%"},
               {message_page::kMessageList, 1003, 1, message_page::kMessageText, "two"},
               {imports_page::kImportsList, 1004, 1, imports_page::kImportsPath, scratch_.Path("b.swf")}};
  auto* tabs = qobject_cast<QTabBar*>(apptest::WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0));
  ASSERT_NE(tabs, nullptr);
  for (const auto& page : pages) {
    SCOPED_TRACE(page.list);
    tabs->setCurrentIndex(page.pane - 1000);
    QApplication::processEvents();
    auto* view = qobject_cast<QTreeView*>(apptest::WidgetOf(window_->GetWindowRef(), page.list, page.pane));
    ASSERT_NE(view, nullptr);
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front().row(), page.row);
    QWidget* field = apptest::WidgetOf(window_->GetWindowRef(), page.field, page.pane);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isEnabled());
    auto* line = qobject_cast<QLineEdit*>(field);
    auto* text = qobject_cast<QPlainTextEdit*>(field);
    EXPECT_EQ((line != nullptr   ? line->text()
               : text != nullptr ? text->toPlainText()
                                 : QString())
                  .toStdString(),
              page.shows);
  }
  EXPECT_FALSE(window_->IsModified());
  ASSERT_TRUE(Command(commands::kSave));
  EXPECT_EQ(ReadFile(scratch_.Path("selected.plw")), saved);
}

}  // namespace
