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
// The work and memory of a union grow with the points of its contours and, far faster, with
// what Clipper's sweep meets. The sweep stops at each height where a point of the contours lies
// and walks the edges that span it; where contours begin it walks the edges to its left; and at
// every place where edges meet it joins or splits what it has drawn. Contours laid over one
// another, many strokes through one point, or thousands of thin strokes side by side whose
// points lie at many heights make Clipper take seconds to minutes and gigabytes. Before any
// union is made, the glyph's chords are measured: their points, the pairs of edges the sweep
// here looks at, the steps of Clipper's sweep (OutlineUnion::Work::sweepSteps) and, last, the
// pairs of edges that meet (cross, touch or lie along each other). A glyph past the bound of
// any of them is left as the font draws it. A caller may allow less than the bounds (what is
// left of a build's budget, GlyphOutlineCache).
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
  // overlap (20 million take some tens of milliseconds); past this many, counted before it
  // looks at any, the glyph is left as it is.
  static constexpr size_t kMaxPairsLooked = 20000000;
  // A glyph whose union would take Clipper's sweep more steps than this is left as it is: at the
  // bound, in the layouts that cost each step most (thin strokes side by side, their points at
  // thousands of heights), a union takes about a tenth of a second on a busy machine. A glyph of
  // a real font takes fewer than 40,000 (FreeSerif's most; some hundreds on average).
  static constexpr size_t kMaxSweepSteps = 3000000;

  // What a merge met. The points stop where their bound was passed and the meetings where what
  // was allowed of them was; the pairs looked at and the sweep's steps are counted whole, before
  // the pairs are looked at.
  struct Work {
    size_t points = 0;       // chord points
    size_t pairsLooked = 0;  // pairs of edges the sweep here looks at
    // Steps of Clipper's sweep: at each height where a point lies, the edges that span the strip
    // from it to the next; at each point where the sweep comes to a piece of a contour first,
    // the edges that span its height, which it walks to place the piece.
    size_t sweepSteps = 0;
    size_t meetings = 0;     // pairs of edges that meet
    bool pastBound = false;  // the glyph was left as it is, past what was allowed
    // Whether the pairs were looked at to count the meetings (their work was done).
    bool looked = false;
  };

  // What a caller allows a union, each at most its bound.
  struct Allowed {
    size_t pairsLooked = kMaxPairsLooked;
    size_t sweepSteps = kMaxSweepSteps;
    size_t meetings = kMaxMeetings;
  };

  // Merges the groups of `contours` (as GlyphOutline gives them) that overlap. True when it
  // changed them. `work`, when given, gets what the merge met. The glyph is left as it is past
  // what is allowed (each at most its bound) or past the bound of points.
  static bool MergeOverlaps(std::vector<GlyphOutline::Contour>& contours, Work* work, Allowed allowed);
  // The same with each bound allowed whole.
  static bool MergeOverlaps(std::vector<GlyphOutline::Contour>& contours, Work* work = nullptr);
};
