// The Imports page driven through its widgets: every control changes the selected import as it
// should and makes one undo step, after which the page shows the project as it was; adding
// movies and pictures, refusals, times typed in seconds, and what merely looking at an import
// must leave alone.
#include "app/ImportsPage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "app/AppPreferences.h"
#include "app/Signatures.h"
#include "app/UndoHistory.h"
#include "preloader/PreloaderData.h"
#include "tests/app/PageTestSupport.h"
#include "ui/ToolkitDialogs.h"

namespace {
namespace imports_page_test {

namespace fs = std::filesystem;
using host::ui::FourCC;

const std::initializer_list<uint32_t> kControls = {
    imports_page::kImportsList,         imports_page::kImportsAdd,         imports_page::kImportsRemove,
    imports_page::kImportsPath,         imports_page::kImportsEmbed,       imports_page::kImportsQuality,
    imports_page::kImportsQualityLabel, imports_page::kImportsExportType,  imports_page::kImportsExportLabel,
    imports_page::kImportsBitmapShift,  imports_page::kImportsStartWidth,  imports_page::kImportsWidthScale,
    imports_page::kImportsFinalWidth,   imports_page::kImportsStartHeight, imports_page::kImportsHeightScale,
    imports_page::kImportsFinalHeight,  imports_page::kImportsX,           imports_page::kImportsY,
    imports_page::kImportsAlignToDoc,   imports_page::kImportsLeft,        imports_page::kImportsCenter,
    imports_page::kImportsRight,        imports_page::kImportsTop,         imports_page::kImportsMiddle,
    imports_page::kImportsBottom,       imports_page::kImportsBrowse,      imports_page::kImportsStartType,
    imports_page::kImportsStart,        imports_page::kImportsStartUnit,   imports_page::kImportsEndType,
    imports_page::kImportsEnd,          imports_page::kImportsEndUnit};

void WriteMovie(const fs::path& path, int width, int height) { apptest::WriteMovie(path, width, height, 12.0f); }

class ImportsPageTest : public apptest::PageFixture {
 public:
  ImportsPageTest() : PageFixture(1004) {}
  void SetUp() override {
    PageFixture::SetUp();
    WriteMovie(scratch_.Path("movie.swf"), 100, 50);
    WriteMovie(scratch_.Path("other.swf"), 200, 80);
    fs::copy_file(fs::path(PLENWICK_SOURCE_DIR) / "tests/fuzz/seeds/fuzz_jpeg/baseline.jpg",
                  scratch_.Path("picture.jpg"));
    SetNoticeResponder([this](const WideString& name, bool& dontShowAgain) {
      notices_.push_back(name);
      dontShowAgain = false;
      return FourCC("ok  ");
    });
    AppPreferences::Instance().warnOnImportImages = true;
    OpenWindow();
  }
  void TearDown() override {
    SetNoticeResponder({});
    PageFixture::TearDown();
  }
  PreloaderData& Project() { return window_->GetProject(); }
  ImportItem* Item(int i = 0) { return Project().GetImport(i); }
  std::string State() { return PageState(kControls); }
  void Add(const char* name) {
    scratch_.AnswerChoosers({WPath(name)});
    Click(imports_page::kImportsAdd);
  }

  std::vector<WideString> notices_;
};

TEST(SecondsText, EveryTwoDecimalTimeBecomesItsExactMilliseconds) {
  for (int hundredths = 0; hundredths <= 36000; ++hundredths) {
    wchar_t text[32];
    std::swprintf(text, 32, L"%d.%02d", hundredths / 100, hundredths % 100);
    ASSERT_EQ(SecondsTextToMilliseconds(text), hundredths * 10LL) << WideToUtf8(text);
  }
  const struct {
    const wchar_t* text;
    long long ms;
  } cases[] = {
      {L"2.01", 2010},
      {L"2.5", 2500},
      {L"360.001", 360001},
      {L"1.2349", 1234},
      {L" 7", 7000},
      {L".5", 500},
      {L"", 0},
      {L"abc", 0},
      {L"-1.5", -1500},
      {L"3.5s", 3500},
      {L"99999999999999999999", 1000000000000LL},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondsTextToMilliseconds(c.text), c.ms) << WideToUtf8(c.text);
}

struct ControlCase {
  const char* name;
  const char* source;                           // the import added first
  std::function<void(ImportsPageTest&)> setup;  // steps of its own, not counted
  std::function<void(ImportsPageTest&)> act;
  std::function<void(const ImportItem&, const PreloaderData&)> check;
  int imports = 1;  // how many the project holds afterwards
};

// Each control of the page, used once on an import just added: the import changes as the
// control says, in exactly one undo step; undone, the project and every control are as before.
TEST_F(ImportsPageTest, EachControlIsOneUndoableEdit) {
  using T = ImportsPageTest;
  using I = const ImportItem&;
  using P = const PreloaderData&;
  auto none = [](T&) {};
  const ControlCase cases[] = {
      {"path", "movie.swf", none,
       [](T& t) { t.Type(imports_page::kImportsPath, t.scratch_.Path("other.swf").c_str()); },
       [](I i, P) {
         EXPECT_EQ(i.GetStartWidth(), 200);
         EXPECT_EQ(i.GetFinalWidth(), 200);
       }},
      {"width scale", "movie.swf", none, [](T& t) { t.Type(imports_page::kImportsWidthScale, "250"); },
       [](I i, P) {
         EXPECT_EQ(i.GetWidthScale(), 2.5);
         EXPECT_EQ(i.GetFinalWidth(), 250);
       }},
      {"final width", "movie.swf", none, [](T& t) { t.Type(imports_page::kImportsFinalWidth, "50"); },
       [](I i, P) {
         EXPECT_EQ(i.GetFinalWidth(), 50);
         EXPECT_EQ(i.GetWidthScale(), 0.5);
       }},
      {"height scale", "movie.swf", none, [](T& t) { t.Type(imports_page::kImportsHeightScale, "300"); },
       [](I i, P) {
         EXPECT_EQ(i.GetHeightScale(), 3.0);
         EXPECT_EQ(i.GetFinalHeight(), 150);
       }},
      {"final height", "movie.swf", none, [](T& t) { t.Type(imports_page::kImportsFinalHeight, "25"); },
       [](I i, P) { EXPECT_EQ(i.GetFinalHeight(), 25); }},
      {"x", "movie.swf", [](T& t) { t.Click(imports_page::kImportsAlignToDoc); },
       [](T& t) { t.Type(imports_page::kImportsX, "33"); }, [](I i, P) { EXPECT_EQ(i.GetX(), 33); }},
      {"y", "movie.swf", [](T& t) { t.Click(imports_page::kImportsAlignToDoc); },
       [](T& t) { t.Type(imports_page::kImportsY, "-44"); }, [](I i, P) { EXPECT_EQ(i.GetY(), -44); }},
      {"align to document", "movie.swf", none, [](T& t) { t.Click(imports_page::kImportsAlignToDoc); },
       [](I i, P) { EXPECT_FALSE(i.GetAlignToDoc()); }},
      {"left", "movie.swf", [](T& t) { t.Click(imports_page::kImportsRight); },
       [](T& t) { t.Click(imports_page::kImportsLeft); },
       [](I i, P) {
         EXPECT_EQ(i.GetHAlign(), kHAlignLeft);
         EXPECT_EQ(i.GetX(), 0);
       }},
      {"center", "movie.swf", none, [](T& t) { t.Click(imports_page::kImportsCenter); },
       [](I i, P p) {
         EXPECT_EQ(i.GetHAlign(), kHAlignCenter);
         EXPECT_EQ(i.GetX(), p.GetTargetWidth() / 2);
       }},
      {"right", "movie.swf", none, [](T& t) { t.Click(imports_page::kImportsRight); },
       [](I i, P p) {
         EXPECT_EQ(i.GetHAlign(), kHAlignRight);
         EXPECT_EQ(i.GetX(), p.GetTargetWidth());
       }},
      {"top", "movie.swf", [](T& t) { t.Click(imports_page::kImportsBottom); },
       [](T& t) { t.Click(imports_page::kImportsTop); },
       [](I i, P) {
         EXPECT_EQ(i.GetVAlign(), kVAlignTop);
         EXPECT_EQ(i.GetY(), 0);
       }},
      {"middle", "movie.swf", none, [](T& t) { t.Click(imports_page::kImportsMiddle); },
       [](I i, P p) {
         EXPECT_EQ(i.GetVAlign(), kVAlignCenter);
         EXPECT_EQ(i.GetY(), p.GetTargetHeight() / 2);
       }},
      {"bottom", "movie.swf", none, [](T& t) { t.Click(imports_page::kImportsBottom); },
       [](I i, P p) {
         EXPECT_EQ(i.GetVAlign(), kVAlignBottom);
         EXPECT_EQ(i.GetY(), p.GetTargetHeight());
       }},
      {"start type", "movie.swf", none, [](T& t) { t.Choose(imports_page::kImportsStartType, 1); },
       [](I i, P) {
         EXPECT_EQ(i.GetStartType(), kStartPercent);
         EXPECT_EQ(i.GetEndType(), kEndDone);
       }},
      {"start time", "movie.swf", none, [](T& t) { t.Type(imports_page::kImportsStart, "1.5"); },
       [](I i, P) { EXPECT_EQ(i.GetStartTime(), 1500); }},
      {"start percent", "movie.swf",
       [](T& t) {
         t.Choose(imports_page::kImportsStartType, 1);
         t.Type(imports_page::kImportsStart, "10");
       },
       [](T& t) { t.Type(imports_page::kImportsStart, "50"); }, [](I i, P) { EXPECT_EQ(i.GetStartPercent(), 50); }},
      {"end type", "movie.swf", none, [](T& t) { t.Choose(imports_page::kImportsEndType, 1); },
       [](I i, P) { EXPECT_EQ(i.GetEndType(), kEndTime); }},
      {"end time", "movie.swf", [](T& t) { t.Choose(imports_page::kImportsEndType, 1); },
       [](T& t) { t.Type(imports_page::kImportsEnd, "2.01"); }, [](I i, P) { EXPECT_EQ(i.GetEndTime(), 2010); }},
      {"end percent", "movie.swf",
       [](T& t) {
         t.Choose(imports_page::kImportsStartType, 1);
         t.Type(imports_page::kImportsStart, "10");
         t.Choose(imports_page::kImportsEndType, 1);
       },
       [](T& t) { t.Type(imports_page::kImportsEnd, "75"); }, [](I i, P) { EXPECT_EQ(i.GetEndPercent(), 75); }},
      {"new source", "movie.swf", none,
       [](T& t) {
         t.scratch_.AnswerChoosers({t.WPath("other.swf")});
         t.Click(imports_page::kImportsBrowse);
       },
       [](I i, P) {
         EXPECT_NE(i.GetPath().find(L"other.swf"), WideString::npos);
         EXPECT_EQ(i.GetStartWidth(), 200);
       }},
      {"remove", "movie.swf", none, [](T& t) { t.Click(imports_page::kImportsRemove); },
       [](I, P p) { EXPECT_EQ(p.GetImportCount(), 0); }, 0},
      {"add", "movie.swf", none, [](T& t) { t.Add("other.swf"); }, [](I, P p) { EXPECT_EQ(p.GetImportCount(), 2); }, 2},
      {"embed", "picture.jpg", none, [](T& t) { t.Click(imports_page::kImportsEmbed); },
       [](I i, P) { EXPECT_TRUE(i.GetEmbedImage()); }},
      {"export type", "picture.jpg", [](T& t) { t.Click(imports_page::kImportsEmbed); },
       [](T& t) { t.Choose(imports_page::kImportsExportType, 2); },
       [](I i, P) { EXPECT_EQ(i.GetExportImageType(), kImportLossless15); }},
      {"quality", "picture.jpg", [](T& t) { t.Click(imports_page::kImportsEmbed); },
       [](T& t) { t.Type(imports_page::kImportsQuality, "55"); }, [](I i, P) { EXPECT_EQ(i.GetImageQuality(), 55); }},
      {"bitmap shift", "picture.jpg", [](T& t) { t.Click(imports_page::kImportsEmbed); },
       [](T& t) { t.Click(imports_page::kImportsBitmapShift); }, [](I i, P) { EXPECT_TRUE(i.GetAdjustBitmapShift()); }},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow();
    Add(c.source);
    ASSERT_NE(Item(), nullptr);
    c.setup(*this);
    ExpectOneStepThatUndoes(
        kControls, [&] { c.act(*this); },
        [&] {
          EXPECT_EQ(Project().GetImportCount(), c.imports);
          if (c.imports == 1 && Item() != nullptr) c.check(*Item(), Project());
          if (c.imports != 1) c.check(ImportItem(), Project());
        });
  }
}

TEST_F(ImportsPageTest, AddingAPictureExplainsItAndShowsItsSettings) {
  Add("picture.jpg");
  ASSERT_EQ(Project().GetImportCount(), 1);
  EXPECT_EQ(Item()->GetSourceKind(), kImportSourceImage);
  EXPECT_EQ(Item()->GetPath(), WPath("picture.jpg"));
  EXPECT_EQ(Item()->GetStartWidth(), 12);
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0], L"IDD_WARNING_IMPORT_IMAGES");
  EXPECT_EQ(Cell(imports_page::kImportsList, 0, 1), "Image");
  EXPECT_EQ(Cell(imports_page::kImportsList, 0, 2), "00:00.00");
  EXPECT_EQ(SelectedRow(imports_page::kImportsList), 0);
  EXPECT_FALSE(W(imports_page::kImportsEmbed)->isHidden());
  // Not embedded: the way it is embedded stays out of sight.
  EXPECT_TRUE(W(imports_page::kImportsExportType)->isHidden());
  EXPECT_TRUE(W(imports_page::kImportsQuality)->isHidden());
  Click(imports_page::kImportsEmbed);
  EXPECT_FALSE(W(imports_page::kImportsExportType)->isHidden());
  EXPECT_FALSE(W(imports_page::kImportsQuality)->isHidden());
  EXPECT_FALSE(W(imports_page::kImportsBitmapShift)->isHidden());
  Choose(imports_page::kImportsExportType, 1);
  EXPECT_TRUE(W(imports_page::kImportsQuality)->isHidden());
  EXPECT_TRUE(W(imports_page::kImportsQualityLabel)->isHidden());

  // The chooser offers movies and JPEG pictures together first.
  ASSERT_FALSE(scratch_.Choosers().empty());
  EXPECT_EQ(scratch_.Choosers().back().kind, host::ui::ChooserKind::kOpenFile);

  // A movie: no notice, no picture settings.
  Add("movie.swf");
  EXPECT_EQ(notices_.size(), 1u);
  EXPECT_EQ(Cell(imports_page::kImportsList, 1, 1), "SWF");
  EXPECT_EQ(SelectedRow(imports_page::kImportsList), 1);
  for (uint32_t hidden :
       {imports_page::kImportsEmbed, imports_page::kImportsQuality, imports_page::kImportsQualityLabel,
        imports_page::kImportsExportType, imports_page::kImportsExportLabel, imports_page::kImportsBitmapShift}) {
    std::shared_ptr<host::ui::Control> c = apptest::PageControl(window_->GetWindowRef(), hidden, 1004);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->Widget()->isHidden()) << apptest::SignatureText(hidden);
  }

  // Switched off, the notice is not shown again.
  AppPreferences::Instance().warnOnImportImages = false;
  Add("picture.jpg");
  EXPECT_EQ(notices_.size(), 1u);
  EXPECT_EQ(Project().GetImportCount(), 3);
}

TEST_F(ImportsPageTest, ScalesAndFinalSizesFollowEachOther) {
  Add("movie.swf");
  Type(imports_page::kImportsWidthScale, "250");
  EXPECT_EQ(Text(imports_page::kImportsFinalWidth), "250");
  Type(imports_page::kImportsFinalHeight, "25");
  EXPECT_EQ(Text(imports_page::kImportsHeightScale), "50");
  EXPECT_EQ(Item()->GetHeightScale(), 0.5);
  EXPECT_TRUE(scratch_.Alerts().empty());

  const int steps = Steps();
  Type(imports_page::kImportsWidthScale, "0");
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(120, {0LL, 50000LL}));
  EXPECT_EQ(Text(imports_page::kImportsWidthScale), "250");
  EXPECT_EQ(Item()->GetWidthScale(), 2.5);
  EXPECT_EQ(Steps(), steps);

  scratch_.ClearAlerts();
  Type(imports_page::kImportsFinalWidth, "6000");
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(118, {1LL, 5000LL}));
  EXPECT_EQ(Text(imports_page::kImportsFinalWidth), "250");
}

TEST_F(ImportsPageTest, TimesAndPercentagesInTheListAndTheirRefusals) {
  Add("movie.swf");
  Type(imports_page::kImportsStart, "1.5");
  EXPECT_EQ(Cell(imports_page::kImportsList, 0, 2), "00:01.50");
  const int steps = Steps();
  Type(imports_page::kImportsStart, "360.01");
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(124, {0.0, 360.0}));
  EXPECT_EQ(Item()->GetStartTime(), 1500);
  EXPECT_EQ(Text(imports_page::kImportsStart), "1.50");
  EXPECT_EQ(Steps(), steps);

  // The start by percentage: the end goes back to "till done" and offers a percentage.
  Choose(imports_page::kImportsEndType, 1);
  EXPECT_EQ(Item()->GetEndType(), kEndTime);
  EXPECT_TRUE(Field(imports_page::kImportsEnd)->isEnabled());
  Choose(imports_page::kImportsStartType, 1);
  EXPECT_EQ(Item()->GetEndType(), kEndDone);
  EXPECT_EQ(Popup(imports_page::kImportsEndType)->currentIndex(), 0);
  EXPECT_EQ(Popup(imports_page::kImportsEndType)->itemText(1).toStdString(), "Show for percentage");
  EXPECT_FALSE(Field(imports_page::kImportsEnd)->isEnabled());
  EXPECT_EQ(Text(imports_page::kImportsEnd), "");
  Type(imports_page::kImportsStart, "50");
  EXPECT_EQ(Cell(imports_page::kImportsList, 0, 2), "50%");
  Choose(imports_page::kImportsEndType, 1);
  EXPECT_EQ(Item()->GetEndType(), kEndPercent);
  EXPECT_EQ(qobject_cast<QLabel*>(W(imports_page::kImportsEndUnit))->text().toStdString(), "%");
  scratch_.ClearAlerts();
  Type(imports_page::kImportsEnd, "101");
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(127, {0LL, 100LL}));
}

// Values the fields show rounded (scales as whole percentages, times to hundredths) keep their
// exact stored value while the user only moves between imports: no change, no step.
TEST_F(ImportsPageTest, LookingAtImportsChangesNothing) {
  WriteMovie(scratch_.Path("wide.swf"), 300, 90);
  Add("wide.swf");
  Type(imports_page::kImportsFinalWidth, "100");  // a scale of 1/3
  Add("movie.swf");
  Item(0)->SetStartTime(1234);
  window_->RefreshPages();
  const std::string before = ProjectXml();
  const int steps = Steps();
  for (int row : {0, 1, 0, 1}) ClickRow(imports_page::kImportsList, row);
  EXPECT_EQ(Item(0)->GetFinalWidth(), 100);
  EXPECT_EQ(Item(0)->GetStartTime(), 1234);
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(ProjectXml().size(), before.size());
}

// A project from another machine: an import whose file is not here is marked in the list; one
// that is here and a web address are not.
TEST_F(ImportsPageTest, AnImportNotFoundIsMarkedInTheList) {
  WriteMovie(scratch_.Path("here.swf"), 300, 90);
  Add("here.swf");
  for (const wchar_t* path : {L"/home/someone else/pictures/gone.png", L"http://example.com/late.swf"}) {
    auto item = std::make_unique<ImportItem>();
    item->SetPath(path);
    Project().InsertImport(std::move(item), Project().GetImportCount());
  }
  window_->RefreshPages();
  EXPECT_EQ(Cell(imports_page::kImportsList, 0, 0), scratch_.Path("here.swf"));
  // The words of the background dialog's mark for a picture that is gone, ahead of the path.
  EXPECT_EQ(Cell(imports_page::kImportsList, 1, 0),
            WideToUtf8(apptest::Numbered(10034)) + ": /home/someone else/pictures/gone.png");
  EXPECT_EQ(Cell(imports_page::kImportsList, 2, 0), "http://example.com/late.swf");
}

// A file typed for an import that is not on this computer is one step of its own: the project
// is marked as changed, and the list's row, the kind and the sizes show the new file at once.
// Undo shows the missing file again, as the list marks it, with its sizes; Redo the typed one.
TEST_F(ImportsPageTest, AFileTypedIsOneStepThatShowsTheFileEverywhere) {
  WriteMovie(scratch_.Path("old.swf"), 1200, 800);
  Add("old.swf");
  fs::remove(scratch_.Path("old.swf"));
  window_->RefreshPages();
  const std::string missing = WideToUtf8(apptest::Numbered(10034)) + ": " + scratch_.Path("old.swf");
  ASSERT_EQ(Cell(imports_page::kImportsList, 0, 0), missing);
  ASSERT_TRUE(window_->SaveDocument(WPath("imports.plw")));
  QWidget* root = window_->GetWindowRef()->Widget();
  ASSERT_FALSE(root->isWindowModified());
  const int steps = Steps();
  const auto shown = [this] {
    return Cell(imports_page::kImportsList, 0, 0) + "|" + Text(imports_page::kImportsStartWidth) + "x" +
           Text(imports_page::kImportsStartHeight) + "|" + Text(imports_page::kImportsFinalWidth) + "x" +
           Text(imports_page::kImportsFinalHeight);
  };
  ASSERT_EQ(shown(), missing + "|1200x800|1200x800");

  Type(imports_page::kImportsPath, scratch_.Path("other.swf").c_str());
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(window_->GetUndoHistory().UndoName(), L"Import Source");
  EXPECT_TRUE(root->isWindowModified());
  EXPECT_EQ(shown(), scratch_.Path("other.swf") + "|200x80|200x80");
  EXPECT_EQ(Item()->GetPath(), WPath("other.swf"));

  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(shown(), missing + "|1200x800|1200x800");
  EXPECT_EQ(Text(imports_page::kImportsPath), scratch_.Path("old.swf"));
  EXPECT_FALSE(root->isWindowModified());
  EXPECT_TRUE(Command(commands::kRedo));
  EXPECT_EQ(shown(), scratch_.Path("other.swf") + "|200x80|200x80");
  EXPECT_TRUE(root->isWindowModified());

  // A picture typed in place of the movie shows the picture's settings.
  Type(imports_page::kImportsPath, scratch_.Path("picture.jpg").c_str());
  EXPECT_EQ(Cell(imports_page::kImportsList, 0, 1), "Image");
  EXPECT_TRUE(W(imports_page::kImportsEmbed)->isVisible());
  EXPECT_TRUE(scratch_.Alerts().empty());
}

// A file typed for an import is read where the build reads it: a relative path from the
// project's folder, whatever the working folder holds, and one that is not there is shown as
// missing, without the sizes of the file named before. Save with the name still in the field
// takes it first as its own step, which the row, the kind and the sizes show.
TEST_F(ImportsPageTest, AFileTypedIsReadBesideTheProjectAndSavedAsItsOwnStep) {
  fs::create_directories(scratch_.Path("project/pics"));
  fs::create_directories(scratch_.Path("elsewhere/pics"));
  WriteMovie(scratch_.Path("project/pics/clip.swf"), 320, 240);
  // The working folder holds other movies of the same names.
  WriteMovie(scratch_.Path("elsewhere/pics/clip.swf"), 64, 48);
  WriteMovie(scratch_.Path("elsewhere/pics/gone.swf"), 64, 48);
  Add("movie.swf");
  ASSERT_TRUE(window_->SaveDocument(WPath("project/p.plw")));
  struct WorkingFolder {
    explicit WorkingFolder(const std::string& folder) : was(fs::current_path()) { fs::current_path(folder); }
    ~WorkingFolder() { fs::current_path(was); }
    fs::path was;
  } working(scratch_.Path("elsewhere"));
  const std::string missing = WideToUtf8(apptest::Numbered(10034)) + ": ";
  const std::string clip = scratch_.Path("project/pics/clip.swf"), gone = scratch_.Path("project/pics/gone.swf");
  const struct {
    const char* typed;
    std::string path, row, sizes;  // sizes: start, then final
  } cases[] = {
      {"pics/clip.swf", clip, clip, "320x240|320x240"},
      {"pics/gone.swf", gone, missing + gone, "1x1|100x100"},
      {"./pics/../pics/clip.swf", clip, clip, "320x240|320x240"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    Type(imports_page::kImportsPath, c.typed, false);
    const int steps = Steps();
    EXPECT_TRUE(Command(commands::kSave));
    EXPECT_EQ(Steps(), std::min(steps + 1, UndoHistory::kLimit));
    EXPECT_EQ(window_->GetUndoHistory().UndoName(), L"Import Source");
    EXPECT_EQ(WideToUtf8(Item()->GetPath()), c.path);
    EXPECT_EQ(Text(imports_page::kImportsPath), c.path);
    EXPECT_EQ(Cell(imports_page::kImportsList, 0, 0), c.row);
    EXPECT_EQ(Cell(imports_page::kImportsList, 0, 1), "SWF");
    EXPECT_EQ(Text(imports_page::kImportsStartWidth) + "x" + Text(imports_page::kImportsStartHeight) + "|" +
                  Text(imports_page::kImportsFinalWidth) + "x" + Text(imports_page::kImportsFinalHeight),
              c.sizes);
    const std::string saved = testutil::ReadFile(scratch_.Path("project/p.plw"));
    EXPECT_NE(saved.find("src=\"" + c.path + "\""), std::string::npos) << saved;
  }
}

// The kind of an import is read from its file, which the project does not keep: one whose file
// is not here is told a picture or a movie by its file name's extension.
TEST_F(ImportsPageTest, AnImportNotFoundHasTheTypeItsFileNameSays) {
  const struct {
    const wchar_t* path;
    const char* type;
  } cases[] = {
      {L"/home/someone else/clips/gone.swf", "SWF"},      {L"/home/someone else/pictures/gone.png", "Image"},
      {L"/home/someone else/pictures/gone.jpg", "Image"}, {L"/home/someone else/pictures/GONE.JPEG", "Image"},
      {L"/home/someone else/pictures/gone.gif", "Image"}, {L"/home/someone else/pictures/gone.webp", "Image"},
      {L"/home/someone else/pictures.png/gone", "SWF"},   {L"gone/relative.png", "Image"},
  };
  for (const auto& c : cases) {
    auto item = std::make_unique<ImportItem>();
    item->SetPath(c.path);
    Project().InsertImport(std::move(item), Project().GetImportCount());
  }
  window_->RefreshPages();
  ASSERT_EQ(Rows(imports_page::kImportsList), static_cast<int>(std::size(cases)));
  for (size_t row = 0; row < std::size(cases); ++row) {
    const std::string path = WideToUtf8(cases[row].path);
    // Each is marked as not found, so the type is told without its file.
    EXPECT_EQ(Cell(imports_page::kImportsList, static_cast<int>(row), 0),
              WideToUtf8(apptest::Numbered(10034)) + ": " + path);
    EXPECT_EQ(Cell(imports_page::kImportsList, static_cast<int>(row), 1), cases[row].type) << path;
  }
}

// An import may start by one measure and end by the other. Opened, shown and stored again, such
// imports keep both kinds: the project is not changed, and saving writes what was read. An end
// the user changes keeps its kind too.
TEST_F(ImportsPageTest, ImportsThatStartAndEndByOtherMeasuresOpenAndSaveUnchanged) {
  struct Mixed {
    StartType start;
    EndType end;
    const char* endItem;
    const char* endField;
    const char* endUnit;
    const char* typed;            // a new end value
    int32_t endTime, endPercent;  // after it
  };
  const Mixed cases[] = {
      {kStartPercent, kEndTime, "Show for time", "5.00", "seconds", "7.5", 7500, 40},
      {kStartTime, kEndPercent, "Show for percentage", "40", "%", "60", 5000, 60},
  };
  for (const Mixed& c : cases) {
    auto item = std::make_unique<ImportItem>();
    item->SetPath(WPath("movie.swf"));
    item->SetStartType(c.start);
    item->SetStartPercent(30);
    item->SetStartTime(2000);
    item->SetEndType(c.end);
    item->SetEndTime(5000);
    item->SetEndPercent(40);
    Project().InsertImport(std::move(item), Project().GetImportCount());
  }
  Project().SelectImport(0);
  const std::wstring path = WPath("mixed.plw");
  ASSERT_TRUE(window_->SaveDocument(path));
  const std::string saved = testutil::ReadFile(scratch_.Path("mixed.plw"));
  EXPECT_TRUE(Command(commands::kNew));
  ASSERT_TRUE(window_->OpenDocument(path));
  ASSERT_EQ(Project().GetImportCount(), 2);
  // Each shown in turn (showing the next stores the one before), then the page committed.
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    ClickRow(imports_page::kImportsList, row);
    ASSERT_EQ(SelectedRow(imports_page::kImportsList), row);
    EXPECT_EQ(Popup(imports_page::kImportsEndType)->currentText().toStdString(), cases[row].endItem);
    EXPECT_EQ(Text(imports_page::kImportsEnd), cases[row].endField);
    EXPECT_EQ(qobject_cast<QLabel*>(W(imports_page::kImportsEndUnit))->text().toStdString(), cases[row].endUnit);
  }
  ClickRow(imports_page::kImportsList, 0);
  EXPECT_TRUE(window_->CommitPages(false));
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(Item(row)->GetStartType(), cases[row].start) << row;
    EXPECT_EQ(Item(row)->GetEndType(), cases[row].end) << row;
  }
  EXPECT_FALSE(window_->IsModified());
  ASSERT_TRUE(window_->SaveDocument(WPath("again.plw")));
  EXPECT_EQ(testutil::ReadFile(scratch_.Path("again.plw")), saved);

  // An end typed, and the end chosen again after "Show till done", keep the end's kind.
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    ClickRow(imports_page::kImportsList, row);
    Type(imports_page::kImportsEnd, cases[row].typed);
    EXPECT_EQ(Item(row)->GetEndType(), cases[row].end);
    EXPECT_EQ(Item(row)->GetEndTime(), cases[row].endTime);
    EXPECT_EQ(Item(row)->GetEndPercent(), cases[row].endPercent);
    Choose(imports_page::kImportsEndType, 0);
    EXPECT_EQ(Item(row)->GetEndType(), kEndDone);
    Choose(imports_page::kImportsEndType, 1);
    EXPECT_EQ(Item(row)->GetEndType(), cases[row].end);
    EXPECT_EQ(qobject_cast<QLabel*>(W(imports_page::kImportsEndUnit))->text().toStdString(), cases[row].endUnit);
  }
  EXPECT_TRUE(window_->CommitPages(false));
  for (int row = 0; row < 2; ++row) EXPECT_EQ(Item(row)->GetEndType(), cases[row].end) << row;
}

TEST_F(ImportsPageTest, RemovingSelectsTheRowBeforeAndAnEmptyListDoesNothing) {
  Add("movie.swf");
  Add("other.swf");
  Add("picture.jpg");
  ClickRow(imports_page::kImportsList, 0);
  Click(imports_page::kImportsRemove);
  EXPECT_EQ(Rows(imports_page::kImportsList), 2);
  EXPECT_EQ(SelectedRow(imports_page::kImportsList), 0);
  EXPECT_NE(Text(imports_page::kImportsPath).find("other.swf"), std::string::npos);
  Click(imports_page::kImportsRemove);
  Click(imports_page::kImportsRemove);
  EXPECT_EQ(Rows(imports_page::kImportsList), 0);
  EXPECT_EQ(Text(imports_page::kImportsPath), "");
  for (uint32_t off : {imports_page::kImportsPath, imports_page::kImportsWidthScale, imports_page::kImportsStart,
                       imports_page::kImportsStartType, imports_page::kImportsBrowse, imports_page::kImportsRemove,
                       imports_page::kImportsAlignToDoc}) {
    std::shared_ptr<host::ui::Control> c = apptest::PageControl(window_->GetWindowRef(), off, 1004);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->Widget()->isEnabled()) << apptest::SignatureText(off);
  }
  EXPECT_TRUE(Button(imports_page::kImportsAdd)->isEnabled());
  const int steps = Steps();
  const size_t choosers = scratch_.Choosers().size();
  Click(imports_page::kImportsBrowse);
  Click(imports_page::kImportsRemove);
  EXPECT_EQ(Steps(), steps);
  EXPECT_EQ(scratch_.Choosers().size(), choosers);
}

// A popup that reports no entry chosen leaves the import alone.
TEST_F(ImportsPageTest, PopupsWithNothingChosenChangeNothing) {
  Add("picture.jpg");
  Click(imports_page::kImportsEmbed);
  const std::string before = ProjectXml();
  const int steps = Steps();
  for (uint32_t name :
       {imports_page::kImportsStartType, imports_page::kImportsEndType, imports_page::kImportsExportType}) {
    QComboBox* popup = qobject_cast<QComboBox*>(apptest::PageControl(window_->GetWindowRef(), name, 1004)->Widget());
    popup->setCurrentIndex(-1);
    emit popup->activated(-1);
  }
  EXPECT_EQ(ProjectXml(), before);
  EXPECT_EQ(Steps(), steps);
  // Stored with the selection, they still change nothing.
  EXPECT_TRUE(window_->CommitPages(false));
  EXPECT_EQ(ProjectXml(), before);
}

}  // namespace imports_page_test
}  // namespace
