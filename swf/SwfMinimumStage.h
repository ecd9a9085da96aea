// The smallest stage of the minimum-stage option, which movie writers and the frame export of
// QuickTime movies both hold to: 1280 x 960 pixels.
#pragma once

#include <cstdint>

// In twips.
inline constexpr int32_t kSwfMinimumStageWidth = 25600;
inline constexpr int32_t kSwfMinimumStageHeight = 19200;

// True when the width is below 25600 twips or the height below 19200 twips.
inline bool IsStageBelowSwfMinimum(int32_t width, int32_t height) {
  return width < kSwfMinimumStageWidth || height < kSwfMinimumStageHeight;
}
