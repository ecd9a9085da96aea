// The main window made offscreen the way the program makes it (menu bar, temporary folder,
// interface files), with a small preloader library of its own and alerts and choosers
// answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLatin1String>
#include <QString>
#include <QTabBar>
#include <QTreeView>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "app/AppPreferences.h"
#include "app/MainWindow.h"
#include "app/PreloadersPalette.h"
#include "app/Signatures.h"
#include "host/ui/Event.h"
#include "host/ui/Menu.h"
#include "platform/TempFolder.h"
#include "publish/PluginPlayer.h"
#include "tests/app/AppTestSupport.h"
#include "ui/Menus.h"

namespace apptest {

// Copies a library movie (a path under the shipped library or the tests' own) into the
// scratch library folder `to` (made as needed).
inline void CopyLibraryMovie(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::create_directories(to.parent_path());
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

inline std::filesystem::path FixtureMovie(const char* name) {
  return std::filesystem::path(PLENWICK_PRELOADER_FIXTURES_DIR) / name;
}

// Chooses a row of the window's palette as a click on it does: the display of that name in
// the group (opened first), or with no name the group's own row, which shows no display.
// False when the palette has no such row.
inline bool PickInPalette(MainWindow& window, const QString& group, const QString& name = {}) {
  auto* view =
      qobject_cast<QTreeView*>(WidgetOf(window.GetPalette().GetWindowRef(), preloaders_palette::kPreloaderList, 2000));
  if (view == nullptr) return false;
  auto rowNamed = [view](const QModelIndex& parent, const QString& text) -> QModelIndex {
    for (int r = 0; r < view->model()->rowCount(parent); ++r)
      if (view->model()->index(r, 0, parent).data().toString() == text) return view->model()->index(r, 0, parent);
    return {};
  };
  QModelIndex row = rowNamed({}, group);
  if (!row.isValid()) return false;
  if (!name.isEmpty()) {
    view->expand(row);
    row = rowNamed(row, name);
    if (!row.isValid()) return false;
  }
  view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  return true;
}

// How many movies the test plug-in, logging into `log`, has been given since the last call
// (the log is emptied).
inline int TakePreviewLoads(const std::string& log) {
  int loads = 0;
  for (const std::string& line : testutil::TakeLines(log)) loads += line.rfind("newstream", 0) == 0;
  return loads;
}

class MainWindowFixture : public ::testing::Test {
 protected:
  // The library the palette reads; tests add movies before MakeWindow.
  std::filesystem::path Library() const { return std::filesystem::path(scratch_.Path("library")); }

  void SetUp() override {
    ASSERT_TRUE(CreateAppTempFolder(L"_plenwick"));
    AppPreferences::Instance().ClearRecentLists();
    AppPreferences::Instance().paletteVisible = true;
    std::filesystem::create_directories(Library());
    PreloadersPalette::SetLibraryFolders({Utf8ToWide(Library().string())});
    // The Display page's preview plays in the plug-in that only logs its calls.
    SetPreviewPluginPathForTesting(PLENWICK_TEST_PLUGIN);
    ASSERT_TRUE(InstallMenuBarFromNib());
  }
  void TearDown() override {
    const bool quit = window_ != nullptr && window_->IsQuitting();
    window_.reset();
    if (quit) apptest::ForgetProgramEnd();
    SetPreviewPluginPathForTesting({});
    PreloadersPalette::SetLibraryFolders({});
    AppPreferences::Instance().ClearRecentLists();
  }
  // Puts movies of the shipped library ("Segments/led-row.swf") into the test's library.
  void AddShippedDisplays(std::initializer_list<const char*> names) {
    for (const char* name : names)
      CopyLibraryMovie(std::filesystem::path(PLENWICK_PRELOADERS_DIR) / name, Library() / name);
  }
  MainWindow& MakeWindow() {
    window_ = std::make_unique<MainWindow>();
    EXPECT_TRUE(window_->Create());
    return *window_;
  }
  bool Command(uint32_t code) {
    host::ui::Event event;
    return window_->OnCommand(code, event);
  }
  // An edit as a page makes it: one transaction, and the pages show what it changed.
  void EditPercent(int percent) {
    {
      EditTransaction edit(*window_, window_->GetProject());
      window_->GetProject().SetPercent(percent);
    }
    window_->RefreshPages();
  }
  // Build refused with one message, before any file chooser: the message, or an empty one
  // (with a failure) when there was none or more.
  ShownAlert BuildRefused() {
    scratch_.ClearAlerts();
    scratch_.AnswerChoosers({std::wstring()});
    const size_t choosers = scratch_.Choosers().size();
    EXPECT_TRUE(Command(commands::kBuild));
    EXPECT_EQ(scratch_.Choosers().size(), choosers);
    EXPECT_EQ(scratch_.Alerts().size(), 1u);
    return scratch_.Alerts().size() == 1 ? scratch_.Alerts()[0] : ShownAlert{};
  }
  // The next Build reaches the file chooser (cancelled here) without a message.
  void ExpectBuildAsksForAFile() {
    scratch_.ClearAlerts();
    scratch_.AnswerChoosers({std::wstring()});
    const size_t choosers = scratch_.Choosers().size();
    EXPECT_TRUE(Command(commands::kBuild));
    EXPECT_TRUE(scratch_.Alerts().empty());
    EXPECT_EQ(scratch_.Choosers().size(), choosers + 1);
    scratch_.AnswerChoosers({});
  }
  bool MenuItemEnabled(int menu, uint32_t code) const {
    MenuRef m = MenuBar().GetMenu(menu);
    return m && m->IsItemEnabled(m->IndexOfCommand(code));
  }
  std::wstring WPath(const std::string& name) const { return Utf8ToWide(scratch_.Path(name)); }
  // The window's widget, the visible widget of a control's signature in it, and a page shown by
  // its tab's index.
  QWidget* Root() { return window_->GetWindowRef()->Widget(); }
  QWidget* Signed(uint32_t signature) {
    for (QWidget* w : Root()->findChildren<QWidget*>())
      if (w->isVisible() && w->property("signature").toString() == QString::fromStdString(SignatureText(signature)))
        return w;
    return nullptr;
  }
  void ShowPage(int page) {
    auto* tabs = qobject_cast<QTabBar*>(Signed(main_window::kPageTabs));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(page);
    QApplication::processEvents();
  }

  AppScratch scratch_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace apptest
