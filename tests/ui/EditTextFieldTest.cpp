// Edit fields: typed keys filtered by the input mode, pasted text held to the same rules,
// commits on Return, Enter and Tab, and the text as numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "host/ui/Alert.h"
#include "tests/support/UserLocale.h"
#include "ui/EditTextField.h"

using host::ui::FourCC;
using uitest::TestNib;

namespace {

class FieldWindow : public DialogWindow {
 public:
  std::vector<std::pair<ControlRef, ControlRef>> changes;
  bool OnInitDialog() override { return true; }
  bool OnControlChange(ControlRef hit, ControlRef previous) override {
    changes.emplace_back(hit, previous);
    return false;
  }
};

int g_commits = 0;
uint32_t g_commitValue = 0;
void CountCommit(EditTextField*, uint32_t value) {
  ++g_commits;
  g_commitValue = value;
}

class EditField : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window.CreateModeless(TestNib(), L"IDD_TOOLKIT_TEST", nullptr, 7));
    window.Show(true);
    ASSERT_TRUE(window.AttachControl(FourCC("edt1"), field));
    edit = static_cast<QLineEdit*>(field.GetControlRef()->Widget());
    g_commits = 0;
  }
  void TearDown() override {
    window.Destroy();
    uitest::Flush();
  }
  FieldWindow window;
  EditTextField field;
  QLineEdit* edit = nullptr;
};

// Each row: the mode, the text and selection before, the keys typed, the text after.
TEST_F(EditField, InputModesFilterTypedKeys) {
  struct Case {
    int mode;
    const char* before;
    int selStart, selEnd;  // -1: cursor at the end
    const char* typed;
    const char* after;
  };
  const std::vector<Case> cases = {
      {0, "", -1, -1, "a1._-x", "a1._-x"},
      {2, "", -1, -1, "ab1c_", "abc"},
      {3, "", -1, -1, "-12x3", "-123"},
      {4, "", -1, -1, "1a2-3", "12-3"},      // a sign reaches the text, to be refused with the reason
      {5, "", -1, -1, "-1.2x.3", "-1.2.3"},  // separators reach the text, to be refused whole
      {6, "1.5", -1, -1, ",7", "1.5,7"},
      {4, "", -1, -1, "12,5", "12,5"},     // a fraction in a whole number is
                                           // refused, not read as 125
      {6, "", -1, -1, "-1e-3+", "-1e-3"},  // a plus follows an exponent's letter only
      {4, "", -1, -1, "1e+3", "1e+3"},     // an exponent in a whole number is refused, not read as 13
      {5, "", -1, -1, "+2E+5", "2E+5"},
      {7, "", -1, -1, "1", ""},  // no digit first
      {7, "", -1, -1, "_1a", "_1a"},
      {7, "ab", 0, 0, "9", "ab"},
      {7, "ab", 2, 2, "9", "ab9"},
  };
  for (const Case& c : cases) {
    field.SetInputMode(c.mode);
    field.SetText(Utf8ToWide(c.before), false);
    // A text set shows its start; the keys are typed at its end unless a place is given.
    edit->end(false);
    if (c.selStart >= 0) field.GetControlRef()->SetSelection(c.selStart, c.selEnd);
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text().toStdString(), c.after) << "mode " << c.mode << " typing " << c.typed;
  }
}

TEST_F(EditField, EditingKeysPassInEveryMode) {
  field.SetInputMode(EditTextField::kInteger);
  field.SetText(L"1234", false);
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClick(edit, Qt::Key_Left);
  QTest::keyClick(edit, Qt::Key_Left);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClick(edit, Qt::Key_Right);
  QTest::keyClicks(edit, "x9");
  EXPECT_EQ(edit->text(), QString("139"));
}

// Text that reaches the field by pasting obeys the mode as typed text does.
TEST_F(EditField, PastedTextObeysTheMode) {
  field.SetInputMode(EditTextField::kReal);
  field.SetText(L"1", false);
  edit->setCursorPosition(1);
  QApplication::clipboard()->setText("2.5x");
  edit->paste();
  EXPECT_EQ(edit->text(), QString("1"));
  QApplication::clipboard()->setText("2.5");
  edit->paste();
  EXPECT_EQ(edit->text(), QString("12.5"));
  field.SetInputMode(EditTextField::kIdentifier);
  field.SetText(L"", false);
  edit->insert("9lives");
  EXPECT_EQ(edit->text(), QString(""));
  field.SetInputMode(EditTextField::kAnything);
  edit->insert("9 lives");
  EXPECT_EQ(edit->text(), QString("9 lives"));
}

TEST_F(EditField, ReturnCommitsAndIsKeptFromTheFieldUnlessPassed) {
  QSignalSpy returned(edit, &QLineEdit::returnPressed);
  field.SetCommitCallback(&CountCommit, 77);
  field.SetText(L"12", false);
  edit->end(false);
  QTest::keyClicks(edit, "3");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClicks(edit, "4");
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(g_commits, 2);
  EXPECT_EQ(g_commitValue, 77u);
  EXPECT_EQ(returned.count(), 0);
  EXPECT_EQ(edit->text(), QString("1234"));
  field.SetPassCommitKeys(true);
  QTest::keyClicks(edit, "5");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(g_commits, 3);
  EXPECT_EQ(returned.count(), 1);
  field.SetInputMode(EditTextField::kInteger);  // the mode still refuses the key
  QTest::keyClicks(edit, "6");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(g_commits, 4);
  EXPECT_EQ(returned.count(), 1);
}

// A text as the program showed it commits nothing, whatever key leaves it: Return, Enter, Tab,
// Return again after a commit, or a text typed back to what was shown. Only another text is
// told, once.
TEST_F(EditField, ATextAsShownCommitsNothing) {
  field.SetCommitCallback(&CountCommit, 1);
  field.SetInputMode(EditTextField::kReal);
  QApplication::setActiveWindow(window.GetWindowRef()->Widget());
  field.SetText(L"29.96875", false);
  EXPECT_FALSE(field.Edited());
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Enter);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(g_commits, 0);
  // Typed away and back.
  edit->setFocus();
  edit->end(false);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_TRUE(field.Edited());
  QTest::keyClicks(edit, "5");
  EXPECT_FALSE(field.Edited());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(g_commits, 0);
  // Another text is told once; the text taken is then the one shown.
  edit->selectAll();
  QTest::keyClicks(edit, "29");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(g_commits, 1);
  EXPECT_FALSE(field.Edited());
  edit->selectAll();
  QTest::keyClicks(edit, "29.96875");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(g_commits, 2);
}

TEST_F(EditField, TabAndShiftTabCommitAndStillMoveTheFocus) {
  field.SetCommitCallback(&CountCommit, 1);
  field.SetInputMode(EditTextField::kInteger);
  QWidget* top = window.GetWindowRef()->Widget();
  QApplication::setActiveWindow(top);
  edit->setFocus();
  ASSERT_TRUE(edit->hasFocus());
  QTest::keyClicks(edit, "1");
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(g_commits, 1);
  EXPECT_FALSE(edit->hasFocus());
  edit->setFocus();
  QTest::keyClicks(edit, "2");
  QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(g_commits, 2);
  EXPECT_FALSE(edit->hasFocus());
}

TEST_F(EditField, CommitsCanNotifyTheWindow) {
  field.SetCommitNotifiesWindow(&window);
  QTest::keyClicks(edit, "x");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(window.changes.size(), 1u);
  EXPECT_EQ(window.changes[0].first, nullptr);
  EXPECT_EQ(window.changes[0].second, field.GetControlRef());
}

// A field of several lines: Return commits and, passed on, starts a new line; Tab commits
// and moves on instead of going into the text; the mode still filters what is typed.
TEST_F(EditField, AFieldOfSeveralLinesTakesLineBreaks) {
  EditTextField lines;
  ASSERT_TRUE(window.AttachControl(FourCC("edt2"), lines));
  auto* text = qobject_cast<QPlainTextEdit*>(lines.GetControlRef()->Widget());
  ASSERT_NE(text, nullptr);
  lines.SetCommitNotifiesWindow(&window);
  lines.SetPassCommitKeys(true);
  QWidget* top = window.GetWindowRef()->Widget();
  QApplication::setActiveWindow(top);
  text->setFocus();
  QTest::keyClicks(text, "one");
  QTest::keyClick(text, Qt::Key_Return);
  QTest::keyClicks(text, "two");
  EXPECT_EQ(lines.GetTextString(), L"one\ntwo");
  ASSERT_EQ(window.changes.size(), 1u);
  EXPECT_EQ(window.changes[0].second, lines.GetControlRef());
  QTest::keyClick(text, Qt::Key_Tab);
  EXPECT_EQ(window.changes.size(), 2u);
  EXPECT_EQ(lines.GetTextString(), L"one\ntwo");
  EXPECT_FALSE(text->hasFocus());

  ASSERT_TRUE(lines.SetText(L"a\nb\nc", false));
  EXPECT_EQ(text->toPlainText(), QString("a\nb\nc"));
  EXPECT_EQ(lines.GetTextString(), L"a\nb\nc");
  lines.SetInputMode(EditTextField::kInteger);
  lines.SetText(L"", false);
  text->setFocus();
  QTest::keyClicks(text, "4x2");
  EXPECT_EQ(lines.GetTextString(), L"42");
}

TEST_F(EditField, NumbersInAndOut) {
  struct Case {
    double value;
    int width, precision;
    const wchar_t* text;
  };
  for (const Case& c : {Case{3.14159, 0, 2, L"3.14"}, Case{2.5, 0, 0, L"2.500000"}, Case{1.5, 6, 2, L"  1.50"},
                        Case{2.5, 4, 0, L"   2"}, Case{-0.125, 0, 3, L"-0.125"}}) {
    EXPECT_TRUE(field.SetReal(c.value, c.width, c.precision, true));
    EXPECT_EQ(field.GetTextString(), c.text) << c.value;
  }
  field.SetText(L"2.75", false);
  EXPECT_DOUBLE_EQ(field.GetReal(), 2.75);
  EXPECT_TRUE(field.SetInt(-42, false));
  EXPECT_EQ(field.GetInt(), -42);
  field.Clear(true);
  EXPECT_EQ(field.GetInt(), 0);
  EXPECT_DOUBLE_EQ(field.GetReal(), 0.0);
  const unsigned char pascal[] = {4, 'C', 'a', 'f', 0x8E};  // Mac Roman é
  EXPECT_TRUE(field.SetPascalText(pascal, false));
  EXPECT_EQ(field.GetTextString(), L"Café");
}

// Typed strings in each number mode under a German and the C locale: every character typed
// stays in view; what reads is committed with its value and shown back with the locale's
// separator, what does not is refused with a message and never committed.
TEST_F(EditField, NumbersReadTheUsersSeparatorAndThePointAndRefuseTheRest) {
  struct Case {
    const char* locale;
    int mode;
    const char* typed;
    bool reads;
    double value;
  };
  const std::vector<Case> cases = {
      {"de_DE.UTF-8", EditTextField::kReal, "1,5", true, 1.5},
      {"de_DE.UTF-8", EditTextField::kReal, "1.5", true, 1.5},
      {"de_DE.UTF-8", EditTextField::kReal, "0,5", true, 0.5},
      {"de_DE.UTF-8", EditTextField::kReal, ",25", true, 0.25},
      {"de_DE.UTF-8", EditTextField::kReal, "2,", true, 2},
      {"de_DE.UTF-8", EditTextField::kSignedReal, "-12,5", true, -12.5},
      {"de_DE.UTF-8", EditTextField::kReal, "1.234,5", false, 0},
      {"de_DE.UTF-8", EditTextField::kReal, "1,2,3", false, 0},
      {"de_DE.UTF-8", EditTextField::kReal, ",", false, 0},
      {"de_DE.UTF-8", EditTextField::kSignedReal, "1-2", false, 0},
      {"de_DE.UTF-8", EditTextField::kInteger, "12,5", false, 0},
      {"de_DE.UTF-8", EditTextField::kInteger, "12.5", false, 0},
      {"de_DE.UTF-8", EditTextField::kInteger, "125", true, 125},
      {"de_DE.UTF-8", EditTextField::kSignedInteger, "-40", true, -40},
      {"C.UTF-8", EditTextField::kReal, "1.5", true, 1.5},
      {"C.UTF-8", EditTextField::kReal, "1,5", false, 0},
      {"C.UTF-8", EditTextField::kSignedReal, "-0.5", true, -0.5},
      {"C.UTF-8", EditTextField::kInteger, "12,5", false, 0},
      {"C.UTF-8", EditTextField::kSignedInteger, "--1", false, 0},
      {"C.UTF-8", EditTextField::kInteger, "", true, 0},
      // Exponents, in either real mode and either locale; the sign after the letter only.
      {"C.UTF-8", EditTextField::kReal, "1e-3", true, 0.001},
      {"C.UTF-8", EditTextField::kSignedReal, "-2.5E+2", true, -250},
      {"de_DE.UTF-8", EditTextField::kReal, "1,5e3", true, 1500},
      {"de_DE.UTF-8", EditTextField::kSignedReal, "-4e-1", true, -0.4},
      {"C.UTF-8", EditTextField::kReal, "1e", false, 0},
      {"C.UTF-8", EditTextField::kReal, "e3", false, 0},
      {"C.UTF-8", EditTextField::kReal, "1e3e2", false, 0},
      {"C.UTF-8", EditTextField::kReal, "1e2.5", false, 0},
      {"C.UTF-8", EditTextField::kSignedReal, "1e-", false, 0},
      {"C.UTF-8", EditTextField::kReal, "1e999", false, 0},  // no infinity
      {"C.UTF-8", EditTextField::kInteger, "1e3", false, 0},
      {"C.UTF-8", EditTextField::kInteger, "-5", false, 0},
      {"C.UTF-8", EditTextField::kInteger, "-0", true, 0},
  };
  int alerts = 0;
  std::wstring detail;
  host::ui::SetAlertResponder([&](const host::ui::AlertSpec& spec, host::ui::Window*) {
    ++alerts;
    detail = spec.detail;
    return 1;
  });
  field.SetCommitCallback(&CountCommit, 1);
  for (const Case& c : cases) {
    testsupport::UserLocale locale(c.locale);
    const std::string row = std::string(c.locale) + " mode " + std::to_string(c.mode) + " typing " + c.typed;
    field.SetInputMode(c.mode);
    field.SetText(L"", false);
    g_commits = 0;
    alerts = 0;
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text().toStdString(), c.typed) << row;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(field.ReadsAsNumber(), c.reads) << row;
    // Nothing typed is no edit.
    EXPECT_EQ(g_commits, c.reads && *c.typed != 0 ? 1 : 0) << row;
    EXPECT_EQ(alerts, c.reads ? 0 : 1) << row;
    if (c.reads) {
      EXPECT_DOUBLE_EQ(field.GetReal(), c.value) << row;
    } else {
      EXPECT_NE(detail.find(Utf8ToWide(c.typed)), std::wstring::npos) << row;
    }
  }
  host::ui::SetAlertResponder(nullptr);

  // Shown back as the locale writes it.
  {
    testsupport::UserLocale german("de_DE.UTF-8");
    EXPECT_TRUE(field.SetReal(12.5, 0, 1, false));
    EXPECT_EQ(field.GetTextString(), L"12,5");
    EXPECT_EQ(EditTextField::LocalNumberText(L"-0.25"), L"-0,25");
  }
  testsupport::UserLocale plain("C.UTF-8");
  EXPECT_TRUE(field.SetReal(12.5, 0, 1, false));
  EXPECT_EQ(field.GetTextString(), L"12.5");
}

// What a number field cannot take is refused with the reason, the text kept whole in view: a
// sign or an exponent in a whole number, a number below zero where the mode has none, one too
// large for the mode (past int32 in a whole number, past the largest double in a real) or too
// near zero to hold. A number however long is read whole.
TEST_F(EditField, NumbersAFieldCannotTakeAreRefusedWithTheReason) {
  struct Case {
    int mode;
    const char* typed;
    const char* says;  // a part of the detail, after the text quoted
  };
  const std::string longNumber = "1" + std::string(299, '0');
  const std::string tooLong = "1" + std::string(309, '0');
  const std::vector<Case> cases = {
      {EditTextField::kInteger, "-5", "is below zero"},
      {EditTextField::kInteger, "1e3", "cannot be read as a whole number"},
      {EditTextField::kSignedInteger, "2E+2", "cannot be read as a whole number"},
      {EditTextField::kInteger, "2147483648", "is too large a number"},
      {EditTextField::kSignedInteger, "-99999999999", "is too large a number"},
      {EditTextField::kReal, "-0.5", "is below zero"},
      {EditTextField::kReal, "1e309", "is too large a number"},
      {EditTextField::kSignedReal, "-1e400", "is too large a number"},
      {EditTextField::kReal, "1e-400", "is too close to zero"},
      {EditTextField::kReal, tooLong.c_str(), "is too large a number"},
  };
  int alerts = 0;
  std::wstring heading, detail;
  host::ui::SetAlertResponder([&](const host::ui::AlertSpec& spec, host::ui::Window*) {
    ++alerts;
    heading = spec.heading;
    detail = spec.detail;
    return 1;
  });
  field.SetCommitCallback(&CountCommit, 1);
  for (const Case& c : cases) {
    const std::string row = "mode " + std::to_string(c.mode) + " typing " + std::string(c.typed).substr(0, 20);
    field.SetInputMode(c.mode);
    field.SetText(L"", false);
    g_commits = 0;
    alerts = 0;
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(edit->text().toStdString(), c.typed) << row;
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(g_commits, 0) << row;
    ASSERT_EQ(alerts, 1) << row;
    EXPECT_NE(detail.find(L"\u201C" + Utf8ToWide(c.typed) + L"\u201D " + Utf8ToWide(c.says)), std::wstring::npos)
        << row << ": " << WideToUtf8(detail);
    // A number that is no number of the field's is out of its range, not "no number".
    const bool noNumber = std::string(c.says).find("cannot be read") != std::string::npos;
    EXPECT_EQ(heading.find(L"not a number") != std::wstring::npos, noNumber) << row;
  }
  host::ui::SetAlertResponder(nullptr);

  // A number of 300 digits is read whole, not from its first 255 characters.
  field.SetInputMode(EditTextField::kReal);
  field.SetText(L"", false);
  QTest::keyClicks(edit, QString::fromStdString(longNumber));
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(g_commits, 1);
  EXPECT_EQ(field.GetReal(), 1e299);
  field.SetInputMode(EditTextField::kInteger);
  field.SetText(WideString(std::wstring(260, L'0') + L"42"), false);
  EXPECT_EQ(field.GetInt(), 42);
}

// A text longer than its field shows its start: a long exact value reads from its first digits.
TEST_F(EditField, ALongTextShowsItsStart) {
  edit->setFixedWidth(60);
  field.SetText(L"0.333333333333333314829616256247390992939472198486328125", true);
  EXPECT_EQ(edit->cursorPosition(), 0);
  field.SetText(L"0.0000001", true);
  EXPECT_EQ(edit->cursorPosition(), 0);
}

TEST_F(EditField, TextComesBackWholeOrCutToTheBuffer) {
  field.SetText(L"abcdef", false);
  wchar_t small[4] = {L'x', L'x', L'x', L'x'};
  EXPECT_EQ(field.GetText(small, 4), 3u);
  EXPECT_EQ(std::wstring(small), L"abc");
  // A long text in several scripts comes back whole.
  std::wstring longText;
  for (int i = 0; i < 100; ++i) longText += L"añ€𝄞";
  edit->setMaxLength(100000);
  field.SetText(WideString(longText), false);
  EXPECT_EQ(field.GetTextLength(), longText.size());
  EXPECT_EQ(field.GetTextString(), longText);
  size_t length = 0;
  wchar_t* copy = field.GetTextAlloc(&length);
  EXPECT_EQ(length, longText.size());
  EXPECT_EQ(std::wstring(copy), longText);
  delete[] copy;
}

TEST_F(EditField, FieldsCreatedInCodeFilterToo) {
  EditTextField made;
  ASSERT_TRUE(made.Create(window, 5100, UiRect{200, 250, 300, 272}, L"42"));
  made.SetInputMode(EditTextField::kInteger);
  auto* w = static_cast<QLineEdit*>(made.GetControlRef()->Widget());
  w->setCursorPosition(2);
  QTest::keyClicks(w, "a7");
  EXPECT_EQ(made.GetTextString(), L"427");
  EXPECT_EQ(made.GetInt(), 427);
}

}  // namespace
