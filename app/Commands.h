// The menu and tool-bar commands: the actions of IDR_MENU.ui (the tool-bar buttons of
// IDD_MAIN_DIALOG.ui carry the same commands).
// Each command is named after its action there: kSaveAs is the action "actionSaveAs".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace commands {

inline constexpr uint32_t kNew = host::ui::FourCC("new ");
inline constexpr uint32_t kOpen = host::ui::FourCC("open");
inline constexpr uint32_t kSave = host::ui::FourCC("save");
inline constexpr uint32_t kSaveAs = host::ui::FourCC("svas");
inline constexpr uint32_t kBuild = host::ui::FourCC("mExs");
inline constexpr uint32_t kExportFla = host::ui::FourCC("mExf");
inline constexpr uint32_t kPreview = host::ui::FourCC("mPrv");
// The File menu's places for the recent projects and movies, which their submenus take.
inline constexpr uint32_t kRecentProjects = host::ui::FourCC("rcnp");
inline constexpr uint32_t kRecentMovies = host::ui::FourCC("rcnm");
inline constexpr uint32_t kQuit = host::ui::FourCC("quit");
inline constexpr uint32_t kUndo = host::ui::FourCC("undV");
inline constexpr uint32_t kRedo = host::ui::FourCC("redV");
inline constexpr uint32_t kCut = host::ui::FourCC("cut ");
inline constexpr uint32_t kCopy = host::ui::FourCC("copy");
inline constexpr uint32_t kPaste = host::ui::FourCC("past");
inline constexpr uint32_t kSelectAll = host::ui::FourCC("sall");
inline constexpr uint32_t kPrefs = host::ui::FourCC("pref");
inline constexpr uint32_t kPalette = host::ui::FourCC("mPrl");
inline constexpr uint32_t kHelp = host::ui::FourCC("help");
inline constexpr uint32_t kAbout = host::ui::FourCC("abou");

}  // namespace commands
