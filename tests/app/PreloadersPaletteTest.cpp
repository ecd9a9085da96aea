// The preloaders palette: groups from sub-folders, what enters the library, the title, user
// and programmatic selection, and the list keeping its margins.
#include "app/PreloadersPalette.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <fstream>

#include "app/PictureWindows.h"
#include "app/Signatures.h"
#include "host/ui/DataBrowser.h"
#include "preloader/PreloaderDisplay.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/WaitUntil.h"
#include "ui/NibReference.h"

namespace {

namespace fs = std::filesystem;
using apptest::CopyLibraryMovie;
using apptest::FixtureMovie;

// The rows as text: "name" for a type, "name[children]" for a folder, siblings joined by ';'.
std::wstring Rows(const FileListControl& list, const TreeListNode* parent) {
  std::wstring text;
  for (TreeListNode* n = list.GetFirstChild(parent); n != nullptr; n = list.GetNextSibling(n)) {
    if (!text.empty()) text += L";";
    text += n->text;
    const auto* item = static_cast<const FileListItem*>(n->user);
    if (item->kind == FileListItem::kFolder) text += L"[" + Rows(list, n) + L"]";
  }
  return text;
}

class PreloadersPaletteTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    CopyLibraryMovie(FixtureMovie("valid/anm-bar.swf"), Library() / "anm-bar.swf");
    CopyLibraryMovie(FixtureMovie("malformed/not-a-movie.swf"), Library() / "not-a-movie.swf");
    CopyLibraryMovie(FixtureMovie("valid/letter-case.swf"), Library() / "Bars" / "letter-case.swf");
    CopyLibraryMovie(FixtureMovie("valid/markup-name.swf"), Library() / "Bars" / "markup-name.swf");
    CopyLibraryMovie(FixtureMovie("valid/duplicate-name.swf"), Library() / "Bars" / "More" / "classic.swf");
    CopyLibraryMovie(FixtureMovie("valid/duplicate-name.swf"), Library() / "Zed" / "classic-again.swf");
    fs::create_directories(Library() / "Empty");
    // A link to a folder is not followed (here it would loop).
    fs::create_directory_symlink(Library(), Library() / "Bars" / "loop");
    MakeWindow();
  }
};

TEST_F(PreloadersPaletteTest, FoldersBecomeGroupsAndOnlyTypesAreCounted) {
  PreloadersPalette& palette = window_->GetPalette();
  EXPECT_EQ(Rows(palette.GetList(), nullptr),
            L"Anm Bar;Bars[Letter Case;Quote \"A\" & <B> 'C';More[Classic Bar]];Empty[];Zed[]");
  EXPECT_EQ(palette.GetTypeCount(), 4);
  const PreloaderLibrary& library = window_->GetProject().GetPreloaderLibrary();
  EXPECT_EQ(library.GetCount(), 4);
  // Of two types of one name the first one read enters the library.
  ASSERT_NE(library.FindByName(L"Classic Bar"), nullptr);
  EXPECT_EQ(palette.GetRefused().size(), 2u);
  QWidget* list = apptest::WidgetOf(palette.GetWindowRef(), preloaders_palette::kPreloaderList, 2000);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->window()->windowTitle(), QString("Preloaders: 4 available"));
  EXPECT_TRUE(palette.GetLibraryNote().empty());
}

// While the program starts, the splash's status line names each display as the library
// scan reads it; the last one read stays.
class PaletteAtStartUp : public apptest::MainWindowFixture {};

TEST_F(PaletteAtStartUp, TheSplashNamesEachDisplayTheScanReads) {
  CopyLibraryMovie(FixtureMovie("valid/anm-bar.swf"), Library() / "anm-bar.swf");
  CopyLibraryMovie(FixtureMovie("valid/letter-case.swf"), Library() / "Bars" / "letter-case.swf");
  SplashInfo info;
  info.versionMajor = 1;
  info.versionMinor = 210;
  info.statusX = 40;
  info.statusY = 190;
  SplashWindow splash(info);
  ASSERT_TRUE(splash.CreateModeless(GetMainNib(), L"IDD_SPLASH", nullptr, 0));
  ASSERT_EQ(splash.Status(), L"");
  MakeWindow();
  // The sub-folder's display is read last.
  EXPECT_EQ(splash.Status(), L"Letter Case");
  window_.reset();
  splash.Destroy();
}

// A user's choice of a type is one edit of the project; a folder row chooses no type and
// changes nothing; the palette's own selection of a type never comes back as a choice.
TEST_F(PreloadersPaletteTest, ChoosingRows) {
  FileListControl& list = window_->GetPalette().GetList();
  TreeListNode* bars = list.GetNextSibling(list.GetFirstChild(nullptr));
  ASSERT_EQ(bars->text, L"Bars");
  ASSERT_TRUE(list.ExpandItem(bars, 2));
  TreeListNode* letterCase = list.FindItemByName(L"LETTER case");
  ASSERT_NE(letterCase, nullptr);

  ASSERT_TRUE(list.TreeListView::SelectItem(letterCase));  // as the user's click
  PreloaderDisplay* chosen = window_->GetProject().GetDisplay();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetName(), L"Letter Case");
  EXPECT_TRUE(window_->GetProject().IsDisplayEnabled());
  EXPECT_EQ(window_->GetDisplayPage().GetShownDisplay(), chosen);
  EXPECT_EQ(window_->GetUndoHistory().Count(), 1);

  // A folder row chooses no type: the Display page goes on showing the display a build
  // makes, not "N/A".
  ASSERT_TRUE(list.TreeListView::SelectItem(bars));
  EXPECT_EQ(window_->GetDisplayPage().GetShownDisplay(), chosen);
  EXPECT_EQ(window_->GetProject().GetDisplay(), chosen);
  auto* name = qobject_cast<QLabel*>(apptest::WidgetOf(window_->GetWindowRef(), display_page::kDisplayName, 1001));
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->text().startsWith("Letter Case")) << name->text().toStdString();
  EXPECT_EQ(window_->GetUndoHistory().Count(), 1);

  PreloaderDisplay* anm = window_->GetProject().GetPreloaderLibrary().FindByName(L"Anm Bar");
  window_->GetPalette().SelectDisplayType(anm);
  EXPECT_EQ(window_->GetProject().GetDisplay(), chosen);
  EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
  EXPECT_EQ(list.Browser()->Selection(), std::vector<uint32_t>{list.FindItemByName(L"Anm Bar")->id});
  window_->GetPalette().SelectDisplayType(nullptr);
  EXPECT_TRUE(list.Browser()->Selection().empty());
  EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
}

// The palette follows the library folders while the program runs: a display copied in joins
// the list and the library, one taken away leaves both. The project's own display stays chosen
// though its file is gone, and a build leaves it out with a warning instead of failing.
TEST_F(PreloadersPaletteTest, TheListFollowsTheLibraryFolders) {
  PreloadersPalette& palette = window_->GetPalette();
  FileListControl& list = palette.GetList();
  ASSERT_TRUE(apptest::PickInPalette(*window_, "Bars", "Letter Case"));
  PreloaderDisplay* chosen = window_->GetProject().GetDisplay();
  ASSERT_NE(chosen, nullptr);
  ASSERT_EQ(chosen->GetName(), L"Letter Case");

  CopyLibraryMovie(fs::path(PLENWICK_PRELOADERS_DIR) / "Bars" / "slim-bar.swf", Library() / "Zed" / "slim-bar.swf");
  fs::remove(Library() / "anm-bar.swf");
  fs::remove(Library() / "Bars" / "letter-case.swf");
  const std::wstring expected = L"Bars[Quote \"A\" & <B> 'C';More[Classic Bar]];Empty[];Zed[Slim Bar]";
  EXPECT_TRUE(testutil::WaitUntil([&] { return Rows(list, nullptr) == expected; }, std::chrono::seconds(30),
                                  [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }))
      << WideToUtf8(Rows(list, nullptr));
  EXPECT_EQ(palette.GetTypeCount(), 3);
  const PreloaderLibrary& library = window_->GetProject().GetPreloaderLibrary();
  EXPECT_EQ(library.FindByName(L"Anm Bar"), nullptr);
  EXPECT_NE(library.FindByName(L"Slim Bar"), nullptr);
  EXPECT_EQ(library.FindByName(L"Letter Case"), chosen);
  EXPECT_EQ(window_->GetProject().GetDisplay(), chosen);

  window_->GetProject().SetTargetUrl(L"http://example.com/target.swf");
  ASSERT_TRUE(window_->BuildMovie(Utf8ToWide(scratch_.Path("out.swf")))) << window_->GetBuildError();
  // Said in the words the Display page's notice uses for the same movie, naming it.
  const std::vector<std::string>& warnings = window_->GetBuildWarnings();
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "The display \"Letter Case\" is left out of the movie: the library movie letter-case.swf was "
                      "not found."),
            warnings.end())
      << ::testing::PrintToString(warnings);
}

TEST_F(PreloadersPaletteTest, ResizingKeepsTheListsMargins) {
  PreloadersPalette& palette = window_->GetPalette();
  UiRect window{}, list{};
  ASSERT_TRUE(palette.GetContentBounds(&window));
  ASSERT_TRUE(palette.GetList().GetBounds(&list));
  const int right = window.Width() - list.right, bottom = window.Height() - list.bottom;
  palette.OnSize(window.Width() + 150, window.Height() + 90);
  UiRect after{};
  ASSERT_TRUE(palette.GetList().GetBounds(&after));
  EXPECT_EQ(after.left, list.left);
  EXPECT_EQ(after.top, list.top);
  EXPECT_EQ(window.Width() + 150 - after.right, right);
  EXPECT_EQ(window.Height() + 90 - after.bottom, bottom);
}

TEST_F(PreloadersPaletteTest, TheCloseBoxHidesThePaletteAndTheCommandShowsIt) {
  PreloadersPalette& palette = window_->GetPalette();
  ASSERT_TRUE(palette.IsVisible());
  EXPECT_TRUE(palette.OnClose());
  EXPECT_FALSE(palette.IsVisible());
  EXPECT_NE(palette.GetWindowRef(), nullptr);
  EXPECT_TRUE(Command(commands::kPalette));
  EXPECT_TRUE(palette.IsVisible());
}

class PaletteWithoutLibrary : public apptest::MainWindowFixture {};

// Without a library folder the list is empty and the title says that none were found; a note
// over the list says that no movies were found and names every folder they were looked for in,
// and a screen reader reads it as written (without the breaks the note allows after each
// slash). A movie put in such a folder later fills the list, and the title counts it.
TEST_F(PaletteWithoutLibrary, StaysEmptySaysSoInItsTitleAndSaysWhereItLooked) {
  const std::string gone = scratch_.Path("no-such-folder"), later = scratch_.Path("made-later");
  PreloadersPalette::SetLibraryFolders({Utf8ToWide(gone), Utf8ToWide(later)});
  MakeWindow();
  PreloadersPalette& palette = window_->GetPalette();
  EXPECT_EQ(palette.GetList().GetFirstChild(nullptr), nullptr);
  EXPECT_EQ(palette.GetTypeCount(), 0);
  QWidget* list = apptest::WidgetOf(palette.GetWindowRef(), preloaders_palette::kPreloaderList, 2000);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->window()->windowTitle(), QString("Preloaders: none found"));
  auto* note = qobject_cast<QLabel*>(apptest::WidgetOf(palette.GetWindowRef(), preloaders_palette::kLibraryNote, 2000));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  const std::wstring said = apptest::Filled(10020, {Utf8ToWide(gone + "\n" + later)});
  EXPECT_EQ(palette.GetLibraryNote(), said);
  QAccessibleInterface* read = QAccessible::queryAccessibleInterface(note);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->text(QAccessible::Name).toStdWString(), said);

  CopyLibraryMovie(FixtureMovie("valid/anm-bar.swf"), fs::path(later) / "anm-bar.swf");
  EXPECT_TRUE(testutil::WaitUntil([&] { return palette.GetTypeCount() == 1; }, std::chrono::seconds(30),
                                  [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }));
  EXPECT_FALSE(note->isVisible());
  EXPECT_TRUE(palette.GetLibraryNote().empty());
  EXPECT_EQ(list->window()->windowTitle(), QString("Preloaders: 1 available"));
}

TEST(CompareNoCase, OrdersIgnoringCase) {
  EXPECT_EQ(CompareNoCase(L"abc", L"ABC"), 0);
  EXPECT_EQ(CompareNoCase(L"", L""), 0);
  EXPECT_EQ(CompareNoCase(L"ab", L"abc"), -1);
  EXPECT_EQ(CompareNoCase(L"b", L"A"), 1);
}

}  // namespace
