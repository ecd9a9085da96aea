// What a screen reader is told of the windows' controls: every input has a name, the name its
// label gives it; radio buttons and the alignment buttons are radio buttons with their state;
// pop-up menus are named by their label, not by their chosen item; and the six alignment
// buttons have the same names on every page.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DisplayPage.h"
#include "app/Signatures.h"
#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/Interface.h"
#include "host/ui/Window.h"
#include "publish/PluginPlayer.h"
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
    // The window itself is a frame, or a dialog when it is one, never a mere pane.
    QAccessibleInterface* told = Described(root);
    ASSERT_NE(told, nullptr) << form;
    const bool dialog = root->property("windowClass").toString() == QLatin1String("movableModal");
    EXPECT_EQ(told->role(), dialog ? QAccessible::Dialog : QAccessible::Window) << form;
    for (QWidget* w : Inputs(root)) {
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
  QWidget* Control(uint32_t signature, int pane) {
    QWidget* w = apptest::WidgetOf(window_->GetWindowRef(), signature, pane);
    EXPECT_NE(w, nullptr) << apptest::SignatureText(signature) << " " << pane;
    return w;
  }
};

// The inputs whose label is not a buddy label beside them, and the pop-up menus, by page: the
// name a screen reader says and the role it gives.
TEST_F(AccessibleMainWindow, ControlsAreNamedByTheirLabels) {
  struct Named {
    int pane;
    uint32_t signature;
    const char* name;
    QAccessible::Role role;
  };
  const Named table[] = {
      {1000, document_page::kStageWidth, "Stage width", QAccessible::EditableText},
      {1000, document_page::kStageHeight, "Stage height", QAccessible::EditableText},
      {1000, document_page::kRemovalEffect, "Removal effect:", QAccessible::ComboBox},
      {1000, document_page::kPreloadSimple, "Simple, until loaded to", QAccessible::RadioButton},
      {1000, document_page::kTargetMerge, "Carry it inside the preloader", QAccessible::RadioButton},
      {1000, document_page::kPreloadPercent, "Percentage to load", QAccessible::EditableText},
      {1000, document_page::kPreloadBuffer, "Buffer factor", QAccessible::EditableText},
      {1001, display_page::kDisplayRotate, "Rotate", QAccessible::RadioButton},
      {1001, display_page::kDisplayAngle, "Rotation angle", QAccessible::EditableText},
      {1001, display_page::kDisplaySkew0, "First skew angle", QAccessible::EditableText},
      {1001, display_page::kDisplaySkew1, "Second skew angle", QAccessible::EditableText},
      {1002, progress_page::kProgressList, "Progress texts", QAccessible::Tree},
      {1002, progress_page::kProgressFormat, "Format:", QAccessible::ComboBox},
      {1002, progress_page::kProgressText, "Format text", QAccessible::EditableText},
      {1002, progress_page::kProgressRotation, "Rotation angle", QAccessible::EditableText},
      {1002, progress_page::kProgressSkew0, "First skew angle", QAccessible::EditableText},
      {1002, progress_page::kProgressSkew1, "Second skew angle", QAccessible::EditableText},
      {1003, message_page::kMessageList, "Messages", QAccessible::Tree},
      {1002, progress_page::kProgressFont, "Text font", QAccessible::Button},
      {1003, message_page::kMessageFont, "Text font", QAccessible::Button},
      {1003, message_page::kMessageColor, "Text colour", QAccessible::Button},
      {1003, message_page::kMessageEffect, "Effect:", QAccessible::ComboBox},
      {1003, message_page::kMessageStartType, "Start", QAccessible::ComboBox},
      {1003, message_page::kMessageStart, "Start value", QAccessible::EditableText},
      {1003, message_page::kMessageEndType, "End", QAccessible::ComboBox},
      {1003, message_page::kMessageEnd, "End value", QAccessible::EditableText},
      {1003, message_page::kMessageSkew, "Skew:", QAccessible::RadioButton},
      {1003, message_page::kMessageRotation, "Rotation angle", QAccessible::EditableText},
      {1003, message_page::kMessageSkew0, "First skew angle", QAccessible::EditableText},
      {1003, message_page::kMessageSkew1, "Second skew angle", QAccessible::EditableText},
      {1004, imports_page::kImportsList, "Imports", QAccessible::Tree},
      {1004, imports_page::kImportsWidthScale, "Width scale", QAccessible::EditableText},
      {1004, imports_page::kImportsHeightScale, "Height scale", QAccessible::EditableText},
      {1004, imports_page::kImportsFinalWidth, "Final width", QAccessible::EditableText},
      {1004, imports_page::kImportsFinalHeight, "Final height", QAccessible::EditableText},
      {1004, imports_page::kImportsStartType, "Start", QAccessible::ComboBox},
      {1004, imports_page::kImportsStart, "Start value", QAccessible::EditableText},
      {1004, imports_page::kImportsEndType, "End", QAccessible::ComboBox},
      {1004, imports_page::kImportsEnd, "End value", QAccessible::EditableText},
      {1004, imports_page::kImportsExportType, "Export as:", QAccessible::ComboBox},
  };
  for (const Named& row : table) {
    SCOPED_TRACE(apptest::SignatureText(row.signature) + " " + std::to_string(row.pane));
    QWidget* w = Control(row.signature, row.pane);
    ASSERT_NE(w, nullptr);
    QAccessibleInterface* described = Described(w);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->text(QAccessible::Name).toStdString(), row.name);
    EXPECT_EQ(described->role(), row.role);
  }
  // Every input of the window, whatever page it is on, has a name.
  for (QWidget* w : Inputs(window_->GetWindowRef()->Widget())) EXPECT_FALSE(NameOf(w).empty()) << Where(w);
  // A font button says the font it holds after its name.
  for (const auto& [pane, signature] :
       {std::pair{1002, progress_page::kProgressFont}, {1003, message_page::kMessageFont}}) {
    auto* button = qobject_cast<QAbstractButton*>(Control(signature, pane));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->text().isEmpty());
    EXPECT_EQ(Described(button)->text(QAccessible::Description), button->text());
  }
}

// A radio button says whether it is chosen, and choosing it through the screen reader's action
// is a click.
TEST_F(AccessibleMainWindow, RadioButtonsTellTheirStateAndTakeTheClickAction) {
  QWidget* simple = Control(document_page::kPreloadSimple, 1000);
  QWidget* smart = Control(document_page::kPreloadSmart, 1000);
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
    uint32_t signatures[6];
  };
  const Page pages[] = {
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
        imports_page::kImportsTop, imports_page::kImportsMiddle, imports_page::kImportsBottom}},
  };
  for (const Page& page : pages) {
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(apptest::SignatureText(page.signatures[i]) + " " + std::to_string(page.pane));
      QWidget* w = Control(page.signatures[i], page.pane);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(NameOf(w), names[i]);
      EXPECT_EQ(Described(w)->role(), QAccessible::RadioButton);
      auto* button = qobject_cast<QAbstractButton*>(w);
      EXPECT_EQ(Described(w)->state().checked, button->isChecked());
    }
  }
}

// What the program tells assistive tools of its windows, while the display preview plays in its
// web view: its own windows, each a frame or a dialog, and not the window Qt Quick draws the
// preview's page in off the screen.
class AccessibleProgram : public apptest::MainWindowFixture {};

TEST_F(AccessibleProgram, ItsWindowsAreFramesAndNoneIsOffTheScreen) {
  SetPreviewPluginPathForTesting({});
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 1);
  AddShippedDisplays({"Bars/classic-bar.swf"});
  MakeWindow();
  window_->Show(true);
  ASSERT_TRUE(apptest::PickInPalette(*window_, "Bars", "Classic Bar"));
  ASSERT_TRUE(window_->GetDisplayPage().GetPreview().Player().HasInstance()) << "the plug-in did not start";
  bool drawnOffscreen = false;
  for (QWindow* w : QGuiApplication::allWindows()) drawnOffscreen = drawnOffscreen || w->inherits("QQuickWindow");
  ASSERT_TRUE(drawnOffscreen) << "the preview's web view draws in no window of its own";

  QAccessibleInterface* program = QAccessible::queryAccessibleInterface(QCoreApplication::instance());
  ASSERT_NE(program, nullptr);
  bool main = false;
  for (int i = 0; i < program->childCount(); ++i) {
    QAccessibleInterface* window = program->child(i);
    ASSERT_NE(window, nullptr);
    const std::string name = window->text(QAccessible::Name).toStdString();
    SCOPED_TRACE(name);
    EXPECT_FALSE(window->object() != nullptr && window->object()->inherits("QQuickWindow"));
    EXPECT_NE(name, "Offscreen");
    EXPECT_TRUE(window->role() == QAccessible::Window || window->role() == QAccessible::Dialog) << window->role();
    EXPECT_EQ(program->indexOfChild(window), i);
    main = main || window->object() == window_->GetWindowRef()->Widget();
  }
  EXPECT_TRUE(main) << "the main window is not told";
}

}  // namespace
