// The effect properties window's controls: IDD_FX_PROPERTIES.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace page_host_dialog {

inline constexpr uint32_t kClose = host::ui::FourCC("ok  ");

}  // namespace page_host_dialog
