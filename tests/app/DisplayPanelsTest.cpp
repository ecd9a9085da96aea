// The display types' property panels on the Display page: which rows each type shows and
// where, and that every panel control changes the project by one undo step and rebuilds the
// preview, while a refused count or spacing is explained and changes nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/DisplayPage.h"
#include "app/Signatures.h"
#include "host/ui/Application.h"
#include "host/ui/Control.h"
#include "host/ui/Widgets.h"
#include "preloader/AnimatedDisplays.h"
#include "preloader/SegmentsDisplay.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/Scratch.h"
#include "ui/MessageFormat.h"

namespace {
namespace display_panels_test {

namespace fs = std::filesystem;
using apptest::MainWindowFixture;

// The pane number each panel control carries in its controlId property; Panel, Bounds and the pane
// lookups all filter by it, so controls with the same number on another pane are never counted.
constexpr int kPane = 1001;

// Each test gets a shown window with the six shipped displays added and a plugin log in the
// scratch folder. The log's path is exported in an environment variable, and PreviewLoads counts
// the preview rebuilds from that log.
class DisplayPanelsTest : public MainWindowFixture {
 public:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddShippedDisplays({"Bars/classic-bar.swf", "Bars/slim-bar.swf", "Bars/segment-bar.swf", "Frames/dot-ring.swf",
                        "Segments/led-row.swf", "Segments/pop-segments.swf"});
    // setenv with a third argument of 1 overwrites any value already set; TearDown removes the
    // variable again.
    log_ = scratch_.Path("plugin.log");
    ::setenv("PLENWICK_TEST_PLUGIN_LOG", log_.c_str(), 1);
    MakeWindow();
    window_->Show(true);
  }
  void TearDown() override {
    ::unsetenv("PLENWICK_TEST_PLUGIN_LOG");
    // PickColor installs a responder that captures a fixed colour; resetting it here keeps that
    // answer away from the colour pickers of later tests.
    host::ui::SetColorResponder(nullptr);
    MainWindowFixture::TearDown();
  }

  PreloaderData& Project() { return window_->GetProject(); }
  // Picks the display's row in the palette, then forgets the history and the alerts so far.
  PreloaderDisplay* Choose(const QString& group, const QString& name) {
    // A failed pick is only an EXPECT, so this returns whatever display the project holds,
    // possibly null; callers ASSERT on the result.
    EXPECT_TRUE(apptest::PickInPalette(*window_, group, name)) << name.toStdString();
    window_->GetUndoHistory().Clear();
    scratch_.ClearAlerts();
    // Draining the log here drops the loads the pick itself caused, so the next PreviewLoads
    // counts only what the control under test rebuilt.
    PreviewLoads();
    return Project().GetDisplay();
  }
  // The live panel controls of that number (controls disposed of are gone first).
  std::vector<QWidget*> Panel(int number) {
    // A widget scheduled with deleteLater stays a child until its DeferredDelete event runs;
    // flushing first keeps a replaced display's panel from being counted next to the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::vector<QWidget*> found;
    for (QWidget* w : window_->GetWindowRef()->Widget()->findChildren<QWidget*>())
      if (w->property("controlId").toInt() == kPane && host::ui::SignatureOf(w) == uint32_t(number)) found.push_back(w);
    return found;
  }
  // Returns null unless exactly one control has the number, so a duplicated row fails here instead
  // of one copy being used silently.
  QWidget* One(int number) {
    std::vector<QWidget*> found = Panel(number);
    EXPECT_EQ(found.size(), 1u) << number;
    return found.size() == 1 ? found[0] : nullptr;
  }
  UiRect Bounds(int number) {
    std::shared_ptr<host::ui::Control> c = window_->GetWindowRef()->FindControl(uint32_t(number), kPane);
    // A missing control yields an empty rectangle, which shows up as failed position checks rather
    // than a crash.
    return c ? c->Bounds() : UiRect{};
  }
  void Type(int number, const char* text) {
    auto* edit = qobject_cast<QLineEdit*>(One(number));
    ASSERT_NE(edit, nullptr) << number;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromLatin1(text));
    // Return commits the field, so the project change, alert, undo step or preview load is checked
    // right after this call.
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // Clicks the colour button; the colour picker answers with the colour.
  void PickColor(int number, uint32_t color) {
    // The responder writes the colour into its out argument and returns true, so the click acts as
    // if that colour were chosen; the title and starting colour it receives are ignored.
    host::ui::SetColorResponder([color](const std::wstring&, uint32_t, uint32_t& chosen) {
      chosen = color;
      return true;
    });
    auto* button = qobject_cast<QAbstractButton*>(One(number));
    ASSERT_NE(button, nullptr) << number;
    button->click();
  }
  // The number of preview loads logged since the previous call; each call empties the count.
  int PreviewLoads() { return apptest::TakePreviewLoads(log_); }

  std::string log_;
};

// A row of a panel, from the panel pane's top left: a label at least `labelWidth` wide and as
// wide as its whole text, then its control `gap` to the right of it.
struct Row {
  int label, control;  // numbers
  // Offset of the row below the pane's top edge.
  int top;
  // The label must be at least labelWidth wide, while the gap and the control's width must match
  // exactly.
  int labelWidth, gap, controlWidth;
};

TEST_F(DisplayPanelsTest, EachTypeShowsItsRowsFromThePanelOrigin) {
  // Colour rows sit 24 apart with 50-wide labels, an 8 gap and 32-wide buttons. A row missing from
  // a type closes up: Pop Segments' count row is at 24, where LED Row's is at 48.
  const Row fg{10000, 10001, 0, 50, 8, 32};
  const Row bg{10002, 10003, 24, 50, 8, 32};
  const struct {
    const char* group;
    const char* name;
    std::vector<Row> rows;
  } cases[] = {
      {"Bars", "Classic Bar", {fg, bg}},
      {"Bars", "Slim Bar", {fg}},        // no background colour declared
      {"Bars", "Segment Bar", {}},       // no colours of its own
      {"Frames", "Dot Ring", {fg, bg}},  // colours handed to the artwork's scripts
      {"Segments",
       "LED Row",  // count, then the spacing the movie lets be set
       {fg, bg, {10006, 10007, 48, 90, 0, 40}, {10004, 10005, 72, 60, 0, 40}}},
      {"Segments", "Pop Segments", {fg, {10006, 10007, 24, 90, 0, 40}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(Choose(c.group, c.name), nullptr);
    // Every number from 10000 to 10007 is checked, so a surplus row fails as surely as a missing
    // one. Slim Bar, for instance, expects 10000 and 10001 once each and 10002 to 10007 not at
    // all.
    for (int number = 10000; number <= 10007; ++number) {
      bool expected = false;
      for (const Row& r : c.rows) expected = expected || r.label == number || r.control == number;
      EXPECT_EQ(Panel(number).size(), expected ? 1u : 0u) << number;
    }
    QCoreApplication::processEvents();  // the page's layout gives the pane its room
    std::shared_ptr<host::ui::Control> pane =
        window_->GetWindowRef()->FindControl(display_page::kDisplayTypePanel, kPane);
    ASSERT_TRUE(pane);
    const UiRect origin = pane->Bounds();
    for (const Row& r : c.rows) {
      SCOPED_TRACE(r.label);
      const UiRect label = Bounds(r.label), control = Bounds(r.control);
      auto* text = qobject_cast<QLabel*>(One(r.label));
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(label.left, origin.left);
      EXPECT_EQ(label.top, origin.top + r.top);
      EXPECT_EQ(label.Height(), 16);
      EXPECT_GE(label.Width(), r.labelWidth);
      // The label must also fit its whole text, so a long translation widens it past labelWidth
      // rather than clipping.
      EXPECT_GE(label.Width(), text->fontMetrics().horizontalAdvance(text->text()));
      // For a colour row with a label at 0 to 50, the button starts at 58; segment rows have a gap
      // of 0, so their field starts where the label ends.
      EXPECT_EQ(control.left, label.right + r.gap);
      EXPECT_EQ(control.top, label.top);
      EXPECT_EQ(control.Width(), r.controlWidth);
      EXPECT_EQ(control.Height(), 16);
      // The pane holds its rows.
      EXPECT_LE(control.right, origin.right);
      EXPECT_LE(control.bottom, origin.bottom);
    }
  }
  // The fields show the display's count and spacing.
  auto* segments = dynamic_cast<SegmentsDisplay*>(Choose("Segments", "LED Row"));
  ASSERT_NE(segments, nullptr);
  // The count field is 10007 and the spacing field 10005; each must show the plain decimal of the
  // stored value.
  EXPECT_EQ(qobject_cast<QLineEdit*>(One(10007))->text().toStdWString(), std::to_wstring(segments->GetMaxSegs()));
  EXPECT_EQ(qobject_cast<QLineEdit*>(One(10005))->text().toStdWString(), std::to_wstring(segments->GetHgap()));
}

struct PanelCase {
  const char* name;
  const char* group;
  const char* display;
  // act drives one control through the fixture; value renders the property it changes as text so
  // that before and after can be compared.
  std::function<void(DisplayPanelsTest&)> act;
  std::function<std::string(PreloaderDisplay&)> value;
};

std::string Colors(PreloaderDisplay& d) {
  // A reference dynamic_cast throws std::bad_cast when the display has no colour pair, failing the
  // case loudly.
  auto& pair = dynamic_cast<ColorPairDisplay&>(d);
  return std::to_string(pair.GetFgColor()) + "/" + std::to_string(pair.GetBgColor());
}

std::string Segments(PreloaderDisplay& d) {
  auto& s = dynamic_cast<SegmentsDisplay&>(d);
  // The stored width is part of the text, so a change of count that also moved the width would
  // still be seen.
  return std::to_string(s.GetMaxSegs()) + "/" + std::to_string(s.GetHgap()) + " w" + std::to_string(s.GetStoredWidth());
}

TEST_F(DisplayPanelsTest, EachPanelControlChangesTheProjectByOneUndoStep) {
  const std::vector<PanelCase> cases = {
      {"bar foreground", "Bars", "Classic Bar", [](DisplayPanelsTest& t) { t.PickColor(10001, 0x112233); }, Colors},
      {"bar background", "Bars", "Classic Bar", [](DisplayPanelsTest& t) { t.PickColor(10003, 0x445566); }, Colors},
      {"script foreground", "Frames", "Dot Ring", [](DisplayPanelsTest& t) { t.PickColor(10001, 0x0000FF); }, Colors},
      {"script background", "Frames", "Dot Ring", [](DisplayPanelsTest& t) { t.PickColor(10003, 0x808080); }, Colors},
      {"segment foreground", "Segments", "LED Row", [](DisplayPanelsTest& t) { t.PickColor(10001, 0x00FFFF); }, Colors},
      {"segment count", "Segments", "LED Row", [](DisplayPanelsTest& t) { t.Type(10007, "10"); }, Segments},
      {"segment spacing", "Segments", "LED Row", [](DisplayPanelsTest& t) { t.Type(10005, "4"); }, Segments},
      {"count without spacing", "Segments", "Pop Segments", [](DisplayPanelsTest& t) { t.Type(10007, "3"); }, Segments},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    PreloaderDisplay* display = Choose(c.group, c.display);
    ASSERT_NE(display, nullptr);
    const std::string before = c.value(*display);
    c.act(*this);
    const std::string after = c.value(*display);
    EXPECT_NE(after, before);
    EXPECT_TRUE(scratch_.Alerts().empty());
    // The edit must be exactly one undo step and trigger exactly one preview rebuild.
    EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
    EXPECT_EQ(PreviewLoads(), 1);
    ASSERT_TRUE(Command(commands::kUndo));
    EXPECT_EQ(c.value(*display), before);
    ASSERT_TRUE(Command(commands::kRedo));
    EXPECT_EQ(c.value(*display), after);
    // Redo replays the step without adding one, so the count is still 1.
    EXPECT_EQ(window_->GetUndoHistory().Count(), 1);
    // The same value again is no edit.
    window_->GetUndoHistory().Clear();
    PreviewLoads();
    // Acting again with the value already stored must record no step and rebuild nothing.
    c.act(*this);
    EXPECT_EQ(c.value(*display), after);
    EXPECT_EQ(window_->GetUndoHistory().Count(), 0);
    EXPECT_EQ(PreviewLoads(), 0);
  }
}

TEST_F(DisplayPanelsTest, MoreSegmentsKeepTheDisplaysWidth) {
  auto* segments = dynamic_cast<SegmentsDisplay*>(Choose("Segments", "LED Row"));
  ASSERT_NE(segments, nullptr);
  const int32_t width = segments->GetStoredWidth();
  const double scale = segments->GetXScale();
  // Types twice the current count, for instance 20 for 10.
  Type(10007, std::to_string(segments->GetMaxSegs() * 2).c_str());
  EXPECT_EQ(segments->GetStoredWidth(), width);
  // The width stays fixed while each segment narrows, which shows as a smaller horizontal scale.
  EXPECT_LT(segments->GetXScale(), scale);
}

TEST_F(DisplayPanelsTest, ARefusedCountOrSpacingIsExplainedAndChangesNothing) {
  auto* segments = dynamic_cast<SegmentsDisplay*>(Choose("Segments", "LED Row"));
  ASSERT_NE(segments, nullptr);
  // The spacing may be as low as one less than a segment's width: with a width of 6 the lowest gap
  // is -5, and -6 would place each segment on top of the next.
  const long long lowestGap = 1 - segments->GetSegWidth();
  const std::string tooNarrow = std::to_string(-segments->GetSegWidth());
  const struct {
    const char* name;
    int field;
    std::string typed;
    int text;
    long long minimum, maximum;
  } cases[] = {
      {"no segments", 10007, "0", 168, 1, 200},
      {"too many segments", 10007, "201", 168, 1, 200},
      {"segments on top of each other", 10005, tooNarrow, 169, lowestGap, 5000},
      {"too wide a gap", 10005, "5001", 169, lowestGap, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scratch_.ClearAlerts();
    window_->GetUndoHistory().Clear();
    PreviewLoads();
    const std::string before = Segments(*segments);
    // The field's text before typing; after a refusal the field must show it again.
    const QString shown = qobject_cast<QLineEdit*>(One(c.field))->text();
    Type(c.field, c.typed.c_str());
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
    std::wstring detail;
    const std::vector<ui::MessageArg> args = {c.minimum, c.maximum};
    // The expected detail is message c.text filled with the case's minimum and maximum, the same
    // formatting the alert is checked against.
    ASSERT_TRUE(ui::FormatMessage(apptest::Numbered(c.text), args, detail));
    EXPECT_EQ(scratch_.Alerts()[0].detail, detail);
    EXPECT_EQ(qobject_cast<QLineEdit*>(One(c.field))->text(), shown);
    EXPECT_EQ(Segments(*segments), before);
    EXPECT_EQ(window_->GetUndoHistory().Count(), 0);
    EXPECT_EQ(PreviewLoads(), 0);
  }
}

// A colour the file gives with bits above a colour's 24 is saved as the file gives it: the build
// takes its low 24 bits, and only a colour picked in its button replaces it.
TEST_F(DisplayPanelsTest, AColourFromTheFileIsKeptUntilAnotherIsPicked) {
  const std::string path = scratch_.Path("colours.plw");
  // 4294967295 is 0xFFFFFFFF and 16777216 is 0x1000000, so both colours carry bits above the low
  // 24.
  ASSERT_TRUE(testutil::WriteFile(path,
                                  "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n<preloader_data >\n"
                                  "<display enable=\"true\" name=\"Classic Bar\" fg_color=\"4294967295\" "
                                  "bg_color=\"16777216\" />\n</preloader_data>\n</plenwick>\n</xml>\n"));
  ASSERT_TRUE(window_->OpenDocument(Utf8ToWide(path)));
  const auto displayLine = [&path] {
    const std::string saved = testutil::ReadFile(path);
    const size_t at = saved.find("<display ");
    // Without a newline after the tag, find returns npos, and substr clamps the length to the end
    // of the file.
    return at == std::string::npos ? saved : saved.substr(at, saved.find('\n', at) - at);
  };
  scratch_.ClearAlerts();
  // The save writes back to the opened path, which is what displayLine reads.
  ASSERT_TRUE(Command(commands::kSave));
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_NE(displayLine().find(" fg_color=\"4294967295\" bg_color=\"16777216\" "), std::string::npos) << displayLine();

  PickColor(10001, 0x112233);
  ASSERT_TRUE(Command(commands::kSave));
  // 0x112233 is 1122867; only the picked foreground is replaced, and the background keeps its high
  // bit.
  EXPECT_NE(displayLine().find(" fg_color=\"1122867\" bg_color=\"16777216\" "), std::string::npos) << displayLine();
}

TEST_F(DisplayPanelsTest, AnotherDisplayTakesThePanelsPlaceAndTheDisplaySwitchDisablesIt) {
  ASSERT_NE(Choose("Segments", "LED Row"), nullptr);
  ASSERT_EQ(Panel(10007).size(), 1u);
  ASSERT_NE(Choose("Bars", "Slim Bar"), nullptr);
  // Slim Bar has neither a count nor a background row, but it does have its own foreground button.
  EXPECT_TRUE(Panel(10007).empty());
  EXPECT_TRUE(Panel(10003).empty());
  EXPECT_EQ(Panel(10001).size(), 1u);

  ASSERT_NE(Choose("Segments", "LED Row"), nullptr);
  auto* useDisplay =
      qobject_cast<QAbstractButton*>(apptest::WidgetOf(window_->GetWindowRef(), display_page::kUseDisplay, kPane));
  ASSERT_NE(useDisplay, nullptr);
  useDisplay->click();
  // Only the controls are checked; the labels' enabled state is not part of this test.
  for (int number : {10001, 10003, 10005, 10007}) EXPECT_FALSE(One(number)->isEnabled()) << number;
  useDisplay->click();
  for (int number : {10001, 10003, 10005, 10007}) EXPECT_TRUE(One(number)->isEnabled()) << number;
}

}  // namespace display_panels_test
}  // namespace
