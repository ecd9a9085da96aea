// The Display page driven as a person drives it: fields typed into and committed with Return,
// buttons clicked, displays picked in the palette. Every control changes the project by one
// undo step; refused values are explained and leave the display alone; the preview is a build
// of the display alone into a private temporary movie that changes nothing of the project.
#include <gtest/gtest.h>

#include <QApplication>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/DisplayPage.h"
#include "app/Signatures.h"
#include "host/ui/Control.h"
#include "host/ui/Widgets.h"
#include "platform/TempFolder.h"
#include "preloader/SegmentsDisplay.h"
#include "preloader/panels/DisplayPanels.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/Scratch.h"
#include "tests/support/ShownColours.h"
#include "ui/MessageFormat.h"

namespace {

namespace fs = std::filesystem;
using apptest::MainWindowFixture;

constexpr int kPane = 1001;

using apptest::Filled;

TEST(DisplayPageName, TheNameAndTheBuiltSizeInKilobytesWithTwoDecimals) {
  EXPECT_EQ(DisplayPage::FormatNameAndSize(L"Bar", 2048), L"Bar (2.00 KB)");
  EXPECT_EQ(DisplayPage::FormatNameAndSize(L"Bar", 1536), L"Bar (1.50 KB)");
  EXPECT_EQ(DisplayPage::FormatNameAndSize(L"Bar", 5), L"Bar (0.00 KB)");
  EXPECT_EQ(DisplayPage::FormatNameAndSize(std::wstring(300, L'n'), 1024).size(), 256u);
}

class DisplayPageTest : public MainWindowFixture {
 public:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddShippedDisplays({"Bars/classic-bar.swf", "Bars/slim-bar.swf", "Bars/segment-bar.swf", "Segments/led-row.swf"});
    log_ = scratch_.Path("plugin.log");
    ::setenv("PLENWICK_TEST_PLUGIN_LOG", log_.c_str(), 1);
    MakeWindow();
    // The Display tab, as a person would open it.
    window_->Show(true);
    auto* tabs = qobject_cast<QTabBar*>(apptest::WidgetOf(window_->GetWindowRef(), main_window::kPageTabs, 0));
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_TRUE(W(display_page::kDisplayPreview)->isVisible());
  }
  void TearDown() override {
    ::unsetenv("PLENWICK_TEST_PLUGIN_LOG");
    MainWindowFixture::TearDown();
  }

  PreloaderData& Project() { return window_->GetProject(); }
  DisplayPage& Page() { return window_->GetDisplayPage(); }
  PreloaderDisplay* Named(const wchar_t* name) { return Project().GetPreloaderLibrary().FindByName(name); }
  QWidget* W(uint32_t signature) {
    std::shared_ptr<host::ui::Control> c = window_->GetWindowRef()->FindControl(signature, kPane);
    return c ? c->Widget() : nullptr;
  }
  QLineEdit* Field(uint32_t signature) { return qobject_cast<QLineEdit*>(W(signature)); }
  bool Enabled(uint32_t signature) { return W(signature) != nullptr && W(signature)->isEnabled(); }
  bool Checked(uint32_t signature) {
    auto* button = qobject_cast<QAbstractButton*>(W(signature));
    return button != nullptr && button->isChecked();
  }

  // Picks the display's row in the palette, as a click on it does.
  void PickInPalette(const QString& group, const QString& name) {
    ASSERT_TRUE(apptest::PickInPalette(*window_, group, name)) << "no row " << name.toStdString();
  }
  // Chooses a group's own row, which shows no display.
  void PickGroupInPalette(const QString& group) {
    ASSERT_TRUE(apptest::PickInPalette(*window_, group)) << group.toStdString();
  }
  // Replaces the field's text by typing and commits it with Return.
  void Type(uint32_t signature, const char* text) {
    QLineEdit* edit = Field(signature);
    ASSERT_NE(edit, nullptr) << apptest::SignatureText(signature);
    ASSERT_TRUE(edit->isEnabled()) << apptest::SignatureText(signature);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromLatin1(text));
    QTest::keyClick(edit, Qt::Key_Return);
  }
  void Click(uint32_t signature) {
    auto* button = qobject_cast<QAbstractButton*>(W(signature));
    ASSERT_NE(button, nullptr) << apptest::SignatureText(signature);
    ASSERT_TRUE(button->isEnabled()) << apptest::SignatureText(signature);
    button->click();
  }
  std::wstring Text(uint32_t signature) {
    if (auto* edit = Field(signature)) return edit->text().toStdWString();
    if (auto* label = qobject_cast<QLabel*>(W(signature))) return label->text().toStdWString();
    return L"?";
  }
  // How often the preview control has been given a movie since the last call.
  int PreviewLoads() { return apptest::TakePreviewLoads(log_); }
  // The display chosen in the palette with the history emptied after it.
  PreloaderDisplay* Choose(const QString& group, const QString& name) {
    PickInPalette(group, name);
    window_->GetUndoHistory().Clear();
    scratch_.ClearAlerts();
    PreviewLoads();
    return Project().GetDisplay();
  }

  std::string log_;
};

// One row per control: what a person does, and the display's value it changes.
struct ControlCase {
  const char* name;
  std::function<void(DisplayPageTest&)> before;  // setting up, not counted
  std::function<void(DisplayPageTest&)> act;
  std::function<std::string(const PreloaderData&)> value;
  bool rebuildsPreview;
};

// The display's settings, one text for all.
std::string Geometry(const PreloaderData& p) {
  const PreloaderDisplay* d = p.GetDisplay();
  char text[200];
  std::snprintf(text, sizeof text, "w%d h%d x%d y%d ha%d va%d ad%d rt%d s%.1f/%.1f en%d", d->GetStoredWidth(),
                d->GetStoredHeight(), d->GetX(), d->GetY(), d->GetHAlign(), d->GetVAlign(), d->GetAlignToDoc(),
                d->GetRotateType(), d->GetSkew0(), d->GetSkew1(), p.IsDisplayEnabled());
  return text;
}

template <typename T>
std::function<std::string(const PreloaderData&)> Of(T (PreloaderDisplay::*get)() const) {
  return [get](const PreloaderData& p) { return std::to_string((p.GetDisplay()->*get)()); };
}

TEST_F(DisplayPageTest, EachControlChangesTheProjectByOneUndoStep) {
  const auto noSetup = [](DisplayPageTest&) {};
  const auto alignOff = [](DisplayPageTest& t) {
    if (t.Checked(display_page::kDisplayAlignToDoc)) t.Click(display_page::kDisplayAlignToDoc);
  };
  const auto alignOn = [](DisplayPageTest& t) {
    if (!t.Checked(display_page::kDisplayAlignToDoc)) t.Click(display_page::kDisplayAlignToDoc);
  };
  const auto rotateOn = [](DisplayPageTest& t) { t.Click(display_page::kDisplayRotate); };
  const auto skewOn = [](DisplayPageTest& t) { t.Click(display_page::kDisplaySkew); };
  const auto enabled = [](const PreloaderData& p) { return std::to_string(p.IsDisplayEnabled()); };
  const std::vector<ControlCase> cases = {
      {"width", noSetup, [](DisplayPageTest& t) { t.Type(display_page::kDisplayWidth, "150"); },
       Of(&PreloaderDisplay::GetStoredWidth), false},
      {"height", noSetup, [](DisplayPageTest& t) { t.Type(display_page::kDisplayHeight, "33"); },
       Of(&PreloaderDisplay::GetStoredHeight), false},
      {"x", alignOff, [](DisplayPageTest& t) { t.Type(display_page::kDisplayX, "-20"); }, Of(&PreloaderDisplay::GetX),
       false},
      {"y", alignOff, [](DisplayPageTest& t) { t.Type(display_page::kDisplayY, "77"); }, Of(&PreloaderDisplay::GetY),
       false},
      {"align left", alignOn, [](DisplayPageTest& t) { t.Click(display_page::kDisplayAlignLeft); },
       Of(&PreloaderDisplay::GetHAlign), true},
      {"align right", alignOn, [](DisplayPageTest& t) { t.Click(display_page::kDisplayAlignRight); },
       Of(&PreloaderDisplay::GetHAlign), true},
      {"align top", alignOn, [](DisplayPageTest& t) { t.Click(display_page::kDisplayAlignTop); },
       Of(&PreloaderDisplay::GetVAlign), true},
      {"align bottom", alignOn, [](DisplayPageTest& t) { t.Click(display_page::kDisplayAlignBottom); },
       Of(&PreloaderDisplay::GetVAlign), true},
      {"align to document off", alignOn, [](DisplayPageTest& t) { t.Click(display_page::kDisplayAlignToDoc); },
       Of(&PreloaderDisplay::GetAlignToDoc), false},
      {"skew chosen", rotateOn, [](DisplayPageTest& t) { t.Click(display_page::kDisplaySkew); },
       Of(&PreloaderDisplay::GetRotateType), false},
      {"rotation", rotateOn, [](DisplayPageTest& t) { t.Type(display_page::kDisplayAngle, "30"); }, Geometry, true},
      {"skew 0", skewOn, [](DisplayPageTest& t) { t.Type(display_page::kDisplaySkew0, "-12.5"); }, Geometry, true},
      {"skew 1", skewOn, [](DisplayPageTest& t) { t.Type(display_page::kDisplaySkew1, "8"); }, Geometry, true},
      {"display off", noSetup, [](DisplayPageTest& t) { t.Click(display_page::kUseDisplay); }, enabled, false},
  };
  ASSERT_NE(Choose("Bars", "Classic Bar"), nullptr);
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.before(*this);
    window_->GetUndoHistory().Clear();
    PreviewLoads();
    const std::string before = c.value(Project());
    c.act(*this);
    const std::string after = c.value(Project());
    EXPECT_NE(after, before);
    EXPECT_TRUE(scratch_.Alerts().empty());
    EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
    EXPECT_EQ(PreviewLoads() > 0, c.rebuildsPreview);
    // The step takes the project back and forth; showing it again is no step of its own.
    ASSERT_TRUE(Command(commands::kUndo));
    EXPECT_EQ(c.value(Project()), before);
    ASSERT_TRUE(Command(commands::kRedo));
    EXPECT_EQ(c.value(Project()), after);
    EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
    EXPECT_EQ(window_->GetUndoHistory().Position(), 1);
  }
}

TEST_F(DisplayPageTest, ARefusedValueIsExplainedAndTheFieldShowsTheDisplaysValueAgain) {
  const struct {
    const char* name;
    uint32_t field;
    const char* typed;
    int text;
    long long minimum, maximum;
  } cases[] = {
      {"width 0", display_page::kDisplayWidth, "0", 147, 1, 5000},
      {"width 5001", display_page::kDisplayWidth, "5001", 147, 1, 5000},
      {"height 0", display_page::kDisplayHeight, "0", 148, 1, 5000},
      {"x -5001", display_page::kDisplayX, "-5001", 149, -5000, 5000},
      {"y 5001", display_page::kDisplayY, "5001", 150, -5000, 5000},
  };
  PreloaderDisplay* display = Choose("Bars", "Classic Bar");
  ASSERT_NE(display, nullptr);
  Click(display_page::kDisplayAlignToDoc);
  window_->GetUndoHistory().Clear();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_.ClearAlerts();
    const std::string before = Geometry(Project());
    const std::wstring shown = Text(c.field);
    Type(c.field, c.typed);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
    EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(c.text, {c.minimum, c.maximum}));
    EXPECT_EQ(Text(c.field), shown);
    EXPECT_EQ(Geometry(Project()), before);
    EXPECT_EQ(window_->GetUndoHistory().Count(), 0);
  }
}

// A value that Build refuses gives way to the display's own: the next Build goes on to its
// file chooser instead of meeting the same refusal again.
TEST_F(DisplayPageTest, AValueRefusedByBuildIsPutBack) {
  PreloaderDisplay* display = Choose("Bars", "Classic Bar");
  ASSERT_NE(display, nullptr);
  Click(display_page::kDisplayAlignToDoc);
  Project().SetTargetUrl(WPath("movie.swf"));
  window_->RefreshPages();
  const struct {
    uint32_t field;
    const char* typed;
    int text;
  } cases[] = {{display_page::kDisplayWidth, "0", 147},
               {display_page::kDisplayHeight, "5001", 148},
               {display_page::kDisplayX, "-5001", 149},
               {display_page::kDisplayY, "5001", 150}};
  for (const auto& c : cases) {
    SCOPED_TRACE(apptest::SignatureText(c.field));
    const std::wstring shown = Text(c.field);
    Field(c.field)->setText(c.typed);
    EXPECT_EQ(BuildRefused().heading, apptest::Numbered(10001));
    EXPECT_EQ(Text(c.field), shown);
    ExpectBuildAsksForAFile();
  }
}

// A display's values that the file holds outside what their fields take are named in the opening
// box, shown as they are and kept byte for byte by a save; Build names those it can't be made
// with before it asks for a file (the segments it holds to what it can draw itself). Each field is
// checked by its own value: a good value typed in one is taken while another is still out of
// range, a value typed out of range is refused by the field's own name, and once every value is
// mended Build asks for a file.
TEST_F(DisplayPageTest, ValuesOutOfRangeFromTheFileAreSaidKeptAndMendedInTheirFields) {
  const auto* led = dynamic_cast<const SegmentsDisplay*>(Named(L"LED Row"));
  ASSERT_NE(led, nullptr);
  ASSERT_TRUE(led->IsHgapEditable());
  const long long lowestGap = 1 - led->GetSegWidth();
  constexpr uint32_t kCount = SegmentsPanel::kCountField, kSpacing = SegmentsPanel::kSpacingField;
  struct Typed {
    uint32_t field;
    const char* text;
  };
  const struct {
    std::vector<std::string> attributes;  // of the display element, after its name
    const char* name;
    std::wstring said;                  // the opening box's lines
    std::vector<std::wstring> refused;  // Build's sentences; none: it asks for a file
    Typed good;                         // taken while another value is still out of range
    std::vector<std::wstring> refusedAfterGood;
    Typed bad;  // still out of range: refused by the field's own name
    int refusal;
    long long minimum, maximum;
    std::wstring kept;  // what the refusing field shows again
    Typed last;         // mends the last value out of range
  } cases[] = {
      {{"width=\"0\"", "height=\"99999\""},
       "Classic Bar",
       L"\nDisplay, Width: 0 (1 to 5000)\nDisplay, Height: 99999 (1 to 5000)",
       {L"The display: the width 0 is outside 1 to 5000 pixels.",
        L"The display: the height 99999 is outside 1 to 5000 pixels."},
       {display_page::kDisplayHeight, "40"},
       {L"The display: the width 0 is outside 1 to 5000 pixels."},
       {display_page::kDisplayWidth, "6000"},
       147,
       1,
       5000,
       L"0",
       {display_page::kDisplayWidth, "120"}},
      {{"align_to_doc=\"false\"", "x=\"-9000\"", "y=\"6000\""},
       "Classic Bar",
       L"\nDisplay, X: -9000 (-5000 to 5000)\nDisplay, Y: 6000 (-5000 to 5000)",
       {L"The display: the x position -9000 is outside -5000 to 5000.",
        L"The display: the y position 6000 is outside -5000 to 5000."},
       {display_page::kDisplayX, "10"},
       {L"The display: the y position 6000 is outside -5000 to 5000."},
       {display_page::kDisplayY, "-5001"},
       150,
       -5000,
       5000,
       L"6000",
       {display_page::kDisplayY, "20"}},
      {{"max_segs=\"0\"", "hgap=\"-9999\""},
       "LED Row",
       L"\nDisplay, Max Segments: 0 (1 to 200)\nDisplay, Spacing: -9999 (" + std::to_wstring(lowestGap) + L" to 5000)",
       {},
       {kCount, "3"},
       {},
       {kSpacing, "5001"},
       169,
       lowestGap,
       5000,
       L"-9999",
       {kSpacing, "2"}},
  };
  const auto joined = [](const std::vector<std::wstring>& sentences) {
    std::wstring all;
    for (const std::wstring& sentence : sentences) all += (all.empty() ? L"" : L"\n") + sentence;
    return all;
  };
  const auto expectBuild = [&](const std::vector<std::wstring>& refused) {
    if (refused.empty()) return ExpectBuildAsksForAFile();
    const apptest::ShownAlert said = BuildRefused();
    EXPECT_EQ(said.heading, apptest::Numbered(10083));
    EXPECT_EQ(said.detail, Filled(153, {joined(refused)}));
  };
  for (const auto& c : cases) {
    std::string attributes;
    for (const std::string& a : c.attributes) attributes += " " + a;
    SCOPED_TRACE(c.name + attributes);
    // A file of its own: the one open stays open, and the next is read anew.
    const std::string path = scratch_.Path("display" + std::to_string(&c - cases) + ".plw");
    ASSERT_TRUE(testutil::WriteFile(path,
                                    "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n<preloader_data "
                                    "target_url=\"" +
                                        scratch_.Path("movie.swf") + "\" >\n<display enable=\"true\" name=\"" + c.name +
                                        "\"" + attributes + " />\n</preloader_data>\n</plenwick>\n</xml>\n"));
    scratch_.ClearAlerts();
    ASSERT_TRUE(window_->OpenDocument(Utf8ToWide(path)));
    auto said = scratch_.Alerts();
    std::erase_if(said, [](const auto& alert) { return alert.heading != apptest::Numbered(240); });
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].detail, Filled(241, {Utf8ToWide(path), c.said}));
    EXPECT_EQ(Text(c.bad.field), c.kept);

    // Saved as it is shown: nothing changed in silence.
    scratch_.ClearAlerts();
    EXPECT_TRUE(Command(commands::kSave));
    EXPECT_TRUE(scratch_.Alerts().empty());
    const std::string saved = testutil::ReadFile(path);
    const size_t at = saved.find("<display ");
    ASSERT_NE(at, std::string::npos) << saved;
    const std::string line = saved.substr(at, saved.find('\n', at) - at);
    for (const std::string& a : c.attributes)
      EXPECT_NE(line.find(" " + a + " "), std::string::npos) << a << " in " << line;
    expectBuild(c.refused);

    // A good value typed beside another out of range is taken; that one stays as it is.
    scratch_.ClearAlerts();
    Type(c.good.field, c.good.text);
    EXPECT_TRUE(scratch_.Alerts().empty());
    EXPECT_EQ(Text(c.good.field), Utf8ToWide(c.good.text));
    EXPECT_EQ(Text(c.bad.field), c.kept);
    EXPECT_TRUE(Page().CommitToProject());
    EXPECT_TRUE(scratch_.Alerts().empty());
    expectBuild(c.refusedAfterGood);

    // The field of a value out of range refuses another value out of range by its own name, and
    // takes one within it.
    scratch_.ClearAlerts();
    Type(c.bad.field, c.bad.text);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(c.refusal, {c.minimum, c.maximum}));
    EXPECT_EQ(Text(c.bad.field), c.kept);
    scratch_.ClearAlerts();
    Type(c.last.field, c.last.text);
    EXPECT_TRUE(scratch_.Alerts().empty());
    EXPECT_EQ(Text(c.last.field), Utf8ToWide(c.last.text));
    // Nor does the preview still say it cannot be built for a value now mended.
    EXPECT_EQ(Text(display_page::kDisplayNotice), L"");
    ExpectBuildAsksForAFile();
  }
}

TEST_F(DisplayPageTest, CentreAlignmentHalvesByArithmeticShifts) {
  const struct {
    int stage, width;
    const wchar_t* x;
  } cases[] = {{301, 100, L"100"}, {301, 101, L"100"}, {300, 401, L"-50"}};
  ASSERT_NE(Choose("Bars", "Classic Bar"), nullptr);
  Click(display_page::kDisplayAlignCenter);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    ASSERT_TRUE(Project().SetTargetSize(c.stage, 200));
    Type(display_page::kDisplayWidth, std::to_string(c.width).c_str());
    EXPECT_EQ(Text(display_page::kDisplayX), c.x);
  }
}

TEST_F(DisplayPageTest, TheDisplaySwitchAndTheAlignmentSwitchEnableTheirControls) {
  ASSERT_NE(Choose("Bars", "Classic Bar"), nullptr);
  QWidget* fgButton = window_->GetWindowRef()->FindControl(10001, kPane)->Widget();
  ASSERT_NE(fgButton, nullptr);
  // Aligned: the position follows the alignment buttons.
  EXPECT_FALSE(Enabled(display_page::kDisplayX));
  EXPECT_FALSE(Enabled(display_page::kDisplayY));
  for (const auto& s :
       {display_page::kDisplayAlignLeft, display_page::kDisplayAlignCenter, display_page::kDisplayAlignRight,
        display_page::kDisplayAlignTop, display_page::kDisplayAlignMiddle, display_page::kDisplayAlignBottom})
    EXPECT_TRUE(Enabled(s)) << s;
  Click(display_page::kDisplayAlignToDoc);
  EXPECT_TRUE(Enabled(display_page::kDisplayX));
  EXPECT_TRUE(Enabled(display_page::kDisplayY));
  EXPECT_FALSE(Enabled(display_page::kDisplayAlignCenter));
  EXPECT_FALSE(Enabled(display_page::kDisplayAlignBottom));

  // Off: nothing of the display can be edited and the palette goes; on again: all back.
  Click(display_page::kUseDisplay);
  EXPECT_FALSE(Project().IsDisplayEnabled());
  EXPECT_FALSE(window_->GetPalette().IsVisible());
  for (const auto& s : {display_page::kDisplayWidth, display_page::kDisplayHeight, display_page::kDisplayX,
                        display_page::kDisplayY, display_page::kDisplayAlignToDoc, display_page::kDisplayRotate,
                        display_page::kDisplaySkew, display_page::kDisplayAngle, display_page::kDisplaySkew0,
                        display_page::kDisplaySkew1, display_page::kDisplayAlignLeft})
    EXPECT_FALSE(Enabled(s)) << s;
  EXPECT_FALSE(fgButton->isEnabled());
  Click(display_page::kUseDisplay);
  EXPECT_TRUE(Project().IsDisplayEnabled());
  EXPECT_TRUE(window_->GetPalette().IsVisible());
  for (const auto& s : {display_page::kDisplayWidth, display_page::kDisplayHeight, display_page::kDisplayX,
                        display_page::kDisplayY, display_page::kDisplayAlignToDoc, display_page::kDisplayRotate,
                        display_page::kDisplaySkew, display_page::kDisplayAngle})
    EXPECT_TRUE(Enabled(s)) << s;
  EXPECT_FALSE(Enabled(display_page::kDisplaySkew0));
  EXPECT_TRUE(fgButton->isEnabled());
}

TEST_F(DisplayPageTest, ARotationSetsBothAnglesAndSkewShowsThemApart) {
  PreloaderDisplay* display = Choose("Bars", "Classic Bar");
  ASSERT_NE(display, nullptr);
  Type(display_page::kDisplayAngle, "30");
  EXPECT_EQ(Text(display_page::kDisplayAngle), L"30");
  EXPECT_EQ(display->GetSkew0(), 30.0);
  EXPECT_EQ(display->GetSkew1(), 30.0);
  EXPECT_EQ(PreviewLoads(), 1);
  Click(display_page::kDisplaySkew);
  EXPECT_TRUE(Enabled(display_page::kDisplaySkew0));
  EXPECT_FALSE(Enabled(display_page::kDisplayAngle));
  EXPECT_EQ(Text(display_page::kDisplaySkew0), L"30.0");
  EXPECT_EQ(Text(display_page::kDisplaySkew1), L"30.0");
  Type(display_page::kDisplaySkew1, "-4.5");
  EXPECT_EQ(display->GetSkew0(), 30.0);
  EXPECT_EQ(display->GetSkew1(), -4.5);
  EXPECT_EQ(display->GetRotateType(), kRotateSkew);
  // Picked again, the page shows the angles with one decimal.
  PickInPalette("Bars", "Slim Bar");
  PickInPalette("Bars", "Classic Bar");
  EXPECT_EQ(Text(display_page::kDisplaySkew0), L"30.0");
  EXPECT_EQ(Text(display_page::kDisplaySkew1), L"-4.5");
}

// The angle fields show the display's angles to the last digit; a field left as it shows them
// changes nothing, and Rotate turns the display by the angle it has.
TEST_F(DisplayPageTest, AnAngleFieldLeftAsItShowsTheAngleKeepsItWhole) {
  PreloaderDisplay* display = Choose("Bars", "Classic Bar");
  ASSERT_NE(display, nullptr);
  const double third = 1.0 / 3, large = 123456789.123;
  Click(display_page::kDisplaySkew);
  // As a project read from a file holds them.
  Page().Reset();
  display->SetSkew0(third);
  display->SetSkew1(large);
  window_->RefreshPages();
  EXPECT_EQ(Text(display_page::kDisplaySkew0), L"0.3333333333333333");
  EXPECT_EQ(Text(display_page::kDisplaySkew1), L"123456789.123");
  for (const uint32_t field : {display_page::kDisplaySkew0, display_page::kDisplaySkew1}) {
    Field(field)->setFocus();
    QTest::keyClick(Field(field), Qt::Key_Tab);
    QTest::keyClick(Field(field), Qt::Key_Return);
  }
  ASSERT_TRUE(window_->TakeTypedValues());
  ASSERT_TRUE(window_->CommitPages(false));
  EXPECT_EQ(display->GetSkew0(), third);
  EXPECT_EQ(display->GetSkew1(), large);
  Type(display_page::kDisplaySkew1, "2.5");
  EXPECT_EQ(display->GetSkew0(), third);
  EXPECT_EQ(display->GetSkew1(), 2.5);
  Click(display_page::kDisplayRotate);
  EXPECT_EQ(Text(display_page::kDisplayAngle), L"0.3333333333333333");
  EXPECT_EQ(display->GetSkew0(), third);
  EXPECT_EQ(display->GetSkew1(), third);
}

// An angle typed is taken whenever it differs from the stored one, also where it is the stored
// angle rounded to a tenth (0.15 then 0.1), and the field shows the angle stored.
TEST_F(DisplayPageTest, ATypedAngleThatRoundsTheStoredOneIsTaken) {
  PreloaderDisplay* display = Choose("Bars", "Classic Bar");
  ASSERT_NE(display, nullptr);
  const struct {
    uint32_t field;
    bool skewed;
    const char* first;
    const char* then;
    double stored;
  } cases[] = {
      {display_page::kDisplaySkew0, true, "0.15", "0.1", 0.1},
      {display_page::kDisplaySkew1, true, "0.25", "0.2", 0.2},
      {display_page::kDisplayAngle, false, "-0.15", "-0.1", -0.1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    Click(c.skewed ? display_page::kDisplaySkew : display_page::kDisplayRotate);
    Type(c.field, c.first);
    ASSERT_TRUE(window_->CommitPages(false));
    Type(c.field, c.then);
    ASSERT_TRUE(window_->CommitPages(false));
    EXPECT_EQ(c.field == display_page::kDisplaySkew1 ? display->GetSkew1() : display->GetSkew0(), c.stored);
    window_->RefreshPages();
    EXPECT_EQ(Text(c.field), Utf8ToWide(c.then));
  }
}

TEST_F(DisplayPageTest, ChoosingADisplayInThePaletteRefreshesThePage) {
  EXPECT_EQ(Text(display_page::kDisplayName), L"N/A");
  PickInPalette("Bars", "Slim Bar");
  PreloaderDisplay* slim = Named(L"Slim Bar");
  ASSERT_EQ(Project().GetDisplay(), slim);
  EXPECT_EQ(Page().GetShownDisplay(), slim);
  EXPECT_EQ(Text(display_page::kDisplayWidth), std::to_wstring(slim->GetStoredWidth()));
  EXPECT_EQ(Text(display_page::kDisplayHeight), std::to_wstring(slim->GetStoredHeight()));
  EXPECT_EQ(Text(display_page::kDisplayName), DisplayPage::FormatNameAndSize(L"Slim Bar", Page().GetPreviewSize()));
  EXPECT_GT(Page().GetPreviewSize(), 0u);
  EXPECT_EQ(PreviewLoads(), 1);
  // Choosing is one step; the display is aligned to the stage at once (centred by default).
  EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
  EXPECT_EQ(slim->GetX(), (Project().GetTargetWidth() >> 1) - (slim->GetStoredWidth() >> 1));
  EXPECT_EQ(Text(display_page::kDisplayX), std::to_wstring(slim->GetX()));

  PickInPalette("Bars", "Classic Bar");
  EXPECT_EQ(Page().GetShownDisplay(), Named(L"Classic Bar"));
  EXPECT_EQ(Text(display_page::kDisplayWidth), std::to_wstring(Named(L"Classic Bar")->GetStoredWidth()));
  EXPECT_EQ(Text(display_page::kDisplayName).rfind(L"Classic Bar (", 0), 0u);

  // A folder row chooses no display: the page goes on showing the one a build makes.
  PickGroupInPalette("Bars");
  EXPECT_EQ(Page().GetShownDisplay(), Named(L"Classic Bar"));
  EXPECT_EQ(Text(display_page::kDisplayName).rfind(L"Classic Bar (", 0), 0u);
  EXPECT_TRUE(window_->CommitPages(false));
  EXPECT_EQ(Project().GetDisplay(), Named(L"Classic Bar"));
}

TEST_F(DisplayPageTest, ThePreviewIsAPrivateBuildThatChangesNothingOfTheProject) {
  PreloaderDisplay* display = Choose("Bars", "Classic Bar");
  ASSERT_NE(display, nullptr);
  const WideString path = Page().GetPreviewPath();
  ASSERT_FALSE(path.empty());
  const fs::path file(WideToUtf8(path));
  EXPECT_EQ(file.parent_path(), fs::path(WideToUtf8(GetTempFolderPath() + GetAppTempFolderName())));
  EXPECT_TRUE(fs::exists(file));
  EXPECT_GT(Page().GetPreviewSize(), 0u);

  // Committing the rotation as it stands rebuilds the preview and makes no step, and the
  // project still equals its saved form.
  ASSERT_TRUE(window_->SaveDocument(WPath("project.plw")));
  Type(display_page::kDisplayAngle, "0");
  EXPECT_EQ(PreviewLoads(), 1);
  EXPECT_EQ(window_->GetUndoHistory().Count(), 0);
  EXPECT_FALSE(window_->IsModified());
  EXPECT_EQ(Project().GetBackgroundColor(), 0xFFFFFFu);
  EXPECT_TRUE(Project().GetTargetUrl().empty());

  // The movie goes with the window.
  window_.reset();
  EXPECT_FALSE(fs::exists(file));
}

// A display chosen whose movie went after the palette read it: the page says so under the
// preview, not in a box.
TEST_F(DisplayPageTest, APreviewThatCannotBeBuiltIsReported) {
  fs::remove(Library() / "Bars" / "slim-bar.swf");  // read by the palette, gone before the build
  PickInPalette("Bars", "Slim Bar");
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(Text(display_page::kDisplayNotice).substr(0, 20), apptest::Numbered(111).substr(0, 20));
  EXPECT_EQ(PreviewLoads(), 0);
  // The display is chosen all the same.
  EXPECT_EQ(Project().GetDisplay(), Named(L"Slim Bar"));
}

// The project's display, its library movie deleted while the project is open: the notice under
// the preview says once that the movie was not found, no edit after it brings up a box, and
// every value typed is taken. When the library folder has the movie again, the preview shows it
// and the notice goes.
TEST_F(DisplayPageTest, AMissingLibraryMovieIsSaidBesideThePreviewNotInABox) {
  ASSERT_NE(Choose("Bars", "Slim Bar"), nullptr);
  auto* notice = qobject_cast<QLabel*>(W(display_page::kDisplayNotice));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->text().isEmpty());
  const fs::path movie = Library() / "Bars" / "slim-bar.swf";
  const fs::path kept = scratch_.Path("slim-bar.swf");
  fs::copy_file(movie, kept);
  fs::remove(movie);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notice->text().isEmpty(); }, 20000)) << "the library change was not seen";
  EXPECT_TRUE(notice->isVisible());
  const std::wstring said = notice->text().toStdWString();
  EXPECT_EQ(said.substr(0, 20), apptest::Numbered(111).substr(0, 20)) << said;
  EXPECT_NE(said.find(L"slim-bar.swf was not found"), std::wstring::npos) << said;
  // The display stays the project's.
  EXPECT_EQ(Project().GetDisplay(), Named(L"Slim Bar"));

  // Edits that build the preview again, and one that does not.
  Type(display_page::kDisplayAngle, "15");
  Type(display_page::kDisplayWidth, "120");
  Type(display_page::kDisplayAngle, "25");
  EXPECT_EQ(Project().GetDisplay()->GetStoredWidth(), 120);
  EXPECT_DOUBLE_EQ(Project().GetDisplay()->GetSkew0(), 25.0);
  EXPECT_TRUE(scratch_.Alerts().empty()) << "a box came up";
  EXPECT_EQ(PreviewLoads(), 0);
  EXPECT_EQ(notice->text().toStdWString(), said);

  fs::copy_file(kept, movie);
  EXPECT_TRUE(QTest::qWaitFor([&] { return notice->text().isEmpty(); }, 20000)) << notice->text().toStdString();
  EXPECT_GE(PreviewLoads(), 1);
  EXPECT_TRUE(scratch_.Alerts().empty());
}

TEST_F(DisplayPageTest, UndoLeavesNoPanelBehind) {
  ASSERT_NE(Choose("Bars", "Classic Bar"), nullptr);
  Type(display_page::kDisplayWidth, "120");
  ASSERT_TRUE(Command(commands::kUndo));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QWidget* pane = W(display_page::kUseDisplay)->parentWidget();
  int buttons = 0;
  for (QWidget* w : pane->findChildren<QWidget*>())
    buttons += w->property("controlId").toInt() == kPane && host::ui::SignatureOf(w) == 10001;
  EXPECT_EQ(buttons, 1);
}

// With the bundle's plug-in, the page's preview control shows the display.
TEST_F(DisplayPageTest, ThePreviewControlShowsTheDisplay) {
  SetPreviewPluginPathForTesting({});
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 1);
  auto* bar = dynamic_cast<ColorPairDisplay*>(Named(L"Classic Bar"));
  ASSERT_NE(bar, nullptr);
  bar->SetFgColor(0x00A5FF);  // 0x00BBGGRR: orange
  bar->SetBgColor(0x8B0000);  // dark blue
  PickInPalette("Bars", "Classic Bar");
  QWidget* preview = W(display_page::kDisplayPreview);
  ASSERT_NE(preview, nullptr);
  ASSERT_TRUE(preview->isVisible());
  ASSERT_TRUE(Page().GetPreview().Player().HasInstance()) << "the plug-in did not start";
  const bool shown = testsupport::WaitUntilShowing(preview, {0xFFA500, 0x00008B}, 60000);
  ASSERT_TRUE(shown) << "the display never showed";

  // The preview is no trap for the keyboard: Tab from the switch above it goes on to the
  // first field beside it and Shift+Tab back, nothing inside the preview ever has the focus,
  // and a click into it or the page asking for the focus leaves the focus where it was.
  QApplication::setActiveWindow(window_->GetWindowRef()->Widget());
  QWidget* before = W(display_page::kUseDisplay);
  QWidget* after = W(display_page::kDisplayWidth);
  ASSERT_TRUE(before != nullptr && after != nullptr);
  QList<QWidget*> inside = preview->findChildren<QWidget*>();
  ASSERT_FALSE(inside.isEmpty()) << "the plug-in put no view into the control";
  for (QWidget* w : inside) EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->metaObject()->className();
  before->setFocus(Qt::TabFocusReason);
  QTest::keyClick(before, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  QTest::keyClick(after, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), before);
  QWidget* deepest = preview->childAt(preview->rect().center());
  ASSERT_NE(deepest, nullptr);
  QTest::mouseClick(deepest, Qt::LeftButton, {}, deepest->rect().center());
  inside.back()->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(QApplication::focusWidget(), before);

  // Undone, the choice leaves no display to show: the control goes black, and the plug-in's
  // own view, which covered it, no longer shows the bar.
  ASSERT_TRUE(Command(commands::kUndo));
  ASSERT_EQ(Page().GetShownDisplay(), nullptr);
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(testsupport::ShowsAnyOf(preview->grab().toImage(), {0xFFA500, 0x00008B}))
      << "the cleared preview still shows the display";
}

}  // namespace
