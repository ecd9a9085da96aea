// The controls of the program's dialogs and its palette, one namespace for each interface
// file. Each signature is named after its object there: preferences_dialog::kOkButton is the
// object "okButton" of IDD_PREFS.ui.
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

// The background image dialog's controls: IDD_BGIMAGE_SETTINGS.ui.
namespace background_image_dialog {

inline constexpr uint32_t kChooseImage = host::ui::FourCC("bBrw");
inline constexpr uint32_t kImagePath = host::ui::FourCC("sPth");
inline constexpr uint32_t kImageSize = host::ui::FourCC("sDim");
inline constexpr uint32_t kImagePreview = host::ui::FourCC("uPvw");
inline constexpr uint32_t kExportType = host::ui::FourCC("mExp");
inline constexpr uint32_t kQualityCaption = host::ui::FourCC("sQul");
inline constexpr uint32_t kQuality = host::ui::FourCC("eQul");
inline constexpr uint32_t kTile = host::ui::FourCC("cTil");
inline constexpr uint32_t kScaleToFit = host::ui::FourCC("cScl");
inline constexpr uint32_t kAdjustBitmapShift = host::ui::FourCC("cAdj");
inline constexpr uint32_t kImageWidth = host::ui::FourCC("eBgw");
inline constexpr uint32_t kImageHeight = host::ui::FourCC("eBgh");
inline constexpr uint32_t kImageX = host::ui::FourCC("eBgx");
inline constexpr uint32_t kImageY = host::ui::FourCC("eBgy");
inline constexpr uint32_t kCancelButton = host::ui::FourCC("not!");
inline constexpr uint32_t kOkButton = host::ui::FourCC("ok  ");

}  // namespace background_image_dialog

// The preferences dialog's controls: IDD_PREFS.ui.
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

// The preloaders palette's controls: IDD_PRELOADERS.ui.
namespace preloaders_palette {

inline constexpr uint32_t kPreloaderList = host::ui::FourCC("tPrl");

}  // namespace preloaders_palette

// The effect properties window's controls: IDD_FX_PROPERTIES.ui.
namespace page_host_dialog {

inline constexpr uint32_t kClose = host::ui::FourCC("ok  ");

}  // namespace page_host_dialog
