// The user's settings while the program runs: window places, the recent-file lists, the
// default font, the update-check switch, the relative-path switches and the warning switches.
// Read from the preferences domain "Plenwick" at start-up and written back when the program
// ends; the main window, the pages and the preferences dialog use the one instance between.
#pragma once

#include <string>

#include "platform/PlatformFont.h"
#include "platform/WideString.h"
#include "ui/RecentFiles.h"

class PreferencesStore;

class AppPreferences {
 public:
  // The program's one instance.
  static AppPreferences& Instance();

  AppPreferences();

  // Reads every key present in the domain; missing keys keep their values. False (every value
  // kept) when the domain can't be opened.
  bool Load();
  // What the last Load met: the settings file that could not be read, moved aside to this
  // path (the settings start afresh and are written anew), or left where it is and not
  // written over (the settings start afresh and are not kept). Empty when the file was read,
  // or there was none.
  const std::string& MovedAsidePath() const { return movedAside_; }
  const std::string& UnreadablePath() const { return unreadable_; }
  // The settings file's folder when the last Load read the settings (or found none) but the
  // folder can't be written (nor made, when it is not there yet): what is set while the program
  // runs is not kept. Empty when it can be written, or when the file was not read.
  const std::string& UnwritableFolder() const { return unwritable_; }
  // Of an unwritable folder that is not there and cannot be made: the file that stands where
  // it or a folder above it should be (a file ~/.config). Empty otherwise.
  const std::string& FileInPlaceOfFolder() const { return fileInPlaceOfFolder_; }
  // The settings file the last Load looked for.
  const std::string& FilePath() const { return filePath_; }
  // Writes every key. False when the domain can't be opened or the file can't be written.
  bool Save() const;
  // Empties both recent lists (their lengths stay).
  void ClearRecentLists();

  // The folder whose domain file Load and Save use is the store's; the application path
  // written under "app_path" is the bundle's.

  int mainWindowX = 81;
  int mainWindowY = 54;
  int paletteX = 578;
  int paletteY = 54;
  int paletteWidth = 300;
  int paletteHeight = 277;
  int previewWindowX = 33;
  int previewWindowY = 200;
  bool previewWindowVisible = false;
  bool paletteVisible = false;
  bool externalPreview = false;
  PlatformFont defaultFont;
  RecentFileList recentProjects;
  RecentFileList recentMovies;
  bool checkForUpdates = true;
  bool useRelativePaths = false;
  bool saveRelativePaths = true;
  bool warnOnExternalTarget = true;
  bool warnOnImportImages = true;
  bool warnOnSystemVersion = true;

 private:
  void Read(const PreferencesStore& store);
  bool Write(PreferencesStore& store) const;

  std::string movedAside_;
  std::string unreadable_;
  std::string unwritable_;
  std::string fileInPlaceOfFolder_;
  std::string filePath_;
};
