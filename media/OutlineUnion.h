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
//
// The work and memory of a union grow with the points of its contours and, far faster, with the
// places where their edges meet: contours laid over one another, or many strokes through one
// point, make Clipper take minutes and gigabytes. Before any union is made, the chords' edges are
// swept for the pairs that meet (cross, touch or lie along each other); a glyph past the bound of
// points, of pairs looked at or of pairs that meet is left as the font draws it. A caller may
// allow fewer pairs than the bounds (what is left of a build's budget, GlyphOutlineCache).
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
  // A glyph whose chords' edges meet in more pairs than this is left as it is. In the layouts
  // that cost the union most (contours over one another, strokes through one point, strokes
  // across strokes) a union at the bound takes some tens of milliseconds and a few megabytes.
  static constexpr size_t kMaxMeetings = 50000;
  // The sweep that counts the meetings looks at the pairs of edges whose spans across the glyph
  // overlap (20 million take some tens of milliseconds); past this many, the glyph is left as it
  // is.
  static constexpr size_t kMaxPairsLooked = 20000000;

  // What a merge met: the counts stop where a bound was passed.
  struct Work {
    size_t points = 0;       // chord points
    size_t pairsLooked = 0;  // pairs of edges the sweep compared
    size_t meetings = 0;     // pairs of edges that meet
    bool pastBound = false;  // the glyph was left as it is, past a bound
  };

  // Merges the groups of `contours` (as GlyphOutline gives them) that overlap. True when it
  // changed them. `work`, when given, gets what the merge met. The glyph is left as it is past
  // `pairsAllowed` pairs looked at or `meetingsAllowed` pairs that meet (each at most its bound).
  static bool MergeOverlaps(std::vector<GlyphOutline::Contour>& contours, Work* work = nullptr,
                            size_t pairsAllowed = kMaxPairsLooked, size_t meetingsAllowed = kMaxMeetings);
};
