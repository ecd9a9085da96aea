// Drives a tab page of the main window the way a person does: the window shown offscreen on
// the page's tab, buttons clicked with the mouse, text typed and committed with Return, popup
// entries chosen with the arrow keys and list rows clicked, every widget found by its
// signature in the page's pane.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>

#include "app/Signatures.h"
#include "host/ui/Control.h"
#include "host/ui/Window.h"
#include "platform/TempFolder.h"
#include "preloader/ProjectDocument.h"
#include "tests/app/MainWindowTestSupport.h"
#include "ui/MessageFormat.h"

namespace apptest {

// The control {signature, pane} of the window's pages.
inline std::shared_ptr<host::ui::Control> PageControl(host::ui::Window* window, uint32_t signature, int pane) {
  return window->FindControl(signature, pane);
}

// Its helpers are public: the tables of cases call them through a reference to the fixture.
class PageFixture : public MainWindowFixture {
 public:
  using MainWindowFixture::Command;
  using MainWindowFixture::scratch_;
  using MainWindowFixture::window_;
  using MainWindowFixture::WPath;

  // The pane number of the page, which is also its tab index plus 1000.
  explicit PageFixture(int pane) : pane_(pane) {}

  // A new window shown on the page's tab.
  void OpenWindow() {
    MakeWindow();
    window_->Show(true);
    auto* tabs = qobject_cast<QTabBar*>(WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0));
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(pane_ - 1000).center());
    QWidget* pane = nullptr;
    for (QWidget* p = W(pane_ == 1002 ? progress_page::kProgressAdd : imports_page::kImportsAdd); p != nullptr;
         p = p->parentWidget()) {
      if (p->property("controlId").toInt() == pane_ && p->property("signature").isNull()) pane = p;
    }
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
  }

  QWidget* W(uint32_t signature) {
    QWidget* w = WidgetOf(window_->GetWindowRef(), signature, pane_);
    EXPECT_NE(w, nullptr) << SignatureText(signature);
    return w;
  }
  QLineEdit* Field(uint32_t signature) { return qobject_cast<QLineEdit*>(W(signature)); }
  QComboBox* Popup(uint32_t signature) { return qobject_cast<QComboBox*>(W(signature)); }
  QAbstractButton* Button(uint32_t signature) { return qobject_cast<QAbstractButton*>(W(signature)); }
  QTreeView* List(uint32_t signature) { return qobject_cast<QTreeView*>(W(signature)); }

  void Click(uint32_t signature) {
    QAbstractButton* b = Button(signature);
    ASSERT_NE(b, nullptr) << SignatureText(signature);
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
  }
  // Clicks into the field and replaces its text by typing; with `commit`, Return.
  void Type(uint32_t signature, const char* text, bool commit = true) {
    QLineEdit* e = Field(signature);
    ASSERT_NE(e, nullptr) << SignatureText(signature);
    QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, QString::fromUtf8(text));
    if (commit) QTest::keyClick(e, Qt::Key_Return);
  }
  // Chooses the entry with one arrow key from its neighbour, as one choice of the user.
  void Choose(uint32_t signature, int index) {
    QComboBox* c = Popup(signature);
    ASSERT_NE(c, nullptr) << SignatureText(signature);
    ASSERT_LT(index, c->count()) << SignatureText(signature);
    c->setFocus();
    if (index > 0) {
      c->setCurrentIndex(index - 1);
      QTest::keyClick(c, Qt::Key_Down);
    } else {
      c->setCurrentIndex(1);
      QTest::keyClick(c, Qt::Key_Up);
    }
    EXPECT_EQ(c->currentIndex(), index) << SignatureText(signature);
  }
  void ClickRow(uint32_t signature, int row) {
    QTreeView* view = List(signature);
    ASSERT_NE(view, nullptr);
    const QRect r = view->visualRect(view->model()->index(row, 0));
    ASSERT_TRUE(r.isValid()) << "row " << row;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
  }
  std::string Cell(uint32_t signature, int row, int column) {
    QTreeView* view = List(signature);
    return view == nullptr ? std::string() : view->model()->index(row, column).data().toString().toStdString();
  }
  int Rows(uint32_t signature) {
    QTreeView* view = List(signature);
    return view == nullptr ? -1 : view->model()->rowCount();
  }
  int SelectedRow(uint32_t signature) {
    QTreeView* view = List(signature);
    if (view == nullptr) return -1;
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.empty() ? -1 : rows.front().row();
  }
  std::string Text(uint32_t signature) {
    QLineEdit* e = Field(signature);
    return e == nullptr ? std::string() : e->text().toStdString();
  }

  // What the listed controls show: texts, states, entries and rows.
  std::string PageState(std::initializer_list<uint32_t> signatures) {
    std::ostringstream s;
    for (uint32_t signature : signatures) {
      std::shared_ptr<host::ui::Control> c = PageControl(window_->GetWindowRef(), signature, pane_);
      QWidget* w = c ? c->Widget() : nullptr;
      s << SignatureText(signature) << ":";
      if (w == nullptr) {
        s << "missing\n";
        continue;
      }
      s << (w->isEnabled() ? "on," : "off,") << (w->isHidden() ? "hidden," : "");
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        s << e->text().toStdString();
      } else if (auto* p = qobject_cast<QComboBox*>(w)) {
        s << p->currentIndex() << "/" << p->count();
      } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        s << b->isChecked() << "," << b->text().toStdString();
      } else if (auto* v = qobject_cast<QTreeView*>(w)) {
        QAbstractItemModel* m = v->model();
        for (int r = 0; r < m->rowCount(); ++r) {
          for (int col = 0; col < m->columnCount(); ++col) s << m->index(r, col).data().toString().toStdString() << "|";
        }
        const QModelIndexList rows = v->selectionModel()->selectedRows();
        s << "selected " << (rows.empty() ? -1 : rows.front().row());
      } else if (c) {
        s << std::string(WideToUtf8(c->Text()));
      }
      s << "\n";
    }
    return s.str();
  }

  // The project as its document holds it.
  std::string ProjectXml() {
    WideString path;
    EXPECT_TRUE(GetTempFilePath(path, L"page-test.xml", true));
    EXPECT_TRUE(WriteProjectSnapshot(path, window_->GetProject()));
    return testutil::ReadFile(WideToUtf8(path));
  }

  // The text a numbered message shows with its arguments.
  static std::wstring Filled(int number, std::initializer_list<ui::MessageArg> args) {
    return apptest::Filled(number, args);
  }

  int Steps() { return window_->GetUndoHistory().Count(); }

  // Runs `act`, which must make one undo step and raise no alert, and `check` on what it
  // changed; Undo then brings back the project and the page's controls as they were.
  void ExpectOneStepThatUndoes(std::initializer_list<uint32_t> controls, const std::function<void()>& act,
                               const std::function<void()>& check) {
    scratch_.ClearAlerts();
    const int steps = Steps();
    const std::string project = ProjectXml();
    const std::string shown = PageState(controls);
    act();
    EXPECT_EQ(Steps(), steps + 1);
    check();
    EXPECT_TRUE(scratch_.Alerts().empty());
    EXPECT_TRUE(Command(commands::kUndo));
    EXPECT_EQ(ProjectXml(), project);
    EXPECT_EQ(PageState(controls), shown);
  }

  int pane_;
};

}  // namespace apptest
