// The Message page's controls: the pane "messagePane" of IDD_MAIN_DIALOG.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace message_page {

// Each signature is host::ui::FourCC of a four-character code, computed at compile time, so the
// constants can serve where a constant expression is needed, such as case labels, and each must
// match its object's signature in the pane.
inline constexpr uint32_t kMessageList = host::ui::FourCC("lMsg");
inline constexpr uint32_t kAddMessage = host::ui::FourCC("bAdd");
inline constexpr uint32_t kRemoveMessage = host::ui::FourCC("bRem");
inline constexpr uint32_t kMessageText = host::ui::FourCC("eTxt");
inline constexpr uint32_t kMessageFont = host::ui::FourCC("bFnt");
inline constexpr uint32_t kMessageColor = host::ui::FourCC("bFco");
inline constexpr uint32_t kMessageAlpha = host::ui::FourCC("eAlp");
inline constexpr uint32_t kMessageX = host::ui::FourCC("eTxx");
inline constexpr uint32_t kMessageY = host::ui::FourCC("eTxy");
inline constexpr uint32_t kMessageAlignToStage = host::ui::FourCC("cAld");
// The six alignment buttons, three across and three down, in the same order as the groups that
// MessagePage::Alignment hands out.
inline constexpr uint32_t kMessageAlignHal = host::ui::FourCC("bHal");
inline constexpr uint32_t kMessageAlignHac = host::ui::FourCC("bHac");
inline constexpr uint32_t kMessageAlignHar = host::ui::FourCC("bHar");
inline constexpr uint32_t kMessageAlignVat = host::ui::FourCC("bVat");
inline constexpr uint32_t kMessageAlignVac = host::ui::FourCC("bVac");
inline constexpr uint32_t kMessageAlignVab = host::ui::FourCC("bVab");
inline constexpr uint32_t kMessageTracking = host::ui::FourCC("eTrk");
inline constexpr uint32_t kMessageLeading = host::ui::FourCC("eLed");
inline constexpr uint32_t kMessageEffect = host::ui::FourCC("mTfx");
inline constexpr uint32_t kMessageEffectProperties = host::ui::FourCC("bTfx");
// The start and the end each have a popup, an edit field and a unit text, so one kind change
// touches all three.
inline constexpr uint32_t kMessageStartType = host::ui::FourCC("mStr");
inline constexpr uint32_t kMessageStart = host::ui::FourCC("eStr");
inline constexpr uint32_t kMessageStartUnit = host::ui::FourCC("sStr");
inline constexpr uint32_t kMessageEndType = host::ui::FourCC("mEnd");
inline constexpr uint32_t kMessageEnd = host::ui::FourCC("eEnd");
inline constexpr uint32_t kMessageEndUnit = host::ui::FourCC("sEnd");
// Two radio buttons choose between one rotation field and the pair of skew fields.
inline constexpr uint32_t kMessageRotate = host::ui::FourCC("rRot");
inline constexpr uint32_t kMessageRotation = host::ui::FourCC("eRot");
inline constexpr uint32_t kMessageSkew = host::ui::FourCC("rSkw");
inline constexpr uint32_t kMessageSkew0 = host::ui::FourCC("eSk0");
inline constexpr uint32_t kMessageSkew1 = host::ui::FourCC("eSk1");

}  // namespace message_page
