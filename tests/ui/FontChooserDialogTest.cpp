// The font chooser and the font button, driven by clicks and keys on their real controls.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <vector>

#include "UiTestSupport.h"
#include "host/ui/Window.h"
#include "tests/support/TestFonts.h"
#include "ui/FontButton.h"
#include "ui/FontChooserDialog.h"
#include "ui/NibReference.h"

using host::ui::FourCC;
using uitest::WidgetOf;

namespace {

// The answers Run hands back. They share their codes with the OK and Cancel buttons' signatures,
// which Click also uses to find those buttons.
const uint32_t kOk = FourCC("ok  "), kCancel = FourCC("not!");

// Builds a font from family, style bits and size. The tests use it both for the font they pass in
// and for the values they expect back.
PlatformFont MakeFont(const wchar_t* name, uint16_t style, int size) {
  PlatformFont f;
  f.SetFontByName(name);
  f.SetStyleBits(style);
  f.SetSize(size);
  return f;
}

// The visible font chooser's window; null when none is shown.
host::ui::Window* ShownChooser() {
  // Only a visible window named FontChooser counts, so a chooser that Run has already hidden reads
  // as null; the tests rely on this to check that each run closes its window.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->objectName() == QLatin1String("FontChooser")) {
      if (auto window = host::ui::Window::FromWidget(w)) return window.get();
    }
  }
  return nullptr;
}

// The control with that signature, at index 0, as a tree view. It is null when no control has that
// signature or when the control isn't a QTreeView, since qobject_cast gives null on the wrong
// type.
QTreeView* List(host::ui::Window* w, const char (&sig)[5]) { return qobject_cast<QTreeView*>(WidgetOf(w, sig, 0)); }

// Reads column 0 of every row from the view's model, top to bottom. A missing list gives an empty
// list rather than a crash.
QStringList Rows(host::ui::Window* w, const char (&sig)[5]) {
  QStringList out;
  QTreeView* view = List(w, sig);
  if (view == nullptr) return out;
  for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, 0).data().toString();
  return out;
}

QString Field(host::ui::Window* w, const char (&sig)[5]) {
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(w, sig, 0));
  return edit != nullptr ? edit->text() : QStringLiteral("<none>");
}

// A click on the list's row that shows the text.
void ClickRow(host::ui::Window* w, const char (&sig)[5], const QString& text) {
  QTreeView* view = List(w, sig);
  ASSERT_NE(view, nullptr) << sig;
  for (int r = 0; r < view->model()->rowCount(); ++r) {
    const QModelIndex i = view->model()->index(r, 0);
    if (i.data().toString() != text) continue;
    // Scrolls the row into view first; otherwise visualRect could lie outside the viewport and the
    // click would land on nothing.
    view->scrollTo(i);
    // The column is wider than the list: click on the part that is shown.
    const QRect shown = view->visualRect(i).intersected(view->viewport()->rect());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, shown.center());
    return;
  }
  // Not a fatal assertion, so the rest of the act still runs (for example, its final click on
  // Cancel) and Run can return.
  ADD_FAILURE() << "no row " << text.toStdString() << " in " << sig;
}

void Click(host::ui::Window* w, const char (&sig)[5]) {
  QWidget* b = WidgetOf(w, sig, 0);
  ASSERT_NE(b, nullptr) << sig;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Replaces the size field's text by typing (an empty text only erases), then Return.
void TypeSize(host::ui::Window* w, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(WidgetOf(w, "eSiz", 0));
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  // Moves the cursor to the end without selecting, so the backspaces erase from the end.
  edit->end(false);
  // Eight backspaces clear any text of up to eight characters; a longer text would keep its first
  // characters.
  for (int i = 0; i < 8; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
  // Tab moves the focus off the field, so the typed size is taken without pressing Return. The
  // Return case below shows that Return would end the chooser with OK.
  QTest::keyClick(edit, Qt::Key_Tab);
}

// Runs `act` on the chooser's window once it is shown.
void WhenChooserShown(std::function<void(host::ui::Window*)> act) {
  // The act is queued before Run is called because Run does not return until the chooser ends; the
  // queued call finds the chooser once it is up.
  uitest::Soon(
      [act] {
        host::ui::Window* w = ShownChooser();
        // If no chooser is shown by then, the case fails instead of acting on a null window.
        if (w == nullptr) {
          ADD_FAILURE() << "no font chooser shown";
          return;
        }
        act(w);
      },
      50);
}

class FontChooserTest : public testing::Test {
 protected:
  // Stops the test unless the test fonts are in use, since the cases name families such as
  // FreeSerif and DejaVu Math TeX Gyre.
  void SetUp() override { ASSERT_TRUE(testfonts::UseTestFonts()); }
};

TEST_F(FontChooserTest, EachWayOfEndingGivesItsAnswerAndFont) {
  struct Case {
    const char* what;
    std::function<void(host::ui::Window*)> act;
    uint32_t result;
    const wchar_t* family;
    uint16_t style;
    int size;
  };
  // The choice every case below makes before ending: FreeSerif, Bold Italic, 24, which reads back
  // as style bits 3 and size 24.
  auto pick = [](host::ui::Window* w) {
    ClickRow(w, "lFnt", QStringLiteral("FreeSerif"));
    ClickRow(w, "lStl", QStringLiteral("Bold Italic"));
    ClickRow(w, "lSiz", QStringLiteral("24"));
  };
  // Ways that end as Cancel expect the font passed in (DejaVu Sans, 0, 12) unchanged. The empty
  // and zero typed sizes end with OK but still leave the size at 12.
  const Case cases[] = {
      {"OK", [&](host::ui::Window* w) { pick(w), Click(w, "ok  "); }, kOk, L"FreeSerif", 3, 24},
      {"Cancel", [&](host::ui::Window* w) { pick(w), Click(w, "not!"); }, kCancel, L"DejaVu Sans", 0, 12},
      {"Apply then Cancel",
       [&](host::ui::Window* w) {
         pick(w);
         // Apply writes FreeSerif Bold Italic 24 into the caller's font at once. The later click
         // on size 9 is dropped by Cancel, so the result is Cancel with the applied font.
         Click(w, "aply");
         ClickRow(w, "lSiz", QStringLiteral("9"));
         Click(w, "not!");
       },
       kCancel, L"FreeSerif", 3, 24},
      {"closed", [&](host::ui::Window* w) { pick(w), w->Widget()->close(); }, kCancel, L"DejaVu Sans", 0, 12},
      {"Return", [&](host::ui::Window* w) { pick(w), QTest::keyClick(WidgetOf(w, "eSiz", 0), Qt::Key_Return); }, kOk,
       L"FreeSerif", 3, 24},
      {"Escape", [&](host::ui::Window* w) { pick(w), QTest::keyClick(WidgetOf(w, "eSiz", 0), Qt::Key_Escape); },
       kCancel, L"DejaVu Sans", 0, 12},
      {"typed size",
       [&](host::ui::Window* w) {
         // Only the family changes here, so the style stays 0 while the typed 17 becomes the size.
         ClickRow(w, "lFnt", QStringLiteral("DejaVu Serif"));
         TypeSize(w, QStringLiteral("17"));
         Click(w, "ok  ");
       },
       kOk, L"DejaVu Serif", 0, 17},
      {"empty size", [&](host::ui::Window* w) { TypeSize(w, QString()), Click(w, "ok  "); }, kOk, L"DejaVu Sans", 0,
       12},
      {"zero size", [&](host::ui::Window* w) { TypeSize(w, QStringLiteral("0")), Click(w, "ok  "); }, kOk,
       L"DejaVu Sans", 0, 12},
  };
  // Each case gets a fresh font and a fresh dialog, so no choice carries over from the case
  // before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlatformFont font = MakeFont(L"DejaVu Sans", 0, 12);
    WhenChooserShown(c.act);
    FontChooserDialog chooser;
    // Run changes the font it is given in place; the checks below read the answer from that same
    // object.
    EXPECT_EQ(uint32_t(chooser.Run(font, nullptr, nullptr)), c.result);
    EXPECT_EQ(font.GetName(), c.family);
    EXPECT_EQ(font.GetStyleBits(), c.style);
    EXPECT_EQ(font.GetSize(), c.size);
    // Whatever the way of ending, no visible chooser is left behind.
    EXPECT_EQ(ShownChooser(), nullptr);
  }
}

TEST_F(FontChooserTest, ShowsTheFontItIsGivenAndFollowsTheSelection) {
  struct Case {
    PlatformFont font;
    QString family, typeface, size, sizeRow;
  };
  // For 15 the expected size row is empty: the size field shows 15, but no row is selected. This
  // holds because the code below records a row only when exactly one is selected.
  const Case cases[] = {
      // A generic name is shown as the family it stands for.
      {MakeFont(L"Sans", 0, 12), "DejaVu Sans", "Regular", "12", "12"},
      {MakeFont(L"FreeSerif", 3, 36), "FreeSerif", "Bold Italic", "36", "36"},
      {MakeFont(L"DejaVu Sans Mono", 2, 15), "DejaVu Sans Mono", "Italic", "15", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family.toStdString());
    PlatformFont font = c.font;
    QString family, typeface, size, sizeRow, sample;
    QStringList typefaces, onlyRegular;
    WhenChooserShown([&](host::ui::Window* w) {
      family = Field(w, "eFnt");
      typeface = Field(w, "eStl");
      size = Field(w, "eSiz");
      // A row is recorded only when exactly one is selected, so no selection and more than one
      // both leave sizeRow empty.
      const QModelIndexList selected = List(w, "lSiz")->selectionModel()->selectedRows();
      if (selected.size() == 1) sizeRow = selected[0].data().toString();
      typefaces = Rows(w, "lStl");
      // A family with only its regular face.
      ClickRow(w, "lFnt", QStringLiteral("DejaVu Math TeX Gyre"));
      onlyRegular = Rows(w, "lStl");
      // The sample is read after the family click, so it checks that the preview follows the newly
      // selected family.
      if (auto* label = qobject_cast<QLabel*>(WidgetOf(w, "tPrv", 0))) sample = label->font().family();
      Click(w, "not!");
    });
    FontChooserDialog chooser;
    EXPECT_EQ(uint32_t(chooser.Run(font, nullptr, nullptr)), kCancel);
    EXPECT_EQ(family, c.family);
    EXPECT_EQ(typeface, c.typeface);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(sizeRow, c.sizeRow);
    // All three given families list the same four faces, in this order.
    EXPECT_EQ(typefaces, (QStringList{"Regular", "Bold", "Italic", "Bold Italic"}));
    EXPECT_EQ(onlyRegular, QStringList{"Regular"});
    EXPECT_EQ(sample, QStringLiteral("DejaVu Math TeX Gyre"));
    // Cancel leaves the passed font equal to the one given, even though a family was clicked in
    // the chooser.
    EXPECT_TRUE(font.Equals(c.font));
  }
}

// The three lists show their rows without a horizontal scroll bar, at the size the chooser
// opens with and at its smallest; the family and typeface fields above them are read-only
// text, not greyed-out controls.
TEST_F(FontChooserTest, ListsFitTheirWidthAndTheNameFieldsAreReadOnlyText) {
  for (const bool smallest : {false, true}) {
    SCOPED_TRACE(smallest ? "smallest" : "as opened");
    PlatformFont font = MakeFont(L"DejaVu Sans", 0, 12);
    std::vector<std::string> barred;
    std::vector<std::string> fields;
    WhenChooserShown([&](host::ui::Window* w) {
      if (smallest) {
        // Asks for a 1 by 1 window. The window then takes its smallest size (the next test shows
        // the size never drops below the minimum), and FlushBoundsChange applies that size now.
        w->Resize(1, 1);
        w->FlushBoundsChange();
      }
      // Lets layout and scroll bar visibility settle before they are checked.
      QApplication::processEvents();
      const char lists[][5] = {"lFnt", "lStl", "lSiz"}, names[][5] = {"eFnt", "eStl"};
      for (const auto& sig : lists) {
        QTreeView* view = List(w, sig);
        // A list is flagged if it is missing, if its bar shows, or if its header is wider than its
        // viewport. The last check catches overflow even when the bar is not shown.
        if (view == nullptr || view->horizontalScrollBar()->isVisible() ||
            view->header()->length() > view->viewport()->width())
          barred.push_back(sig);
      }
      for (const auto& sig : names) {
        auto* edit = qobject_cast<QLineEdit*>(WidgetOf(w, sig, 0));
        if (edit == nullptr) {
          fields.push_back(std::string(sig) + " missing");
          continue;
        }
        // Each failing property is recorded separately, so one message names every problem.
        if (!edit->isEnabled()) fields.push_back(std::string(sig) + " disabled");
        if (!edit->isReadOnly()) fields.push_back(std::string(sig) + " editable");
        if (edit->text().isEmpty()) fields.push_back(std::string(sig) + " empty");
      }
      Click(w, "not!");
    });
    FontChooserDialog chooser;
    EXPECT_EQ(uint32_t(chooser.Run(font, nullptr, nullptr)), kCancel);
    EXPECT_TRUE(barred.empty()) << "with a horizontal scroll bar: " << testing::PrintToString(barred);
    EXPECT_TRUE(fields.empty()) << testing::PrintToString(fields);
  }
}

TEST_F(FontChooserTest, ApplyingWithNoFamilySelectedKeepsTheFamilyAndMakesItPlain) {
  // A family that the test fonts don't include, with bold and underline bits and size 20.
  PlatformFont font = MakeFont(L"Not A Font Anywhere", PlatformFont::kBold | PlatformFont::kUnderline, 20);
  FontChooserDialog chooser;
  // Creates the chooser modeless instead of calling Run, so SelectFont and ApplyToFont can be
  // called directly, with no event loop waiting for an answer.
  ASSERT_TRUE(chooser.CreateModeless(GetMainNib(), L"IDD_FONT_CHOOSER", nullptr, 0));
  chooser.SelectFont(font);
  // With no family row matching the name, applying keeps the name and the size 20 but clears every
  // style bit, underline included.
  chooser.ApplyToFont(font);
  EXPECT_EQ(font.GetName(), L"Not A Font Anywhere");
  EXPECT_EQ(font.GetStyleBits(), 0);
  EXPECT_EQ(font.GetSize(), 20);
  chooser.Destroy();
  uitest::Flush();
}

TEST_F(FontChooserTest, ControlsFollowTheWindowSizeAndTheRectangleIsKept) {
  struct Seen {
    QSize window, minimum;
    QRect family, typeface, ok, sample;
  };
  // The second size is larger than the first both ways and the third is narrower; the last is
  // short enough to test the minimum size.
  const QSize sizes[] = {{620, 320}, {700, 360}, {350, 290}, {480, 140}};
  std::vector<Seen> seen;
  for (const QSize& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    PlatformFont font = MakeFont(L"DejaVu Sans", 0, 12);
    // UiRect holds left, top, right and bottom, so 620 by 320 gives {150, 120, 770, 440}.
    const UiRect given{150, 120, 150 + size.width(), 120 + size.height()};
    Seen s;
    WhenChooserShown([&](host::ui::Window* w) {
      w->FlushBoundsChange();
      QWidget* root = w->Widget();
      s.window = root->size();
      s.minimum = root->minimumSize();
      s.family = WidgetOf(w, "lFnt", 0)->geometry();
      s.typeface = WidgetOf(w, "lStl", 0)->geometry();
      s.ok = WidgetOf(w, "ok  ", 0)->geometry();
      QWidget* sample = WidgetOf(w, "tPrv", 0);
      // The sample is measured in the root's coordinates through mapTo, since its geometry is
      // relative to its own parent.
      s.sample = QRect(sample->mapTo(root, QPoint(0, 0)), sample->size());
      // Moves the window before cancelling; the check on GetWindowRect then shows that Cancel
      // still reports where the window was.
      w->MoveTo(210, 190);
      Click(w, "not!");
    });
    FontChooserDialog chooser;
    EXPECT_EQ(uint32_t(chooser.Run(font, nullptr, &given)), kCancel);
    // The window takes the size asked for, but never less than shows every control.
    EXPECT_EQ(s.window, size.expandedTo(s.minimum));
    // The buttons keep to the right edge, the sample to the bottom, the lists side by side.
    EXPECT_GE(s.ok.right(), s.window.width() - 24);
    EXPECT_GE(s.sample.bottom(), s.window.height() - 24);
    EXPECT_LT(s.family.right(), s.typeface.left());
    EXPECT_LT(s.typeface.right(), s.ok.left());
    // The rectangle comes from the moved position and the size actually shown, not from the
    // rectangle given to Run.
    EXPECT_EQ(chooser.GetWindowRect(), (UiRect{210, 190, 210 + s.window.width(), 190 + s.window.height()}));
    seen.push_back(s);
  }
  // A larger window gives the lists more room; a smaller one takes it from them.
  EXPECT_GT(seen[1].family.width(), seen[0].family.width());
  EXPECT_GT(seen[1].family.height(), seen[0].family.height());
  EXPECT_LT(seen[2].family.width(), seen[0].family.width());
}

// The font button in a window of its own, with what its window and its callback saw.
class FontButtonWindow : public DialogWindow {
 public:
  // Puts the button at {20, 20, 260, 44} with command code fBtn, which OnCommand counts.
  bool OnInitDialog() override { return button.Create(*this, int(FourCC("fBtn")), UiRect{20, 20, 260, 44}, L""); }
  bool OnCommand(uint32_t command, UiEvent&) override {
    if (command == FourCC("fBtn")) ++clicksSeen;
    return false;
  }
  // The button calls this with the window it was built with (this, set below), counting each call
  // and keeping the last font.
  static void Changed(const PlatformFont& font, void* self) {
    auto* w = static_cast<FontButtonWindow*>(self);
    ++w->changes;
    w->lastFont = font;
  }
  FontButton button{&FontButtonWindow::Changed, this};
  int clicksSeen = 0;
  int changes = 0;
  PlatformFont lastFont;
};

void ClickButton(FontButton& button) {
  QWidget* b = button.GetControlRef()->Widget();
  QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

TEST_F(FontChooserTest, FontButtonTitleNamesTheFont) {
  struct Case {
    const wchar_t* name;
    uint16_t style;
    int size;
    const wchar_t* title;
  };
  // The title is family, face and size with "pt". "100% Sans" checks that a percent sign in the
  // name comes out as it is.
  const Case cases[] = {
      {L"DejaVu Sans", 0, 12, L"DejaVu Sans Regular 12 pt"},
      {L"DejaVu Sans", 1, 14, L"DejaVu Sans Bold 14 pt"},
      {L"100% Sans", 3, 9, L"100% Sans Bold Italic 9 pt"},
  };
  for (const Case& c : cases) {
    FontButtonWindow w;
    ASSERT_TRUE(w.CreateNew(0, 0, 300, 80, DialogWindow::kShowAtOnce, nullptr));
    // Setting the font from code leaves changes at 0, so the callback is not called for it.
    w.button.SetPlatformFont(MakeFont(c.name, c.style, c.size), true);
    EXPECT_EQ(w.button.GetTitle(), c.title);
    EXPECT_EQ(w.changes, 0);
  }
}

TEST_F(FontChooserTest, FontButtonClickRunsTheChooser) {
  struct Case {
    const char* what;
    std::function<void(host::ui::Window*)> act;
    const wchar_t* title;
    int changes;
  };
  const Case cases[] = {
      {"OK",
       [](host::ui::Window* c) {
         ClickRow(c, "lFnt", QStringLiteral("FreeSerif"));
         ClickRow(c, "lStl", QStringLiteral("Bold"));
         ClickRow(c, "lSiz", QStringLiteral("18"));
         c->MoveTo(230, 140);
         Click(c, "ok  ");
       },
       L"FreeSerif Bold 18 pt", 1},
      {"Cancel",
       [](host::ui::Window* c) {
         ClickRow(c, "lFnt", QStringLiteral("FreeSerif"));
         c->MoveTo(230, 140);
         Click(c, "not!");
       },
       L"DejaVu Sans Regular 12 pt", 0},
      {"Apply, Cancel",
       [](host::ui::Window* c) {
         ClickRow(c, "lSiz", QStringLiteral("48"));
         Click(c, "aply");
         c->MoveTo(230, 140);
         Click(c, "not!");
       },
       L"DejaVu Sans Regular 48 pt", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FontButtonWindow w;
    ASSERT_TRUE(w.CreateNew(0, 0, 300, 80, DialogWindow::kShowAtOnce, nullptr));
    w.button.SetPlatformFont(MakeFont(L"DejaVu Sans", 0, 12), true);
    // Before any run, the button's chooser rectangle is 500 by 320, starting at 400, 400.
    EXPECT_EQ(w.button.GetChooserRect(), (UiRect{400, 400, 900, 720}));
    WhenChooserShown(c.act);
    // Returns only after the queued act has ended the chooser.
    ClickButton(w.button);
    EXPECT_EQ(w.button.GetTitle(), c.title);
    // OK and Apply each call the callback once. Cancel after Apply keeps the applied 48 pt and
    // adds no call.
    EXPECT_EQ(w.changes, c.changes);
    if (c.changes > 0) {
      EXPECT_TRUE(w.lastFont.Equals(w.button.GetPlatformFont()));
    }
    EXPECT_EQ(w.clicksSeen, 1);  // the window still sees the click
    // The chooser opens next where it was last, whatever its answer (at least as wide as it
    // was asked to be; wider when the longest family name needs it).
    const UiRect last = w.button.GetChooserRect();
    // Every act moves the chooser to 230, 140 before ending, so the button keeps that position
    // even after Cancel.
    EXPECT_EQ(last.left, 230);
    EXPECT_EQ(last.top, 140);
    EXPECT_GE(last.Width(), 500);
    EXPECT_EQ(last.Height(), 320);
  }
}

TEST_F(FontChooserTest, FontButtonWithTheChooserOffLeavesClicksToTheWindow) {
  int asked = 0;
  // Stands in for the dialog: each request is counted, the size is set to 30 and OK is returned.
  SetFontChooserResponder([&](PlatformFont& font) {
    ++asked;
    font.SetSize(30);
    return kOk;
  });
  FontButtonWindow w;
  ASSERT_TRUE(w.CreateNew(0, 0, 300, 80, DialogWindow::kShowAtOnce, nullptr));
  // With the chooser off, the click reaches the window, but the responder is never asked.
  w.button.SetChooserEnabled(false);
  ClickButton(w.button);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(w.clicksSeen, 1);
  w.button.SetChooserEnabled(true);
  // Turned back on, one click asks the responder once, still reaches the window, and calls the
  // change callback once with size 30.
  ClickButton(w.button);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(w.clicksSeen, 2);
  EXPECT_EQ(w.changes, 1);
  EXPECT_EQ(w.button.GetPlatformFont().GetSize(), 30);
  // Clears the responder so that later tests get the real chooser.
  SetFontChooserResponder(nullptr);
}

}  // namespace
