/*
 * Keeps one shared record, made on first use, behind GlyphOutlineCache's static methods: the count
 * of open Scopes, the faces held, the outlines keyed by face pointer and glyph parts, and the
 * union work counted so far. Scope's constructor and destructor raise and lower the count, and
 * while it is zero every other method does nothing or returns null or the default allowance. When
 * the outermost Scope ends, everything is reset, so the next build starts with a full budget.
 * Spend adds up each union's work, and Allowed subtracts those sums from the budgets to bound the
 * next union.
 */
#include "media/GlyphOutlineCache.h"

#include <algorithm>

namespace {
namespace glyph_outline_cache {

using Parts = std::vector<host::fonts::FontFace::PlacedGlyph>;
using Key = std::pair<const host::fonts::FontFace*, Parts>;

struct Kept {
  // Zero means nothing is found, kept or counted.
  size_t scopes = 0;
  // The faces of the kept outlines, held so that no key's face goes while the outlines are kept.
  std::vector<std::shared_ptr<host::fonts::FontFace>> faces;
  std::map<Key, GlyphOutlineCache::Outline> outlines;
  // Only work within a union's bound is added here.
  OutlineUnion::Work spent;
  // Counted apart from spent, against kBudgetPairsLookedAside.
  size_t pairsLookedAside = 0;
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

// A cluster glyph is keyed by its placed parts, so two codes with the same parts share one
// outline; any other glyph is keyed as a single part at offset 0, 0.
Key KeyOf(const host::fonts::FontFace& face, uint32_t glyph) {
  if (const Parts* parts = face.ClusterParts(glyph)) return {&face, *parts};
  return {&face, Parts{{glyph, 0, 0}}};
}

}  // namespace glyph_outline_cache
}  // namespace

GlyphOutlineCache::Scope::Scope() { ++glyph_outline_cache::TheKept().scopes; }

GlyphOutlineCache::Scope::~Scope() {
  glyph_outline_cache::Kept& kept = glyph_outline_cache::TheKept();
  if (--kept.scopes > 0) return;
  kept.outlines.clear();
  // Faces go after the outlines, so no key's face pointer is left dangling while its outline is
  // still in the map.
  kept.faces.clear();
  kept.spent = OutlineUnion::Work{};
  kept.pairsLookedAside = 0;
}

const GlyphOutlineCache::Outline* GlyphOutlineCache::Find(const std::shared_ptr<host::fonts::FontFace>& face,
                                                          uint32_t glyph) {
  using namespace glyph_outline_cache;
  Kept& kept = TheKept();
  if (kept.scopes == 0 || !face) return nullptr;
  const auto found = kept.outlines.find(KeyOf(*face, glyph));
  return found != kept.outlines.end() ? &found->second : nullptr;
}

void GlyphOutlineCache::Keep(const std::shared_ptr<host::fonts::FontFace>& face, uint32_t glyph, Outline outline) {
  using namespace glyph_outline_cache;
  Kept& kept = TheKept();
  if (kept.scopes == 0 || !face) return;
  // The key holds only a raw pointer, so this shared_ptr keeps the face alive; the search stops a
  // face from being held twice.
  if (std::find(kept.faces.begin(), kept.faces.end(), face) == kept.faces.end()) kept.faces.push_back(face);
  // A second outline for the same key replaces the first.
  kept.outlines.insert_or_assign(KeyOf(*face, glyph), std::move(outline));
}

size_t GlyphOutlineCache::Count() { return glyph_outline_cache::TheKept().outlines.size(); }

OutlineUnion::Work GlyphOutlineCache::Spent() { return glyph_outline_cache::TheKept().spent; }

size_t GlyphOutlineCache::PairsLookedAside() { return glyph_outline_cache::TheKept().pairsLookedAside; }

bool GlyphOutlineCache::Spend(const OutlineUnion::Work& work) {
  glyph_outline_cache::Kept& kept = glyph_outline_cache::TheKept();
  if (kept.scopes == 0) return false;
  // A union that was made counts against the budget; false because the glyph was merged.
  if (!work.pastBound) {
    kept.spent.points += work.points;
    kept.spent.pairsLooked += work.pairsLooked;
    kept.spent.sweepSteps += work.sweepSteps;
    kept.spent.meetings += work.meetings;
    return false;
  }
  if (work.looked) kept.pairsLookedAside += work.pairsLooked;
  // Left as drawn by the budget: past what was allowed, but within the glyph's own bounds. The
  // points are only ever bounded by their own; the meetings stop one past what was allowed.
  if (work.points > OutlineUnion::kMaxPoints) return false;
  // Past any of the union's own maximums, the glyph was left by its own bounds, so the answer is
  // false.
  if (work.pairsLooked > OutlineUnion::kMaxPairsLooked || work.sweepSteps > OutlineUnion::kMaxSweepSteps) return false;
  if (!work.looked) return true;
  return work.meetings <= OutlineUnion::kMaxMeetings;
}

OutlineUnion::Allowed GlyphOutlineCache::Allowed() {
  using namespace glyph_outline_cache;
  const Kept& kept = TheKept();
  if (kept.scopes == 0) return OutlineUnion::Allowed{};
  // Clamps at zero instead of wrapping: budget 100 with 130 spent leaves 0.
  const auto left = [](size_t budget, size_t spent) { return budget - std::min(spent, budget); };
  OutlineUnion::Allowed allowed;
  // The pairs allowed are the lesser of what is left of the main budget and the aside budget, but
  // the aside part never drops below kPairsOfAnyRealGlyph; once the aside budget is spent, left
  // gives 0, max raises it to 100000, and that is still capped by the main remainder.
  allowed.pairsLooked = std::min(left(kBudgetPairsLooked, kept.spent.pairsLooked),
                                 std::max(left(kBudgetPairsLookedAside, kept.pairsLookedAside), kPairsOfAnyRealGlyph));
  allowed.sweepSteps = left(kBudgetSweepSteps, kept.spent.sweepSteps);
  allowed.meetings = left(kBudgetMeetings, kept.spent.meetings);
  return allowed;
}
