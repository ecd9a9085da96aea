// The main window's layout: a minimum size at which every page shows every control whole and
// apart from the others, that fits a small screen, and pages whose lists and preview take the
// room a larger window gives them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTabBar>
#include <QTreeView>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/DisplayPage.h"
#include "app/Signatures.h"
#include "publish/SwfPreviewControl.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/app/ShownTexts.h"

namespace {

namespace fs = std::filesystem;

class MainWindowLayoutTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddShippedDisplays({"Segments/led-row.swf"});
    MakeWindow();
    window_->Show(true);
    // A display whose panel has every row.
    EXPECT_TRUE(apptest::PickInPalette(*window_, "Segments", "LED Row"));
    QApplication::processEvents();
  }
  void ResizeTo(const QSize& size) {
    Root()->resize(size);
    QApplication::processEvents();
    apptest::RunLayouts(Root());
  }
};

const char* const kPages[] = {"Document", "Display", "Progress", "Message", "Imports"};

TEST_F(MainWindowLayoutTest, AtItsMinimumSizeEveryPageShowsEveryControlWholeAndApart) {
  const QSize minimum = Root()->minimumSize();
  ASSERT_GT(minimum.width(), 0);
  ASSERT_GT(minimum.height(), 0);
  // A 1024 x 600 screen holds the window with its frame and a panel.
  EXPECT_LE(minimum.width(), 1000);
  EXPECT_LE(minimum.height(), 540);
  ResizeTo(QSize(1, 1));
  EXPECT_EQ(Root()->size(), minimum);
  for (int page = 0; page < 5; ++page) {
    SCOPED_TRACE(kPages[page]);
    ShowPage(page);
    ResizeTo(minimum);
    // The window does not grow or shrink with the page shown.
    EXPECT_EQ(Root()->minimumSize(), minimum);
    const std::vector<std::string> cut = apptest::CutTexts(Root());
    EXPECT_TRUE(cut.empty()) << apptest::Listed(cut);
    const std::vector<std::string> misplaced = apptest::MisplacedControls(Root());
    EXPECT_TRUE(misplaced.empty()) << apptest::Listed(misplaced);
  }
}

TEST_F(MainWindowLayoutTest, ALargerWindowGivesItsRoomToTheListsAndThePreview) {
  const QSize minimum = Root()->minimumSize();
  const struct {
    int page;
    uint32_t control;
  } growing[] = {{1, display_page::kDisplayPreview}, {2, progress_page::kProgressList},
                 {3, message_page::kMessageList},    {3, message_page::kMessageText},
                 {4, imports_page::kImportsList},    {0, document_page::kTargetPath}};
  std::map<uint32_t, QSize> small;
  ResizeTo(minimum);
  for (const auto& g : growing) {
    ShowPage(g.page);
    QWidget* w = Signed(g.control);
    ASSERT_NE(w, nullptr) << apptest::SignatureText(g.control);
    small[g.control] = w->size();
  }
  ResizeTo(minimum + QSize(200, 150));
  for (const auto& g : growing) {
    SCOPED_TRACE(apptest::SignatureText(g.control));
    ShowPage(g.page);
    ResizeTo(minimum + QSize(200, 150));
    QWidget* w = Signed(g.control);
    ASSERT_NE(w, nullptr);
    EXPECT_GT(w->width(), small[g.control].width());
    // Lists, the text and the preview grow in height too; the target's path only in width.
    if (g.control != document_page::kTargetPath) {
      EXPECT_GT(w->height(), small[g.control].height());
    }
    const std::vector<std::string> misplaced = apptest::MisplacedControls(Root());
    EXPECT_TRUE(misplaced.empty()) << apptest::Listed(misplaced);
  }
  // The preview's picture follows its control's size.
  ShowPage(1);
  EXPECT_EQ(window_->GetDisplayPage().GetPreview().Offscreen().size(), Signed(display_page::kDisplayPreview)->size());
}

}  // namespace
