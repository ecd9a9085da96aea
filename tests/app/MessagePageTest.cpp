// The Message page driven as a person drives it: keys typed into its fields, clicks on its
// buttons, choices in its popups, all through the widgets found by their signatures. Every
// control changes the project as one undo step, refused values are told and change nothing,
// times typed in seconds keep every millisecond, and what a message carries survives saving
// and opening the project.
#include "app/MessagePage.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Signatures.h"
#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "preloader/Messages.h"
#include "preloader/ProjectDocument.h"
#include "preloader/TextEffect.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/Scratch.h"
#include "ui/FontChooserDialog.h"
#include "ui/MessageFormat.h"

namespace {
namespace message_page_test {

using apptest::MainWindowFixture;

constexpr int kPane = 1003;

using apptest::Filled;

class MessagePageTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MakeWindow();
    window_->Show(true);
    QWidget* top = window_->GetWindowRef()->Widget();
    QApplication::setActiveWindow(top);
    // The undo keys are the window's shortcuts: they act only once it is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(top));
    // The Message tab, clicked.
    auto* tabs = qobject_cast<QTabBar*>(apptest::WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0));
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(3).center());
    ASSERT_TRUE(W(message_page::kMessageList)->isVisible());
  }
  void TearDown() override {
    host::ui::SetColorResponder(nullptr);
    SetFontChooserResponder(nullptr);
    MainWindowFixture::TearDown();
  }

  QWidget* W(uint32_t signature) {
    auto control = window_->GetWindowRef()->FindControl(signature, kPane);
    QWidget* w = control ? control->Widget() : nullptr;
    EXPECT_NE(w, nullptr) << apptest::SignatureText(signature);
    return w;
  }
  void Click(uint32_t signature) {
    auto* button = qobject_cast<QAbstractButton*>(W(signature));
    ASSERT_NE(button, nullptr) << apptest::SignatureText(signature);
    button->click();
  }
  // Replaces the field's text by typing and ends with the key (Return commits).
  void Type(uint32_t signature, const char* text, Qt::Key end = Qt::Key_Return) {
    QWidget* w = W(signature);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled()) << apptest::SignatureText(signature);
    w->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) lines->selectAll();
    QTest::keyClicks(w, QString::fromUtf8(text));
    if (end != Qt::Key_unknown) QTest::keyClick(w, end);
  }
  // Steps the popup to the item with the arrow keys, as a user does on a closed popup.
  void Choose(uint32_t signature, int item) {
    auto* popup = qobject_cast<QComboBox*>(W(signature));
    ASSERT_NE(popup, nullptr);
    popup->setFocus();
    while (popup->currentIndex() < item) QTest::keyClick(popup, Qt::Key_Down);
    while (popup->currentIndex() > item) QTest::keyClick(popup, Qt::Key_Up);
  }
  QString TextOf(uint32_t signature) {
    QWidget* w = W(signature);
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(w)) return lines->toPlainText();
    if (auto* popup = qobject_cast<QComboBox*>(w)) return popup->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    return {};
  }
  // Clicks the list's row as the user selects it.
  void SelectRow(int row) {
    auto* list = qobject_cast<QTreeView*>(W(message_page::kMessageList));
    ASSERT_NE(list, nullptr);
    list->selectionModel()->setCurrentIndex(list->model()->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  PreloaderData& Project() { return window_->GetProject(); }
  LoadMessage* Message(int index = 0) { return Project().GetLoadMessage(index); }
  MessagePage& Page() { return window_->GetMessagePage(); }
  int Steps() { return window_->GetUndoHistory().Count(); }
};

// Each row: what the user does to the selected message and what the message then holds. The
// action is one undo step: undone, the message is as before; redone, as after.
TEST_F(MessagePageTest, EachControlChangesTheMessageAsOneUndoStep) {
  Click(message_page::kAddMessage);
  ASSERT_NE(Message(), nullptr);
  host::ui::SetColorResponder([](const std::wstring&, uint32_t, uint32_t& chosen) {
    chosen = 0x00336699;
    return true;
  });
  SetFontChooserResponder([](PlatformFont& font) {
    font.SetFontByName(L"DejaVu Serif");
    font.SetSize(30);
    return host::ui::FourCC("ok  ");
  });
  struct Row {
    const char* name;
    std::function<void()> act;
    std::function<bool(const LoadMessage&)> holds;
  };
  const std::vector<Row> rows = {
      {"text", [&] { Type(message_page::kMessageText, "Hello"); },
       [](const LoadMessage& m) { return m.GetText() == L"Hello"; }},
      {"alpha", [&] { Type(message_page::kMessageAlpha, "128"); },
       [](const LoadMessage& m) { return m.GetAlpha() == 128; }},
      {"align to stage off", [&] { Click(message_page::kMessageAlignToStage); },
       [](const LoadMessage& m) { return !m.GetAlignToDoc(); }},
      {"x", [&] { Type(message_page::kMessageX, "120"); }, [](const LoadMessage& m) { return m.GetX() == 120; }},
      {"y by Tab", [&] { Type(message_page::kMessageY, "-40", Qt::Key_Tab); },
       [](const LoadMessage& m) { return m.GetY() == -40; }},
      {"halign left", [&] { Click(message_page::kMessageAlignHal); },
       [](const LoadMessage& m) { return m.GetHAlign() == kHAlignLeft; }},
      {"halign right", [&] { Click(message_page::kMessageAlignHar); },
       [](const LoadMessage& m) { return m.GetHAlign() == kHAlignRight; }},
      {"valign bottom", [&] { Click(message_page::kMessageAlignVab); },
       [](const LoadMessage& m) { return m.GetVAlign() == kVAlignBottom; }},
      {"valign top", [&] { Click(message_page::kMessageAlignVat); },
       [](const LoadMessage& m) { return m.GetVAlign() == kVAlignTop; }},
      {"tracking", [&] { Type(message_page::kMessageTracking, "3"); },
       [](const LoadMessage& m) { return m.GetTracking() == 3; }},
      {"leading", [&] { Type(message_page::kMessageLeading, "-5"); },
       [](const LoadMessage& m) { return m.GetLeading() == -5; }},
      {"effect", [&] { Choose(message_page::kMessageEffect, 1); },
       [](const LoadMessage& m) { return m.GetTextEffect() && m.GetTextEffect()->GetName() == L"Fade In"; }},
      {"start time", [&] { Type(message_page::kMessageStart, "2.01"); },
       [](const LoadMessage& m) { return m.GetStartTime() == 2010; }},
      {"end for time", [&] { Choose(message_page::kMessageEndType, 1); },
       [](const LoadMessage& m) { return m.GetEndType() == kEndTime; }},
      {"end time", [&] { Type(message_page::kMessageEnd, "4.35"); },
       [](const LoadMessage& m) { return m.GetEndTime() == 4350; }},
      {"start at percentage", [&] { Choose(message_page::kMessageStartType, 1); },
       [](const LoadMessage& m) { return m.GetStartType() == kStartPercent && m.GetEndType() == kEndDone; }},
      {"start percent", [&] { Type(message_page::kMessageStart, "50"); },
       [](const LoadMessage& m) { return m.GetStartPercent() == 50; }},
      {"end for percentage", [&] { Choose(message_page::kMessageEndType, 1); },
       [](const LoadMessage& m) { return m.GetEndType() == kEndPercent; }},
      {"end percent", [&] { Type(message_page::kMessageEnd, "30"); },
       [](const LoadMessage& m) { return m.GetEndPercent() == 30; }},
      {"show till done", [&] { Choose(message_page::kMessageEndType, 0); },
       [](const LoadMessage& m) { return m.GetEndType() == kEndDone; }},
      {"skew", [&] { Click(message_page::kMessageSkew); },
       [](const LoadMessage& m) { return m.GetRotateType() == kRotateSkew; }},
      {"skew 0", [&] { Type(message_page::kMessageSkew0, "12.5"); },
       [](const LoadMessage& m) { return m.GetSkew0() == 12.5; }},
      {"skew 1", [&] { Type(message_page::kMessageSkew1, "-3"); },
       [](const LoadMessage& m) { return m.GetSkew1() == -3.0; }},
      {"rotate", [&] { Click(message_page::kMessageRotate); },
       [](const LoadMessage& m) { return m.GetRotateType() == kRotateNormal; }},
      {"rotation", [&] { Type(message_page::kMessageRotation, "30"); },
       [](const LoadMessage& m) { return m.GetSkew0() == 30.0 && m.GetSkew1() == 30.0; }},
      {"colour", [&] { Click(message_page::kMessageColor); },
       [](const LoadMessage& m) { return m.GetColor() == 0x00336699u; }},
      {"font", [&] { Click(message_page::kMessageFont); },
       [](const LoadMessage& m) { return m.GetFont().GetName() == L"DejaVu Serif" && m.GetFont().GetSize() == 30; }},
      {"align to stage on", [&] { Click(message_page::kMessageAlignToStage); },
       [](const LoadMessage& m) { return m.GetAlignToDoc(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window_->GetUndoHistory().Clear();
    ASSERT_FALSE(row.holds(*Message())) << "already holds before the action";
    row.act();
    ASSERT_NE(Message(), nullptr);
    EXPECT_TRUE(row.holds(*Message()));
    EXPECT_EQ(Steps(), 1);
    EXPECT_TRUE(Command(commands::kUndo));
    ASSERT_NE(Message(), nullptr);
    EXPECT_FALSE(row.holds(*Message())) << "after undo";
    EXPECT_TRUE(Command(commands::kRedo));
    ASSERT_NE(Message(), nullptr);
    EXPECT_TRUE(row.holds(*Message())) << "after redo";
    // The page shows the message again after the redo and stores nothing new.
    EXPECT_EQ(Page().GetSelection(), Message());
    EXPECT_TRUE(Page().Commit());
    EXPECT_EQ(Steps(), 1);
  }
  EXPECT_TRUE(scratch_.Alerts().empty());
}

TEST_F(MessagePageTest, AddingAndRemovingAreOneStepEach) {
  Click(message_page::kAddMessage);
  window_->GetUndoHistory().Clear();
  Click(message_page::kAddMessage);
  EXPECT_EQ(Project().GetLoadMessageCount(), 2);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(Project().GetLoadMessageSelection(), 1);
  window_->GetUndoHistory().Clear();
  Click(message_page::kRemoveMessage);
  EXPECT_EQ(Project().GetLoadMessageCount(), 1);
  EXPECT_EQ(Steps(), 1);
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(Project().GetLoadMessageCount(), 2);
}

// Add pressed from the keyboard: the keys typed next are the new message's text, in place of
// the text it was given.
TEST_F(MessagePageTest, KeysTypedAfterAddAreTheNewMessagesText) {
  for (int added = 1; added <= 2; ++added) {
    QWidget* add = W(message_page::kAddMessage);
    add->setFocus();
    QTest::keyClick(add, Qt::Key_Space);
    ASSERT_EQ(Project().GetLoadMessageCount(), added);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_EQ(focus, W(message_page::kMessageText)) << (focus != nullptr ? focus->objectName().toStdString() : "none");
    QTest::keyClicks(focus, QString("Typed %1").arg(added));
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(Message(added - 1)->GetText(), L"Typed " + std::to_wstring(added));
  }
}

TEST_F(MessagePageTest, AddsCycleThroughTheirTextsAndResetStartsAgain) {
  for (int i = 0; i < 4; ++i) Click(message_page::kAddMessage);
  ASSERT_EQ(Project().GetLoadMessageCount(), 4);
  EXPECT_EQ(Message(0)->GetText(), L"Loading");
  EXPECT_EQ(Message(1)->GetText(), L"Please Wait");
  EXPECT_EQ(Message(2)->GetText(), L"Just a moment");
  EXPECT_EQ(Message(3)->GetText(), L"Loading");
  // The new message is selected and shown.
  EXPECT_EQ(TextOf(message_page::kMessageText), QString("Loading"));
  EXPECT_EQ(Page().GetSelection(), Message(3));
  Click(message_page::kAddMessage);
  EXPECT_EQ(Message(4)->GetText(), L"Please Wait");
  EXPECT_TRUE(Command(commands::kNew));
  Click(message_page::kAddMessage);
  EXPECT_EQ(Message(0)->GetText(), L"Loading");
}

TEST_F(MessagePageTest, RemovingTheOnlyMessageClearsAndDisablesTheControls) {
  Click(message_page::kAddMessage);
  EXPECT_TRUE(W(message_page::kMessageText)->isEnabled());
  Click(message_page::kRemoveMessage);
  EXPECT_EQ(Project().GetLoadMessageCount(), 0);
  EXPECT_EQ(Page().GetSelection(), nullptr);
  for (uint32_t sig : {message_page::kMessageText, message_page::kMessageAlpha, message_page::kMessageX,
                       message_page::kMessageTracking, message_page::kMessageLeading, message_page::kMessageRotation,
                       message_page::kMessageStart, message_page::kMessageColor, message_page::kMessageAlignToStage,
                       message_page::kMessageAlignHal}) {
    QWidget* w = W(sig);
    ASSERT_NE(w, nullptr) << apptest::SignatureText(sig);
    EXPECT_FALSE(w->isEnabled()) << apptest::SignatureText(sig);
  }
  EXPECT_EQ(TextOf(message_page::kMessageText), QString());
  EXPECT_FALSE(W(message_page::kMessageFont)->isEnabled());
  EXPECT_FALSE(W(message_page::kMessageEffect)->isEnabled());
  EXPECT_TRUE(W(message_page::kAddMessage)->isEnabled());
  auto* list = qobject_cast<QTreeView*>(W(message_page::kMessageList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->model()->rowCount(), 0);
}

// The list shows each message's first line that holds text, and its start.
TEST_F(MessagePageTest, TheListShowsTheFirstLineAndTheStart) {
  Click(message_page::kAddMessage);
  Type(message_page::kMessageText, "", Qt::Key_unknown);
  auto* text = qobject_cast<QPlainTextEdit*>(W(message_page::kMessageText));
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "Second");
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "Third");
  QTest::keyClick(text, Qt::Key_Tab);
  EXPECT_EQ(Message()->GetText(), L"\nSecond\nThird");
  Type(message_page::kMessageStart, "1.5");
  auto* list = qobject_cast<QTreeView*>(W(message_page::kMessageList));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), QString("Second"));
  EXPECT_EQ(list->model()->index(0, 1).data().toString(), QString("00:01.50"));
  Choose(message_page::kMessageStartType, 1);
  Type(message_page::kMessageStart, "50");
  EXPECT_EQ(list->model()->index(0, 1).data().toString(), QString("50%"));
  EXPECT_EQ(FirstTextLine(L"\r\n\r\nabc\rdef"), L"abc");
  EXPECT_EQ(FirstTextLine(L"\n\n"), L"");
  EXPECT_EQ(FirstTextLine(std::wstring(300, L'x')).size(), 255u);
}

// A time typed finer than a millisecond is stored in whole milliseconds, and once committed the
// field shows what was stored, which the list's start column shows alike, to the millisecond.
TEST_F(MessagePageTest, ACommittedTimeShowsAsStoredInTheFieldAndTheList) {
  Click(message_page::kAddMessage);
  Choose(message_page::kMessageEndType, 1);
  auto* list = qobject_cast<QTreeView*>(W(message_page::kMessageList));
  ASSERT_NE(list, nullptr);
  const struct {
    uint32_t signature;
    const char* typed;
    Qt::Key key;
    int32_t stored;
    const char* shown;
    const char* listed;  // the start column
  } rows[] = {
      {message_page::kMessageStart, "0.0155", Qt::Key_Return, 15, "0.015", "00:00.015"},
      {message_page::kMessageStart, "1.5059", Qt::Key_Tab, 1505, "1.505", "00:01.505"},
      {message_page::kMessageStart, "2.5", Qt::Key_Return, 2500, "2.50", "00:02.50"},
      {message_page::kMessageEnd, "3.0001", Qt::Key_Return, 3000, "3.00", "00:02.50"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    Type(row.signature, row.typed, row.key);
    EXPECT_EQ(row.signature == message_page::kMessageStart ? Message()->GetStartTime() : Message()->GetEndTime(),
              row.stored);
    EXPECT_EQ(TextOf(row.signature), QString(row.shown));
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), QString(row.listed));
  }
}

// Long exact values from the file (a skew of 1/3, another of 1e-7) show their start in the narrow
// fields, and every field of the page tabbed through, or left with Return, changes nothing.
TEST_F(MessagePageTest, LongValuesShowTheirStartAndFieldsLeftAsShownChangeNothing) {
  Click(message_page::kAddMessage);
  Message()->SetRotateType(kRotateSkew);
  Message()->SetSkew0(1.0 / 3.0);
  Message()->SetSkew1(1e-7);
  Message()->SetStartTime(15);
  Message()->SetEndType(kEndTime);
  Message()->SetEndTime(1234);
  window_->RefreshPages();
  window_->GetUndoHistory().Clear();
  const auto state = [this] {
    const std::string path = scratch_.Path("state.xml");
    EXPECT_TRUE(WriteProjectSnapshot(Utf8ToWide(path), Project()));
    return testutil::ReadFile(path);
  };
  const std::string before = state();
  for (const auto& [signature, text] : {std::pair{message_page::kMessageSkew0, "0.3333333333333333"},
                                        std::pair{message_page::kMessageSkew1, "0.0000001"}}) {
    auto* field = qobject_cast<QLineEdit*>(W(signature));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QString(text));
    EXPECT_EQ(field->cursorPosition(), 0) << text;
    EXPECT_LT(field->width(), field->fontMetrics().horizontalAdvance(field->text())) << "a field wide enough";
  }
  for (uint32_t signature : {message_page::kMessageAlpha, message_page::kMessageTracking, message_page::kMessageLeading,
                             message_page::kMessageStart, message_page::kMessageEnd, message_page::kMessageSkew0,
                             message_page::kMessageSkew1}) {
    for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
      SCOPED_TRACE(apptest::SignatureText(signature));
      W(signature)->setFocus();
      QTest::keyClick(W(signature), key);
    }
  }
  EXPECT_EQ(state(), before);
  EXPECT_EQ(Steps(), 0);
}

// A refused value is told with its limits; the message keeps its value, the field shows it
// again with the focus back in it, and no step is recorded.
TEST_F(MessagePageTest, RefusedValuesAreToldAndChangeNothing) {
  Click(message_page::kAddMessage);
  Click(message_page::kMessageAlignToStage);
  struct Row {
    uint32_t sig;
    int startItem;  // 'mStr', or -1 to leave it
    int endItem;    // 'mEnd', or -1
    const char* typed;
    int detail;
    std::vector<ui::MessageArg> limits;
    const char* shown;
  };
  const std::vector<Row> rows = {
      {message_page::kMessageX, -1, -1, "6000", 134, {-5000LL, 5000LL}, nullptr},
      {message_page::kMessageY, -1, -1, "-5001", 135, {-5000LL, 5000LL}, nullptr},
      {message_page::kMessageLeading, -1, -1, "9999", 136, {-5000LL, 5000LL}, "0"},
      {message_page::kMessageTracking, -1, -1, "-9999", 137, {-5000LL, 5000LL}, "0"},
      {message_page::kMessageAlpha, -1, -1, "256", 138, {0LL, 255LL}, "255"},
      {message_page::kMessageStart, 0, 0, "360.001", 139, {0.0, 360.0}, "0.00"},
      {message_page::kMessageEnd, 0, 1, "400", 140, {0.0, 360.0}, "1.00"},
      {message_page::kMessageStart, 1, 0, "101", 145, {0LL, 100LL}, "0"},
      {message_page::kMessageEnd, 1, 1, "150", 146, {0LL, 100LL}, "100"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(apptest::SignatureText(row.sig) + " " + row.typed);
    if (row.startItem >= 0) Choose(message_page::kMessageStartType, row.startItem);
    if (row.endItem >= 0) Choose(message_page::kMessageEndType, row.endItem);
    const std::string before = std::to_string(Message()->GetX()) + "," + std::to_string(Message()->GetY());
    const QString shown = row.shown != nullptr                 ? QString(row.shown)
                          : row.sig == message_page::kMessageX ? QString::number(Message()->GetX())
                                                               : QString::number(Message()->GetY());
    window_->GetUndoHistory().Clear();
    scratch_.ClearAlerts();
    const uint32_t signature = row.sig;
    Type(signature, row.typed);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
    std::wstring detail;
    ASSERT_TRUE(ui::FormatMessage(apptest::Numbered(row.detail), row.limits, detail));
    EXPECT_EQ(scratch_.Alerts()[0].detail, detail);
    EXPECT_EQ(TextOf(signature), shown);
    EXPECT_TRUE(W(signature)->hasFocus());
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(std::to_string(Message()->GetX()) + "," + std::to_string(Message()->GetY()), before);
  }
  // 360 seconds itself is taken.
  Choose(message_page::kMessageStartType, 0);
  scratch_.ClearAlerts();
  Type(message_page::kMessageStart, "360");
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(Message()->GetStartTime(), 360000);
}

// Values typed without a commit are stored when the page is committed (before a save or a
// build); a refused one stops the commit with its message.
TEST_F(MessagePageTest, CommittingThePageStoresWhatTheFieldsShow) {
  Click(message_page::kAddMessage);
  Click(message_page::kMessageAlignToStage);
  // The text is stored as its field is left; the x position is still in its field.
  Type(message_page::kMessageText, "Typed", Qt::Key_unknown);
  Type(message_page::kMessageX, "77", Qt::Key_unknown);
  EXPECT_EQ(Message()->GetText(), L"Typed");
  EXPECT_EQ(Message()->GetX(), Project().GetTargetWidth() / 2);
  window_->GetUndoHistory().Clear();
  EXPECT_TRUE(Page().Commit());
  EXPECT_EQ(Message()->GetX(), 77);
  EXPECT_EQ(Message()->GetText(), L"Typed");
  EXPECT_EQ(Steps(), 1);
  Type(message_page::kMessageY, "9000", Qt::Key_unknown);
  EXPECT_FALSE(Page().Commit());
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(135, {-5000LL, 5000LL}));
}

// A stored time to the millisecond, or a skew with more than one decimal, shows to its last digit
// and is kept when the page stores a message whose fields the user did not change.
TEST_F(MessagePageTest, StoringKeepsWhatTheFieldsShowRounded) {
  Click(message_page::kAddMessage);
  Click(message_page::kAddMessage);
  Message(0)->SetStartTime(1234);
  Message(0)->SetEndType(kEndTime);
  Message(0)->SetEndTime(5678);
  Message(0)->SetSkew0(12.34);
  Message(0)->SetSkew1(12.34);
  window_->RefreshPages();
  SelectRow(0);
  EXPECT_EQ(Page().GetSelection(), Message(0));
  EXPECT_EQ(TextOf(message_page::kMessageStart), QString("1.234"));
  window_->GetUndoHistory().Clear();
  SelectRow(1);
  EXPECT_EQ(Page().GetSelection(), Message(1));
  EXPECT_TRUE(Page().Commit());
  EXPECT_EQ(Message(0)->GetStartTime(), 1234);
  EXPECT_EQ(Message(0)->GetEndTime(), 5678);
  EXPECT_EQ(Message(0)->GetSkew0(), 12.34);
  EXPECT_EQ(Steps(), 0);
}

// A popup with nothing chosen changes nothing.
TEST_F(MessagePageTest, APopupWithNothingChosenLeavesTheEffect) {
  Click(message_page::kAddMessage);
  Choose(message_page::kMessageEffect, 3);
  ASSERT_EQ(Message()->GetTextEffect()->GetName(), L"Throb");
  qobject_cast<QComboBox*>(W(message_page::kMessageEffect))->setCurrentIndex(-1);
  EXPECT_TRUE(Page().Commit());
  Click(message_page::kMessageEffectProperties);
  ASSERT_NE(Message()->GetTextEffect(), nullptr);
  EXPECT_EQ(Message()->GetTextEffect()->GetName(), L"Throb");
  qobject_cast<QComboBox*>(W(message_page::kMessageStartType))->setCurrentIndex(-1);
  EXPECT_TRUE(Page().Commit());
  EXPECT_EQ(Message()->GetStartType(), kStartTime);
}

// The effect properties window is a modal dialog of the page over the main window: it shows
// the panel of the selected message's effect with that message's speed, and what is typed
// there reaches the message (one undo step each) on Return and whenever the window closes
// (Close, Escape, the close box). A refused value is said, put back, and the window stays.
TEST_F(MessagePageTest, TheEffectWindowIsAModalDialogThatKeepsTheMessagesSpeed) {
  Click(message_page::kAddMessage);
  Click(message_page::kAddMessage);
  ASSERT_EQ(Page().GetSelection(), Message(1));
  auto* properties = qobject_cast<QAbstractButton*>(W(message_page::kMessageEffectProperties));
  ASSERT_NE(properties, nullptr);
  // Only an effect with settings offers its window.
  for (const auto& [item, enabled] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {3, false}, {1, true}}) {
    Choose(message_page::kMessageEffect, item);
    EXPECT_EQ(properties->isEnabled(), enabled) << item;
  }
  QWidget* main = window_->GetWindowRef()->Widget();
  // Runs the window: `inside` gets it and its speed field while it is open.
  auto run = [&](const std::function<void(QWidget*, QLineEdit*)>& inside) {
    bool ran = false;
    apptest::Soon([&] {
      QWidget* dialog = apptest::ShownWindowNamed("EffectProperties");
      ASSERT_NE(dialog, nullptr);
      ran = true;
      EXPECT_EQ(QApplication::activeModalWidget(), dialog);
      EXPECT_TRUE(main->geometry().contains(dialog->geometry().center()));
      QApplication::setActiveWindow(dialog);
      QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
      ASSERT_EQ(fields.size(), 1);
      fields[0]->setFocus();
      fields[0]->selectAll();
      inside(dialog, fields[0]);
      // Whatever happened, the loop ends.
      if (apptest::ShownWindowNamed("EffectProperties") != nullptr) dialog->close();
    });
    QTest::mouseClick(properties, Qt::LeftButton);
    EXPECT_TRUE(ran);
    EXPECT_EQ(apptest::ShownWindowNamed("EffectProperties"), nullptr);
  };

  run([&](QWidget*, QLineEdit* speed) {
    EXPECT_EQ(speed->text(), QString("1.00"));
    QTest::keyClicks(speed, "2.5");
    QTest::keyClick(speed, Qt::Key_Tab);
    EXPECT_EQ(Message(1)->GetEffectSpeed(), 2500);
    EXPECT_TRUE(window_->GetUndoHistory().CanUndo());
    speed->setFocus();
    speed->selectAll();
    QTest::keyClicks(speed, "2.75");
    QTest::keyClick(speed, Qt::Key_Escape);
  });
  EXPECT_EQ(Message(1)->GetEffectSpeed(), 2750);
  run([&](QWidget*, QLineEdit* speed) {
    QTest::keyClicks(speed, "3");
    QTest::keyClick(speed, Qt::Key_Escape);
  });
  EXPECT_EQ(Message(1)->GetEffectSpeed(), 3000);
  EXPECT_EQ(Message(0)->GetEffectSpeed(), 1000);
  run([&](QWidget* dialog, QLineEdit* speed) {
    EXPECT_EQ(speed->text(), QString("3.00"));
    QTest::keyClicks(speed, "2.01");
    auto* close = qobject_cast<QAbstractButton*>(apptest::ControlWithSignature(dialog, page_host_dialog::kClose));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QString("Close"));
    QTest::mouseClick(close, Qt::LeftButton);
  });
  EXPECT_EQ(Message(1)->GetEffectSpeed(), 2010);
  run([&](QWidget* dialog, QLineEdit* speed) {
    QTest::keyClicks(speed, "0.5");
    dialog->close();  // the close box, Alt+F4
  });
  EXPECT_EQ(Message(1)->GetEffectSpeed(), 500);
  scratch_.ClearAlerts();
  run([&](QWidget* dialog, QLineEdit* speed) {
    QTest::keyClicks(speed, "61");
    QTest::keyClick(speed, Qt::Key_Escape);
    EXPECT_EQ(apptest::ShownWindowNamed("EffectProperties"), dialog);
    EXPECT_EQ(speed->text(), QString("0.50"));
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(188, {0.0, 60.0}));
  });
  EXPECT_EQ(Message(1)->GetEffectSpeed(), 500);
  // Each step undoes one value.
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(Project().GetLoadMessage(1)->GetEffectSpeed(), 2010);
  // The field shows the speed to the millisecond (1234 ms as "1.234"): left so, it keeps it,
  // however the window is left; a typed speed that is the stored one rounded to hundredths
  // (15 ms, then "0.01") is taken.
  ASSERT_TRUE(Message(1)->SetEffectSpeed(1234));
  run([&](QWidget*, QLineEdit* speed) {
    EXPECT_EQ(speed->text(), QString("1.234"));
    QTest::keyClick(speed, Qt::Key_Tab);
    EXPECT_EQ(Message(1)->GetEffectSpeed(), 1234);
  });
  EXPECT_EQ(Message(1)->GetEffectSpeed(), 1234);
  ASSERT_TRUE(Message(1)->SetEffectSpeed(15));
  run([&](QWidget*, QLineEdit* speed) {
    EXPECT_EQ(speed->text(), QString("0.015"));
    QTest::keyClicks(speed, "0.01");
    QTest::keyClick(speed, Qt::Key_Tab);
  });
  EXPECT_EQ(Message(1)->GetEffectSpeed(), 10);
}

// The "Fade In" panel: the controls side by side, each showing its whole text, and what
// typing in the speed field gives the message.
TEST_F(MessagePageTest, TheFadeInPanelReadsSecondsAsMilliseconds) {
  Click(message_page::kAddMessage);
  Choose(message_page::kMessageEffect, 1);
  bool ran = false;
  apptest::Soon([&] {
    QWidget* dialog = apptest::ShownWindowNamed("EffectProperties");
    ASSERT_NE(dialog, nullptr);
    ran = true;
    QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 1);
    QLineEdit* speed = fields[0];
    for (QLabel* l : labels) {
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
      EXPECT_TRUE(dialog->rect().contains(l->geometry())) << l->text().toStdString();
    }
    QLabel* label = labels[0]->text() == "&Speed:" ? labels[0] : labels[1];
    QLabel* unit = label == labels[0] ? labels[1] : labels[0];
    EXPECT_EQ(label->text(), QString("&Speed:"));
    EXPECT_EQ(label->buddy(), speed);
    EXPECT_EQ(unit->text(), QString("sec"));
    EXPECT_LE(label->geometry().right(), speed->geometry().left());
    EXPECT_LE(speed->geometry().right(), unit->geometry().left());
    const struct {
      const char* typed;
      int32_t speed;
    } rows[] = {{"2.5", 2500},  {"0.0005", 0}, {"2.01", 2010},    {"1", 1000},       {"4.35", 4350},
                {"2x.5", 2500}, {"60", 60000}, {"60.001", 60000}, {"9999999", 60000}};
    for (const auto& row : rows) {
      SCOPED_TRACE(row.typed);
      speed->setFocus();
      speed->selectAll();
      QTest::keyClicks(speed, row.typed);
      QTest::keyClick(speed, Qt::Key_Tab);
      EXPECT_EQ(Message()->GetEffectSpeed(), row.speed);
    }
    dialog->close();
  });
  Click(message_page::kMessageEffectProperties);
  EXPECT_TRUE(ran);
}

// Ctrl+Z and Ctrl+Y in a text field undo and redo the project's steps once the field's text
// is committed; while the field holds typing of its own not yet committed, they undo that.
TEST_F(MessagePageTest, UndoKeysInAFieldUndoTheProjectOnceItsTextIsCommitted) {
  Click(message_page::kAddMessage);
  const int32_t before = Message()->GetTracking();
  Type(message_page::kMessageTracking, "40", Qt::Key_Tab);
  ASSERT_EQ(Message()->GetTracking(), 40);
  const int steps = Steps();
  QWidget* field = W(message_page::kMessageTracking);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Project().GetLoadMessage(0)->GetTracking(), before);
  EXPECT_EQ(TextOf(message_page::kMessageTracking), QString::number(before));
  field = W(message_page::kMessageTracking);
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Project().GetLoadMessage(0)->GetTracking(), 40);
  EXPECT_EQ(TextOf(message_page::kMessageTracking), QString("40"));
  EXPECT_EQ(Steps(), steps);

  // Typed, not committed: the keys undo the typing and leave the project alone.
  field = W(message_page::kMessageTracking);
  field->setFocus();
  Type(message_page::kMessageTracking, "77", Qt::Key_unknown);
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(TextOf(message_page::kMessageTracking), QString("77"));
  EXPECT_EQ(Project().GetLoadMessage(0)->GetTracking(), 40);
  EXPECT_EQ(Steps(), steps);
}

// A click on the list's empty space clears the row, and the page follows: nothing is edited
// any more, and the project's selection is none.
TEST_F(MessagePageTest, AClickOnTheListsEmptySpaceLeavesNothingSelected) {
  Click(message_page::kAddMessage);
  Click(message_page::kAddMessage);
  ASSERT_EQ(Page().GetSelection(), Message(1));
  auto* list = qobject_cast<QTreeView*>(W(message_page::kMessageList));
  ASSERT_NE(list, nullptr);
  const QRect last = list->visualRect(list->model()->index(1, 0));
  const QPoint below(last.center().x(), last.bottom() + 3 * last.height());
  ASSERT_LT(below.y(), list->viewport()->height());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
  EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(Page().GetSelection(), nullptr);
  EXPECT_EQ(Project().GetLoadMessageSelection(), -1);
  EXPECT_FALSE(W(message_page::kMessageText)->isEnabled());
  EXPECT_EQ(TextOf(message_page::kMessageText), QString(""));
  // A row clicked again is edited again.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  EXPECT_EQ(Page().GetSelection(), Message(0));
  EXPECT_TRUE(W(message_page::kMessageText)->isEnabled());
}

// A message's font, size and effect are written with the project and read back, and the page
// shows them after the project is opened.
TEST_F(MessagePageTest, FontSizeAndEffectSurviveSavingAndOpening) {
  Click(message_page::kAddMessage);
  SetFontChooserResponder([](PlatformFont& font) {
    font.SetFontByName(L"DejaVu Serif");
    font.SetSize(27);
    font.SetBold(true);
    return host::ui::FourCC("ok  ");
  });
  Click(message_page::kMessageFont);
  Choose(message_page::kMessageEffect, 4);
  // Typed and left (Return would be a line break of the text).
  Type(message_page::kMessageText, "Saved", Qt::Key_unknown);
  W(message_page::kMessageAlpha)->setFocus();
  const std::wstring path = WPath("message.plw");
  ASSERT_TRUE(window_->SaveDocument(path));
  EXPECT_TRUE(Command(commands::kNew));
  EXPECT_EQ(Project().GetLoadMessageCount(), 0);
  ASSERT_TRUE(window_->OpenDocument(path));
  ASSERT_EQ(Project().GetLoadMessageCount(), 1);
  const LoadMessage& m = *Message();
  EXPECT_EQ(m.GetText(), L"Saved");
  EXPECT_EQ(m.GetFont().GetName(), L"DejaVu Serif");
  EXPECT_EQ(m.GetFont().GetSize(), 27);
  EXPECT_TRUE(m.GetFont().IsBold());
  ASSERT_NE(m.GetTextEffect(), nullptr);
  EXPECT_EQ(m.GetTextEffect()->GetName(), L"Trail Dots");
  SelectRow(0);
  EXPECT_EQ(Page().GetSelection(), Message());
  EXPECT_EQ(TextOf(message_page::kMessageEffect), QString("Trail Dots"));
  EXPECT_EQ(TextOf(message_page::kMessageFont).toStdWString(), FontButton::LabelFor(m.GetFont()));
  EXPECT_EQ(TextOf(message_page::kMessageText), QString("Saved"));
}

// A message may start by one measure and end by the other. Opened, shown and stored again, such
// messages keep both kinds: the project is not changed, and saving writes what was read.
TEST_F(MessagePageTest, MessagesThatStartAndEndByOtherMeasuresOpenAndSaveUnchanged) {
  struct Mixed {
    StartType start;
    EndType end;
    const char* endItem;
    const char* endField;
    const char* endUnit;
  };
  const Mixed cases[] = {
      {kStartPercent, kEndTime, "Show for time", "5.00", "seconds"},
      {kStartTime, kEndPercent, "Show for percentage", "40", "%"},
  };
  for (const Mixed& c : cases) {
    auto m = std::make_unique<LoadMessage>();
    m->SetText(L"Mixed");
    m->SetStartType(c.start);
    m->SetStartPercent(30);
    m->SetStartTime(2000);
    m->SetEndType(c.end);
    m->SetEndTime(5000);
    m->SetEndPercent(40);
    Project().InsertLoadMessage(std::move(m), Project().GetLoadMessageCount());
  }
  Project().SelectLoadMessage(0);
  const std::wstring path = WPath("mixed.plw");
  ASSERT_TRUE(window_->SaveDocument(path));
  const std::string saved = testutil::ReadFile(scratch_.Path("mixed.plw"));
  EXPECT_TRUE(Command(commands::kNew));
  ASSERT_TRUE(window_->OpenDocument(path));
  ASSERT_EQ(Project().GetLoadMessageCount(), 2);
  // Each shown in turn (showing the next stores the one before), then the page committed.
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    SelectRow(row);
    ASSERT_EQ(Page().GetSelection(), Message(row));
    EXPECT_EQ(TextOf(message_page::kMessageEndType).toStdString(), cases[row].endItem);
    EXPECT_EQ(TextOf(message_page::kMessageEnd).toStdString(), cases[row].endField);
    EXPECT_EQ(qobject_cast<QLabel*>(W(message_page::kMessageEndUnit))->text().toStdString(), cases[row].endUnit);
  }
  SelectRow(0);
  ASSERT_TRUE(Page().Commit());
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(Message(row)->GetStartType(), cases[row].start) << row;
    EXPECT_EQ(Message(row)->GetEndType(), cases[row].end) << row;
  }
  EXPECT_FALSE(window_->IsModified());
  ASSERT_TRUE(window_->SaveDocument(WPath("again.plw")));
  EXPECT_EQ(testutil::ReadFile(scratch_.Path("again.plw")), saved);

  // A changed end value keeps the end's kind: 7.5 seconds after a start at a percentage.
  SelectRow(0);
  Type(message_page::kMessageEnd, "7.5");
  EXPECT_EQ(Message(0)->GetEndType(), kEndTime);
  EXPECT_EQ(Message(0)->GetEndTime(), 7500);
  EXPECT_EQ(Message(0)->GetEndPercent(), 40);
}

// A load message's numbers that the file holds outside what their fields take are named in the
// opening box, shown as they are, kept by a save, and mended where they are shown: each field is
// checked by its own value, so a good value typed in another field is taken meanwhile.
TEST_F(MessagePageTest, NumbersOutOfRangeFromTheFileAreSaidKeptAndMendedInTheirFields) {
  const std::string path = scratch_.Path("ranges.plw");
  const std::string message =
      "<load_message txt=\"m\" font_size=\"100000\" alpha=\"300\" tracking=\"9000\" start_type=\"percent\" "
      "start_percent=\"150\" >\n<text_fx name=\"Fade In\" speed=\"99999\" />\n</load_message>\n";
  ASSERT_TRUE(testutil::WriteFile(path,
                                  "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n<preloader_data >\n"
                                  "<load_messages selection=\"0\" >\n" +
                                      message + "</load_messages>\n</preloader_data>\n</plenwick>\n</xml>\n"));
  scratch_.ClearAlerts();
  ASSERT_TRUE(window_->OpenDocument(Utf8ToWide(path)));
  auto said = scratch_.Alerts();
  std::erase_if(said, [](const auto& alert) { return alert.heading != apptest::Numbered(240); });
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].detail,
            Filled(241, {Utf8ToWide(path), std::wstring(L"\nLoad message 1, Font size: 100000 (0 to 32767)"
                                                        L"\nLoad message 1, Alpha: 300 (0 to 255)"
                                                        L"\nLoad message 1, Tracking: 9000 (-5000 to 5000)"
                                                        L"\nLoad message 1, Start percentage: 150 (0 to 100)"
                                                        L"\nLoad message 1, Effect speed: 99.999 (0.00 to 60.00)")}));
  ASSERT_EQ(Page().GetSelection(), Message(0));
  EXPECT_EQ(TextOf(message_page::kMessageAlpha), "300");
  EXPECT_EQ(TextOf(message_page::kMessageTracking), "9000");
  EXPECT_EQ(TextOf(message_page::kMessageStart), "150");

  // Saved as it is shown: nothing changed in silence.
  scratch_.ClearAlerts();
  EXPECT_TRUE(Command(commands::kSave));
  EXPECT_TRUE(scratch_.Alerts().empty());
  const std::string saved = testutil::ReadFile(path);
  for (const char* kept :
       {"font_size=\"100000\"", "alpha=\"300\"", "tracking=\"9000\"", "start_percent=\"150\"", "speed=\"99999\""})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept << " in " << saved;

  // A good value typed beside them is taken; the others stay as they are.
  Type(message_page::kMessageLeading, "4", Qt::Key_Tab);
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(Message()->GetLeading(), 4);
  EXPECT_EQ(Message()->GetAlpha(), 300);
  EXPECT_TRUE(Page().Commit());
  EXPECT_EQ(Message()->GetTracking(), 9000);
  // The field of a value out of range refuses another value out of range by its own name, and
  // takes one within it.
  Type(message_page::kMessageAlpha, "256", Qt::Key_Tab);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(138, {0LL, 255LL}));
  EXPECT_EQ(Message()->GetAlpha(), 300);
  scratch_.ClearAlerts();
  Type(message_page::kMessageAlpha, "200", Qt::Key_Tab);
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(Message()->GetAlpha(), 200);
}

}  // namespace message_page_test
}  // namespace
