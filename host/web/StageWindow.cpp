/*
 * Fits a stage into a screen's free area by one scale factor, never above 1, and centres the
 * result.
 */
#include "host/web/StageWindow.h"

#include <algorithm>
#include <cmath>

namespace host::web {

QRect StageWindowOnScreen(int width, int height, const QRect& free) {
  if (width <= 0 || height <= 0 || free.isEmpty()) return {};
  // A 1600x1200 stage in an 800x800 area takes min(1, 0.5, 0.667) = 0.5, giving 800x600.
  const double scale = std::min({1.0, double(free.width()) / width, double(free.height()) / height});
  const int w = std::max(1, int(std::floor(width * scale)));
  const int h = std::max(1, int(std::floor(height * scale)));
  return QRect(free.x() + (free.width() - w) / 2, free.y() + (free.height() - h) / 2, w, h);
}

}  // namespace host::web
