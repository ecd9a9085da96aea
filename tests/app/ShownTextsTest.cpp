// Every label, button and check box of the program shows its whole text at the default font,
// once its window's layout has run: the windows of the interface files as the program loads
// them, the main window's pages in use, and the panels the code builds (the display types'
// property rows, the Fade In panel, the replace question), and the font chooser's family
// names and sample.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTreeView>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/DisplayPage.h"
#include "app/Signatures.h"
#include "host/ui/Application.h"
#include "host/ui/Interface.h"
#include "host/ui/Window.h"
#include "platform/PlatformFont.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/app/ShownTexts.h"
#include "tests/support/TestFonts.h"
#include "ui/FontChooserDialog.h"
#include "ui/ToolkitDialogs.h"

namespace {
namespace shown_texts_test {

namespace fs = std::filesystem;
using apptest::CutTexts;

// The interface folder of the source tree, which both the whole-text test and the spelling test
// open. Each ".ui" file's stem is the window name that CreateWindow takes.
const fs::path kInterface = fs::path(PLENWICK_SOURCE_DIR) / "resources" / "interface";

TEST(ShownTexts, EveryInterfaceFileShowsItsTextsWhole) {
  host::ui::InterfaceFolder folder;
  ASSERT_TRUE(folder.Open(kInterface.string()));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kInterface))
    if (entry.path().extension() == ".ui") names.push_back(entry.path().stem().string());
  // With no ".ui" files found, the loop below would check nothing and pass. This stops the test at
  // the start instead.
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    std::shared_ptr<host::ui::Window> window = folder.CreateWindow(name);
    ASSERT_TRUE(window) << name << ": " << folder.LastError();
    // CutTexts runs the window's layouts itself, so the window is measured without being shown.
    const std::vector<std::string> cut = CutTexts(window->Widget());
    EXPECT_TRUE(cut.empty()) << name << apptest::Listed(cut);
    window->Dispose();
  }
}

class ShownTextsInUse : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddShippedDisplays({"Bars/classic-bar.swf", "Segments/led-row.swf"});
    MakeWindow();
    window_->Show(true);
  }
};

// Each page, with a display whose panel has every row (colours, count, spacing) and a
// message and an import of its own.
TEST_F(ShownTextsInUse, EveryPageShowsItsTextsWhole) {
  // LED Row is picked so that the display page has the colour, count and spacing rows counted at
  // the end. processEvents lets the events queued by the pick run before any page is measured.
  ASSERT_TRUE(apptest::PickInPalette(*window_, "Segments", "LED Row"));
  QApplication::processEvents();
  const char* const pages[] = {"Document", "Display", "Progress", "Message", "Imports"};
  // The page numbers 0 to 4 follow the names in `pages`, which supply the failure messages.
  for (int page = 0; page < 5; ++page) {
    ShowPage(page);
    // The Progress (2) and Message (3) pages get an item of their own from their Add button before
    // they are measured. If the signed control is not a button, the cast gives null and nothing is
    // added.
    if (page == 2 || page == 3) {
      if (auto* add = qobject_cast<QAbstractButton*>(
              Signed(page == 2 ? progress_page::kProgressAdd : message_page::kAddMessage)))
        add->click();
    }
    const std::vector<std::string> cut = CutTexts(Root());
    EXPECT_TRUE(cut.empty()) << pages[page] << apptest::Listed(cut);
  }
  // The panel's rows are there to be measured.
  int panelLabels = 0;
  // Labels are matched by their exact text, ampersands included. A changed wording or mnemonic on
  // any of the four rows therefore brings the count below 4.
  for (QLabel* l : Root()->findChildren<QLabel*>())
    panelLabels += l->text() == "Fg &Colour:" || l->text() == "&Bg Colour:" || l->text() == "Max Segme&nts:" ||
                   l->text() == "Sp&acing:";
  EXPECT_EQ(panelLabels, 4);
}

// "Colour" is spelt one way wherever a person reads or hears it: the texts, names, tips and
// titles of every interface file and of the pages in use (the display panel's rows among them),
// the numbered texts, and the names of the edits the Undo command offers.
TEST_F(ShownTextsInUse, ColourIsSpeltOneWay) {
  // Every string a person may read or hear: titles, accessible names and descriptions, tips, and
  // label and button texts.
  std::vector<std::string> read;
  const auto collect = [&](QWidget* root) {
    QList<QWidget*> all = root->findChildren<QWidget*>();
    all.append(root);
    // The root is appended so that its own title and texts are read as well.
    for (QWidget* w : all) {
      read.push_back(w->windowTitle().toStdString());
      read.push_back(w->accessibleName().toStdString());
      read.push_back(w->accessibleDescription().toStdString());
      read.push_back(w->toolTip().toStdString());
      if (auto* label = qobject_cast<QLabel*>(w)) read.push_back(label->text().toStdString());
      if (auto* button = qobject_cast<QAbstractButton*>(w)) read.push_back(button->text().toStdString());
    }
  };
  host::ui::InterfaceFolder folder;
  ASSERT_TRUE(folder.Open(kInterface.string()));
  for (const auto& entry : fs::directory_iterator(kInterface)) {
    if (entry.path().extension() != ".ui" || entry.path().stem() == "IDR_MENU") continue;
    std::shared_ptr<host::ui::Window> window = folder.CreateWindow(entry.path().stem().string());
    ASSERT_TRUE(window) << entry.path();
    collect(window->Widget());
    window->Dispose();
  }
  ASSERT_TRUE(apptest::PickInPalette(*window_, "Segments", "LED Row"));
  collect(Root());
  // The whole strings file goes in as one entry. Any match anywhere in it fails the test, and the
  // message is the file itself.
  read.push_back(testutil::ReadFile(std::string(PLENWICK_SOURCE_DIR) + "/resources/Localizable.strings"));
  // The colour question is answered at once with a fixed colour, so each swatch click finishes and
  // leaves an edit in the Undo history. The answer is removed again once the three edits are
  // taken.
  host::ui::SetColorResponder([](const std::wstring&, uint32_t, uint32_t& chosen) {
    chosen = 0x00123456;
    return true;
  });
  std::vector<std::wstring> edits;
  for (uint32_t button :
       {document_page::kBackgroundColor, progress_page::kProgressColor, message_page::kMessageColor}) {
    // Each swatch is on its own page: background on Document (0), progress colour on Progress (2),
    // message colour on Message (3).
    ShowPage(button == document_page::kBackgroundColor ? 0 : button == progress_page::kProgressColor ? 2 : 3);
    // The progress and message swatches belong to an item, so one is added before the swatch is
    // clicked.
    if (button == progress_page::kProgressColor)
      qobject_cast<QAbstractButton*>(Signed(progress_page::kProgressAdd))->click();
    if (button == message_page::kMessageColor)
      qobject_cast<QAbstractButton*>(Signed(message_page::kAddMessage))->click();
    auto* swatch = qobject_cast<QAbstractButton*>(Signed(button));
    ASSERT_NE(swatch, nullptr) << apptest::SignatureText(button);
    swatch->click();
    edits.push_back(window_->GetUndoHistory().UndoName());
  }
  host::ui::SetColorResponder(nullptr);
  // The two text swatches both name their edit "Text Colour".
  EXPECT_EQ(edits, (std::vector<std::wstring>{L"Background Colour", L"Text Colour", L"Text Colour"}));
  for (const std::string& text : read) {
    std::string lower = text;
    // Each byte is lowered through unsigned char, which keeps tolower defined for UTF-8 bytes
    // above 127. "COLOR" becomes "color" and is found. "colour" is not found, because after "colo"
    // it has "u" rather than "r".
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find("color"), std::string::npos) << text;
  }
}

TEST_F(ShownTextsInUse, TheFadeInPanelShowsItsTextsWhole) {
  ShowPage(3);
  auto* add = qobject_cast<QAbstractButton*>(Signed(message_page::kAddMessage));
  ASSERT_NE(add, nullptr);
  add->click();
  auto* effect = qobject_cast<QComboBox*>(Signed(message_page::kMessageEffect));
  ASSERT_NE(effect, nullptr);
  // findText gives -1 when the effect is missing, which the assert then catches.
  const int fade = effect->findText("Fade In");
  ASSERT_GE(fade, 0);
  // Chosen as a person does, with the keys.
  effect->setFocus();
  while (effect->currentIndex() < fade) QTest::keyClick(effect, Qt::Key_Down);
  QApplication::processEvents();
  bool ran = false;
  // The check is set before the click that opens the properties window. A failed ASSERT inside the
  // lambda only returns from the lambda, leaving `ran` false, so the EXPECT after the click still
  // reports it.
  apptest::Soon([&] {
    QWidget* dialog = apptest::ShownWindowNamed("EffectProperties");
    ASSERT_NE(dialog, nullptr);
    ran = true;
    const std::vector<std::string> cut = CutTexts(dialog);
    EXPECT_TRUE(cut.empty()) << apptest::Listed(cut);
    // Closing the dialog ends it, so the click at the bottom can return.
    dialog->close();
  });
  auto* properties = qobject_cast<QAbstractButton*>(Signed(message_page::kMessageEffectProperties));
  ASSERT_NE(properties, nullptr);
  properties->click();
  EXPECT_TRUE(ran);
}

TEST(ShownTexts, TheReplaceQuestionShowsItsTextsWhole) {
  // Mode 1 offers a "bStp" button and mode 0 a "bDnt" one. Each is looked for in its own round.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    DialogWindow parent;
    ASSERT_TRUE(parent.CreateNew(0, 0, 500, 300, DialogWindow::kShowAtOnce, nullptr));
    ReplaceItemDialog dialog(L"/projects/site/movie.swf", mode);
    bool ran = false;
    apptest::Soon([&] {
      // The question window is found as the shown top-level window, other than the parent, that
      // holds the expected button.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == parent.GetWindowRef()->Widget()) continue;
        auto* stop = qobject_cast<QAbstractButton*>(
            apptest::ControlWithSignature(w, mode == 1 ? host::ui::FourCC("bStp") : host::ui::FourCC("bDnt")));
        if (stop == nullptr) continue;
        ran = true;
        const std::vector<std::string> cut = CutTexts(w);
        EXPECT_TRUE(cut.empty()) << apptest::Listed(cut);
        // Clicking the button ends the sheet, so RunAsSheet returns and `ran` can be checked.
        stop->click();
      }
    });
    dialog.RunAsSheet(parent.GetWindowRef());
    EXPECT_TRUE(ran);
  }
}

// The family list shows each family's whole name, and the sample its whole text at every
// listed size.
TEST(ShownTexts, TheFontChooserShowsWholeNamesAndSample) {
  ASSERT_TRUE(testfonts::UseTestFonts());
  bool ran = false;
  apptest::Soon([&] {
    QWidget* dialog = apptest::ShownWindowNamed("FontChooser");
    ASSERT_NE(dialog, nullptr);
    ran = true;
    apptest::RunLayouts(dialog);
    auto* families = qobject_cast<QTreeView*>(apptest::ControlWithSignature(dialog, host::ui::FourCC("lFnt")));
    ASSERT_NE(families, nullptr);
    // The text gets the focus frame's horizontal margin plus one pixel on each side. With a metric
    // of 2 the margin is 3, so a name 100 wide in a cell starting at 0 needs a viewport 106 wide.
    const int margin = families->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, families) + 1;
    const QFontMetrics fm(families->font());
    // More than five families, so that the width check covers a real list rather than an empty or
    // near-empty one.
    ASSERT_GT(families->model()->rowCount(), 5);
    for (int row = 0; row < families->model()->rowCount(); ++row) {
      const QModelIndex index = families->model()->index(row, 0);
      const QString name = index.data().toString();
      const QRect cell = families->visualRect(index);
      EXPECT_LE(cell.left() + margin + fm.horizontalAdvance(name) + margin, families->viewport()->width())
          << name.toStdString();
    }
    auto* sizes = qobject_cast<QTreeView*>(apptest::ControlWithSignature(dialog, host::ui::FourCC("lSiz")));
    auto* sample = qobject_cast<QLabel*>(apptest::ControlWithSignature(dialog, host::ui::FourCC("tPrv")));
    ASSERT_NE(sizes, nullptr);
    ASSERT_NE(sample, nullptr);
    for (int row = 0; row < sizes->model()->rowCount(); ++row) {
      const QModelIndex index = sizes->model()->index(row, 0);
      SCOPED_TRACE(index.data().toString().toStdString());
      // Choosing a size changes the sample. processEvents lets that change take effect, and the
      // layouts are run again before measuring.
      sizes->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      QApplication::processEvents();
      apptest::RunLayouts(dialog);
      // A large sample takes as many lines as it needs.
      const std::vector<std::string> cut = CutTexts(sample->parentWidget());
      EXPECT_TRUE(cut.empty()) << apptest::Listed(cut);
      // The sample either wraps or is at least as wide as its size hint.
      EXPECT_TRUE(sample->wordWrap() || sample->width() >= sample->sizeHint().width());
    }
    const std::vector<std::string> cut = CutTexts(dialog);
    EXPECT_TRUE(cut.empty()) << apptest::Listed(cut);
    dialog->close();
  });
  // The chooser opens at DejaVu Sans, size 12. `ran` is read after Run returns, and the lambda
  // closes the dialog.
  PlatformFont font;
  font.SetFontByName(L"DejaVu Sans");
  font.SetSize(12);
  FontChooserDialog chooser;
  chooser.Run(font, nullptr, nullptr);
  EXPECT_TRUE(ran);
}

}  // namespace shown_texts_test
}  // namespace
