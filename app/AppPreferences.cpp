#include "app/AppPreferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "host/Bundle.h"
#include "platform/PreferencesStore.h"
#include "platform/TextConversions.h"

namespace {

const wchar_t* const kDomain = L"Plenwick";

// The font's style record as stored: the point size at byte 0 and the style bits at byte 16,
// little-endian, every other byte 0.
void EncodeStyle(const FontStyleRecord& record, uint8_t (&bytes)[FontStyleRecord::kSize]) {
  std::memset(bytes, 0, sizeof bytes);
  const uint32_t size = static_cast<uint32_t>(record.size);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(size >> (8 * i));
  bytes[16] = static_cast<uint8_t>(record.style);
  bytes[17] = static_cast<uint8_t>(record.style >> 8);
}

// Whether a file can be written into the folder, through a temporary file beside it and a
// rename, as the store writes: a folder not there yet is made in the nearest one that is.
// Asked of the system for this process, so a read-only mount refuses even the superuser.
// The file that stands where the folder, or a folder above it, should be; empty where the
// nearest of them that is there is a folder.
std::string FileInPlaceOf(std::string folder) {
  struct stat info {};
  while (!folder.empty() && ::stat(folder.c_str(), &info) != 0) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return {};
    folder.resize(slash);
  }
  return !folder.empty() && !S_ISDIR(info.st_mode) ? folder : std::string();
}

bool FolderTakesFiles(std::string folder) {
  while (!folder.empty() && ::access(folder.c_str(), F_OK) != 0) {
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos) return true;  // a relative path: nothing to ask about
    folder.resize(slash == 0 ? 1 : slash);
  }
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Every key of the domain, named once: Read and Write go through these.
template <typename T>
struct Setting {
  const wchar_t* key;
  T AppPreferences::*field;
};

constexpr Setting<int> kIntSettings[] = {
    {L"main_window_x", &AppPreferences::mainWindowX},
    {L"main_window_y", &AppPreferences::mainWindowY},
    {L"preloaders_window_x", &AppPreferences::paletteX},
    {L"preloaders_window_y", &AppPreferences::paletteY},
    {L"preloaders_window_width", &AppPreferences::paletteWidth},
    {L"preloaders_window_height", &AppPreferences::paletteHeight},
    {L"swf_preview_window_x", &AppPreferences::previewWindowX},
    {L"swf_preview_window_y", &AppPreferences::previewWindowY},
};

constexpr Setting<bool> kBoolSettings[] = {
    {L"preloaders_window_visible", &AppPreferences::paletteVisible},
    {L"swf_preview_window_visible", &AppPreferences::previewWindowVisible},
    {L"use_external_preview", &AppPreferences::externalPreview},
    {L"check_software_updates", &AppPreferences::checkForUpdates},
    {L"use_relative_paths", &AppPreferences::useRelativePaths},
    {L"save_relative_paths", &AppPreferences::saveRelativePaths},
    {L"warn_on_import_images", &AppPreferences::warnOnImportImages},
    {L"warn_on_external_target", &AppPreferences::warnOnExternalTarget},
    {L"warn_tiger_version", &AppPreferences::warnOnSystemVersion},
};

constexpr Setting<RecentFileList> kRecentLists[] = {
    {L"recent_projects", &AppPreferences::recentProjects},
    {L"recent_swfs", &AppPreferences::recentMovies},
};

// The program's own path: written, never read back.
const wchar_t* const kAppPathKey = L"app_path";
// The default font: its family name, and its style record (FontStyleRecord's bytes).
const wchar_t* const kDefaultFontNameKey = L"default_font_name";
const wchar_t* const kDefaultFontKey = L"default_font";

}  // namespace

AppPreferences& AppPreferences::Instance() {
  static AppPreferences preferences;
  return preferences;
}

AppPreferences::AppPreferences() {
  defaultFont.SetFontByName(PlatformFont::kSystemFontName);
  defaultFont.SetSize(12);
}

bool AppPreferences::Load() {
  movedAside_.clear();
  unreadable_.clear();
  unwritable_.clear();
  fileInPlaceOfFolder_.clear();
  PreferencesStore store;
  const bool opened = store.Open(kDomain, PreferencesStore::kCurrentUserScope);
  filePath_ = store.FilePath();
  if (!opened) {
    if (store.LastError() == PreferencesStore::kErrOpen) unreadable_ = store.FilePath();
    return false;
  }
  movedAside_ = store.MovedAsidePath();
  if (store.KeepsUnreadableFile()) unreadable_ = store.FilePath();
  const std::string& file = store.FilePath();
  const size_t slash = file.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash);
  const std::string inPlace = folder.empty() ? std::string() : FileInPlaceOf(folder);
  if (unreadable_.empty() && !folder.empty() && (!inPlace.empty() || !FolderTakesFiles(folder))) {
    unwritable_ = folder;
    fileInPlaceOfFolder_ = inPlace;
  }
  Read(store);
  // Nothing was set, so closing writes nothing.
  (void)store.Close();
  return true;
}

void AppPreferences::Read(const PreferencesStore& store) {
  for (const Setting<int>& s : kIntSettings) store.GetInt(s.key, this->*s.field);
  for (const Setting<bool>& s : kBoolSettings) store.GetBool(s.key, this->*s.field);
  for (const Setting<RecentFileList>& s : kRecentLists) (this->*s.field).Load(store, s.key);

  wchar_t name[256] = {};
  if (store.GetString(kDefaultFontNameKey, name, 256) && name[0] != 0) defaultFont.SetFontByName(name);
  uint8_t record[FontStyleRecord::kSize] = {};
  const size_t length = store.GetData(kDefaultFontKey, record, sizeof record);
  // A record without a name of its own applies to the family already chosen.
  if (length > 0) defaultFont.SetNameAndStyle(defaultFont.GetName(), FontStyleRecord::FromBytes(record, length));
}

bool AppPreferences::Save() const {
  PreferencesStore store;
  if (!store.Open(kDomain, PreferencesStore::kCurrentUserScope)) return false;
  if (!Write(store)) {
    (void)store.Close();
    return false;
  }
  return store.Close();
}

bool AppPreferences::Write(PreferencesStore& store) const {
  bool ok = store.SetString(kAppPathKey, Utf8ToWide(host::bundle::BundlePath()).c_str());
  for (const Setting<int>& s : kIntSettings) ok = store.SetInt(s.key, this->*s.field) && ok;
  for (const Setting<bool>& s : kBoolSettings) ok = store.SetBool(s.key, this->*s.field) && ok;
  for (const Setting<RecentFileList>& s : kRecentLists) ok = (this->*s.field).Save(store, s.key) && ok;
  ok = store.SetString(kDefaultFontNameKey, defaultFont.GetName().c_str()) && ok;
  uint8_t record[FontStyleRecord::kSize];
  EncodeStyle(defaultFont.GetStyle(), record);
  ok = store.SetData(kDefaultFontKey, record, sizeof record) && ok;
  return ok;
}

void AppPreferences::ClearRecentLists() {
  recentProjects.Clear();
  recentMovies.Clear();
}
