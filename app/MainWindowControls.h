// The main window's own controls in IDD_MAIN_DIALOG.ui, outside the five panes; the tool-bar
// buttons there carry their commands (app/Commands.h).
// Each signature is named after its object there: kChooseTarget is the object "chooseTarget".
#pragma once

#include <cstdint>

#include "host/ui/Event.h"

namespace main_window {

inline constexpr uint32_t kPageTabs = host::ui::FourCC("tbPl");

}  // namespace main_window
