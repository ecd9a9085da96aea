// What a screen reader is told of the windows' controls: every input has a name, the name its
// label gives it; radio buttons and the alignment buttons are radio buttons with their state;
// pop-up menus are named by their label, not by their chosen item; and the six alignment
// buttons have the same names on every page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/Interface.h"
#include "host/ui/Window.h"
#include "tests/app/MainWindowTestSupport.h"

namespace {

namespace fs = std::filesystem;

QAccessibleInterface* Described(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

std::string NameOf(QWidget* w) {
  QAccessibleInterface* i = Described(w);
  return i != nullptr ? i->text(QAccessible::Name).toStdString() : std::string("(no interface)");
}

std::string Where(QWidget* w) { return w->objectName().toStdString() + " (" + w->metaObject()->className() + ")"; }

// The controls a person gives input to: fields, buttons, pop-up menus, lists and tab bars (a
// pop-up menu's own list and a field inside another control are parts of that control).
std::vector<QWidget*> Inputs(QWidget* root) {
  std::vector<QWidget*> inputs;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    bool inside = false;
    for (QWidget* p = w->parentWidget(); p != nullptr && p != root; p = p->parentWidget())
      inside = inside || qobject_cast<QComboBox*>(p) != nullptr || qobject_cast<QAbstractItemView*>(p) != nullptr;
    // Qt's own parts of a window (the menu bar's overflow button) are not the program's.
    if (inside || w->isWindow() || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
        qobject_cast<QAbstractButton*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTabBar*>(w))
      inputs.push_back(w);
  }
  return inputs;
}

// The text of the label whose buddy the widget is, without its mnemonic mark; empty without one.
QString LabelOf(QWidget* w, QWidget* root) {
  for (QLabel* label : root->findChildren<QLabel*>())
    if (label->buddy() == w) return QString(label->text()).remove(QLatin1Char('&'));
  return {};
}

// Every interface file, as loaded: each input has a name, each radio button the radio role, and
// each pop-up menu with a label is named by that label, whatever item it shows.
TEST(AccessibleControls, EveryInputOfEveryInterfaceFileIsNamed) {
  ASSERT_TRUE(host::ui::EnsureApplication());
  host::ui::InterfaceFolder folder;
  ASSERT_TRUE(folder.Open(std::string(PLENWICK_SOURCE_DIR) + "/resources/interface"));
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(folder.Folder())) {
    if (entry.path().extension() != ".ui" || entry.path().stem() == "IDR_MENU") continue;
    const std::string form = entry.path().stem().string();
    std::shared_ptr<host::ui::Window> window = folder.CreateWindow(form);
    ASSERT_NE(window, nullptr) << form << ": " << folder.LastError();
    QWidget* root = window->Widget();
    for (QWidget* w : Inputs(root)) {
      // The program writes the chosen font into this button; the main window's test sees it.
      if (w->objectName() == QLatin1String("messageFont")) continue;
      SCOPED_TRACE(form + " " + Where(w));
      ++checked;
      QAccessibleInterface* described = Described(w);
      ASSERT_NE(described, nullptr);
      EXPECT_FALSE(described->text(QAccessible::Name).trimmed().isEmpty());
      if (qobject_cast<QRadioButton*>(w) != nullptr) {
        EXPECT_EQ(described->role(), QAccessible::RadioButton);
        EXPECT_TRUE(described->state().checkable);
      }
      if (auto* popup = qobject_cast<QComboBox*>(w)) {
        const QString label = LabelOf(w, root);
        popup->addItem(QStringLiteral("An item"));
        popup->setCurrentIndex(popup->count() - 1);
        if (!label.isEmpty()) {
          EXPECT_EQ(described->text(QAccessible::Name), label);
        }
        EXPECT_NE(described->text(QAccessible::Name), QStringLiteral("An item"));
        EXPECT_EQ(described->text(QAccessible::Value), QStringLiteral("An item"));
        EXPECT_EQ(described->role(), QAccessible::ComboBox);
      }
    }
    window->Dispose();
  }
  EXPECT_GT(checked, 100);
}

class AccessibleMainWindow : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    MakeWindow();
    window_->Show(true);
  }
  QWidget* Control(const char (&signature)[5], int pane) {
    QWidget* w = apptest::WidgetOf(window_->GetWindowRef(), signature, pane);
    EXPECT_NE(w, nullptr) << signature << " " << pane;
    return w;
  }
};

// The inputs whose label is not a buddy label beside them, and the pop-up menus, by page: the
// name a screen reader says and the role it gives.
TEST_F(AccessibleMainWindow, ControlsAreNamedByTheirLabels) {
  struct Named {
    int pane;
    const char signature[5];
    const char* name;
    QAccessible::Role role;
  };
  const Named table[] = {
      {1000, "eWid", "Stage width", QAccessible::EditableText},
      {1000, "eHei", "Stage height", QAccessible::EditableText},
      {1000, "mFxo", "Removal effect:", QAccessible::ComboBox},
      {1000, "rSmp", "Simple, until loaded to", QAccessible::RadioButton},
      {1000, "rMrg", "Carry it inside the preloader", QAccessible::RadioButton},
      {1000, "ePct", "Percentage to load", QAccessible::EditableText},
      {1000, "eBuf", "Buffer factor", QAccessible::EditableText},
      {1001, "rRot", "Rotate", QAccessible::RadioButton},
      {1001, "eRot", "Rotation angle", QAccessible::EditableText},
      {1001, "eSk0", "First skew angle", QAccessible::EditableText},
      {1001, "eSk1", "Second skew angle", QAccessible::EditableText},
      {1002, "lPrg", "Progress texts", QAccessible::Tree},
      {1002, "mPfm", "Format:", QAccessible::ComboBox},
      {1002, "ePfm", "Format text", QAccessible::EditableText},
      {1002, "eRot", "Rotation angle", QAccessible::EditableText},
      {1002, "eSk0", "First skew angle", QAccessible::EditableText},
      {1002, "eSk1", "Second skew angle", QAccessible::EditableText},
      {1003, "lMsg", "Messages", QAccessible::Tree},
      {1003, "bFco", "Text colour", QAccessible::Button},
      {1003, "mTfx", "Effect:", QAccessible::ComboBox},
      {1003, "mStr", "Start", QAccessible::ComboBox},
      {1003, "eStr", "Start value", QAccessible::EditableText},
      {1003, "mEnd", "End", QAccessible::ComboBox},
      {1003, "eEnd", "End value", QAccessible::EditableText},
      {1003, "rSkw", "Skew:", QAccessible::RadioButton},
      {1003, "eRot", "Rotation angle", QAccessible::EditableText},
      {1003, "eSk0", "First skew angle", QAccessible::EditableText},
      {1003, "eSk1", "Second skew angle", QAccessible::EditableText},
      {1004, "lImp", "Imports", QAccessible::Tree},
      {1004, "eWdf", "Final width", QAccessible::EditableText},
      {1004, "eHef", "Final height", QAccessible::EditableText},
      {1004, "mStr", "Start", QAccessible::ComboBox},
      {1004, "eStr", "Start value", QAccessible::EditableText},
      {1004, "mEnd", "End", QAccessible::ComboBox},
      {1004, "eEnd", "End value", QAccessible::EditableText},
      {1004, "mExp", "Export as:", QAccessible::ComboBox},
  };
  for (const Named& row : table) {
    SCOPED_TRACE(std::string(row.signature) + " " + std::to_string(row.pane));
    QWidget* w = Control(row.signature, row.pane);
    ASSERT_NE(w, nullptr);
    QAccessibleInterface* described = Described(w);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->text(QAccessible::Name).toStdString(), row.name);
    EXPECT_EQ(described->role(), row.role);
  }
  // Every input of the window, whatever page it is on, has a name.
  for (QWidget* w : Inputs(window_->GetWindowRef()->Widget())) EXPECT_FALSE(NameOf(w).empty()) << Where(w);
}

// A radio button says whether it is chosen, and choosing it through the screen reader's action
// is a click.
TEST_F(AccessibleMainWindow, RadioButtonsTellTheirStateAndTakeTheClickAction) {
  QWidget* simple = Control("rSmp", 1000);
  QWidget* smart = Control("rSma", 1000);
  ASSERT_NE(simple, nullptr);
  ASSERT_NE(smart, nullptr);
  ASSERT_TRUE(smart->isEnabled());
  QAccessibleInterface* described = Described(smart);
  ASSERT_NE(described, nullptr);
  ASSERT_NE(described->actionInterface(), nullptr);
  EXPECT_TRUE(Described(simple)->state().checked);
  EXPECT_FALSE(described->state().checked);
  described->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(described->state().checked);
  EXPECT_FALSE(Described(simple)->state().checked);
  EXPECT_EQ(window_->GetProject().GetPreloadMode(), kPreloadSmart);
}

// The six alignment buttons of each page that has them are radio buttons with the same six
// names, and the chosen one says so.
TEST_F(AccessibleMainWindow, AlignmentButtonsHaveTheSameNamesOnEveryPage) {
  const char* const names[] = {"Align left", "Centre horizontally", "Align right",
                               "Align top",  "Centre vertically",   "Align bottom"};
  struct Page {
    int pane;
    const char signatures[6][5];
  };
  const Page pages[] = {
      {1001, {"bSal", "bSac", "bSar", "bSat", "bSam", "bSab"}},
      {1002, {"bPal", "bPac", "bPar", "bPat", "bPam", "bPab"}},
      {1003, {"bHal", "bHac", "bHar", "bVat", "bVac", "bVab"}},
      {1004, {"bHal", "bHac", "bHar", "bVat", "bVac", "bVab"}},
  };
  for (const Page& page : pages) {
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(std::string(page.signatures[i]) + " " + std::to_string(page.pane));
      QWidget* w = Control(page.signatures[i], page.pane);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(NameOf(w), names[i]);
      EXPECT_EQ(Described(w)->role(), QAccessible::RadioButton);
      auto* button = qobject_cast<QAbstractButton*>(w);
      EXPECT_EQ(Described(w)->state().checked, button->isChecked());
    }
  }
}

}  // namespace
