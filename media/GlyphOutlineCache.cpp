#include "media/GlyphOutlineCache.h"

#include <algorithm>

namespace {
namespace glyph_outline_cache {

using Parts = std::vector<host::fonts::FontFace::PlacedGlyph>;
using Key = std::pair<const host::fonts::FontFace*, Parts>;

struct Kept {
  size_t scopes = 0;
  // The faces of the kept outlines, held so that no key's face goes while the outlines are kept.
  std::vector<std::shared_ptr<host::fonts::FontFace>> faces;
  std::map<Key, GlyphOutlineCache::Outline> outlines;
  OutlineUnion::Work spent;
};

Kept& TheKept() {
  static Kept kept;
  return kept;
}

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
  kept.faces.clear();
  kept.spent = OutlineUnion::Work{};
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
  if (std::find(kept.faces.begin(), kept.faces.end(), face) == kept.faces.end()) kept.faces.push_back(face);
  kept.outlines.insert_or_assign(KeyOf(*face, glyph), std::move(outline));
}

size_t GlyphOutlineCache::Count() { return glyph_outline_cache::TheKept().outlines.size(); }

OutlineUnion::Work GlyphOutlineCache::Spent() { return glyph_outline_cache::TheKept().spent; }

bool GlyphOutlineCache::Spend(const OutlineUnion::Work& work) {
  glyph_outline_cache::Kept& kept = glyph_outline_cache::TheKept();
  if (kept.scopes == 0) return false;
  const size_t pairsLeft = PairsLeft(), meetingsLeft = MeetingsLeft();
  kept.spent.points += work.points;
  kept.spent.pairsLooked += work.pairsLooked;
  kept.spent.meetings += work.meetings;
  // What was left stopped the union only where it was less than the union's own bound.
  return (pairsLeft < OutlineUnion::kMaxPairsLooked && work.pairsLooked > pairsLeft) ||
         (meetingsLeft < OutlineUnion::kMaxMeetings && work.meetings > meetingsLeft);
}

size_t GlyphOutlineCache::PairsLeft() {
  const glyph_outline_cache::Kept& kept = glyph_outline_cache::TheKept();
  if (kept.scopes == 0) return OutlineUnion::kMaxPairsLooked;
  return kBudgetPairsLooked - std::min(kept.spent.pairsLooked, kBudgetPairsLooked);
}

size_t GlyphOutlineCache::MeetingsLeft() {
  const glyph_outline_cache::Kept& kept = glyph_outline_cache::TheKept();
  if (kept.scopes == 0) return OutlineUnion::kMaxMeetings;
  return kBudgetMeetings - std::min(kept.spent.meetings, kBudgetMeetings);
}
