// The window by keyboard alone: F10 and Alt with a menu's letter open the menus, the page keys
// and the pages' letters change the page wherever the focus is, and every label names its
// field by a letter no other label, page or menu of its window uses.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/Signatures.h"
#include "host/ui/Interface.h"
#include "host/ui/Window.h"
#include "tests/app/MainWindowTestSupport.h"

namespace {
namespace keyboard_test {

namespace fs = std::filesystem;
using apptest::MainWindowFixture;

const char* const kPanes[] = {"documentPane", "displayPane", "progressPane", "messagePane", "importsPane"};

// The underlined letter of a text ("&File" -> 'f'; "&&" is no letter); null when none.
QChar LetterOf(const QString& text) {
  const QKeySequence mnemonic = QKeySequence::mnemonic(text);
  if (mnemonic.isEmpty()) return {};
  return QChar(mnemonic[0].key()).toLower();
}

// The widgets of the window the keyboard can reach now.
std::vector<QWidget*> Reachable(QWidget* root) {
  std::vector<QWidget*> found;
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->window() == root)
      found.push_back(w);
  return found;
}

// Checks every visible label of the window: a label with a letter names a visible field and
// a label that names a field has a letter; the letters of the labels, of `taken` (menus,
// pages) and of one another all differ. Then presses Alt with each letter from the field
// `from` and checks the focus lands on the named field (for a group of radio buttons, on one
// of the group) and no button was pressed. `where` names the window in the messages.
void CheckLabelLetters(QWidget* root, std::map<QChar, std::string> taken, const std::string& where) {
  std::vector<QLabel*> named;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->isVisible()) continue;
    const std::string text = label->text().toStdString();
    const QChar letter = LetterOf(label->text());
    if (letter.isNull()) {
      EXPECT_EQ(label->buddy(), nullptr) << where << ": " << text << " names a field without a letter";
      continue;
    }
    ASSERT_NE(label->buddy(), nullptr) << where << ": " << text << " has a letter for no field";
    EXPECT_TRUE(label->buddy()->isVisible()) << where << ": " << text;
    const auto [at, added] = taken.emplace(letter, text);
    EXPECT_TRUE(added) << where << ": " << text << " and " << at->second << " share the letter "
                       << QString(letter).toStdString();
    named.push_back(label);
  }
  std::vector<bool> checked;
  for (QRadioButton* r : root->findChildren<QRadioButton*>()) checked.push_back(r->isChecked());
  for (QLabel* label : named) {
    QWidget* buddy = label->buddy();
    if (!buddy->isEnabled()) continue;
    QWidget* from = Reachable(root).front() == buddy ? Reachable(root).back() : Reachable(root).front();
    from->setFocus();
    QTest::keyClick(from, LetterOf(label->text()).toLatin1(), Qt::AltModifier);
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QRadioButton*>(buddy) != nullptr) {
      EXPECT_TRUE(qobject_cast<QRadioButton*>(focus) != nullptr && focus->parentWidget() == buddy->parentWidget())
          << where << ": " << label->text().toStdString();
    } else {
      EXPECT_EQ(focus, buddy) << where << ": " << label->text().toStdString();
    }
  }
  QCoreApplication::processEvents();
  std::vector<bool> after;
  for (QRadioButton* r : root->findChildren<QRadioButton*>()) after.push_back(r->isChecked());
  EXPECT_EQ(after, checked) << where << ": a label's letter chose a button";
}

// Whether `a` reads before `b`: a row above, or the same row (either one's middle lies within
// the other's height) and further left.
bool ReadsBefore(const QRect& a, const QRect& b) {
  const bool sameRow = (a.center().y() >= b.top() && a.center().y() <= b.bottom()) ||
                       (b.center().y() >= a.top() && b.center().y() <= a.bottom());
  return sameRow ? a.left() < b.left() : a.center().y() < b.center().y();
}

// Whether `a` comes before `b` as the window reads: compared where their containers part (the
// children of their nearest common container that hold each), so that a group box is read
// through before what follows it.
bool ComesBefore(QWidget* a, QWidget* b) {
  for (QWidget* common = a->parentWidget(); common != nullptr; common = common->parentWidget()) {
    if (!common->isAncestorOf(b)) continue;
    QWidget* holdsA = a;
    while (holdsA->parentWidget() != common) holdsA = holdsA->parentWidget();
    QWidget* holdsB = b;
    while (holdsB->parentWidget() != common) holdsB = holdsB->parentWidget();
    return ReadsBefore(holdsA->geometry(), holdsB->geometry());
  }
  return false;
}

std::string Described(QWidget* w) {
  std::string text = w->objectName().toStdString();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text += " \"" + b->text().toStdString() + "\"";
  return text + " at " + std::to_string(w->mapTo(w->window(), QPoint()).x()) + "," +
         std::to_string(w->mapTo(w->window(), QPoint()).y());
}

// The controls Tab (or Shift+Tab) visits from `start` until the focus comes back to it (at
// most `limit` presses).
std::vector<QWidget*> TabWalk(QWidget* start, bool backwards, int limit = 200) {
  std::vector<QWidget*> visited;
  start->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < limit; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) break;
    QTest::keyClick(focus, backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
    QWidget* next = QApplication::focusWidget();
    if (next == nullptr || next == start) break;
    visited.push_back(next);
  }
  return visited;
}

class KeyboardTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // A display with the fullest panel: both colours, the count and the spacing.
    AddShippedDisplays({"Segments/led-row.swf"});
    MakeWindow();
    window_->Show(true);
    root_ = window_->GetWindowRef()->Widget();
    QApplication::setActiveWindow(root_);
    tabs_ = root_->findChild<QTabBar*>("pageTabs");
    ASSERT_NE(tabs_, nullptr);
  }
  int ShownPage() const {
    int shown = -1;
    for (int i = 0; i < 5; ++i) {
      QWidget* pane = root_->findChild<QWidget*>(kPanes[i]);
      if (pane != nullptr && pane->isVisible()) {
        EXPECT_EQ(shown, -1) << "two pages shown";
        shown = i;
      }
    }
    EXPECT_EQ(tabs_->currentIndex(), shown);
    return shown;
  }
  // The menus' and the pages' letters.
  std::map<QChar, std::string> WindowLetters() const {
    std::map<QChar, std::string> letters;
    for (QAction* a : root_->findChild<QMenuBar*>()->actions())
      letters.emplace(LetterOf(a->text()), a->text().toStdString());
    for (int i = 0; i < tabs_->count(); ++i) {
      const QChar letter = LetterOf(tabs_->tabText(i));
      EXPECT_FALSE(letter.isNull()) << tabs_->tabText(i).toStdString();
      EXPECT_TRUE(letters.emplace(letter, tabs_->tabText(i).toStdString()).second) << tabs_->tabText(i).toStdString();
    }
    return letters;
  }

  QWidget* root_ = nullptr;
  QTabBar* tabs_ = nullptr;
};

// Each key from the focused control of the shown page (a different control each time: fields,
// lists, buttons, the message's text) shows the page of its row, all the way round, and takes
// the focus to the page.
TEST_F(KeyboardTest, ThePageKeysChangeThePageFromAnywhereInTheWindow) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;
  } rows[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 1},    {Qt::Key_PageDown, Qt::ControlModifier, 2},
      {Qt::Key_Tab, Qt::ControlModifier, 3},    {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
      {Qt::Key_PageUp, Qt::ControlModifier, 1}, {Qt::Key_PageUp, Qt::ControlModifier, 0},
      {Qt::Key_PageUp, Qt::ControlModifier, 4}, {Qt::Key_PageDown, Qt::ControlModifier, 0},
      {Qt::Key_S, Qt::AltModifier, 1},          {Qt::Key_P, Qt::AltModifier, 2},
      {Qt::Key_M, Qt::AltModifier, 3},          {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
      {Qt::Key_I, Qt::AltModifier, 4},          {Qt::Key_Tab, Qt::ControlModifier, 0},
      {Qt::Key_D, Qt::AltModifier, 0},
  };
  ASSERT_EQ(ShownPage(), 0);
  int turn = 0;
  for (const auto& row : rows) {
    const std::string name = QKeySequence(row.key | row.modifiers).toString().toStdString();
    std::vector<QWidget*> controls = Reachable(root_);
    std::erase_if(controls, [&](QWidget* w) {
      return w == tabs_ || !root_->findChild<QWidget*>(kPanes[ShownPage()])->isAncestorOf(w);
    });
    ASSERT_FALSE(controls.empty()) << name;
    QWidget* from = controls[size_t(turn++ * 7) % controls.size()];
    from->setFocus();
    QTest::keyClick(from, row.key, row.modifiers);
    EXPECT_EQ(ShownPage(), row.page) << name << " from " << from->objectName().toStdString();
    // The focus goes along to the page's first control.
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus != nullptr && root_->findChild<QWidget*>(kPanes[row.page])->isAncestorOf(focus))
        << name << ": the focus is on " << (focus != nullptr ? focus->objectName().toStdString() : "nothing");
  }
  EXPECT_FALSE(window_->IsModified());
}

// The page keys work from inside a message's text too, which takes Tab and the editing keys
// for itself.
TEST_F(KeyboardTest, ThePageKeysWorkFromAMessagesText) {
  host::ui::Event event;
  ASSERT_TRUE(window_->GetMessagePage().OnCommand(message_page::kAddMessage, event));
  auto* text = root_->findChild<QPlainTextEdit*>("messageText");
  ASSERT_NE(text, nullptr);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int page;
  } rows[] = {
      {Qt::Key_Tab, Qt::ControlModifier, 4},
      {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
      {Qt::Key_PageDown, Qt::ControlModifier, 4},
      {Qt::Key_PageUp, Qt::ControlModifier, 2},
  };
  for (const auto& row : rows) {
    const std::string name = QKeySequence(row.key | row.modifiers).toString().toStdString();
    tabs_->setCurrentIndex(3);
    ASSERT_TRUE(text->isVisible() && text->isEnabled()) << name;
    text->setFocus();
    QTest::keyClick(text, row.key, row.modifiers);
    EXPECT_EQ(ShownPage(), row.page) << name;
  }
}

// F10 opens the first menu wherever the focus is, and Escape closes it again.
TEST_F(KeyboardTest, F10OpensTheFileMenu) {
  QMenu* file = root_->findChild<QMenuBar*>()->actions().front()->menu();
  ASSERT_NE(file, nullptr);
  QWidget* from = Reachable(root_).back();
  from->setFocus();
  QTest::keyClick(from, Qt::Key_F10);
  EXPECT_EQ(QApplication::activePopupWidget(), file);
  if (QApplication::activePopupWidget() != nullptr) QApplication::activePopupWidget()->close();
}

// On each page (the Display page with a display's panel shown) every label's letter is its
// own in the window and takes the focus to its field.
TEST_F(KeyboardTest, EveryLabelOfEachPageNamesItsFieldByALetterOfItsOwn) {
  ASSERT_TRUE(apptest::PickInPalette(*window_, "Segments", "LED Row"));
  QApplication::setActiveWindow(root_);
  const std::map<QChar, std::string> taken = WindowLetters();
  for (int page = 0; page < 5; ++page) {
    tabs_->setCurrentIndex(page);
    ASSERT_EQ(ShownPage(), page);
    CheckLabelLetters(root_, taken, kPanes[page]);
  }
  EXPECT_GE(root_->findChild<QWidget*>("displayPane")->findChildren<QLabel*>().size(), 8);
}

// Tab visits every control of each page once, in reading order (the Display page with a
// display's panel shown), then leaves the page; Shift+Tab visits them in reverse.
TEST_F(KeyboardTest, TabWalksEachPageInReadingOrder) {
  ASSERT_TRUE(apptest::PickInPalette(*window_, "Segments", "LED Row"));
  QApplication::setActiveWindow(root_);
  for (int page = 0; page < 5; ++page) {
    tabs_->setCurrentIndex(page);
    ASSERT_EQ(ShownPage(), page);
    QWidget* pane = root_->findChild<QWidget*>(kPanes[page]);
    std::vector<QWidget*> expected = Reachable(root_);
    std::erase_if(expected, [&](QWidget* w) { return !pane->isAncestorOf(w); });
    std::vector<QWidget*> walked = TabWalk(tabs_, false);
    std::vector<QWidget*> onPage;
    for (QWidget* w : walked)
      if (pane->isAncestorOf(w)) onPage.push_back(w);
    // The page's controls come first, each once, and none is left out.
    ASSERT_GE(walked.size(), onPage.size());
    EXPECT_TRUE(std::equal(onPage.begin(), onPage.end(), walked.begin())) << kPanes[page];
    EXPECT_EQ(onPage.size(), expected.size()) << kPanes[page];
    for (QWidget* w : expected)
      EXPECT_EQ(std::count(onPage.begin(), onPage.end(), w), 1) << kPanes[page] << ": " << Described(w);
    for (size_t i = 1; i < onPage.size(); ++i)
      EXPECT_TRUE(ComesBefore(onPage[i - 1], onPage[i]))
          << kPanes[page] << ": " << Described(onPage[i - 1]) << " before " << Described(onPage[i]);
    // Backwards from the first control after the page: the same controls the other way round.
    if (walked.size() > onPage.size()) {
      std::vector<QWidget*> back = TabWalk(walked[onPage.size()], true);
      std::vector<QWidget*> backOnPage;
      for (QWidget* w : back)
        if (pane->isAncestorOf(w)) backOnPage.push_back(w);
      std::reverse(backOnPage.begin(), backOnPage.end());
      EXPECT_EQ(backOnPage, onPage) << kPanes[page];
    }
  }
}

// The dialogs made from interface files, each on its own.
TEST(KeyboardLetters, EveryLabelOfEachDialogNamesItsFieldByALetterOfItsOwn) {
  host::ui::InterfaceFolder folder;
  ASSERT_TRUE(folder.Open(std::string(PLENWICK_SOURCE_DIR) + "/resources/interface"));
  int dialogs = 0;
  for (const auto& entry : fs::directory_iterator(folder.Folder())) {
    const std::string name = entry.path().stem().string();
    if (name == "IDD_MAIN_DIALOG" || name == "IDR_MENU") continue;
    std::shared_ptr<host::ui::Window> window = folder.CreateWindow(name);
    ASSERT_TRUE(window) << name;
    QWidget* root = window->Widget();
    root->show();
    QApplication::setActiveWindow(root);
    std::map<QChar, std::string> taken;
    for (QTabBar* tabs : root->findChildren<QTabBar*>()) {
      for (int i = 0; i < tabs->count(); ++i) {
        EXPECT_FALSE(LetterOf(tabs->tabText(i)).isNull()) << name << ": " << tabs->tabText(i).toStdString();
        EXPECT_TRUE(taken.emplace(LetterOf(tabs->tabText(i)), tabs->tabText(i).toStdString()).second) << name;
      }
    }
    CheckLabelLetters(root, taken, name);
    dialogs += !root->findChildren<QLabel*>().isEmpty();
    window->Dispose();
  }
  EXPECT_GE(dialogs, 4);
}

// The dialogs whose controls stand in rows: Tab visits each reachable control once, in reading
// order; the background image's thumbnail, a picture, is no stop.
TEST(KeyboardOrder, TabWalksTheDialogsInReadingOrder) {
  host::ui::InterfaceFolder folder;
  ASSERT_TRUE(folder.Open(std::string(PLENWICK_SOURCE_DIR) + "/resources/interface"));
  const struct {
    const char* name;
    std::vector<const char*> hidden;  // the panes of other tabs
  } dialogs[] = {
      {"IDD_BGIMAGE_SETTINGS", {}},
      {"IDD_PREFS", {"updatesPane", "warningPane"}},
      {"IDD_WARNING_IMPORT_IMAGES", {}},
      {"IDD_WARNING_EXTERNAL_TARGET", {}},
  };
  for (const auto& dialog : dialogs) {
    std::shared_ptr<host::ui::Window> window = folder.CreateWindow(dialog.name);
    ASSERT_TRUE(window) << dialog.name;
    QWidget* root = window->Widget();
    for (const char* pane : dialog.hidden) root->findChild<QWidget*>(pane)->hide();
    root->show();
    QApplication::setActiveWindow(root);
    std::vector<QWidget*> reachable = Reachable(root);
    ASSERT_FALSE(reachable.empty()) << dialog.name;
    QWidget* first = *std::min_element(reachable.begin(), reachable.end(), ComesBefore);
    std::vector<QWidget*> walked = TabWalk(first, false);
    walked.insert(walked.begin(), first);
    EXPECT_EQ(walked.size(), reachable.size()) << dialog.name;
    for (QWidget* w : reachable)
      EXPECT_EQ(std::count(walked.begin(), walked.end(), w), 1) << dialog.name << ": " << Described(w);
    for (size_t i = 1; i < walked.size(); ++i)
      EXPECT_TRUE(ComesBefore(walked[i - 1], walked[i]))
          << dialog.name << ": " << Described(walked[i - 1]) << " before " << Described(walked[i]);
    if (QWidget* thumbnail = root->findChild<QWidget*>("imagePreview")) {
      EXPECT_EQ(std::count(walked.begin(), walked.end(), thumbnail), 0);
    }
    window->Dispose();
  }
}

}  // namespace keyboard_test
}  // namespace
