// The background image dialog's controls: IDD_BGIMAGE_SETTINGS.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace background_image_dialog {

// Each signature packs its four characters into one uint32_t through host::ui::FourCC; inline
// constexpr makes it a compile-time constant with a single definition across every file that
// includes this header.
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
// The four edit fields for the image's width, height and position follow the same pattern, each
// with a signature of its own.
inline constexpr uint32_t kImageWidth = host::ui::FourCC("eBgw");
inline constexpr uint32_t kImageHeight = host::ui::FourCC("eBgh");
inline constexpr uint32_t kImageX = host::ui::FourCC("eBgx");
inline constexpr uint32_t kImageY = host::ui::FourCC("eBgy");
inline constexpr uint32_t kCancelButton = host::ui::FourCC("not!");
// FourCC takes exactly four characters, so this string is padded with two spaces to reach four.
inline constexpr uint32_t kOkButton = host::ui::FourCC("ok  ");

}  // namespace background_image_dialog
