#include "host/TextLayout.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

#include "host/FontFaces.h"

namespace host::fonts {
namespace {

// The formatting characters of the bidirectional algorithm: invisible once the line is ordered.
bool IsDirectionControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

struct LevelRun {
  size_t start = 0;
  size_t end = 0;  // one past the last character
  bool rightToLeft = false;
  size_t visualStart = 0;  // where its first character stands when the line is drawn
};

// A combining mark, or a format character (a joiner) that a mark's attachment passes over. The
// marks of direction are neither: they end up out of the line anyway.
bool ExtendsCharacter(char32_t c) {
  if (IsDirectionControl(c)) return false;
  switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT: return true;
    default: return false;
  }
}

// The line laid out as it stands (LayOutLine has left out the marks past the bound).
DisplayLine LayOutKept(const FontFace* face, const std::u32string& line) {
  DisplayLine out;
  const size_t n = line.size();
  if (n == 0) return out;
  const auto* text = reinterpret_cast<const FriBidiChar*>(line.data());
  const auto length = static_cast<FriBidiStrIndex>(std::min<size_t>(n, 0x7FFFFFF));
  std::vector<FriBidiCharType> types(n);
  std::vector<FriBidiBracketType> brackets(n);
  std::vector<FriBidiLevel> levels(n, 0);
  fribidi_get_bidi_types(text, length, types.data());
  fribidi_get_bracket_types(text, length, types.data(), brackets.data());
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (length != static_cast<FriBidiStrIndex>(n) ||
      fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, levels.data()) == 0) {
    // Beyond what the algorithm takes: drawn as typed.
    std::fill(levels.begin(), levels.end(), 0);
    direction = FRIBIDI_PAR_LTR;
  }
  out.rightToLeft = FRIBIDI_IS_RTL(direction);

  // Where each character stands when drawn: from the highest level down to the lowest odd
  // one, every stretch at that level or above is reversed.
  std::vector<size_t> visual(n);  // visual position to character
  for (size_t i = 0; i < n; ++i) visual[i] = i;
  const FriBidiLevel highest = *std::max_element(levels.begin(), levels.end());
  FriBidiLevel lowestOdd = highest + 1;
  for (FriBidiLevel level : levels)
    if ((level & 1) != 0) lowestOdd = std::min(lowestOdd, level);
  for (int level = highest; level >= static_cast<int>(lowestOdd); --level) {
    for (size_t i = 0; i < n;) {
      if (levels[visual[i]] < level) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < n && levels[visual[j]] >= level) ++j;
      std::reverse(visual.begin() + static_cast<std::ptrdiff_t>(i), visual.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  std::vector<size_t> position(n);
  for (size_t v = 0; v < n; ++v) position[visual[v]] = v;

  // Runs of one level stand together when drawn, in the order of their first positions.
  std::vector<LevelRun> runs;
  for (size_t i = 0; i < n;) {
    size_t j = i;
    size_t first = position[i];
    while (j < n && levels[j] == levels[i]) first = std::min(first, position[j++]);
    runs.push_back({i, j, (levels[i] & 1) != 0, first});
    i = j;
  }
  std::sort(runs.begin(), runs.end(),
            [](const LevelRun& a, const LevelRun& b) { return a.visualStart < b.visualStart; });

  for (const LevelRun& run : runs) {
    if (!run.rightToLeft) {
      for (size_t i = run.start; i < run.end; ++i)
        if (!IsDirectionControl(line[i])) out.characters.push_back({line[i], i});
      continue;
    }
    if (face == nullptr) {
      for (size_t i = run.end; i-- > run.start;) {
        if (IsDirectionControl(line[i])) continue;
        FriBidiChar mirrored = line[i];
        fribidi_get_mirror_char(line[i], &mirrored);
        out.characters.push_back({static_cast<char32_t>(mirrored), i});
      }
      continue;
    }
    std::u32string characters;
    std::vector<size_t> sources;
    for (size_t i = run.start; i < run.end; ++i) {
      if (IsDirectionControl(line[i])) continue;
      characters.push_back(line[i]);
      sources.push_back(i);
    }
    for (const FontFace::ShapedGlyph& shaped : face->Shape(characters, true)) {
      const size_t at = std::min(shaped.cluster, sources.size() - 1);
      const char32_t typed = characters[at];
      char32_t code = face->CodeForGlyph(shaped.glyph, typed);
      if (code == 0) code = typed;
      out.characters.push_back({code, sources[at]});
    }
  }
  return out;
}

}  // namespace

DisplayLine LayOutLine(const FontFace* face, const std::u32string& line) {
  // Each character keeps the first marks after it up to the bound.
  std::vector<size_t> kept;  // the index in the line of each character kept, once one is left out
  size_t marks = 0;
  size_t leftOut = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const bool mark = ExtendsCharacter(line[i]);
    marks = mark ? marks + 1 : 0;
    if (mark && marks > kMaxMarksOnACharacter) {
      if (leftOut++ == 0) {
        kept.reserve(line.size());
        for (size_t k = 0; k < i; ++k) kept.push_back(k);
      }
      continue;
    }
    if (leftOut > 0) kept.push_back(i);
  }
  if (leftOut == 0) return LayOutKept(face, line);
  std::u32string shortened;
  shortened.reserve(kept.size());
  for (size_t i : kept) shortened.push_back(line[i]);
  DisplayLine out = LayOutKept(face, shortened);
  for (DisplayCharacter& c : out.characters) c.source = kept[c.source];
  out.marksLeftOut = leftOut;
  return out;
}

}  // namespace host::fonts
