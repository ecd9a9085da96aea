// The union of a glyph's contours where they overlap.
//
// A font fills a glyph by the non-zero rule: contours may cross or lie over each other (a letter
// with the marks placed on it, a composite glyph, a variable font's overlapping strokes) and
// their ink is the area any of them covers. A player may fill a shape by the even-odd rule,
// which leaves holes where two contours cover the same place. Here every group of contours
// whose non-zero fill is not their even-odd fill is replaced by the outline of the ink it fills,
// with no two contours over each other, so that either rule fills the same ink.
//
// Contours whose boxes touch no other contour's, and groups whose contours fill alike by either
// rule, stay as they are, curves included. A merged group is made of straight edges only: its
// curves are cut into chords within kFlatness units of them, and its points are whole units,
// so the merged outline stays within a unit of the exact ink.
#pragma once

#include <cstddef>
#include <vector>

#include "media/GlyphOutline.h"

class OutlineUnion {
 public:
  // Largest distance, in the contours' units, between a curve and the chords that replace it.
  static constexpr double kFlatness = 0.25;
  // Overlap of less area than this (in square units, after the curves are cut into chords) is
  // left as it is: it is too small to show and may be no more than the chords' rounding.
  static constexpr double kLeastOverlap = 16.0;
  // A glyph whose contours would take more chord points than this is left as it is: the work
  // of the union grows with them.
  static constexpr size_t kMaxPoints = 20000;

  // Merges the groups of `contours` (as GlyphOutline gives them) that overlap. True when it
  // changed them.
  static bool MergeOverlaps(std::vector<GlyphOutline::Contour>& contours);
};
