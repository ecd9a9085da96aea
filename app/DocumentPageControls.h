// The Document page's controls: the pane "documentPane" of IDD_MAIN_DIALOG.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace document_page {

// Each signature binds a pane control to its member in DocumentPage::OnInitDialog, and those of
// buttons, boxes and the popup also select the action in OnCommand's table.
inline constexpr uint32_t kChooseTarget = host::ui::FourCC("bBrw");
inline constexpr uint32_t kReadTargetAgain = host::ui::FourCC("bSyn");
inline constexpr uint32_t kTargetPath = host::ui::FourCC("eTgt");
// These six labels show the target header's facts; ClearTargetInfo, or a target whose head can't
// be read, sets all six to "N/A".
inline constexpr uint32_t kTargetWidth = host::ui::FourCC("sWid");
inline constexpr uint32_t kTargetHeight = host::ui::FourCC("sHei");
inline constexpr uint32_t kTargetRate = host::ui::FourCC("sFps");
inline constexpr uint32_t kTargetVersion = host::ui::FourCC("sVer");
inline constexpr uint32_t kTargetSize = host::ui::FourCC("sSiz");
inline constexpr uint32_t kTargetFrames = host::ui::FourCC("sFrm");
inline constexpr uint32_t kStageWidth = host::ui::FourCC("eWid");
inline constexpr uint32_t kStageHeight = host::ui::FourCC("eHei");
inline constexpr uint32_t kStageRate = host::ui::FourCC("eFps");
inline constexpr uint32_t kBackgroundColor = host::ui::FourCC("bBgc");
inline constexpr uint32_t kBackgroundImage = host::ui::FourCC("cBgi");
inline constexpr uint32_t kBackgroundImageSettings = host::ui::FourCC("sBgi");
// SelectPreloadMode enables the percent field only with simple preloading and the buffer field
// only with smart preloading.
inline constexpr uint32_t kPreloadSimple = host::ui::FourCC("rSmp");
inline constexpr uint32_t kPreloadPercent = host::ui::FourCC("ePct");
inline constexpr uint32_t kPreloadSmart = host::ui::FourCC("rSma");
inline constexpr uint32_t kPreloadBuffer = host::ui::FourCC("eBuf");
inline constexpr uint32_t kTargetExternal7 = host::ui::FourCC("rEx7");
inline constexpr uint32_t kTargetExternal = host::ui::FourCC("rExt");
inline constexpr uint32_t kTargetMerge = host::ui::FourCC("rMrg");
// These three loop choices are enabled only while kTargetMerge is selected.
inline constexpr uint32_t kLoopNoChange = host::ui::FourCC("rNoc");
inline constexpr uint32_t kLoopLoop = host::ui::FourCC("rLop");
inline constexpr uint32_t kLoopNoLoop = host::ui::FourCC("rStp");
inline constexpr uint32_t kRemovalEffect = host::ui::FourCC("mFxo");
// A length in seconds, kept as whole milliseconds within the effect's duration range; a value out
// of range is refused and the effect's own length is shown again.
inline constexpr uint32_t kRemovalTime = host::ui::FourCC("eFxt");
inline constexpr uint32_t kProtectMovie = host::ui::FourCC("cLok");
inline constexpr uint32_t kCompressMovie = host::ui::FourCC("cCmp");
// Shows "N/A" until ShowOutputSize sets it after a build.
inline constexpr uint32_t kBuiltSize = host::ui::FourCC("sPsz");

}  // namespace document_page
