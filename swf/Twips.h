// Twips, a twentieth of a pixel: the unit of every length and position a movie stores.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

inline constexpr int32_t kTwipsPerPixel = 20;

// Pixels to twips in 64 bits, for sums that are held to their field once they are complete;
// held at the ends of the 64-bit range instead of overflowing.
constexpr int64_t PixelsToWideTwips(int64_t pixels) {
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / kTwipsPerPixel;
  return std::clamp(pixels, -kLimit, kLimit) * kTwipsPerPixel;
}

// Pixels to twips, held at the ends of the 32-bit range instead of overflowing.
constexpr int32_t PixelsToTwips(int64_t pixels) {
  const int64_t twips = PixelsToWideTwips(pixels);
  return static_cast<int32_t>(
      std::clamp<int64_t>(twips, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Twips to whole pixels, the fraction cut toward zero.
constexpr int32_t TwipsToPixels(int32_t twips) { return twips / kTwipsPerPixel; }
