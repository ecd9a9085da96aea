// The Display page's controls: the pane "displayPane" of IDD_MAIN_DIALOG.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace display_page {

inline constexpr uint32_t kUseDisplay = host::ui::FourCC("cDsp");
inline constexpr uint32_t kDisplayPreview = host::ui::FourCC("uPrv");
inline constexpr uint32_t kDisplayName = host::ui::FourCC("sNam");
inline constexpr uint32_t kDisplayWidth = host::ui::FourCC("eWid");
inline constexpr uint32_t kDisplayHeight = host::ui::FourCC("eHei");
inline constexpr uint32_t kDisplayX = host::ui::FourCC("eSkx");
inline constexpr uint32_t kDisplayY = host::ui::FourCC("eSky");
// While checked, the six alignment buttons are enabled and the X and Y fields are not.
inline constexpr uint32_t kDisplayAlignToDoc = host::ui::FourCC("cAld");
inline constexpr uint32_t kDisplayAlignLeft = host::ui::FourCC("bSal");
inline constexpr uint32_t kDisplayAlignCenter = host::ui::FourCC("bSac");
inline constexpr uint32_t kDisplayAlignRight = host::ui::FourCC("bSar");
inline constexpr uint32_t kDisplayAlignTop = host::ui::FourCC("bSat");
inline constexpr uint32_t kDisplayAlignMiddle = host::ui::FourCC("bSam");
inline constexpr uint32_t kDisplayAlignBottom = host::ui::FourCC("bSab");
// The pane that receives the display type's own property panel; the page looks it up once when the
// dialog opens, then refits it to the panel's controls on each show and shrinks it when the panel
// goes.
inline constexpr uint32_t kDisplayTypePanel = host::ui::FourCC("uTyp");
// Rotate enables only the angle field and Skew only the two skew fields; the angle field starts
// from the first skew.
inline constexpr uint32_t kDisplayRotate = host::ui::FourCC("rRot");
inline constexpr uint32_t kDisplayAngle = host::ui::FourCC("eRot");
inline constexpr uint32_t kDisplaySkew = host::ui::FourCC("rSkw");
inline constexpr uint32_t kDisplaySkew0 = host::ui::FourCC("eSk0");
inline constexpr uint32_t kDisplaySkew1 = host::ui::FourCC("eSk1");

}  // namespace display_page
