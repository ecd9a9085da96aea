// The glyph outlines a build makes, each glyph's once.
//
// A glyph's outline, and the union of its contours that overlap (OutlineUnion), cost the same
// each time, and a long text uses the same glyphs over and over: the embedded font, the extent
// of each line and every text of the build ask for them. While a Scope is open, GlyphOutline
// keeps every outline it makes here and takes it from here the next time the same glyph of the
// same face is asked for; when the last Scope closes, the outlines are forgotten. A glyph is
// known by its face and its parts: a glyph of the font's own is its one part at the origin, a
// shaped cluster's glyph (host::fonts::FontFace::CodeForCluster) the glyphs it draws, each at
// its place, whatever code the build gave it.
//
// A Scope also holds a build's budget of union work. One glyph's union is bounded, but a font of
// many glyphs, each just within the bound, would still make a build merge for minutes; the work
// of every union made while a Scope is open counts against the budget, and a glyph whose union
// would pass what is left is left as the font draws it. A glyph left as drawn makes no union and
// spends none of it: a font of glyphs past their own bound leaves the budget whole for the glyphs
// the build merges. What such a glyph costs is what was counted before its union, most of it the
// pairs of edges looked at for those that meet; those pairs count against a budget of their own,
// and once that is spent a glyph may look at no more pairs than a real font's glyph needs.
//
// Only one thread uses it, as the font faces themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "host/FontFaces.h"
#include "media/GlyphOutline.h"
#include "media/OutlineUnion.h"

class GlyphOutlineCache {
 public:
  // One glyph's outline as GlyphOutline made it.
  struct Outline {
    std::vector<GlyphOutline::Contour> contours;
    size_t pointCount = 0;
    bool leftAsDrawn = false;  // its union was past the bound (see OutlineUnion)
    bool pastBudget = false;   // its union was past what was left of the build's budget
  };

  // The budget of a build's union work, summed over the glyphs it merges: some forty glyphs at
  // the bound of one glyph's work (a few seconds of merging) spend it, while a glyph of a real
  // font looks at fewer than 25,000 pairs of edges, some hundreds at most of which meet, and
  // takes Clipper's sweep some tens of thousands of steps (nine thousand letters with marks
  // spend some 12 million pairs and 150,000 meetings), so that tens of thousands of them merge
  // within it.
  static constexpr size_t kBudgetPairsLooked = 400000000;
  static constexpr size_t kBudgetMeetings = 2000000;
  static constexpr size_t kBudgetSweepSteps = 40 * OutlineUnion::kMaxSweepSteps;
  // The pairs of edges that the glyphs left as drawn may look at, summed over them (a second or
  // so), and what a glyph may look at once it is spent: more than any glyph of a real font does.
  static constexpr size_t kBudgetPairsLookedAside = 400000000;
  static constexpr size_t kPairsOfAnyRealGlyph = 100000;
  // Keeps the outlines made while it lives (scopes may nest: the outermost one's end forgets).
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // The kept outline of the face's glyph; null when none is kept or no Scope is open.
  static const Outline* Find(const std::shared_ptr<host::fonts::FontFace>& face, uint32_t glyph);
  // Keeps the outline of the face's glyph while a Scope is open; nothing otherwise.
  static void Keep(const std::shared_ptr<host::fonts::FontFace>& face, uint32_t glyph, Outline outline);
  // How many outlines are kept.
  static size_t Count();

  // The work of the unions made while the Scopes have been open (pastBound unused).
  static OutlineUnion::Work Spent();
  // The pairs of edges looked at for glyphs left as drawn while the Scopes have been open.
  static size_t PairsLookedAside();
  // Counts what a union met while a Scope is open; nothing otherwise: the work of a union made
  // against the budget, the pairs looked at for a glyph left as drawn against theirs. True when
  // the glyph was left as drawn by what was left of the budget rather than by its own bounds.
  static bool Spend(const OutlineUnion::Work& work);
  // What a union may do: what is left of the budget (with no Scope open, a union's own bounds).
  static OutlineUnion::Allowed Allowed();
};
