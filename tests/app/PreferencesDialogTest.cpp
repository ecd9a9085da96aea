/*
 * Tests the preferences dialog by running it modally while a callback queued with Soon works its
 * widgets from inside DoModal. The callback finds each control by signature and id, changes it,
 * and then clicks OK or Cancel, which ends the modal loop. Afterwards the checks read the
 * AppPreferences object the dialog was built on. The font chooser and the update server are
 * replaced for each test and reset afterwards, so later tests do not inherit them.
 */
#include "app/PreferencesDialog.h"

#include <QAbstractButton>
#include <QComboBox>

#include <gtest/gtest.h>

#include "app/AppPreferences.h"
#include "app/Signatures.h"
#include "app/UpdateCheck.h"
#include "host/ui/Event.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "ui/FontChooserDialog.h"
#include "ui/MessageBox.h"
#include "ui/NibReference.h"

namespace {
namespace preferences_dialog_test {

using apptest::Soon;
using apptest::WidgetOf;

// ASSERT_NE in a void helper returns from Click only, not from the test. A missing button is
// therefore reported with its signature text and the click is skipped.
void Click(host::ui::Window* window, uint32_t signature, int id) {
  auto* button = qobject_cast<QAbstractButton*>(WidgetOf(window, signature, id));
  ASSERT_NE(button, nullptr) << apptest::SignatureText(signature);
  button->click();
}

// Every popup of the dialog sits at id 4000. qobject_cast gives null when the widget found is not
// a QComboBox.
QComboBox* Popup(host::ui::Window* window, uint32_t signature) {
  return qobject_cast<QComboBox*>(WidgetOf(window, signature, 4000));
}

// Both capacities differ from what the test selects. 15 is beyond the recent-projects popup, so
// the popup shows its last item.
AppPreferences Stored() {
  AppPreferences prefs;
  prefs.recentProjects.SetCapacity(15);
  prefs.recentMovies.SetCapacity(3);
  return prefs;
}

// OK stores what every page shows, a list length beyond the popup's items as its last one;
// Cancel stores nothing.
TEST(PreferencesDialog, OkStoresEveryPageAndCancelNothing) {
  apptest::AppScratch scratch;
  // The same steps run twice on a fresh prefs, once ending with OK and once with Cancel.
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    AppPreferences prefs = Stored();
    // Copied here so that the Cancel branch can prove the font is untouched.
    const PlatformFont before = prefs.defaultFont;
    // The font chooser is answered with a family, size and style of the test's.
    SetFontChooserResponder([](PlatformFont& font) {
      font.SetFontByName(L"Serif");
      font.SetSize(20);
      font.SetBold(true);
      return static_cast<uint32_t>(ui::kResultOk);
    });
    PreferencesDialog dialog(prefs);
    bool ran = false;
    Soon([&] {
      host::ui::Window* w = dialog.GetWindowRef();
      ASSERT_NE(Popup(w, preferences_dialog::kRecentProjects), nullptr);
      // 15 is beyond the 11 items, so the popup settles on the last one, "10", and OK stores 10.
      EXPECT_EQ(Popup(w, preferences_dialog::kRecentProjects)->count(), 11);
      EXPECT_EQ(Popup(w, preferences_dialog::kRecentProjects)->currentText().toStdString(), "10");
      EXPECT_EQ(Popup(w, preferences_dialog::kRecentMovies)->currentText().toStdString(), "3");
      EXPECT_TRUE(WidgetOf(w, preferences_dialog::kSaveRelativePaths, 4000)->isHidden());
      // The OK branch expects index 7 to be stored as a capacity of 7.
      Popup(w, preferences_dialog::kRecentMovies)->setCurrentIndex(7);
      // Each click flips one setting away from its Stored value. The ids differ per control
      // because WidgetOf needs both signature and id.
      Click(w, preferences_dialog::kUseRelativePaths, 4000);
      Click(w, preferences_dialog::kCheckUpdates, 4001);
      Click(w, preferences_dialog::kWarnImportImages, 4002);
      Click(w, preferences_dialog::kWarnExternalTarget, 4002);
      // This opens the font chooser, which the responder above answers with Serif, 20, bold.
      Click(w, preferences_dialog::kDefaultFont, 4000);
      // Set before the closing click, because that click ends the modal loop.
      ran = true;
      Click(w, ok ? preferences_dialog::kOkButton : preferences_dialog::kCancelButton, 2003);
    });
    const int result = dialog.DoModal(GetMainNib(), L"IDD_PREFS", nullptr, 2003);
    ASSERT_TRUE(ran);
    if (ok) {
      EXPECT_EQ(result, static_cast<int>(ui::kResultOk));
      EXPECT_EQ(prefs.recentProjects.GetCapacity(), 10);
      EXPECT_EQ(prefs.recentMovies.GetCapacity(), 7);
      EXPECT_TRUE(prefs.useRelativePaths);
      EXPECT_FALSE(prefs.checkForUpdates);
      EXPECT_FALSE(prefs.warnOnImportImages);
      EXPECT_FALSE(prefs.warnOnExternalTarget);
      // Expected true even though its checkbox started hidden and was never clicked.
      EXPECT_TRUE(prefs.saveRelativePaths);
      EXPECT_EQ(prefs.defaultFont.GetName(), L"Serif");
      EXPECT_EQ(prefs.defaultFont.GetSize(), 20);
      EXPECT_TRUE(prefs.defaultFont.IsBold());
    } else {
      EXPECT_TRUE(prefs.defaultFont.Equals(before));
      EXPECT_EQ(result, static_cast<int>(ui::kResultCancel));
      EXPECT_EQ(prefs.recentProjects.GetCapacity(), 15);
      EXPECT_EQ(prefs.recentMovies.GetCapacity(), 3);
      EXPECT_FALSE(prefs.useRelativePaths);
      EXPECT_TRUE(prefs.checkForUpdates);
      EXPECT_TRUE(prefs.warnOnImportImages);
      EXPECT_TRUE(prefs.warnOnExternalTarget);
    }
    // Cleared so the responder does not outlive this test.
    SetFontChooserResponder({});
  }
}

// "Check Now" asks the server at once and tells each answer in its own words; the dialog
// cancelled afterwards still stores nothing.
TEST(PreferencesDialog, CheckNowTellsTheAnswer) {
  apptest::AppScratch scratch;
  LoopbackHttpServer server;
  ASSERT_TRUE(server.Start());
  // Each case gives the loopback server's reply, an optional server to use instead of it, and the
  // message numbers of the expected alert.
  const struct {
    const char* what;
    LoopbackHttpServer::Reply reply;
    const char* server;
    int heading, text;
  } cases[] = {
      {"newer", {200, "1.300"}, nullptr, 10014, 10013},
      {"the same", {200, "1.210"}, nullptr, 10014, 10012},
      {"no answer", {200, ""}, "http://127.0.0.1:1", 10090, 10011},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server.SetReply(c.reply);
    // The third case points the check away from the loopback server, so it gets no reply from it.
    UpdateCheck::SetDefaultServer(c.server != nullptr ? c.server : server.Url(""));
    AppPreferences prefs = Stored();
    PreferencesDialog dialog(prefs);
    // Counted first so the check below can require exactly one new alert per case.
    const size_t before = scratch.Alerts().size();
    Soon([&] {
      host::ui::Window* w = dialog.GetWindowRef();
      // This turns the update setting off, yet prefs.checkForUpdates stays true because the dialog
      // is cancelled.
      Click(w, preferences_dialog::kCheckUpdates, 4001);
      Click(w, preferences_dialog::kCheckNow, 4001);
      Click(w, preferences_dialog::kCancelButton, 2003);
    });
    dialog.DoModal(GetMainNib(), L"IDD_PREFS", nullptr, 2003);
    ASSERT_EQ(scratch.Alerts().size(), before + 1);
    EXPECT_EQ(scratch.Alerts().back().heading, apptest::Numbered(c.heading));
    EXPECT_EQ(scratch.Alerts().back().detail, apptest::Numbered(c.text));
    EXPECT_TRUE(prefs.checkForUpdates);
  }
  // Reset so later tests do not reach this server.
  UpdateCheck::SetDefaultServer("");
}

}  // namespace preferences_dialog_test
}  // namespace
