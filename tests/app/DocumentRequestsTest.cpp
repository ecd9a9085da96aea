// How the window meets requests for projects: a later start's project waits while a dialog
// edits the open one, the project that is open already is only brought to the front (its
// changes and history stay), a recent project that is gone is said so before any question and
// may leave the list, and Save on a project whose file has gone says why and offers its name
// in its folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/Application.h"
#include "app/Signatures.h"
#include "host/ui/Application.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

// Hands the pending events on, then gives the dialog and the handler a moment.
void PumpEvents() {
  host::ui::ProcessPendingEvents();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

class DocumentRequests : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MakeWindow();
  }
  void TearDown() override {
    Application::Instance().SetMainWindow(nullptr);
    MainWindowFixture::TearDown();
  }
  // Saves the project (percent) as the named file, which is then the open project.
  void SaveAs(const std::string& name, int percent) {
    EditPercent(percent);
    scratch_.AnswerChoosers({WPath(name)});
    ASSERT_TRUE(Command(commands::kSaveAs));
    ASSERT_EQ(window_->GetDocumentPath(), WPath(name));
  }
  static QWidget* TopLevelTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
  }
};

// A later start hands over a project while the Background Image dialog edits the open one:
// nothing changes under the dialog; once it is closed, the handed project opens.
TEST_F(DocumentRequests, ASecondStartWaitsUntilTheDialogIsClosed) {
  SaveAs("second.plw", 30);
  SaveAs("first.plw", 20);
  Application::Instance().SetMainWindow(window_.get());
  AppEventHandler& handler = Application::Instance().Handler();
  bool checked = false;
  apptest::Soon(
      [&] {
        handler.RequestDocuments({WPath("second.plw")});
        // Asked again while the dialog stays open.
        testutil::WaitUntil([] { return false; }, std::chrono::milliseconds(500), PumpEvents);
        EXPECT_EQ(window_->GetDocumentPath(), WPath("first.plw"));
        EXPECT_EQ(window_->GetProject().GetPercent(), 20);
        EXPECT_EQ(handler.PendingRequests(), 1);
        checked = true;
        QWidget* dialog = TopLevelTitled("Background Image");
        ASSERT_NE(dialog, nullptr);
        auto* cancel = dialog->findChild<QPushButton*>("cancelButton");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
      },
      50);
  host::ui::Event event;
  ASSERT_TRUE(window_->GetDocumentPage().OnCommand(document_page::kBackgroundImageSettings, event));
  ASSERT_TRUE(checked);
  EXPECT_TRUE(testutil::WaitUntil([&] { return handler.PendingRequests() == 0; }, std::chrono::seconds(5), PumpEvents));
  EXPECT_EQ(window_->GetDocumentPath(), WPath("second.plw"));
  EXPECT_EQ(window_->GetProject().GetPercent(), 30);
}

// Asking for the open project again, from a later start or Open Recent, asks nothing and
// keeps its changes and its history.
TEST_F(DocumentRequests, TheOpenProjectIsBroughtToTheFrontWithItsHistory) {
  SaveAs("open.plw", 20);
  EditPercent(25);
  const int steps = window_->GetUndoHistory().Count();
  scratch_.ClearAlerts();
  EXPECT_TRUE(window_->OnOpenDocument(WPath("open.plw")));
  host::ui::Event event;
  EXPECT_TRUE(window_->OnCommand(MainWindow::kFirstRecentProject, event));
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(window_->GetProject().GetPercent(), 25);
  EXPECT_EQ(window_->GetUndoHistory().Count(), steps);
  EXPECT_TRUE(window_->GetUndoHistory().CanUndo());
  // Unchanged since it was saved, opened by its path again: still its history.
  scratch_.AnswerChoosers({WPath("open.plw")});
  ASSERT_TRUE(Command(commands::kSave));
  EXPECT_TRUE(window_->OpenDocument(WPath("open.plw")));
  EXPECT_TRUE(window_->GetUndoHistory().CanUndo());
}

// A recent project that was deleted: the first word is that it is gone (no close question),
// the open project stays, and Yes takes it off the list.
TEST_F(DocumentRequests, ARecentProjectThatIsGoneIsSaidSoAndMayLeaveTheList) {
  SaveAs("gone.plw", 20);
  SaveAs("kept.plw", 30);
  fs::remove(scratch_.Path("gone.plw"));
  EditPercent(35);
  scratch_.ClearAlerts();
  scratch_.AnswerAlerts({1});  // Yes, remove it
  host::ui::Event event;
  // The list: kept.plw, gone.plw.
  ASSERT_EQ(*window_->GetRecentProjects().PathForCommand(MainWindow::kFirstRecentProject + 1), WPath("gone.plw"));
  EXPECT_TRUE(window_->OnCommand(MainWindow::kFirstRecentProject + 1, event));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_NE(scratch_.Alerts()[0].detail.find(WPath("gone.plw")), std::wstring::npos);
  EXPECT_EQ(window_->GetProject().GetPercent(), 35);
  EXPECT_EQ(window_->GetDocumentPath(), WPath("kept.plw"));
  EXPECT_EQ(window_->GetRecentProjects().PathForCommand(MainWindow::kFirstRecentProject + 1), nullptr);
  ASSERT_NE(window_->GetRecentProjects().PathForCommand(MainWindow::kFirstRecentProject), nullptr);
}

// Save on a project whose file was moved away: it says why, and the chooser offers the
// project's own name in the folder it was in.
TEST_F(DocumentRequests, SaveOnAMovedProjectSaysWhyAndOffersItsName) {
  fs::create_directories(scratch_.Path("work"));
  SaveAs("work/mine.plw", 20);
  fs::rename(scratch_.Path("work/mine.plw"), scratch_.Path("moved.plw"));
  EditPercent(40);
  scratch_.ClearAlerts();
  scratch_.AnswerChoosers({WPath("work/mine-again.plw")});
  ASSERT_TRUE(Command(commands::kSave));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_NE(scratch_.Alerts()[0].detail.find(WPath("work/mine.plw")), std::wstring::npos);
  EXPECT_EQ(scratch_.Choosers().back().defaultName, L"mine.plw");
  EXPECT_EQ(scratch_.Choosers().back().folder, WPath("work"));
  EXPECT_TRUE(fs::exists(scratch_.Path("work/mine-again.plw")));
}

}  // namespace
