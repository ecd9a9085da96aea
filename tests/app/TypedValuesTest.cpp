// A value typed into a field but never confirmed with Return or Tab is not lost: it is stored
// when the field is left for another control, and before the project is given up by Quit,
// New, Open or a recent project, so that the close question sees it and Save keeps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>

#include "app/Signatures.h"
#include "host/ui/Menu.h"
#include "tests/app/PageTestSupport.h"

namespace {

constexpr int kDocumentPage = 1000;
constexpr int kMessagePage = 1003;

class TypedValues : public apptest::PageFixture {
 public:
  TypedValues() : PageFixture(kDocumentPage) {}

 protected:
  void SetUp() override {
    PageFixture::SetUp();
    // The window opens on the Document page.
    MakeWindow();
    window_->Show(true);
    // Fields take the keyboard focus only in the active window.
    QWidget* root = window_->GetWindowRef()->Widget();
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  }

 public:
  // The Edit menu's Undo item as it reads now.
  std::wstring UndoItemText() {
    MenuRef edit = MenuBar().GetMenu(MainWindow::kEditMenu);
    return edit ? edit->ItemText(edit->IndexOfCommand(commands::kUndo)) : std::wstring();
  }
  // Types into the field and leaves it unconfirmed, the focus still in it.
  void TypeOnly(uint32_t signature, const char* text) {
    Type(signature, text, false);
    ASSERT_TRUE(Field(signature)->hasFocus());
  }
};

// The percent typed without Return reaches the project when a person clicks into another
// field, and as one undo step.
TEST_F(TypedValues, LeavingAFieldStoresItsText) {
  const int steps = Steps();
  TypeOnly(document_page::kPreloadPercent, "37");
  EXPECT_NE(window_->GetProject().GetPercent(), 37);
  QLineEdit* other = Field(document_page::kPreloadBuffer);
  QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
  EXPECT_EQ(window_->GetProject().GetPercent(), 37);
  EXPECT_EQ(Steps(), steps + 1);
}

// The message's text typed into its field shows in the list once the field is left.
TEST_F(TypedValues, TheMessageListShowsTheTextOnceTheFieldIsLeft) {
  host::ui::Event event;
  ASSERT_TRUE(window_->GetMessagePage().OnCommand(message_page::kAddMessage, event));
  auto* tabs = qobject_cast<QTabBar*>(apptest::WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0));
  ASSERT_NE(tabs, nullptr);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(kMessagePage - 1000).center());
  auto* text = qobject_cast<QPlainTextEdit*>(
      apptest::WidgetOf(window_->GetWindowRef(), message_page::kMessageText, kMessagePage));
  ASSERT_NE(text, nullptr);
  QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->viewport()->rect().center());
  text->selectAll();
  QTest::keyClick(text, Qt::Key_Backspace);
  QTest::keyClicks(text, "Almost there");
  auto* alpha =
      qobject_cast<QLineEdit*>(apptest::WidgetOf(window_->GetWindowRef(), message_page::kMessageAlpha, kMessagePage));
  ASSERT_NE(alpha, nullptr);
  QTest::mouseClick(alpha, Qt::LeftButton, {}, alpha->rect().center());
  auto* list =
      qobject_cast<QTreeView*>(apptest::WidgetOf(window_->GetWindowRef(), message_page::kMessageList, kMessagePage));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->index(0, 0).data().toString().toStdString(), "Almost there");
  EXPECT_EQ(window_->GetProject().GetLoadMessage(0)->GetText(), L"Almost there");
}

// Quit, New and a recent project each store the typed value first: the close question is
// asked, and Quit > Save writes the value into the project's file.
TEST_F(TypedValues, TheCloseQuestionSeesAnUnconfirmedValueAndSaveKeepsIt) {
  // New: the question comes, and Cancel keeps the typed value in the project.
  TypeOnly(document_page::kPreloadPercent, "41");
  scratch_.AnswerAlerts({2});
  EXPECT_TRUE(Command(commands::kNew));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(window_->GetProject().GetPercent(), 41);

  // Quit > Save on an untitled project: the chooser names the file, which holds the value.
  scratch_.ClearAlerts();
  TypeOnly(document_page::kPreloadPercent, "43");
  scratch_.AnswerAlerts({1});
  scratch_.AnswerChoosers({WPath("kept.plw")});
  EXPECT_TRUE(Command(commands::kQuit));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_TRUE(window_->IsQuitting());
  const std::string saved = testutil::ReadFile(scratch_.Path("kept.plw"));
  EXPECT_NE(saved.find("percent=\"43\""), std::string::npos) << saved;
}

// A value typed and left without Return or Tab, by whatever comes next in the window, is taken
// at once as the field's own step, named as the field's edits are ("Frame Rate") and marking the
// project: a click on another page's tab, the Edit menu opened, Save, Build. Undo then takes
// back that value alone; the step before it stays.
TEST_F(TypedValues, AValueLeftAnyWayIsItsFieldsOwnNamedStep) {
  struct Way {
    const char* name;
    bool saves;  // the project is then as its file is: no mark
    std::function<void(TypedValues&)> leave;
  };
  const Way ways[] = {
      {"a click on the Display tab", false,
       [](TypedValues& t) {
         auto* tabs = qobject_cast<QTabBar*>(apptest::WidgetOf(t.window_->GetWindowRef(), main_window::kPageTabs, 0));
         ASSERT_NE(tabs, nullptr);
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
         ASSERT_EQ(tabs->currentIndex(), 1);
       }},
      {"Save", true, [](TypedValues& t) { EXPECT_TRUE(t.Command(commands::kSave)); }},
      {"Build, its chooser cancelled", false,
       [](TypedValues& t) {
         t.scratch_.AnswerChoosers({std::wstring()});
         EXPECT_TRUE(t.Command(commands::kBuild));
       }},
      {"the Edit menu opened with its key", false,
       [](TypedValues& t) {
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
         QWidget* menu = QApplication::activePopupWidget();
         ASSERT_NE(menu, nullptr);
         // The menu names the step the value made.
         EXPECT_EQ(t.UndoItemText(), L"&Undo Frame Rate");
         // Escape closes the menu, and a second one leaves the menu bar.
         QTest::keyClick(menu, Qt::Key_Escape);
         if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Escape);
         ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
       }},
  };
  apptest::WriteMovie(scratch_.Path("target.swf"), 400, 300, 12.0f);
  window_->GetProject().SetTargetUrl(WPath("target.swf"));
  window_->RefreshPages();
  EditPercent(10);
  ASSERT_TRUE(window_->SaveDocument(WPath("typed.plw")));
  QWidget* root = window_->GetWindowRef()->Widget();
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    ShowPage(0);
    // A menu or a chooser may have taken the activation.
    root->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
    // The step before: the percent, typed and confirmed.
    Type(document_page::kPreloadPercent, "37");
    ASSERT_EQ(window_->GetUndoHistory().UndoName(), L"Preload Percent");
    const float rate = window_->GetProject().GetTargetFps();
    const int steps = window_->GetUndoHistory().Position();
    TypeOnly(document_page::kStageRate, "17");
    ASSERT_NO_FATAL_FAILURE(way.leave(*this));
    EXPECT_EQ(window_->GetProject().GetTargetFps(), 17.0f);
    EXPECT_EQ(window_->GetUndoHistory().Position(), std::min(steps + 1, UndoHistory::kLimit));
    EXPECT_EQ(window_->GetUndoHistory().UndoName(), L"Frame Rate");
    EXPECT_EQ(root->isWindowModified(), !way.saves);
    EXPECT_TRUE(Command(commands::kUndo));
    EXPECT_EQ(window_->GetProject().GetTargetFps(), rate);
    EXPECT_EQ(window_->GetProject().GetPercent(), 37);
    EXPECT_EQ(window_->GetUndoHistory().UndoName(), L"Preload Percent");
    ASSERT_TRUE(window_->SaveDocument(WPath("typed.plw")));
    EditPercent(10);
  }
}

}  // namespace
