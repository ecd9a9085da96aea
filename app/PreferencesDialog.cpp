/*
 * Edits the application preferences in a tabbed dialog of three panes: General, Updates and
 * Warnings. PreferencesDialog::OnInitDialog attaches each page to its pane from the main nib, adds
 * the panes to the tab control, then loads every page from prefs_. On OK each page writes its
 * controls back into prefs_ before the dialog ends; Cancel ends without writing, so prefs_ keeps
 * what was loaded. Each page's Load and Store use controls that the page attaches in its own
 * OnInitDialog. The Updates page can also run an update check at once and report the result in a
 * message box.
 */
#include "app/PreferencesDialog.h"

#include <string>

#include "app/AppPreferences.h"
#include "app/Signatures.h"
#include "app/UpdateCheck.h"
#include "host/ui/Event.h"
#include "ui/MessageBox.h"
#include "ui/NibReference.h"

namespace {

// Each number is both the pane's resource in the nib and its id in AttachToPane and AddPane.
constexpr int kGeneralPane = 4000;
constexpr int kUpdatesPane = 4001;
constexpr int kWarningPane = 4002;

// Keeps a list capacity within the popup's items: a negative capacity selects item 0 and one above
// kMaxListLength selects the last item.
int Clamped(int length) {
  return length < 0 ? 0 : (length > PreferencesDialog::kMaxListLength ? PreferencesDialog::kMaxListLength : length);
}

// Items 0 to kMaxListLength in order, so an item's index equals the number it shows; Load and
// Store rely on this.
void FillLengths(PopupButton& popup) {
  popup.RemoveAllItems();
  for (int i = 0; i <= PreferencesDialog::kMaxListLength; ++i) popup.AppendItem(Utf8ToWide(std::to_string(i)));
}

}  // namespace

bool GeneralPrefsPage::OnInitDialog() {
  AttachControl(preferences_dialog::kRecentProjects, recentProjects_);
  AttachControl(preferences_dialog::kRecentMovies, recentMovies_);
  AttachControl(preferences_dialog::kDefaultFont, defaultFont_);
  AttachControl(preferences_dialog::kUseRelativePaths, useRelative_);
  AttachControl(preferences_dialog::kSaveRelativePaths, saveRelative_);
  // Though hidden, this box is still loaded and stored, so its preference passes through
  // unchanged.
  saveRelative_.Hide();
  FillLengths(recentProjects_);
  FillLengths(recentMovies_);
  return true;
}

void GeneralPrefsPage::Load(const AppPreferences& prefs) {
  recentProjects_.SelectItem(Clamped(prefs.recentProjects.GetCapacity()));
  recentMovies_.SelectItem(Clamped(prefs.recentMovies.GetCapacity()));
  defaultFont_.SetPlatformFont(prefs.defaultFont, true);
  useRelative_.SetChecked(prefs.useRelativePaths, true);
  saveRelative_.SetChecked(prefs.saveRelativePaths, true);
}

void GeneralPrefsPage::Store(AppPreferences& prefs) const {
  // With no item chosen, GetSelectedItem gives a negative index and the capacity stays as it was.
  const int projects = recentProjects_.GetSelectedItem();
  if (projects >= 0) prefs.recentProjects.SetCapacity(projects);
  const int movies = recentMovies_.GetSelectedItem();
  if (movies >= 0) prefs.recentMovies.SetCapacity(movies);
  prefs.defaultFont = defaultFont_.GetPlatformFont();
  prefs.useRelativePaths = useRelative_.IsChecked();
  prefs.saveRelativePaths = saveRelative_.IsChecked();
}

bool UpdatesPrefsPage::OnInitDialog() {
  AttachControl(preferences_dialog::kCheckUpdates, checkUpdates_);
  return true;
}

bool UpdatesPrefsPage::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  if (command != preferences_dialog::kCheckNow) return false;
  CheckNow();
  return true;
}

void UpdatesPrefsPage::Load(const AppPreferences& prefs) { checkUpdates_.SetChecked(prefs.checkForUpdates, true); }

void UpdatesPrefsPage::Store(AppPreferences& prefs) const { prefs.checkForUpdates = checkUpdates_.IsChecked(); }

void UpdatesPrefsPage::CheckNow() {
  UpdateCheck check;
  bool answered = false;
  {
    // The wait cursor lasts only for the query, so it is gone before any message box shows.
    WaitCursor busy;
    answered = check.Query(UpdateCheck::kProduct, UpdateCheck::kMajor, UpdateCheck::kMinor);
  }
  // A query that got no answer gets its own message; an answer shows one heading with a text that
  // depends on whether a newer version exists.
  if (!answered)
    ui::ShowErrorBoxById(GetWindowRef(), 10090, 10011);
  else
    ui::ShowErrorBoxById(GetWindowRef(), 10014, check.IsNewerAvailable() ? 10013 : 10012);
}

bool WarningPrefsPage::OnInitDialog() {
  AttachControl(preferences_dialog::kWarnImportImages, warnImages_);
  AttachControl(preferences_dialog::kWarnExternalTarget, warnExternal_);
  return true;
}

void WarningPrefsPage::Load(const AppPreferences& prefs) {
  warnImages_.SetChecked(prefs.warnOnImportImages, true);
  warnExternal_.SetChecked(prefs.warnOnExternalTarget, true);
}

void WarningPrefsPage::Store(AppPreferences& prefs) const {
  prefs.warnOnImportImages = warnImages_.IsChecked();
  prefs.warnOnExternalTarget = warnExternal_.IsChecked();
}

PreferencesDialog::~PreferencesDialog() {
  // Pages are destroyed in the reverse order of their attaching.
  warning_.Destroy();
  updates_.Destroy();
  general_.Destroy();
}

bool PreferencesDialog::OnInitDialog() {
  AttachControl(preferences_dialog::kPrefTabs, tabs_);
  const NibReference& nib = GetMainNib();
  general_.AttachToPane(nib, kGeneralPane, GetWindowRef(), kGeneralPane);
  updates_.AttachToPane(nib, kUpdatesPane, GetWindowRef(), kUpdatesPane);
  warning_.AttachToPane(nib, kWarningPane, GetWindowRef(), kWarningPane);
  tabs_.AddPane(this, kGeneralPane);
  tabs_.AddPane(this, kUpdatesPane);
  tabs_.AddPane(this, kWarningPane);
  // Index 0 is the first pane added, the General one.
  tabs_.SelectTab(0, true);
  general_.Load(prefs_);
  updates_.Load(prefs_);
  warning_.Load(prefs_);
  return true;
}

bool PreferencesDialog::OnCommand(uint32_t command, UiEvent& event) {
  (void)event;
  // All three pages store before EndDialog, so a caller that sees kResultOk finds prefs_ complete.
  if (command == preferences_dialog::kOkButton) {
    general_.Store(prefs_);
    updates_.Store(prefs_);
    warning_.Store(prefs_);
    EndDialog(static_cast<int>(ui::kResultOk));
    return true;
  }
  if (command == preferences_dialog::kCancelButton) {
    EndDialog(static_cast<int>(ui::kResultCancel));
    return true;
  }
  // Any other command is left unhandled.
  return false;
}
