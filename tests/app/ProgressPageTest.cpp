// The Progress page driven through its widgets: every control changes the selected message as
// it should and makes one undo step, after which the page shows the project as it was; the
// ready-made formats and their examples, refusals of values out of range, and what each
// message's own settings enable.
#include "app/ProgressPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/AppPreferences.h"
#include "app/Signatures.h"
#include "host/ui/Application.h"
#include "preloader/PreloaderData.h"
#include "tests/app/PageTestSupport.h"
#include "ui/FontChooserDialog.h"

namespace {
namespace progress_page_test {

using host::ui::FourCC;

// Every control whose shown state PageState snapshots. State and ExpectOneStepThatUndoes compare
// the page through this list before and after an undo.
const std::initializer_list<uint32_t> kControls = {
    progress_page::kProgressList,   progress_page::kProgressAdd,        progress_page::kProgressRemove,
    progress_page::kProgressFormat, progress_page::kProgressText,       progress_page::kProgressFont,
    progress_page::kProgressColor,  progress_page::kProgressAlpha,      progress_page::kProgressX,
    progress_page::kProgressY,      progress_page::kProgressAlignToDoc, progress_page::kProgressLeft,
    progress_page::kProgressCenter, progress_page::kProgressRight,      progress_page::kProgressTop,
    progress_page::kProgressMiddle, progress_page::kProgressBottom,     progress_page::kProgressLeading,
    progress_page::kProgressRotate, progress_page::kProgressSkew,       progress_page::kProgressRotation,
    progress_page::kProgressSkew0,  progress_page::kProgressSkew1};

class ProgressPageTest : public apptest::PageFixture {
 public:
  ProgressPageTest() : PageFixture(1002) {}
  // The window is opened for each test. The control cases below open it again per case to start
  // from a clean page.
  void SetUp() override {
    PageFixture::SetUp();
    OpenWindow();
  }
  void TearDown() override {
    // Both responders are cleared so that a test setting them does not affect later ones.
    SetFontChooserResponder({});
    host::ui::SetColorResponder({});
    PageFixture::TearDown();
  }
  PreloaderData& Project() { return window_->GetProject(); }
  // Index 0 is the message a single Add creates.
  ProgressMessage* Message(int i = 0) { return Project().GetProgressMessage(i); }
  std::string State() { return PageState(kControls); }
};

// The example fills each placeholder with a fixed figure: 100 for percent, 300.2 of 900 kbytes,
// 250 of 800 bytes, and 120 of 220 frames. For example, "%kbytes / %totalkbytes kb" reads "300.2 /
// 900 kb".
TEST(ProgressFormat, ExamplesFillThePlaceholdersLeftToRight) {
  const struct {
    const wchar_t* text;
    const wchar_t* example;
  } cases[] = {
      {L"%percent%%", L"100%"},
      {L"%percent percent", L"100 percent"},
      {L"%kbytes / %totalkbytes kb", L"300.2 / 900 kb"},
      {L"%bytes / %totalbytes bytes", L"250 / 800 bytes"},
      {L"%frames / %totalframes frames", L"120 / 220 frames"},
      {L"%foo", L"foo"},            // an unknown placeholder loses its '%'
      {L"50%", L"50"},              // so does a '%' at the end
      {L"%%percent", L"%percent"},  // "%%" is taken first here, as it comes first
      {L"%bytes%totalbytes", L"250800"},
      {L"", L""},
  };
  // The text is printed on failure so that a failing case can be told apart.
  for (const auto& c : cases) EXPECT_EQ(RenderProgressFormatExample(c.text), c.example) << WideToUtf8(c.text);
}

TEST(ProgressFormat, TheListShowsTheFirstLineThatHoldsAnything) {
  // Lines that are empty, whether ended by "\r\n" or "\n", are skipped.
  EXPECT_EQ(FirstTextLine(L"\r\n\nSecond\r\nThird"), L"Second");
  EXPECT_EQ(FirstTextLine(L"One"), L"One");
  // Only line breaks give an empty result rather than a break.
  EXPECT_EQ(FirstTextLine(L"\n\r"), L"");
  // A line longer than 255 characters is cut to 255.
  EXPECT_EQ(FirstTextLine(std::wstring(300, L'x')).size(), 255u);
}

// One control of the page: its own preparatory steps, the one action under test, and the check on
// the message and project afterwards.
struct ControlCase {
  const char* name;
  std::function<void(ProgressPageTest&)> setup;  // steps of its own, not counted
  std::function<void(ProgressPageTest&)> act;
  std::function<void(const ProgressMessage&, const PreloaderData&)> check;
  // Add leaves 2 messages and Remove leaves 0. Every other case keeps the single message.
  int messages = 1;  // how many the project holds afterwards
};

// Each control of the page, used once on a message just added: the message changes as the
// control says, in exactly one undo step; undone, the project and every control are as before.
TEST_F(ProgressPageTest, EachControlIsOneUndoableEdit) {
  // The chooser answers with size 30 and the result code FourCC("ok  "), so the font case sees an
  // accepted choice.
  SetFontChooserResponder([](PlatformFont& font) {
    font.SetSize(30);
    return FourCC("ok  ");
  });
  // Returning true accepts the colour. The colour case then expects 0x123456.
  host::ui::SetColorResponder([](const std::wstring&, uint32_t, uint32_t& chosen) {
    chosen = 0x123456;
    return true;
  });
  using T = ProgressPageTest;
  using M = const ProgressMessage&;
  using P = const PreloaderData&;
  // Used by cases that need no preparation before their action.
  auto none = [](T&) {};
  const ControlCase cases[] = {
      {"format popup", none, [](T& t) { t.Choose(progress_page::kProgressFormat, 3); },
       [](M m, P) { EXPECT_EQ(m.GetText(), L"%kbytes / %totalkbytes kb"); }},
      {"text",
       [](T& t) {
         // Custom (index 0) enables the text field, which stays disabled under a template. Typing
         // "Wait" first makes the action's text a real change.
         t.Choose(progress_page::kProgressFormat, 0);
         t.Type(progress_page::kProgressText, "Wait");
       },
       [](T& t) { t.Type(progress_page::kProgressText, "Loaded %percent%%"); },
       [](M m, P) { EXPECT_EQ(m.GetText(), L"Loaded %percent%%"); }},
      {"font", none, [](T& t) { t.Click(progress_page::kProgressFont); },
       [](M m, P) { EXPECT_EQ(m.GetFont().GetSize(), 30); }},
      {"colour", none, [](T& t) { t.Click(progress_page::kProgressColor); },
       [](M m, P) { EXPECT_EQ(m.GetColor(), 0x123456u); }},
      {"alpha", none, [](T& t) { t.Type(progress_page::kProgressAlpha, "128"); },
       [](M m, P) { EXPECT_EQ(m.GetAlpha(), 128); }},
      {"x", [](T& t) { t.Click(progress_page::kProgressAlignToDoc); },
       [](T& t) { t.Type(progress_page::kProgressX, "-40"); }, [](M m, P) { EXPECT_EQ(m.GetX(), -40); }},
      {"y", [](T& t) { t.Click(progress_page::kProgressAlignToDoc); },
       [](T& t) { t.Type(progress_page::kProgressY, "77"); }, [](M m, P) { EXPECT_EQ(m.GetY(), 77); }},
      {"align to document", none, [](T& t) { t.Click(progress_page::kProgressAlignToDoc); },
       [](M m, P) { EXPECT_FALSE(m.GetAlignToDoc()); }},
      {"left", [](T& t) { t.Click(progress_page::kProgressRight); },
       [](T& t) { t.Click(progress_page::kProgressLeft); },
       [](M m, P) {
         EXPECT_EQ(m.GetHAlign(), kHAlignLeft);
         EXPECT_EQ(m.GetX(), 0);
       }},
      {"center", none, [](T& t) { t.Click(progress_page::kProgressCenter); },
       [](M m, P p) {
         EXPECT_EQ(m.GetHAlign(), kHAlignCenter);
         EXPECT_EQ(m.GetX(), p.GetTargetWidth() / 2);
       }},
      {"right", none, [](T& t) { t.Click(progress_page::kProgressRight); },
       [](M m, P p) {
         EXPECT_EQ(m.GetHAlign(), kHAlignRight);
         EXPECT_EQ(m.GetX(), p.GetTargetWidth());
       }},
      {"top", [](T& t) { t.Click(progress_page::kProgressBottom); }, [](T& t) { t.Click(progress_page::kProgressTop); },
       [](M m, P) {
         EXPECT_EQ(m.GetVAlign(), kVAlignTop);
         EXPECT_EQ(m.GetY(), 0);
       }},
      {"middle", none, [](T& t) { t.Click(progress_page::kProgressMiddle); },
       [](M m, P p) {
         EXPECT_EQ(m.GetVAlign(), kVAlignCenter);
         EXPECT_EQ(m.GetY(), p.GetTargetHeight() / 2);
       }},
      {"bottom", none, [](T& t) { t.Click(progress_page::kProgressBottom); },
       [](M m, P p) {
         EXPECT_EQ(m.GetVAlign(), kVAlignBottom);
         EXPECT_EQ(m.GetY(), p.GetTargetHeight());
       }},
      {"leading", none, [](T& t) { t.Type(progress_page::kProgressLeading, "12"); },
       [](M m, P) { EXPECT_EQ(m.GetLeading(), 12); }},
      {"rotate", [](T& t) { t.Click(progress_page::kProgressSkew); },
       [](T& t) { t.Click(progress_page::kProgressRotate); },
       [](M m, P) { EXPECT_EQ(m.GetRotateType(), kRotateNormal); }},
      {"skew", none, [](T& t) { t.Click(progress_page::kProgressSkew); },
       [](M m, P) { EXPECT_EQ(m.GetRotateType(), kRotateSkew); }},
      {"rotation", none, [](T& t) { t.Type(progress_page::kProgressRotation, "12.5"); },
       [](M m, P) {
         EXPECT_EQ(m.GetSkew0(), 12.5);
         EXPECT_EQ(m.GetSkew1(), 12.5);
       }},
      {"skew 0", [](T& t) { t.Click(progress_page::kProgressSkew); },
       [](T& t) { t.Type(progress_page::kProgressSkew0, "-7.5"); }, [](M m, P) { EXPECT_EQ(m.GetSkew0(), -7.5); }},
      {"skew 1", [](T& t) { t.Click(progress_page::kProgressSkew); },
       [](T& t) { t.Type(progress_page::kProgressSkew1, "3"); }, [](M m, P) { EXPECT_EQ(m.GetSkew1(), 3.0); }},
      {"add", none, [](T& t) { t.Click(progress_page::kProgressAdd); },
       [](M, P p) { EXPECT_EQ(p.GetProgressMessageCount(), 2); }, 2},
      {"remove", none, [](T& t) { t.Click(progress_page::kProgressRemove); },
       [](M, P p) { EXPECT_EQ(p.GetProgressMessageCount(), 0); }, 0},
  };
  // Each case starts in a fresh window with one added message. That Add, and the case's setup,
  // come before the step being counted.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    OpenWindow();
    Click(progress_page::kProgressAdd);
    ASSERT_NE(Message(), nullptr);
    c.setup(*this);
    ExpectOneStepThatUndoes(
        kControls, [&] { c.act(*this); },
        [&] {
          EXPECT_EQ(Project().GetProgressMessageCount(), c.messages);
          // The message is checked only when exactly one remains. When none remains, the count
          // check above still applies.
          if (Message() != nullptr && c.messages == 1) c.check(*Message(), Project());
          // For Add and Remove only the project's count matters, so a default message stands in
          // for the check's first argument.
          if (c.messages != 1) c.check(ProgressMessage(), Project());
        });
  }
}

TEST_F(ProgressPageTest, AnAddedMessageShowsItsTemplate) {
  // The default font is set to 17 only for the Add and restored right after it. The new message
  // must have taken size 17 at that moment.
  PlatformFont& font = AppPreferences::Instance().defaultFont;
  const PlatformFont before = font;
  font.SetSize(17);
  Click(progress_page::kProgressAdd);
  font = before;
  ASSERT_EQ(Project().GetProgressMessageCount(), 1);
  EXPECT_EQ(Message()->GetText(), L"%percent%%");
  EXPECT_EQ(Message()->GetFont().GetSize(), 17);
  EXPECT_EQ(Project().GetProgressMessageSelection(), 0);
  // The list row shows the text in column 0 and its filled-in example in column 1.
  EXPECT_EQ(Rows(progress_page::kProgressList), 1);
  EXPECT_EQ(SelectedRow(progress_page::kProgressList), 0);
  EXPECT_EQ(Cell(progress_page::kProgressList, 0, 0), "%percent%%");
  EXPECT_EQ(Cell(progress_page::kProgressList, 0, 1), "100%");
  EXPECT_EQ(Popup(progress_page::kProgressFormat)->currentText().toStdString(), "100%");
  EXPECT_EQ(Popup(progress_page::kProgressFormat)->count(), 6);
  EXPECT_FALSE(Field(progress_page::kProgressText)->isEnabled());
  // The Add is the only undo step so far.
  EXPECT_EQ(Steps(), 1);

  // Index 3 is the kbytes template, so both the text field and the example change. The field stays
  // disabled.
  Choose(progress_page::kProgressFormat, 3);
  EXPECT_EQ(Text(progress_page::kProgressText), "%kbytes / %totalkbytes kb");
  EXPECT_EQ(Cell(progress_page::kProgressList, 0, 1), "300.2 / 900 kb");
  EXPECT_FALSE(Field(progress_page::kProgressText)->isEnabled());

  // "Custom" keeps the text and lets it be edited.
  Choose(progress_page::kProgressFormat, 0);
  EXPECT_TRUE(Field(progress_page::kProgressText)->isEnabled());
  EXPECT_EQ(Text(progress_page::kProgressText), "%kbytes / %totalkbytes kb");
  // Choosing Custom made the second step, although the text itself did not change.
  EXPECT_EQ(Steps(), 2);
  Type(progress_page::kProgressText, "Loaded %percent%%");
  EXPECT_EQ(Cell(progress_page::kProgressList, 0, 0), "Loaded %percent%%");
  EXPECT_EQ(Cell(progress_page::kProgressList, 0, 1), "Loaded 100%");
  EXPECT_EQ(Steps(), 3);
}

TEST_F(ProgressPageTest, TextsMatchingNoTemplateShowCustom) {
  // None of these matches a template: an empty text, a text led by blank lines, and a template
  // followed by a space.
  for (const wchar_t* text : {L"", L"\r\n\nSecond\nThird", L"%percent%% "}) {
    auto message = std::make_unique<ProgressMessage>();
    message->SetText(text);
    // Position 100 is past the end. The rows checked below show the three messages in order.
    Project().InsertProgressMessage(std::move(message), 100);
  }
  Project().SelectProgressMessage(1);
  window_->RefreshPages();
  // The example shows "Second" too, because that line has no placeholder to fill.
  EXPECT_EQ(Cell(progress_page::kProgressList, 1, 0), "Second");
  EXPECT_EQ(Cell(progress_page::kProgressList, 1, 1), "Second");
  // Each row shows Custom (index 0) in the popup and an editable text field.
  for (int row = 0; row < 3; ++row) {
    ClickRow(progress_page::kProgressList, row);
    EXPECT_EQ(Popup(progress_page::kProgressFormat)->currentIndex(), 0) << row;
    EXPECT_TRUE(Field(progress_page::kProgressText)->isEnabled()) << row;
  }
  // Looking at messages edits nothing.
  EXPECT_EQ(Steps(), 0);
}

// A popup that reports no entry chosen leaves the message alone.
TEST_F(ProgressPageTest, AFormatPopupWithNothingChosenChangesNothing) {
  Click(progress_page::kProgressAdd);
  const std::string before = ProjectXml();
  QComboBox* popup = Popup(progress_page::kProgressFormat);
  // Clearing the index and emitting activated(-1) acts as a popup that reports no entry chosen.
  popup->setCurrentIndex(-1);
  emit popup->activated(-1);
  EXPECT_EQ(ProjectXml(), before);
  EXPECT_EQ(Text(progress_page::kProgressText), "%percent%%");
  EXPECT_EQ(Steps(), 1);
}

// A y of 6000 is refused with its limits, committed in the field or stored when the selection
// moves on; the message keeps its y and no step is made.
TEST_F(ProgressPageTest, AYOutOfRangeIsRefusedWithItsLimits) {
  Click(progress_page::kProgressAdd);
  // Turning off align-to-document is what enables the Y field.
  Click(progress_page::kProgressAlignToDoc);
  const int32_t y = Message()->GetY();
  const int steps = Steps();
  // Cleared so that only the alert caused by the refusal is counted.
  scratch_.ClearAlerts();
  Type(progress_page::kProgressY, "6000");
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
  // Message 142 is filled with the limits, -5000 and 5000. 6000 lies outside them.
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(142, {-5000LL, 5000LL}));
  EXPECT_EQ(Message()->GetY(), y);
  // The field shows the stored y again in place of the refused text.
  EXPECT_EQ(Text(progress_page::kProgressY), std::to_string(y));
  EXPECT_EQ(Steps(), steps);

  // Left for another field: the focus comes back.
  scratch_.ClearAlerts();
  // Typed without committing, so the refusal comes only when the focus leaves the field.
  Type(progress_page::kProgressY, "6000", false);
  QTest::mouseClick(Field(progress_page::kProgressAlpha), Qt::LeftButton, {},
                    Field(progress_page::kProgressAlpha)->rect().center());
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  // The focus returns to the Y field after the refusal.
  EXPECT_EQ(Field(progress_page::kProgressY)->window()->focusWidget(), Field(progress_page::kProgressY));
  EXPECT_EQ(Message()->GetY(), y);

  // Stored when another message is chosen: told once, and the choice goes on.
  Type(progress_page::kProgressY, "6000", false);
  scratch_.ClearAlerts();
  // The pending 6000 is stored when the Add moves the selection. It is refused once, and the Add
  // still goes ahead.
  Click(progress_page::kProgressAdd);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(142, {-5000LL, 5000LL}));
  EXPECT_EQ(Project().GetProgressMessageCount(), 2);
  EXPECT_EQ(SelectedRow(progress_page::kProgressList), 1);
  // The first message keeps its y. The new message at row 1 is the one selected.
  EXPECT_EQ(Message(0)->GetY(), y);
}

// A value that Build refuses gives way to the message's own: the next Build goes on to its
// file chooser instead of meeting the same refusal again.
TEST_F(ProgressPageTest, AValueRefusedByBuildIsPutBack) {
  // Project setup: a target is given and the pages are refreshed before the cases run.
  Project().SetTargetUrl(WPath("movie.swf"));
  window_->RefreshPages();
  Click(progress_page::kProgressAdd);
  Click(progress_page::kProgressAlignToDoc);
  const struct {
    uint32_t signature;
    const char* typed;
    int text;
  } cases[] = {{progress_page::kProgressX, "6000", 141},
               {progress_page::kProgressY, "-6000", 142},
               {progress_page::kProgressAlpha, "300", 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(apptest::SignatureText(c.signature));
    const std::string stored = Text(c.signature);
    // setText alone leaves the value uncommitted, so it lives only in the field when Build runs.
    Field(c.signature)->setText(c.typed);
    // Only the first 12 characters of the detail are compared with the numbered message.
    EXPECT_EQ(BuildRefused().detail.substr(0, 12), apptest::Numbered(c.text).substr(0, 12));
    // After the refusal the field shows the message's stored value again.
    EXPECT_EQ(Text(c.signature), stored);
    // With the value put back, the next Build does not refuse again and asks for a file.
    ExpectBuildAsksForAFile();
  }
}

// Each message enables its place fields and angle fields by its own settings, whichever was
// shown before.
TEST_F(ProgressPageTest, EachMessageEnablesItsFieldsByItsOwnSettings) {
  Click(progress_page::kProgressAdd);
  Click(progress_page::kProgressAdd);
  Click(progress_page::kProgressAlignToDoc);  // the second is placed by hand
  Click(progress_page::kProgressSkew);        // and skewed
  ASSERT_FALSE(Message(1)->GetAlignToDoc());
  // Two passes, so that each row is shown after the other one, in both directions.
  for (int pass = 0; pass < 2; ++pass) {
    ClickRow(progress_page::kProgressList, 0);
    EXPECT_TRUE(Button(progress_page::kProgressAlignToDoc)->isChecked());
    EXPECT_FALSE(Field(progress_page::kProgressX)->isEnabled());
    EXPECT_FALSE(Field(progress_page::kProgressY)->isEnabled());
    // The first message rotates normally, so the single rotation field is enabled and the skew
    // fields are disabled. The second message, being skewed, shows the reverse.
    EXPECT_TRUE(Field(progress_page::kProgressRotation)->isEnabled());
    EXPECT_FALSE(Field(progress_page::kProgressSkew0)->isEnabled());
    ClickRow(progress_page::kProgressList, 1);
    EXPECT_FALSE(Button(progress_page::kProgressAlignToDoc)->isChecked());
    EXPECT_TRUE(Field(progress_page::kProgressX)->isEnabled());
    EXPECT_TRUE(Field(progress_page::kProgressY)->isEnabled());
    EXPECT_FALSE(Field(progress_page::kProgressRotation)->isEnabled());
    EXPECT_TRUE(Field(progress_page::kProgressSkew1)->isEnabled());
  }
  // The selection follows the last row clicked.
  EXPECT_EQ(Project().GetProgressMessageSelection(), 1);
}

// An angle shows to its last digit and keeps its stored value while the user only looks at it.
TEST_F(ProgressPageTest, LookingAtAMessageKeepsItsExactAngles) {
  Click(progress_page::kProgressAdd);
  Click(progress_page::kProgressAdd);
  // Set on the message directly, then shown by RefreshPages, so no undo step is made.
  Message(0)->SetSkew(12.34);
  Message(0)->SetRotateType(kRotateNormal);
  window_->RefreshPages();
  const int steps = Steps();
  ClickRow(progress_page::kProgressList, 0);
  EXPECT_EQ(Text(progress_page::kProgressRotation), "12.34");
  ClickRow(progress_page::kProgressList, 1);
  // Moving to another row does not write the shown text back, so 12.34 stays exact and no step is
  // added.
  EXPECT_EQ(Message(0)->GetSkew0(), 12.34);
  EXPECT_EQ(Steps(), steps);
}

TEST_F(ProgressPageTest, RemovingSelectsTheRowBefore) {
  for (int i = 0; i < 3; ++i) Click(progress_page::kProgressAdd);
  Message(0)->SetText(L"a");
  Message(1)->SetText(L"b");
  Message(2)->SetText(L"c");
  window_->RefreshPages();
  // Removing row 0 of a, b, c leaves b selected at row 0.
  ClickRow(progress_page::kProgressList, 0);
  Click(progress_page::kProgressRemove);
  EXPECT_EQ(Rows(progress_page::kProgressList), 2);
  EXPECT_EQ(SelectedRow(progress_page::kProgressList), 0);
  EXPECT_EQ(Text(progress_page::kProgressText), "b");
  ClickRow(progress_page::kProgressList, 1);
  Click(progress_page::kProgressRemove);
  // Removing c at row 1 selects the row before it, b.
  EXPECT_EQ(Text(progress_page::kProgressText), "b");
  Click(progress_page::kProgressRemove);
  EXPECT_EQ(Rows(progress_page::kProgressList), 0);
  // With no message left the selection is -1, the text is cleared, and the controls are disabled.
  EXPECT_EQ(Project().GetProgressMessageSelection(), -1);
  EXPECT_EQ(Text(progress_page::kProgressText), "");
  EXPECT_FALSE(Field(progress_page::kProgressText)->isEnabled());
  EXPECT_FALSE(Popup(progress_page::kProgressFormat)->isEnabled());
  // Nothing left to remove.
  const int steps = Steps();
  // Remove with nothing to remove makes no undo step.
  Click(progress_page::kProgressRemove);
  EXPECT_EQ(Steps(), steps);
}

}  // namespace progress_page_test
}  // namespace
