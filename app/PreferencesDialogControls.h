// The preferences dialog's controls: IDD_PREFS.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace preferences_dialog {

inline constexpr uint32_t kPrefTabs = host::ui::FourCC("tbPf");
inline constexpr uint32_t kRecentProjects = host::ui::FourCC("mRcp");
inline constexpr uint32_t kRecentMovies = host::ui::FourCC("mRci");
inline constexpr uint32_t kDefaultFont = host::ui::FourCC("bDff");
inline constexpr uint32_t kUseRelativePaths = host::ui::FourCC("cRel");
inline constexpr uint32_t kSaveRelativePaths = host::ui::FourCC("cPrr");
inline constexpr uint32_t kCheckUpdates = host::ui::FourCC("cUpd");
inline constexpr uint32_t kCheckNow = host::ui::FourCC("bUpd");
inline constexpr uint32_t kWarnImportImages = host::ui::FourCC("cImp");
inline constexpr uint32_t kWarnExternalTarget = host::ui::FourCC("cExt");
inline constexpr uint32_t kCancelButton = host::ui::FourCC("not!");
inline constexpr uint32_t kOkButton = host::ui::FourCC("ok  ");

}  // namespace preferences_dialog
