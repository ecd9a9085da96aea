// The Document page driven as a person drives it: keys typed into its fields, clicks on its
// buttons, the removal-effect popup chosen with the keyboard. Every control changes the
// project at once as one undo step, undo shows the earlier values again, refused values say
// why and change nothing, and a commit keeps what the fields can't show exactly.
#include "app/DisplayPage.h"
#include "app/DocumentPage.h"
#include "app/Signatures.h"
#include "app/TabPage.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <clocale>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/ui/Application.h"
#include "platform/WideTextBuffer.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "swf/SwfCompression.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/UserLocale.h"
#include "ui/MessageBox.h"
#include "ui/MessageFormat.h"
#include "ui/ToolkitDialogs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPage = 1000;

// A movie of one frame with the stage, rate and background colour (red, green, blue).
void WriteMovie(const fs::path& path, int width, int height, float fps, uint8_t r, uint8_t g, uint8_t b) {
  apptest::WriteMovie(path, width, height, fps, uint32_t{r} << 16 | uint32_t{g} << 8 | b);
}

using apptest::Filled;

class DocumentPageTest : public apptest::MainWindowFixture {
 public:  // the table of cases drives the page through these
  void SetUp() override {
    MainWindowFixture::SetUp();
    NewWindow();
  }
  void TearDown() override {
    host::ui::SetColorResponder({});
    SetNoticeResponder({});
    MainWindowFixture::TearDown();
  }
  void NewWindow() {
    MakeWindow();
    window_->Show(true);
    window_->Activate(true);
  }
  PreloaderData& Project() { return window_->GetProject(); }
  DocumentPage& Page() { return window_->GetDocumentPage(); }
  int Steps() { return window_->GetUndoHistory().Count(); }

  QWidget* W(uint32_t signature) {
    QWidget* w = apptest::WidgetOf(window_->GetWindowRef(), signature, kPage);
    EXPECT_NE(w, nullptr) << apptest::SignatureText(signature);
    return w;
  }
  QLineEdit* Field(uint32_t signature) { return qobject_cast<QLineEdit*>(W(signature)); }
  // Replaces the field's text by typing and leaves it with Tab.
  void Type(uint32_t signature, const char* text) {
    QLineEdit* field = Field(signature);
    ASSERT_NE(field, nullptr) << apptest::SignatureText(signature);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(text));
    QTest::keyClick(field, Qt::Key_Tab);
  }
  // Types the text into the field and leaves it, its alerts the only ones on record.
  void TypeAfresh(uint32_t signature, const char* text) {
    scratch_.ClearAlerts();
    Type(signature, text);
    QCoreApplication::processEvents();
  }
  void Click(uint32_t signature) {
    auto* button = qobject_cast<QAbstractButton*>(W(signature));
    ASSERT_NE(button, nullptr) << apptest::SignatureText(signature);
    // Near the left edge: a check box or radio button takes clicks on its box and label only.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  std::string Text(uint32_t signature) {
    if (auto* field = qobject_cast<QLineEdit*>(W(signature))) return field->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(W(signature))) return button->text().toStdString();
    QWidget* w = W(signature);
    return w != nullptr ? w->property("text").toString().toStdString() : std::string();
  }
  // "1" or "0" for checked, then "e" or "d" for enabled or disabled.
  std::string State(uint32_t signature) {
    auto* button = qobject_cast<QAbstractButton*>(W(signature));
    if (button == nullptr) return "?";
    return std::string(button->isChecked() ? "1" : "0") + (button->isEnabled() ? "e" : "d");
  }
  std::string Swatch(uint32_t signature) {
    QWidget* w = W(signature);
    return w->grab().toImage().pixelColor(w->width() / 2, w->height() / 2).name().toStdString();
  }
  std::string Popup(uint32_t signature) {
    auto* popup = qobject_cast<QComboBox*>(W(signature));
    return popup != nullptr ? std::to_string(popup->currentIndex()) : "?";
  }
  // The project as it would be saved.
  std::string ProjectXml() {
    const std::string path = scratch_.Path("state.xml");
    EXPECT_TRUE(WriteProjectSnapshot(Utf8ToWide(path), Project()));
    return testutil::ReadFile(path);
  }
  // The project as the test sets it up, shown by the page, no step.
  void SetUpProject(const std::function<void(PreloaderData&)>& change) {
    change(Project());
    window_->RefreshPages();
    window_->GetUndoHistory().Clear();
  }
};

struct DocumentControlCase {
  const char* name;
  std::function<void(PreloaderData&)> before;  // the project the edit starts from
  std::function<void(DocumentPageTest&)> edit;
  std::function<bool(const PreloaderData&)> changed;
  std::function<std::string(DocumentPageTest&)> shown;  // the controls the edit shows
};

// Every control of the page: the edit changes the project as one undo step, and undo
// brings back both the project and what the page shows.
TEST_F(DocumentPageTest, EachControlChangesTheProjectAsOneUndoStep) {
  using T = DocumentPageTest;
  auto smart = [](PreloaderData& p) { p.SetPreloadMode(kPreloadSmart); };
  auto merged = [](PreloaderData& p) { p.SetTargetType(kTargetMerge); };
  auto nothing = [](PreloaderData&) {};
  auto radios = [](T& t) {
    return t.State(document_page::kPreloadSimple) + t.State(document_page::kPreloadSmart) +
           t.State(document_page::kTargetExternal7) + t.State(document_page::kTargetExternal) +
           t.State(document_page::kTargetMerge) + t.State(document_page::kLoopNoChange) +
           t.State(document_page::kLoopLoop) + t.State(document_page::kLoopNoLoop) +
           t.Text(document_page::kPreloadPercent) + t.Text(document_page::kPreloadBuffer) +
           (t.Field(document_page::kPreloadPercent)->isEnabled() ? "e" : "d") +
           (t.Field(document_page::kPreloadBuffer)->isEnabled() ? "e" : "d");
  };
  const DocumentControlCase cases[] = {
      {"target path", nothing, [](T& t) { t.Type(document_page::kTargetPath, "/nowhere/movie.swf"); },
       [](const PreloaderData& p) { return p.GetTargetUrl() == L"/nowhere/movie.swf"; },
       [](T& t) { return t.Text(document_page::kTargetPath); }},
      {"stage width", nothing, [](T& t) { t.Type(document_page::kStageWidth, "640"); },
       [](const PreloaderData& p) { return p.GetTargetWidth() == 640; },
       [](T& t) { return t.Text(document_page::kStageWidth); }},
      {"stage height", nothing, [](T& t) { t.Type(document_page::kStageHeight, "480"); },
       [](const PreloaderData& p) { return p.GetTargetHeight() == 480; },
       [](T& t) { return t.Text(document_page::kStageHeight); }},
      {"frame rate", nothing, [](T& t) { t.Type(document_page::kStageRate, "29"); },
       [](const PreloaderData& p) { return p.GetTargetFps() == 29.0f; },
       [](T& t) { return t.Text(document_page::kStageRate); }},
      {"percent", nothing, [](T& t) { t.Type(document_page::kPreloadPercent, "55"); },
       [](const PreloaderData& p) { return p.GetPercent() == 55; },
       [](T& t) { return t.Text(document_page::kPreloadPercent); }},
      {"buffer factor", smart, [](T& t) { t.Type(document_page::kPreloadBuffer, "2.5"); },
       [](const PreloaderData& p) { return p.GetBufferFactor() == 2.5; },
       [](T& t) { return t.Text(document_page::kPreloadBuffer); }},
      {"background colour", nothing,
       [](T& t) {
         host::ui::SetColorResponder([](const std::wstring&, uint32_t, uint32_t& chosen) {
           chosen = 0x00123456;
           return true;
         });
         t.Click(document_page::kBackgroundColor);
       },
       [](const PreloaderData& p) { return p.GetBackgroundColor() == 0x123456u; },
       [](T& t) { return t.Swatch(document_page::kBackgroundColor); }},
      {"background image on", nothing, [](T& t) { t.Click(document_page::kBackgroundImage); },
       [](const PreloaderData& p) { return p.GetBackgroundImage().IsEnabled(); },
       [](T& t) {
         return t.State(document_page::kBackgroundImage) + t.State(document_page::kBackgroundImageSettings);
       }},
      {"smart mode", nothing, [](T& t) { t.Click(document_page::kPreloadSmart); },
       [](const PreloaderData& p) { return p.GetPreloadMode() == kPreloadSmart; }, radios},
      {"simple mode", smart, [](T& t) { t.Click(document_page::kPreloadSimple); },
       [](const PreloaderData& p) { return p.GetPreloadMode() == kPreloadSimple; }, radios},
      {"external target", nothing, [](T& t) { t.Click(document_page::kTargetExternal); },
       [](const PreloaderData& p) { return p.GetTargetType() == kTargetExternal; }, radios},
      {"merged target", nothing, [](T& t) { t.Click(document_page::kTargetMerge); },
       [](const PreloaderData& p) { return p.GetTargetType() == kTargetMerge; }, radios},
      {"external 7 target", merged, [](T& t) { t.Click(document_page::kTargetExternal7); },
       [](const PreloaderData& p) { return p.GetTargetType() == kTargetExternal7; }, radios},
      {"loop", merged, [](T& t) { t.Click(document_page::kLoopLoop); },
       [](const PreloaderData& p) { return p.GetTargetLoopType() == kLoopLoop; }, radios},
      {"no loop", merged, [](T& t) { t.Click(document_page::kLoopNoLoop); },
       [](const PreloaderData& p) { return p.GetTargetLoopType() == kLoopNoLoop; }, radios},
      {"loop unchanged",
       [](PreloaderData& p) {
         p.SetTargetType(kTargetMerge);
         p.SetTargetLoopType(kLoopLoop);
       },
       [](T& t) { t.Click(document_page::kLoopNoChange); },
       [](const PreloaderData& p) { return p.GetTargetLoopType() == kLoopNoChange; }, radios},
      {"protect", nothing, [](T& t) { t.Click(document_page::kProtectMovie); },
       [](const PreloaderData& p) { return p.GetProtect(); },
       [](T& t) { return t.State(document_page::kProtectMovie); }},
      {"compress", nothing, [](T& t) { t.Click(document_page::kCompressMovie); },
       [](const PreloaderData& p) { return p.GetCompress(); },
       [](T& t) { return t.State(document_page::kCompressMovie); }},
      {"removal effect", nothing, [](T& t) { QTest::keyClick(t.W(document_page::kRemovalEffect), Qt::Key_Down); },
       [](const PreloaderData& p) {
         return p.GetRemovalEffect() != nullptr && p.GetRemovalEffect()->GetName() == L"Exit Bottom";
       },
       [](T& t) { return t.Popup(document_page::kRemovalEffect) + "/" + t.Text(document_page::kRemovalTime); }},
      {"removal effect length",
       [](PreloaderData& p) { p.SetRemovalEffect(p.GetRemovalEffectLibrary().FindByName(L"Exit Top")); },
       [](T& t) { t.Type(document_page::kRemovalTime, "2.5"); },
       [](const PreloaderData& p) {
         return p.GetRemovalEffect() != nullptr && p.GetRemovalEffect()->GetDuration() == 2500;
       },
       [](T& t) { return t.Text(document_page::kRemovalTime); }},
  };
  SetNoticeResponder([](const WideString&, bool&) { return ui::kResultOk; });
  for (const DocumentControlCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewWindow();
    SetUpProject(c.before);
    const std::string shownBefore = c.shown(*this);
    ASSERT_FALSE(c.changed(Project()));
    c.edit(*this);
    EXPECT_TRUE(c.changed(Project()));
    EXPECT_EQ(Steps(), 1);
    EXPECT_NE(c.shown(*this), shownBefore);
    EXPECT_TRUE(Command(commands::kUndo));
    EXPECT_FALSE(c.changed(Project()));
    EXPECT_EQ(c.shown(*this), shownBefore);
    EXPECT_TRUE(scratch_.Alerts().empty());
  }
}

struct RefusalCase {
  uint32_t signature;
  const char* typed;
  int text;
  long long min, max;
  std::string shown;  // the stored value shown again
};

// A refused value says why with its range, puts the focus back into the field, shows the
// stored value again and records no step.
TEST_F(DocumentPageTest, ARefusedValueSaysWhyAndChangesNothing) {
  const RefusalCase cases[] = {
      {document_page::kStageWidth, "0", 113, 1, 5000, "300"},
      {document_page::kStageWidth, "5001", 113, 1, 5000, "300"},
      {document_page::kStageHeight, "0", 114, 1, 5000, "200"},
      {document_page::kStageRate, "0", 115, 1, 120, "12"},
      {document_page::kStageRate, "121", 115, 1, 120, "12"},
      {document_page::kPreloadPercent, "101", 117, 0, 100, "100"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(apptest::SignatureText(c.signature) + " " + c.typed);
    const std::string before = ProjectXml();
    TypeAfresh(c.signature, c.typed);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
    EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(c.text, {c.min, c.max}));
    EXPECT_EQ(Text(c.signature), c.shown);
    EXPECT_EQ(QApplication::focusWidget(), W(c.signature));
    EXPECT_EQ(Steps(), 0);
    EXPECT_EQ(ProjectXml(), before);
  }
}

// The removal effect's length is checked when its field is left, like the other fields:
// a length outside 0 to 60 seconds says why, shows the effect's length again and keeps it.
TEST_F(DocumentPageTest, TheEffectLengthIsCheckedWhenItsFieldIsLeft) {
  QTest::keyClick(W(document_page::kRemovalEffect), Qt::Key_Down);
  QTest::keyClick(W(document_page::kRemovalEffect), Qt::Key_Down);
  RemovalEffect* effect = Project().GetRemovalEffect();
  ASSERT_NE(effect, nullptr);
  Type(document_page::kRemovalTime, "1.5");
  ASSERT_EQ(effect->GetDuration(), 1500);
  const struct {
    const char* typed;
    bool refused;
    int32_t duration;   // the effect's after the field is left
    const char* shown;  // what the field shows after a refusal
  } cases[] = {{"61", true, 1500, "1.50"},
               {"60.01", true, 1500, "1.50"},
               {"60", false, 60000, ""},
               {"0", false, 0, ""},
               {"90.5", true, 0, "0.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    scratch_.ClearAlerts();
    Type(document_page::kRemovalTime, c.typed);
    QCoreApplication::processEvents();
    ASSERT_EQ(scratch_.Alerts().size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
      EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(192, {0.0, 60.0}));
      EXPECT_EQ(QApplication::focusWidget(), W(document_page::kRemovalTime));
      EXPECT_EQ(Text(document_page::kRemovalTime), c.shown);
    }
    EXPECT_EQ(effect->GetDuration(), c.duration);
  }
}

// A value that Build refuses gives way to the stored one: the next Build goes on to its file
// chooser instead of meeting the same refusal again.
TEST_F(DocumentPageTest, AValueRefusedByBuildIsPutBack) {
  SetUpProject([&](PreloaderData& p) { p.SetTargetUrl(WPath("movie.swf")); });
  QTest::keyClick(W(document_page::kRemovalEffect), Qt::Key_Down);
  QTest::keyClick(W(document_page::kRemovalEffect), Qt::Key_Down);
  Type(document_page::kRemovalTime, "1");
  const struct {
    uint32_t signature;
    const char* typed;
    int text;
    const char* shown;
  } cases[] = {{document_page::kStageRate, "121", 115, "12"},
               {document_page::kPreloadPercent, "101", 117, "100"},
               {document_page::kStageWidth, "0", 113, "300"},
               {document_page::kRemovalTime, "61", 192, "1.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(apptest::SignatureText(c.signature));
    Field(c.signature)->setText(c.typed);
    EXPECT_EQ(BuildRefused().detail.rfind(apptest::Numbered(c.text).substr(0, 10), 0), 0u);
    EXPECT_EQ(Text(c.signature), c.shown);
    ExpectBuildAsksForAFile();
  }
}

// A commit stops at the first refused value with its message; what came before stays stored.
TEST_F(DocumentPageTest, ACommitStopsAtTheFirstRefusalAndKeepsWhatCameBefore) {
  Field(document_page::kStageWidth)->setText("0");
  Field(document_page::kPreloadPercent)->setText("40");
  qobject_cast<QAbstractButton*>(W(document_page::kPreloadSimple))->setChecked(false);
  qobject_cast<QAbstractButton*>(W(document_page::kPreloadSmart))->setChecked(true);
  qobject_cast<QAbstractButton*>(W(document_page::kTargetExternal7))->setChecked(false);
  qobject_cast<QAbstractButton*>(W(document_page::kTargetExternal))->setChecked(true);
  qobject_cast<QComboBox*>(W(document_page::kRemovalEffect))->setCurrentIndex(5);
  EXPECT_FALSE(Page().Commit(false));
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10001));
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(113, {1LL, 5000LL}));
  EXPECT_EQ(Project().GetPreloadMode(), kPreloadSmart);
  EXPECT_EQ(Project().GetPercent(), 40);
  EXPECT_EQ(Project().GetTargetType(), kTargetExternal);
  ASSERT_NE(Project().GetRemovalEffect(), nullptr);
  EXPECT_EQ(Project().GetRemovalEffect()->GetName(), L"Fade Out");
  EXPECT_EQ(Project().GetTargetWidth(), 300);

  // A merged target must exist where the target is required (an export needs one); a save
  // keeps the project whether it exists or not.
  scratch_.ClearAlerts();
  Field(document_page::kStageWidth)->setText("300");
  Field(document_page::kTargetPath)->setText("/nowhere/target.swf");
  qobject_cast<QAbstractButton*>(W(document_page::kTargetExternal))->setChecked(false);
  qobject_cast<QAbstractButton*>(W(document_page::kTargetMerge))->setChecked(true);
  EXPECT_TRUE(Page().Commit(false));
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(Project().GetTargetType(), kTargetMerge);
  struct {
    bool requireTarget;
    const char* target;
    bool merge;
    int text;
  } const refusals[] = {{true, "/nowhere/target.swf", true, 128}, {true, "", false, 116}};
  Field(document_page::kStageWidth)->setText("300");
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.text);
    scratch_.ClearAlerts();
    Field(document_page::kTargetPath)->setText(r.target);
    qobject_cast<QAbstractButton*>(W(document_page::kTargetExternal))->setChecked(!r.merge);
    qobject_cast<QAbstractButton*>(W(document_page::kTargetMerge))->setChecked(r.merge);
    EXPECT_FALSE(Page().Commit(r.requireTarget));
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    // A missing target is said by its name and where it was looked for.
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(r.text == 116 ? 10087 : 182));
    EXPECT_EQ(scratch_.Alerts()[0].detail,
              r.text == 116 ? apptest::Numbered(r.text)
                            : Filled(r.text, {std::wstring(L"target.swf"), std::wstring(L"/nowhere/target.swf")}));
  }
}

// Values stay exact through a commit: a rate of 29.97 frames a second, a buffer factor and a
// duration each show to the last digit and are kept as they are.
TEST_F(DocumentPageTest, ACommitKeepsWhatTheFieldsShowRounded) {
  RemovalEffect* fade = Project().GetRemovalEffectLibrary().FindByName(L"Fade Out");
  ASSERT_NE(fade, nullptr);
  SetUpProject([&](PreloaderData& p) {
    p.SetTargetFps(29.97f);
    p.SetPreloadMode(kPreloadSmart);
    p.SetBufferFactor(1.234);
    p.SetRemovalEffect(fade);
    fade->SetDuration(1234);
  });
  EXPECT_EQ(Text(document_page::kStageRate), "29.97");
  EXPECT_EQ(Text(document_page::kPreloadBuffer), "1.234");
  EXPECT_EQ(Text(document_page::kRemovalTime), "1.234");
  ASSERT_TRUE(Page().Commit(false));
  EXPECT_EQ(Project().GetTargetFps(), 29.97f);
  EXPECT_EQ(Project().GetBufferFactor(), 1.234);
  EXPECT_EQ(fade->GetDuration(), 1234);
  // A whole rate typed is another rate than the one stored, and is taken.
  Type(document_page::kStageRate, "29");
  EXPECT_EQ(Project().GetTargetFps(), 29.0f);
  // A new value typed in is taken.
  Type(document_page::kStageRate, "30");
  EXPECT_EQ(Project().GetTargetFps(), 30.0f);
}

// A frame rate with a fraction (29.97 in a movie's header is 29.96875) shows whole, in the
// person's locale, and a field left as shown, by Tab, Return or a click elsewhere, after a
// refused rate too, or a text typed back to what was shown, changes nothing: no step, the
// project as it was. So do the other fields of the page that show a value of their own.
TEST_F(DocumentPageTest, AFieldLeftAsShownChangesNothing) {
  RemovalEffect* fade = Project().GetRemovalEffectLibrary().FindByName(L"Fade Out");
  ASSERT_NE(fade, nullptr);
  SetUpProject([&](PreloaderData& p) {
    p.SetTargetFps(29.96875f);
    p.SetPreloadMode(kPreloadSmart);
    p.SetBufferFactor(1.0 / 3.0);
    p.SetRemovalEffect(fade);
    fade->SetDuration(1234);
  });
  const std::string before = ProjectXml();
  struct Way {
    const char* name;
    std::function<void(DocumentPageTest&)> leave;
  };
  const auto tab = [](DocumentPageTest& t, uint32_t signature) {
    QLineEdit* field = t.Field(signature);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
  };
  const Way ways[] = {
      {"Stage height, Tab, Tab",
       [](DocumentPageTest& t) {
         QLineEdit* height = t.Field(document_page::kStageHeight);
         QTest::mouseClick(height, Qt::LeftButton);
         QTest::keyClick(height, Qt::Key_Tab);
         QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
       }},
      {"a click in the field, Return",
       [](DocumentPageTest& t) {
         QLineEdit* rate = t.Field(document_page::kStageRate);
         QTest::mouseClick(rate, Qt::LeftButton);
         QTest::keyClick(rate, Qt::Key_Return);
       }},
      {"a click in the field, a click in another",
       [](DocumentPageTest& t) {
         QTest::mouseClick(t.Field(document_page::kStageRate), Qt::LeftButton);
         QTest::mouseClick(t.Field(document_page::kPreloadBuffer), Qt::LeftButton);
       }},
      {"a refused rate, then Return",
       [](DocumentPageTest& t) {
         t.Type(document_page::kStageRate, "500");
         QCoreApplication::processEvents();
         QTest::keyClick(t.Field(document_page::kStageRate), Qt::Key_Return);
       }},
      {"typed away and back",
       [](DocumentPageTest& t) {
         QLineEdit* rate = t.Field(document_page::kStageRate);
         QTest::mouseClick(rate, Qt::LeftButton);
         rate->end(false);
         QTest::keyClick(rate, Qt::Key_Backspace);
         QTest::keyClicks(rate, "5");
         QTest::keyClick(rate, Qt::Key_Return);
       }},
      {"every field tabbed through",
       [tab](DocumentPageTest& t) {
         for (uint32_t signature :
              {document_page::kTargetPath, document_page::kStageWidth, document_page::kStageHeight,
               document_page::kStageRate, document_page::kPreloadBuffer, document_page::kRemovalTime})
           tab(t, signature);
       }},
      {"the page committed", [](DocumentPageTest& t) { EXPECT_TRUE(t.Page().Commit(false)); }},
  };
  for (const char* locale : {"C.UTF-8", "de_DE.UTF-8"}) {
    testsupport::UserLocale user(locale);
    Page().Refresh();
    const std::string separator = std::string(locale) == "C.UTF-8" ? "." : ",";
    EXPECT_EQ(Text(document_page::kStageRate), "29" + separator + "96875");
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(locale) + ": " + way.name);
      scratch_.ClearAlerts();
      way.leave(*this);
      QCoreApplication::processEvents();
      EXPECT_EQ(Project().GetTargetFps(), 29.96875f);
      EXPECT_EQ(Steps(), 0);
      EXPECT_EQ(ProjectXml(), before);
      EXPECT_EQ(Text(document_page::kStageRate), "29" + separator + "96875");
    }
  }
}

// What a field cannot take is refused with the reason and changes nothing: a sign or an exponent
// in a field of whole numbers, a number too large for a real; a number of 300 digits is read
// whole.
TEST_F(DocumentPageTest, NumbersAFieldCannotTakeAreRefusedWithTheReason) {
  SetUpProject([&](PreloaderData& p) {
    p.SetPreloadMode(kPreloadSmart);
    p.SetBufferFactor(2.0);
  });
  const struct {
    uint32_t signature;
    const char* typed;
    int heading, detail;
  } cases[] = {
      {document_page::kStageWidth, "-5", 10001, 10036},    {document_page::kStageWidth, "1e3", 10030, 10032},
      {document_page::kStageRate, "1e309", 10001, 10037},  {document_page::kPreloadBuffer, "1e400", 10001, 10037},
      {document_page::kPreloadBuffer, "-2", 10001, 10036},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(apptest::SignatureText(c.signature) + " " + c.typed);
    const std::string before = ProjectXml();
    TypeAfresh(c.signature, c.typed);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(c.heading));
    EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(c.detail, {Utf8ToWide(c.typed)}));
    EXPECT_EQ(Text(c.signature), c.typed);
    EXPECT_EQ(QApplication::focusWidget(), W(c.signature));
    EXPECT_EQ(ProjectXml(), before);
    Page().Refresh();
  }
  scratch_.ClearAlerts();
  Type(document_page::kPreloadBuffer, ("1" + std::string(299, '0')).c_str());
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(Project().GetBufferFactor(), 1e299);
}

// A frame rate read from a file beyond a project's numbers (an infinity, or a number past their
// bound, taken at that bound) is shown as the project holds it, never wrapped round to a
// negative number.
TEST_F(DocumentPageTest, AFrameRateBeyondTheFieldIsShownAtItsBound) {
  const std::string path = scratch_.Path("rate.plw");
  for (const char* written : {"inf", "1e308", "99999999999999999999"}) {
    ASSERT_TRUE(testutil::WriteFile(path, std::string("<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n"
                                                      "<preloader_data target_fps=\"") +
                                              written + "\" >\n</preloader_data>\n</plenwick>\n</xml>\n"));
    SetUpProject([&](PreloaderData& p) { ASSERT_TRUE(OpenProjectFile(Utf8ToWide(path), p)); });
    EXPECT_EQ(Text(document_page::kStageRate), "2147483648") << written;
  }
}

// A stage a file gives outside the fields' range is mended where it is shown: each side is
// checked by its own value, so a good side typed is taken while the other is still out of range,
// and a side typed out of range is refused by its own name.
TEST_F(DocumentPageTest, EachSideOfAStageFromTheFileIsCheckedByItsOwnValue) {
  const std::string path = scratch_.Path("stage.plw");
  const struct {
    const char* width;
    const char* height;
    uint32_t typedIn;
    const char* typed;
    bool byCommit;  // the field's text stored by a commit (a command), not by leaving it
    int refusal;    // 0: taken
    int32_t storedWidth, storedHeight;
  } cases[] = {
      {"0", "99999", document_page::kStageHeight, "200", false, 0, 0, 200},
      {"0", "99999", document_page::kStageWidth, "300", false, 0, 300, 99999},
      {"0", "200", document_page::kStageHeight, "150", false, 0, 0, 150},
      {"300", "99999", document_page::kStageWidth, "640", false, 0, 640, 99999},
      {"0", "99999", document_page::kStageHeight, "200", true, 0, 0, 200},
      {"0", "99999", document_page::kStageWidth, "300", true, 0, 300, 99999},
      {"0", "200", document_page::kStageHeight, "6000", false, 114, 0, 200},
      {"300", "0", document_page::kStageWidth, "0", false, 113, 300, 0},
      {"0", "200", document_page::kStageHeight, "6000", true, 114, 0, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.width) + " x " + c.height + ", " + apptest::SignatureText(c.typedIn) + " " + c.typed +
                 (c.byCommit ? " by a commit" : ""));
    ASSERT_TRUE(testutil::WriteFile(path, std::string("<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick>\n"
                                                      "<preloader_data target_width=\"") +
                                              c.width + "\" target_height=\"" + c.height +
                                              "\" >\n</preloader_data>\n</plenwick>\n</xml>\n"));
    SetUpProject([&](PreloaderData& p) { ASSERT_TRUE(OpenProjectFile(Utf8ToWide(path), p)); });
    scratch_.ClearAlerts();
    if (c.byCommit) {
      Field(c.typedIn)->setText(c.typed);
      EXPECT_EQ(Page().Commit(false), c.refusal == 0);
    } else {
      Type(c.typedIn, c.typed);
      QCoreApplication::processEvents();
    }
    if (c.refusal == 0) {
      EXPECT_TRUE(scratch_.Alerts().empty());
    } else {
      ASSERT_EQ(scratch_.Alerts().size(), 1u);
      EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(c.refusal, {1LL, 5000LL}));
    }
    EXPECT_EQ(Project().GetTargetWidth(), c.storedWidth);
    EXPECT_EQ(Project().GetTargetHeight(), c.storedHeight);
    EXPECT_EQ(Text(document_page::kStageWidth), std::to_string(c.storedWidth));
    EXPECT_EQ(Text(document_page::kStageHeight), std::to_string(c.storedHeight));
  }
}

// Decimals typed under a German and the C locale: the user's separator and the point read
// alike, a value is shown back with the user's separator, and what a field cannot read (a
// fraction of a frame, a comma where the point is the separator) is refused with a message,
// the field keeping the focus and the project its value.
TEST_F(DocumentPageTest, DecimalsTypedInTheUsersLocaleAreReadOrRefusedWhole) {
  RemovalEffect* fade = Project().GetRemovalEffectLibrary().FindByName(L"Fade Out");
  ASSERT_NE(fade, nullptr);
  SetUpProject([&](PreloaderData& p) {
    p.SetTargetFps(12.0f);
    p.SetPreloadMode(kPreloadSmart);
    p.SetBufferFactor(1.0);
    p.SetRemovalEffect(fade);
    fade->SetDuration(1000);
  });
  struct Case {
    const char* locale;
    uint32_t signature;
    const char* typed;
    bool taken;
    std::string stored;
    const char* shown;  // the field's text after: the value stored, or the text refused
  };
  const auto stored = [&](uint32_t signature) {
    if (signature == document_page::kPreloadBuffer) return std::to_string(Project().GetBufferFactor());
    if (signature == document_page::kRemovalTime) return std::to_string(fade->GetDuration());
    return std::to_string(Project().GetTargetFps());
  };
  const Case cases[] = {
      {"de_DE.UTF-8", document_page::kPreloadBuffer, "1,5", true, std::to_string(1.5), "1,50"},
      {"de_DE.UTF-8", document_page::kPreloadBuffer, "2.25", true, std::to_string(2.25), "2,25"},
      {"de_DE.UTF-8", document_page::kRemovalTime, "0,5", true, "500", "0,50"},
      {"de_DE.UTF-8", document_page::kStageRate, "12,5", true, std::to_string(12.5f), "12,5"},
      {"de_DE.UTF-8", document_page::kPreloadBuffer, "1.000,5", false, std::to_string(2.25), "1.000,5"},
      {"C.UTF-8", document_page::kPreloadBuffer, "1,5", false, std::to_string(2.25), "1,5"},
      {"C.UTF-8", document_page::kPreloadBuffer, "3.5", true, std::to_string(3.5), "3.50"},
      {"C.UTF-8", document_page::kRemovalTime, "0,25", false, "500", "0,25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + apptest::SignatureText(c.signature) + " " + c.typed);
    testsupport::UserLocale locale(c.locale);
    TypeAfresh(c.signature, c.typed);
    EXPECT_EQ(Text(c.signature), c.shown);
    EXPECT_EQ(stored(c.signature), c.stored);
    if (c.taken) {
      EXPECT_TRUE(scratch_.Alerts().empty());
    } else {
      ASSERT_EQ(scratch_.Alerts().size(), 1u);
      EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(10030));
      EXPECT_NE(scratch_.Alerts()[0].detail.find(Utf8ToWide(c.typed)), std::wstring::npos);
      EXPECT_EQ(QApplication::focusWidget(), W(c.signature));
      // A commit of the whole page (a save, a build) is refused the same way.
      scratch_.ClearAlerts();
      EXPECT_FALSE(Page().Commit(false));
      EXPECT_EQ(scratch_.Alerts().size(), 1u);
      Field(c.signature)->setText("");
      Page().Refresh();
    }
  }
  // Shown back with the user's separator.
  testsupport::UserLocale german("de_DE.UTF-8");
  Page().Refresh();
  EXPECT_EQ(Text(document_page::kPreloadBuffer), "3,50");
  EXPECT_EQ(Text(document_page::kRemovalTime), "0,50");
}

// Nothing selected in the removal-effect popup changes nothing: neither a project without an
// effect nor one whose popup lost its selection gets an effect from a commit.
TEST_F(DocumentPageTest, NoRemovalEffectSelectedChangesNothing) {
  SetUpProject([](PreloaderData& p) { p.SetRemovalEffect(nullptr); });
  EXPECT_EQ(Popup(document_page::kRemovalEffect), "-1");
  ASSERT_TRUE(Page().Commit(false));
  EXPECT_EQ(Project().GetRemovalEffect(), nullptr);

  RemovalEffect* exitTop = Project().GetRemovalEffectLibrary().FindByName(L"Exit Top");
  SetUpProject([&](PreloaderData& p) { p.SetRemovalEffect(exitTop); });
  qobject_cast<QComboBox*>(W(document_page::kRemovalEffect))->setCurrentIndex(-1);
  ASSERT_TRUE(Page().Commit(false));
  EXPECT_EQ(Project().GetRemovalEffect(), exitTop);
  Type(document_page::kRemovalTime, "3");
  EXPECT_EQ(Project().GetRemovalEffect(), exitTop);
}

// Choosing another effect is a step, and so is a length typed for it, stored to the
// millisecond: the length marks the project as changed, Undo offers it by name and gives the
// earlier length back to the project and the field, and Redo the typed one.
TEST_F(DocumentPageTest, TheEffectAndItsLengthAreEachAStep) {
  QTest::keyClick(W(document_page::kRemovalEffect), Qt::Key_Down);
  QTest::keyClick(W(document_page::kRemovalEffect), Qt::Key_Down);
  ASSERT_EQ(Steps(), 2);
  RemovalEffect* effect = Project().GetRemovalEffect();
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetName(), L"Exit Left");
  const int32_t before = effect->GetDuration();
  const std::string shownBefore = Text(document_page::kRemovalTime);
  ASSERT_NE(before, 2010);
  ASSERT_TRUE(window_->SaveDocument(Utf8ToWide(scratch_.Path("lasting.plw"))));
  QWidget* root = window_->GetWindowRef()->Widget();
  ASSERT_FALSE(root->isWindowModified());

  Type(document_page::kRemovalTime, "2.01");
  EXPECT_EQ(effect->GetDuration(), 2010);
  EXPECT_EQ(Steps(), 3);
  EXPECT_EQ(window_->GetUndoHistory().UndoName(), L"Removal Effect");
  EXPECT_TRUE(root->isWindowModified());
  // Typed again as it shows: nothing changes.
  Type(document_page::kRemovalTime, "2.01");
  EXPECT_EQ(Steps(), 3);

  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(Project().GetRemovalEffect()->GetDuration(), before);
  EXPECT_EQ(Text(document_page::kRemovalTime), shownBefore);
  EXPECT_FALSE(root->isWindowModified());
  EXPECT_TRUE(Command(commands::kRedo));
  EXPECT_EQ(Project().GetRemovalEffect()->GetDuration(), 2010);
  EXPECT_EQ(Text(document_page::kRemovalTime), "2.01");
  EXPECT_TRUE(root->isWindowModified());
  EXPECT_TRUE(scratch_.Alerts().empty());
}

// Every time of two decimals from 0.00 to 360.00 s becomes its exact milliseconds; binary
// rounding loses none (2.01 s is 2010 ms, not 2009).
TEST(DocumentPageTimes, SecondsBecomeWholeMillisecondsWithoutLosingOne) {
  int wrong = 0;
  for (int hundredths = 0; hundredths <= 36000; ++hundredths) {
    WideTextBuffer text;
    ASSERT_TRUE(text.Format(L"%d.%02d", hundredths / 100, hundredths % 100));
    if (DocumentPage::SecondsToMilliseconds(text.ToReal()) != hundredths * 10) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(DocumentPage::SecondsToMilliseconds(2.01), 2010);
  EXPECT_EQ(DocumentPage::SecondsToMilliseconds(360.001), 360001);
  EXPECT_EQ(DocumentPage::SecondsToMilliseconds(0.0009), 0);
  EXPECT_EQ(DocumentPage::SecondsToMilliseconds(-1.0), 0);
  EXPECT_EQ(DocumentPage::SecondsToMilliseconds(std::nan("")), 0);
  EXPECT_EQ(DocumentPage::SecondsToMilliseconds(1e300), 2147483647);
}

// The byte-size rule; the process's numeric locale does not change it.
TEST(DocumentPageSizes, ByteSizesAreBytesKilobytesAndThousandKilobyteMegabytes) {
  const struct {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {{0, L"0 bytes"},          {1023, L"1023 bytes"}, {1024, L"1.00 KB"},         {150000, L"146.48 KB"},
               {1023999, L"1000.00 KB"}, {1024000, L"1.00 MB"}, {5120000000, L"5000.00 MB"}};
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  for (const auto& c : cases) EXPECT_EQ(DocumentPage::FormatByteSize(c.bytes), c.text) << c.bytes;
  std::setlocale(LC_NUMERIC, old.c_str());
  if (!german) GTEST_SKIP() << "no German locale to check the decimal point against";
}

// A person reads the page's numbers with their own decimal separator: the target's rate, the sizes,
// a message's range, a list's start time, the display's name line.
TEST_F(DocumentPageTest, ShownNumbersTakeTheUsersDecimalSeparator) {
  testsupport::UserLocale german("de_DE.UTF-8");
  const fs::path movie = scratch_.Path("target.swf");
  WriteMovie(movie, 550, 400, 12.5f, 0x33, 0x66, 0x99);
  scratch_.AnswerChoosers({Utf8ToWide(movie.string())});
  Click(document_page::kChooseTarget);
  EXPECT_EQ(Text(document_page::kTargetRate), "12,5 fps");
  Page().ShowOutputSize(150000);
  EXPECT_EQ(Text(document_page::kBuiltSize), "146,48 KB");
  const struct {
    uint64_t bytes;
    const wchar_t* text;
  } sizes[] = {{1023, L"1023 bytes"}, {1536, L"1,50 KB"}, {5120000000, L"5000,00 MB"}};
  for (const auto& c : sizes) EXPECT_EQ(DocumentPage::FormatByteSize(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(DisplayPage::FormatNameAndSize(L"Bar 2.0", 1536), L"Bar 2.0 (1,50 KB)");
  EXPECT_EQ(StartCellText(kStartTime, 61250, 0), L"01:01,25");
  EXPECT_EQ(StartCellText(kStartPercent, 0, 50), L"50%");

  scratch_.ClearAlerts();
  Type(document_page::kRemovalTime, "99999");
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  const std::wstring& detail = scratch_.Alerts()[0].detail;
  EXPECT_EQ(detail.find(L'.', detail.find_first_of(L"0123456789")), detail.size() - 1) << WideToUtf8(detail);
  EXPECT_NE(detail.find(L','), std::wstring::npos) << WideToUtf8(detail);
}

// Choosing the target takes its stage, rate and colour and shows its header, as one step that
// undo takes back whole; the movie heads the recent movies.
TEST_F(DocumentPageTest, ChoosingTheTargetTakesItsStageAsOneStep) {
  const fs::path movie = scratch_.Path("target.swf");
  WriteMovie(movie, 550, 400, 12.0f, 0x33, 0x66, 0x99);
  scratch_.AnswerChoosers({Utf8ToWide(movie.string())});
  Click(document_page::kChooseTarget);
  ASSERT_EQ(scratch_.Choosers().size(), 1u);
  EXPECT_EQ(Project().GetTargetUrl(), Utf8ToWide(movie.string()));
  EXPECT_EQ(Project().GetTargetWidth(), 550);
  EXPECT_EQ(Project().GetTargetHeight(), 400);
  EXPECT_EQ(Project().GetTargetFps(), 12.0f);
  EXPECT_EQ(Project().GetBackgroundColor(), 0x996633u);
  EXPECT_EQ(Steps(), 1);
  const WideString* recent = window_->GetRecentMovies().PathForCommand(MainWindow::kFirstRecentMovie);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(*recent, Utf8ToWide(movie.string()));
  const std::string size = WideToUtf8(DocumentPage::FormatByteSize(fs::file_size(movie)));
  const std::vector<std::string> labels = {Text(document_page::kTargetWidth),  Text(document_page::kTargetHeight),
                                           Text(document_page::kTargetRate),   Text(document_page::kTargetVersion),
                                           Text(document_page::kTargetFrames), Text(document_page::kTargetSize)};
  EXPECT_EQ(labels, (std::vector<std::string>{"550", "400", "12.0 fps", "6", "1", size}));
  EXPECT_EQ(Text(document_page::kStageWidth) + "x" + Text(document_page::kStageHeight) + "@" +
                Text(document_page::kStageRate),
            "550x400@12");
  EXPECT_TRUE(scratch_.Alerts().empty());

  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(Project().GetTargetUrl(), L"");
  EXPECT_EQ(Project().GetTargetWidth(), 300);
  EXPECT_EQ(Project().GetBackgroundColor(), 0xFFFFFFu);
  EXPECT_EQ(Text(document_page::kStageWidth) + "x" + Text(document_page::kStageHeight) + " " +
                Text(document_page::kTargetPath) + " " + Text(document_page::kTargetWidth),
            "300x200  N/A");

  // A chooser left without a file changes nothing.
  scratch_.AnswerChoosers({std::wstring()});
  Click(document_page::kChooseTarget);
  EXPECT_EQ(Project().GetTargetUrl(), L"");
  EXPECT_EQ(Steps(), 1);
}

// Reading the target again takes what the movie says now, as a step; a path that names no
// movie shows "N/A", says so and changes nothing: a file that is not there is "not found",
// with where it was looked for; a file that is there but no movie is no movie.
TEST_F(DocumentPageTest, ReadingTheTargetAgain) {
  const fs::path movie = scratch_.Path("target.swf");
  WriteMovie(movie, 320, 240, 24.0f, 0, 0, 0);
  scratch_.AnswerChoosers({Utf8ToWide(movie.string())});
  Click(document_page::kChooseTarget);
  ASSERT_EQ(Project().GetTargetWidth(), 320);
  WriteMovie(movie, 640, 480, 24.0f, 0, 0, 0);
  Click(document_page::kReadTargetAgain);
  EXPECT_EQ(Project().GetTargetWidth(), 640);
  EXPECT_EQ(Text(document_page::kTargetWidth), "640");
  EXPECT_EQ(Steps(), 2);

  const std::string before = ProjectXml();
  Field(document_page::kTargetPath)->setText(QString::fromStdString(scratch_.Path("missing.swf")));
  Click(document_page::kReadTargetAgain);
  const uint32_t labels[] = {document_page::kTargetWidth,   document_page::kTargetHeight, document_page::kTargetRate,
                             document_page::kTargetVersion, document_page::kTargetSize,   document_page::kTargetFrames};
  for (const auto& label : labels) EXPECT_EQ(Text(label), "N/A") << apptest::SignatureText(label);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(10033, {L"missing.swf", Utf8ToWide(scratch_.Path("missing.swf"))}));
  EXPECT_EQ(ProjectXml(), before);
  EXPECT_EQ(Steps(), 2);

  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("text.swf"), "no movie"));
  Field(document_page::kTargetPath)->setText(QString::fromStdString(scratch_.Path("text.swf")));
  scratch_.ClearAlerts();
  Click(document_page::kReadTargetAgain);
  ASSERT_EQ(scratch_.Alerts().size(), 1u);
  EXPECT_EQ(scratch_.Alerts()[0].detail, Filled(129, {Utf8ToWide(scratch_.Path("text.swf"))}));
  EXPECT_EQ(Steps(), 2);
}

// A path typed into the target field, committed by Return or left with Tab: the facts shown
// are those of the movie it names, or "N/A" when it names none, never those of the movie named
// before. Only choosing the movie or reading it again takes its stage.
TEST_F(DocumentPageTest, TheFactsShownAreThoseOfTheMovieTyped) {
  const std::string first = scratch_.Path("first.swf"), second = scratch_.Path("second.swf");
  WriteMovie(first, 320, 240, 12.0f, 0, 0, 0);
  WriteMovie(second, 640, 480, 30.0f, 0, 0, 0);
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("text.swf"), "no movie"));
  scratch_.AnswerChoosers({Utf8ToWide(first)});
  Click(document_page::kChooseTarget);
  ASSERT_EQ(Text(document_page::kTargetWidth), "320");
  const struct {
    std::string typed;
    Qt::Key end;
    const char *width, *height, *rate;
  } cases[] = {
      {second, Qt::Key_Return, "640", "480", "30.0 fps"},
      {scratch_.Path("missing.swf"), Qt::Key_Tab, "N/A", "N/A", "N/A"},
      {first, Qt::Key_Tab, "320", "240", "12.0 fps"},
      {scratch_.Path("text.swf"), Qt::Key_Return, "N/A", "N/A", "N/A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QLineEdit* field = Field(document_page::kTargetPath);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromStdString(c.typed));
    QTest::keyClick(field, c.end);
    EXPECT_EQ(Project().GetTargetUrl(), Utf8ToWide(c.typed));
    EXPECT_EQ(Text(document_page::kTargetWidth), c.width);
    EXPECT_EQ(Text(document_page::kTargetHeight), c.height);
    EXPECT_EQ(Text(document_page::kTargetRate), c.rate);
    EXPECT_EQ(Project().GetTargetWidth(), 320);
  }
  EXPECT_TRUE(scratch_.Alerts().empty());
}

// A field is also applied when the user presses Return in it, or clicks another control.
TEST_F(DocumentPageTest, AFieldIsAppliedByReturnOrByClickingElsewhere) {
  QLineEdit* height = Field(document_page::kStageHeight);
  height->setFocus();
  height->selectAll();
  QTest::keyClicks(height, "480");
  QTest::keyClick(height, Qt::Key_Return);
  EXPECT_EQ(Project().GetTargetHeight(), 480);
  EXPECT_EQ(Text(document_page::kStageHeight), "480");  // Return itself is not typed into the field

  QLineEdit* width = Field(document_page::kStageWidth);
  QTest::mouseClick(width, Qt::LeftButton);
  width->selectAll();
  QTest::keyClicks(width, "640");
  EXPECT_EQ(Project().GetTargetWidth(), 300);
  Click(document_page::kProtectMovie);
  EXPECT_EQ(Project().GetTargetWidth(), 640);
  EXPECT_TRUE(Project().GetProtect());
  EXPECT_EQ(Steps(), 3);
}

// A background picture chosen on one stage that scales to fit takes the next stage size in the
// same step as the stage, and undo takes both back.
TEST_F(DocumentPageTest, AScaledBackgroundFollowsTheStageInTheSameStep) {
  SetUpProject([](PreloaderData& p) {
    ASSERT_TRUE(p.SetTargetSize(800, 800));
    BackgroundImage& image = p.GetBackgroundImage();
    image.SetEnabled(true);
    image.SetPath(L"/pictures/sky.png");
    image.SetScaleToFit(true);
    ASSERT_TRUE(image.SetWidth(800));
    ASSERT_TRUE(image.SetHeight(800));
  });
  const BackgroundImage& image = Project().GetBackgroundImage();
  Type(document_page::kStageWidth, "1200");
  EXPECT_EQ(Project().GetTargetWidth(), 1200);
  EXPECT_EQ(image.GetWidth(), 1200);
  EXPECT_EQ(image.GetHeight(), 800);
  EXPECT_EQ(Steps(), 1);
  EXPECT_TRUE(Command(commands::kUndo));
  EXPECT_EQ(Project().GetTargetWidth(), 800);
  EXPECT_EQ(Project().GetBackgroundImage().GetWidth(), 800);
  EXPECT_FALSE(window_->GetUndoHistory().CanUndo()) << "one step held both";
}

// A project whose target is written relative to it (by hand, or moved with its movie) and that
// is opened while the program runs in another folder shows its target's facts, and finds the
// movie there.
TEST_F(DocumentPageTest, ATargetWrittenRelativeToTheProjectShowsItsFacts) {
  fs::create_directories(scratch_.Path("proj"));
  fs::create_directories(scratch_.Path("elsewhere"));
  WriteMovie(scratch_.Path("proj/big.swf"), 640, 480, 24.0f, 0, 0, 0);
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("proj/p.plw"),
                                  "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" "
                                  "version_minor=\"210\">\n<preloader_data target_url=\"big.swf\" "
                                  "target_type=\"merge\" target_width=\"640\" target_height=\"480\" />\n"
                                  "</plenwick>\n</xml>\n"));
  const testutil::WorkingFolder elsewhere(scratch_.Path("elsewhere"));
  ASSERT_TRUE(window_->OpenDocument(WPath("proj/p.plw")));
  EXPECT_EQ(Text(document_page::kTargetPath), scratch_.Path("proj/big.swf"));
  const std::string size = WideToUtf8(DocumentPage::FormatByteSize(fs::file_size(scratch_.Path("proj/big.swf"))));
  const std::vector<std::string> labels = {Text(document_page::kTargetWidth),  Text(document_page::kTargetHeight),
                                           Text(document_page::kTargetRate),   Text(document_page::kTargetVersion),
                                           Text(document_page::kTargetFrames), Text(document_page::kTargetSize)};
  EXPECT_EQ(labels, (std::vector<std::string>{"640", "480", "24.0 fps", "6", "1", size}));
  EXPECT_TRUE(scratch_.Alerts().empty()) << "no word of a missing movie";
}

// Files that are no movie, or only the start of one, read as no target: "N/A", no change.
TEST_F(DocumentPageTest, ABrokenTargetReadsAsNone) {
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"empty", ""},
      {"text", "no movie at all"},
      {"signature only", "FWS"},
      {"header cut short", std::string("FWS\x06\x40\x00\x00\x00\x78", 9)},
      {"compressed, no stream", std::string("CWS\x06\x40\x00\x00\x00\x01\x02\x03", 11)},
  };
  const std::string before = ProjectXml();
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = scratch_.Path(std::string(f.name) + ".swf");
    ASSERT_TRUE(testutil::WriteFile(path, f.bytes));
    EXPECT_FALSE(Page().ReadTargetInfo(Utf8ToWide(path), false));
    EXPECT_EQ(Text(document_page::kTargetWidth) + Text(document_page::kTargetSize), "N/AN/A");
  }
  EXPECT_TRUE(scratch_.Alerts().empty());
  EXPECT_EQ(ProjectXml(), before);
}

// The notice on loading the target from outside comes on every click on either way of loading
// it until the user turns it off in the notice; merging shows none.
TEST_F(DocumentPageTest, TheExternalTargetNoticeComesUntilTurnedOff) {
  AppPreferences::Instance().warnOnExternalTarget = true;
  std::vector<std::wstring> shown;
  bool turnOff = false;
  SetNoticeResponder([&](const WideString& name, bool& dontShowAgain) {
    shown.push_back(name);
    dontShowAgain = turnOff;
    return ui::kResultOk;
  });
  Click(document_page::kTargetExternal);
  Click(document_page::kTargetExternal7);
  Click(document_page::kTargetMerge);
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"IDD_WARNING_EXTERNAL_TARGET", L"IDD_WARNING_EXTERNAL_TARGET"}));
  turnOff = true;
  Click(document_page::kTargetExternal);
  EXPECT_FALSE(AppPreferences::Instance().warnOnExternalTarget);
  Click(document_page::kTargetExternal7);
  Click(document_page::kTargetExternal);
  EXPECT_EQ(shown.size(), 3u);
  EXPECT_EQ(Project().GetTargetType(), kTargetExternal);
  AppPreferences::Instance().warnOnExternalTarget = true;
}

// The notice's interface file has its "don't show again" box and buttons.
TEST_F(DocumentPageTest, TheNoticeWindowOffersToStaySilent) {
  SetNoticeResponder({});
  uint8_t show = 1;
  apptest::Soon([&] {
    QWidget* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == "ExternalTargetNotice") notice = w;
    ASSERT_NE(notice, nullptr);
    QAbstractButton* check = nullptr;
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* b : notice->findChildren<QAbstractButton*>()) {
      if (b->property("signature").toString() == "cDwm") check = b;
      if (b->property("signature").toString() == "ok  ") ok = b;
    }
    ASSERT_NE(check, nullptr);
    ASSERT_NE(ok, nullptr);
    check->click();
    ok->click();
  });
  RunNoticeDialog(L"IDD_WARNING_EXTERNAL_TARGET", window_->GetWindowRef(), &show);
  EXPECT_EQ(show, 0);
}

// The facts of a target come from the head of its file: a large compressed movie is not
// inflated whole to show them (which held the window while it ran). A stream damaged far past
// its head shows the facts all the same; the build, which reads the whole, says what is wrong.
TEST_F(DocumentPageTest, TheFactsOfALargeCompressedTargetComeFromItsHead) {
  const std::string plain = scratch_.Path("plain.swf"), target = scratch_.Path("target.swf");
  apptest::WriteLargeMovie(plain, 4);
  const std::vector<uint8_t> bytes = testutil::ReadBytes(plain);
  std::vector<uint8_t> compressed;
  ASSERT_TRUE(DeflateSwf(bytes.data(), bytes.size(), compressed));
  ASSERT_GT(compressed.size(), size_t{3} << 20);
  for (size_t i = size_t{2} << 20; i < (size_t{2} << 20) + 4096; ++i) compressed[i] ^= 0x5A;
  ASSERT_TRUE(testutil::WriteFile(target, compressed));

  scratch_.AnswerChoosers({Utf8ToWide(target)});
  Click(document_page::kChooseTarget);
  EXPECT_EQ(Text(document_page::kTargetWidth), "550");
  EXPECT_EQ(Text(document_page::kTargetHeight), "400");
  EXPECT_EQ(Text(document_page::kTargetRate), "12.0 fps");
  EXPECT_EQ(Project().GetTargetUrl(), Utf8ToWide(target));
  EXPECT_TRUE(scratch_.Alerts().empty());
}

}  // namespace
