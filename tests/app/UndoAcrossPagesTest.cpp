// Undo over edits of several pages with rows selected: every edit is exactly one step, each
// Undo gives back the whole project as it was before its step and each Redo as it was after,
// also when a change of the stage makes the pages store their fields and realigns the display
// and the messages.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/Signatures.h"
#include "host/ui/Menu.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "tests/app/PageTestSupport.h"

namespace {

constexpr int kDocumentPane = 1000;
constexpr int kMessagePane = 1003;

class UndoAcrossPages : public apptest::PageFixture {
 public:
  UndoAcrossPages() : PageFixture(kDocumentPane) {}

 protected:
  void SetUp() override {
    PageFixture::SetUp();
    apptest::CopyLibraryMovie(apptest::FixtureMovie("valid/anm-bar.swf"), Library() / "anm-bar.swf");
    // The window opens on the Document page.
    MakeWindow();
    window_->Show(true);
  }
  void AddMessage() {
    host::ui::Event event;
    ASSERT_TRUE(window_->GetMessagePage().OnCommand(message_page::kAddMessage, event));
  }
  // Clicks the Message page's "align to document" box, which places the selected message by
  // hand when it was aligned.
  void ToggleMessageAlignment() {
    auto* box = qobject_cast<QAbstractButton*>(
        apptest::WidgetOf(window_->GetWindowRef(), message_page::kMessageAlignToStage, kMessagePane));
    ASSERT_NE(box, nullptr);
    box->click();
  }
  // Types a stage width on the Document page and confirms it, and returns the project after it.
  std::string TypeWidth(int width) {
    Type(document_page::kStageWidth, std::to_string(width).c_str());
    EXPECT_EQ(window_->GetProject().GetTargetWidth(), width);
    return ProjectXml();
  }
};

// With a hand-placed message selected on the Message page, a new stage width makes the pages
// store their fields while the width changes: still one step, which Undo and Redo take back
// and bring again whole.
TEST_F(UndoAcrossPages, AStageChangeWithAHandPlacedMessageSelectedIsOneStep) {
  AddMessage();
  ToggleMessageAlignment();
  ASSERT_EQ(window_->GetProject().GetLoadMessageCount(), 1);
  ASSERT_FALSE(window_->GetProject().GetLoadMessage(0)->GetAlignToDoc());
  const std::string before = ProjectXml();
  const int steps = Steps();
  const std::string after = TypeWidth(window_->GetProject().GetTargetWidth() + 40);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(ProjectXml(), before);
  EXPECT_TRUE(Command(commands::kRedo));
  EXPECT_EQ(ProjectXml(), after);
  // The step before the width (the hand placing) is still its own step.
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_TRUE(window_->GetProject().GetLoadMessage(0)->GetAlignToDoc());
}

// A display and a message centred on the stage move with every width: five widths are five
// steps, Undo walks back through each state in turn and Redo forward again, and showing a
// restored project makes no step of its own.
TEST_F(UndoAcrossPages, UndoAndRedoWalkEveryStateWithACentredDisplayAndMessage) {
  PreloaderDisplay* display = window_->GetProject().GetPreloaderLibrary().FindByName(L"Anm Bar");
  ASSERT_NE(display, nullptr);
  window_->SelectDisplayType(display);
  AddMessage();
  ASSERT_TRUE(window_->GetProject().GetLoadMessage(0)->GetAlignToDoc());
  ASSERT_TRUE(display->GetAlignToDoc());
  std::vector<std::string> states{ProjectXml()};
  const int start = window_->GetProject().GetTargetWidth();
  for (int i = 1; i <= 5; ++i) states.push_back(TypeWidth(start + 11 * i));
  ASSERT_EQ(Steps(), 5);
  ASSERT_EQ(window_->GetUndoHistory().Position(), 5);
  for (int i = 4; i >= 0; --i) {
    EXPECT_TRUE(Command(commands::kUndo));
    EXPECT_EQ(window_->GetProject().GetTargetWidth(), start + 11 * i) << "undo to state " << i;
    EXPECT_EQ(ProjectXml(), states[static_cast<size_t>(i)]) << "undo to state " << i;
    EXPECT_EQ(Text(document_page::kStageWidth), std::to_string(start + 11 * i));
    EXPECT_EQ(window_->GetUndoHistory().Position(), i);
  }
  EXPECT_EQ(Steps(), 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(Command(commands::kRedo));
    EXPECT_EQ(ProjectXml(), states[static_cast<size_t>(i)]) << "redo to state " << i;
  }
}

struct NamedStep {
  const char* action;  // "add", "align", "width", "undo", "redo"
  const wchar_t* undo;
  const wchar_t* redo;
};

// The Undo and Redo items of the Edit menu say what they take back or do again.
TEST_F(UndoAcrossPages, TheUndoAndRedoItemsNameTheirSteps) {
  auto itemText = [](uint32_t command) {
    MenuRef edit = MenuBar().GetMenu(MainWindow::kEditMenu);
    return edit ? edit->ItemText(edit->IndexOfCommand(command)) : std::wstring(L"(no menu)");
  };
  const NamedStep steps[] = {
      {"", L"&Undo", L"&Redo"},
      {"add", L"&Undo Add Load Message", L"&Redo"},
      {"align", L"&Undo Align to Document", L"&Redo"},
      {"width", L"&Undo Stage Size", L"&Redo"},
      {"undo", L"&Undo Align to Document", L"&Redo Stage Size"},
      {"undo", L"&Undo Add Load Message", L"&Redo Align to Document"},
      {"undo", L"&Undo", L"&Redo Add Load Message"},
      {"redo", L"&Undo Add Load Message", L"&Redo Align to Document"},
  };
  for (const NamedStep& step : steps) {
    const std::string action = step.action;
    SCOPED_TRACE(action);
    if (action == "add") AddMessage();
    if (action == "align") ToggleMessageAlignment();
    if (action == "width") TypeWidth(window_->GetProject().GetTargetWidth() + 40);
    if (action == "undo") {
      EXPECT_TRUE(Command(commands::kUndo));
    }
    if (action == "redo") {
      EXPECT_TRUE(Command(commands::kRedo));
    }
    EXPECT_EQ(itemText(commands::kUndo), step.undo);
    EXPECT_EQ(itemText(commands::kRedo), step.redo);
  }
}

}  // namespace

namespace {

// The display's width typed on the Display page and confirmed with Tab, as a keyboard user
// does, with the display and a message centred: each value is one step, Undo walks back
// through every one in turn and Redo forward again.
TEST_F(UndoAcrossPages, EachWidthTabbedOnTheDisplayPageIsOneStep) {
  PreloaderDisplay* display = window_->GetProject().GetPreloaderLibrary().FindByName(L"Anm Bar");
  ASSERT_NE(display, nullptr);
  window_->SelectDisplayType(display);
  AddMessage();
  auto* tabs = qobject_cast<QTabBar*>(apptest::WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0));
  ASSERT_NE(tabs, nullptr);
  tabs->setCurrentIndex(1);
  QApplication::setActiveWindow(window_->GetWindowRef()->Widget());
  auto* width = qobject_cast<QLineEdit*>(apptest::WidgetOf(window_->GetWindowRef(), display_page::kDisplayWidth, 1001));
  ASSERT_NE(width, nullptr);
  const int steps = Steps();
  std::vector<std::string> states{ProjectXml()};
  for (int value = 80; value >= 76; --value) {
    width->setFocus(Qt::OtherFocusReason);
    width->selectAll();
    QTest::keyClicks(width, QString::number(value));
    QTest::keyClick(width, Qt::Key_Tab);
    EXPECT_EQ(display->GetStoredWidth(), value);
    states.push_back(ProjectXml());
  }
  EXPECT_EQ(Steps(), std::min(steps + 5, 5));
  for (int i = 4; i >= 0; --i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ProjectXml(), states[static_cast<size_t>(i)]) << "undo to state " << i;
  }
  for (int i = 1; i <= 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ProjectXml(), states[static_cast<size_t>(i)]) << "redo to state " << i;
  }
}

}  // namespace
