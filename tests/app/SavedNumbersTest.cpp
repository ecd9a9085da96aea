// The real numbers of a project, opened, edited elsewhere and saved by the window, read back as
// they were: the file holds the shortest text of each, never a rounded one (nor the tenth of a
// degree a field shows), and nothing is noted on reading it; a file written the older way (six
// significant digits) reads as it always did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/PreloaderFolders.h"
#include "preloader/ProjectDocument.h"
#include "tests/app/MainWindowTestSupport.h"

namespace {
namespace saved_numbers_test {

// The real numbers of a project, in the order of `kNames`.
std::vector<double> Reals(const PreloaderData& p) {
  std::vector<double> reals = {static_cast<double>(p.GetTargetFps()), p.GetBufferFactor()};
  if (const PreloaderDisplay* d = p.GetDisplay()) {
    reals.push_back(d->GetSkew0());
    reals.push_back(d->GetSkew1());
  }
  for (int i = 0; i < p.GetProgressMessageCount(); ++i) {
    reals.push_back(p.GetProgressMessage(i)->GetSkew0());
    reals.push_back(p.GetProgressMessage(i)->GetSkew1());
  }
  for (int i = 0; i < p.GetLoadMessageCount(); ++i) {
    reals.push_back(p.GetLoadMessage(i)->GetSkew0());
    reals.push_back(p.GetLoadMessage(i)->GetSkew1());
  }
  for (int i = 0; i < p.GetImportCount(); ++i) {
    reals.push_back(p.GetImport(i)->GetWidthScale());
    reals.push_back(p.GetImport(i)->GetHeightScale());
  }
  return reals;
}

std::string ProjectFile(const std::string& fps, const std::string& buffer, const std::string& skew0,
                        const std::string& skew1, const std::string& scale, const std::string& displaySkew0,
                        const std::string& displaySkew1) {
  return "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" version_minor=\"210\">\n"
         "<preloader_data target_fps=\"" +
         fps + "\" buffer_factor=\"" + buffer +
         "\" type=\"smart\" >\n"
         "<display enable=\"true\" name=\"Classic Bar\" rotate_type=\"skew\" skew0=\"" +
         displaySkew0 + "\" skew1=\"" + displaySkew1 +
         "\" />\n"
         "<progress_messages selection=\"0\" >\n<progress_message txt=\"p\" rotate_type=\"skew\" skew0=\"" +
         skew0 + "\" skew1=\"" + skew1 +
         "\" />\n</progress_messages>\n"
         "<load_messages selection=\"0\" >\n<load_message txt=\"m\" rotate_type=\"skew\" skew0=\"" +
         skew1 + "\" skew1=\"" + skew0 +
         "\" >\n</load_message>\n</load_messages>\n"
         "<imports selection=\"0\" >\n<imports src=\"http://example.com/i.swf\" width_scale=\"" +
         scale + "\" height_scale=\"" + scale +
         "\" />\n</imports>\n"
         "</preloader_data>\n</plenwick>\n\n</xml>\n";
}

class SavedNumbersTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddShippedDisplays({"Bars/classic-bar.swf"});
    MakeWindow();
  }
};

TEST_F(SavedNumbersTest, RealNumbersSavedByTheWindowReadBackTheSame) {
  const struct {
    const char* what;
    std::string file;
    std::vector<double> reals;         // as read, and as read back after the window saved the project
    const char* outOfRange = nullptr;  // what the opening box names, kept as read all the same
  } cases[] = {
      {"numbers six digits would cut, or a tenth of a degree",
       ProjectFile("29.97", "2147483647", "12.345678", "-0.1", "0.333333333333", "0.333333333333333314829616256247",
                   "123456789.123"),
       {static_cast<double>(29.97f), 2147483647.0, 0.333333333333333314829616256247, 123456789.123, 12.345678, -0.1,
        -0.1, 12.345678, 0.333333333333, 0.333333333333}},
      {"the bounds and the smallest",
       ProjectFile("120", "-2147483648", "4.9e-324", "1e-07", "1234567.5", "1e-7", "-4.9e-324"),
       {120.0, -2147483648.0, 1e-07, -4.9e-324, 4.9e-324, 1e-07, 1e-07, 4.9e-324, 1234567.5, 1234567.5},
       "Import 1, Width scale (%): 123456750 (0 to 50000)\nImport 1, Height scale (%): 123456750 (0 to 50000)"},
      // What the program wrote before, six significant digits, reads as it did.
      {"an older file",
       ProjectFile("29.97", "2.14748e+09", "12.3457", "-0.1", "0.333333", "12.3457", "-0.1"),
       {static_cast<double>(29.97f), 2147480000.0, 12.3457, -0.1, 12.3457, -0.1, -0.1, 12.3457, 0.333333, 0.333333}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(testutil::WriteFile(scratch_.Path("numbers.plw"), c.file));
    scratch_.ClearAlerts();
    ASSERT_TRUE(window_->OpenDocument(WPath("numbers.plw")));
    if (c.outOfRange == nullptr) {
      EXPECT_TRUE(scratch_.Alerts().empty()) << WideToUtf8(scratch_.Alerts()[0].detail);
    } else {
      ASSERT_EQ(scratch_.Alerts().size(), 1u);
      EXPECT_NE(WideToUtf8(scratch_.Alerts()[0].detail).find(c.outOfRange), std::string::npos)
          << WideToUtf8(scratch_.Alerts()[0].detail);
    }
    EXPECT_EQ(Reals(window_->GetProject()), c.reals);
    // Something else changed first: the percent at which the target starts.
    EditPercent(window_->GetProject().GetPercent() == 50 ? 60 : 50);
    ASSERT_TRUE(window_->SaveDocument(WPath("saved.plw")));
    PreloaderData again;
    PreloaderScan scan;
    ScanPreloaderFolder(Utf8ToWide(Library().string()), again.GetPreloaderLibrary(), scan);
    std::string error;
    ASSERT_TRUE(OpenProjectFile(WPath("saved.plw"), again, &error)) << error;
    EXPECT_EQ(Reals(again), c.reals) << testutil::ReadFile(scratch_.Path("saved.plw"));
    EXPECT_TRUE(again.GetNumberNotes().empty());
  }
}

}  // namespace saved_numbers_test
}  // namespace
