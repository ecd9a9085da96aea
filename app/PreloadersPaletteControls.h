// The preloaders palette's controls: IDD_PRELOADERS.ui.
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace preloaders_palette {

inline constexpr uint32_t kPreloaderList = host::ui::FourCC("tPrl");

}  // namespace preloaders_palette
