// The control event a text field sends when the keyboard focus leaves it for another control
// of its window after text was typed into it (class kClassControl), so that the field can
// store the text as if it had been confirmed.
#pragma once

#include <cstdint>

namespace host::ui {

constexpr uint32_t kControlTypedFocusLost = 150;

}  // namespace host::ui
