// The Progress page's controls: the pane "progressPane" of IDD_MAIN_DIALOG.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace progress_page {

// Each value here equals the one of the same name in the progress_page namespace of Signatures.h;
// a signature changed in one header must be changed in the other too.
inline constexpr uint32_t kProgressList = host::ui::FourCC("lPrg");
inline constexpr uint32_t kProgressAdd = host::ui::FourCC("bAdd");
inline constexpr uint32_t kProgressRemove = host::ui::FourCC("bRem");
// kProgressFormat is the popup of ready-made formats and kProgressText the message's text field,
// which the page disables while the text matches a template and enables for Custom.
inline constexpr uint32_t kProgressFormat = host::ui::FourCC("mPfm");
inline constexpr uint32_t kProgressText = host::ui::FourCC("ePfm");
inline constexpr uint32_t kProgressFont = host::ui::FourCC("bPfo");
inline constexpr uint32_t kProgressColor = host::ui::FourCC("bPco");
inline constexpr uint32_t kProgressAlpha = host::ui::FourCC("ePal");
inline constexpr uint32_t kProgressX = host::ui::FourCC("ePtx");
inline constexpr uint32_t kProgressY = host::ui::FourCC("ePty");
inline constexpr uint32_t kProgressAlignToDoc = host::ui::FourCC("cPad");
inline constexpr uint32_t kProgressLeading = host::ui::FourCC("ePle");
inline constexpr uint32_t kProgressLeft = host::ui::FourCC("bPal");
inline constexpr uint32_t kProgressCenter = host::ui::FourCC("bPac");
inline constexpr uint32_t kProgressRight = host::ui::FourCC("bPar");
inline constexpr uint32_t kProgressTop = host::ui::FourCC("bPat");
inline constexpr uint32_t kProgressMiddle = host::ui::FourCC("bPam");
inline constexpr uint32_t kProgressBottom = host::ui::FourCC("bPab");
// kProgressRotate and kProgressSkew share their values with the Display and Message pages' rotate
// and skew choices, so a bare value does not tell which pane it came from.
inline constexpr uint32_t kProgressRotate = host::ui::FourCC("rRot");
inline constexpr uint32_t kProgressRotation = host::ui::FourCC("eRot");
inline constexpr uint32_t kProgressSkew = host::ui::FourCC("rSkw");
inline constexpr uint32_t kProgressSkew0 = host::ui::FourCC("eSk0");
inline constexpr uint32_t kProgressSkew1 = host::ui::FourCC("eSk1");

}  // namespace progress_page
