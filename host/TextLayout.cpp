#include "host/TextLayout.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <map>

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

// Unicode's default-ignorable characters: invisible, and passed over by the shaper when it
// attaches a mark to its letter.
bool IsDefaultIgnorable(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// The character's Unicode general category.
hb_unicode_general_category_t Category(char32_t c) {
  return hb_unicode_general_category(hb_unicode_funcs_get_default(), c);
}

// The categories of the combining marks, which a script draws on the character before them.
bool IsMark(hb_unicode_general_category_t category) {
  return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK ||
         category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK || category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

// What the shaper passes over between a letter and the marks it attaches to it: a combining
// mark, a format character (a joiner), any other default-ignorable character. The marks of
// direction are left out of the line before it is shaped: they are none of these.
bool ExtendsCharacter(char32_t c) {
  if (IsDirectionControl(c)) return false;
  if (IsDefaultIgnorable(c)) return true;
  const hb_unicode_general_category_t category = Category(c);
  return IsMark(category) || category == HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

// Notes a character the face lacks; OrderMissing keeps each once.
void NoteMissing(DisplayLine& out, char32_t c) { out.missing.push_back(c); }

// Characters noted, each once, in the order the line has them.
void OrderNoted(std::u32string& noted, const std::u32string& line) {
  if (noted.empty()) return;
  std::map<char32_t, size_t> first;
  for (char32_t c : noted) first[c] = line.size();
  for (size_t i = line.size(); i-- > 0;) {
    const auto it = first.find(line[i]);
    if (it != first.end()) it->second = i;
  }
  noted.clear();
  for (const auto& [c, at] : first) noted.push_back(c);
  std::sort(noted.begin(), noted.end(), [&](char32_t a, char32_t b) { return first[a] < first[b]; });
}

// The missing and the unreadable characters each once, in the order the line has them.
void OrderMissing(DisplayLine& out, const std::u32string& line) {
  OrderNoted(out.missing, line);
  OrderNoted(out.unreadable, line);
  OrderNoted(out.pastContours, line);
}

// Whether a face without a glyph for the character leaves something out that a reader sees.
bool Visible(char32_t c) {
  if (IsDefaultIgnorable(c)) return false;
  return Category(c) != HB_UNICODE_GENERAL_CATEGORY_CONTROL;
}

// Whether the character draws ink: any visible one but a space or a separator (and the blank
// Braille pattern).
bool NeedsInk(char32_t c) {
  if (!Visible(c) || c == 0x2800) return false;
  const hb_unicode_general_category_t category = Category(c);
  return category != HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR &&
         category != HB_UNICODE_GENERAL_CATEGORY_LINE_SEPARATOR &&
         category != HB_UNICODE_GENERAL_CATEGORY_PARAGRAPH_SEPARATOR && category != HB_UNICODE_GENERAL_CATEGORY_FORMAT;
}

// The glyphs [first, last) of a shaped run, one cluster, that stand for the characters
// [cluster, end) of the run: one character to draw. A letter with the marks the shaper placed
// on it is one glyph of its own (FontFace::CodeForCluster), each mark where the shaper put it;
// a glyph the face lacks (its glyph 0) is left out, and its characters noted as missing; a
// character that draws ink where the face's glyph for it, or every glyph of its cluster, is
// empty or can't be loaded (a damaged font file) is noted as unreadable, or apart where the
// glyph holds more contours than are read.
void AddCluster(const FontFace& face, const std::u32string& characters, const std::vector<size_t>& sources,
                const std::vector<FontFace::ShapedGlyph>& shaped, size_t first, size_t last, size_t end,
                DisplayLine& out) {
  const size_t at = std::min(shaped[first].cluster, characters.size() - 1);
  const char32_t typed = characters[at];
  std::vector<FontFace::PlacedGlyph> parts;
  int64_t pen = 0;
  bool lacking = false;
  for (size_t g = first; g < last; ++g) {
    if (shaped[g].glyph == 0) {
      lacking = true;
      continue;
    }
    parts.push_back({shaped[g].glyph, pen + shaped[g].xOffset, shaped[g].yOffset});
    pen += shaped[g].advance;
  }
  const bool blank = !parts.empty() && std::none_of(parts.begin(), parts.end(),
                                                    [&face](const auto& part) { return face.Inked(part.glyph); });
  for (size_t i = at; i < end; ++i) {
    const uint32_t own = face.GlyphIndex(characters[i]);
    if (!NeedsInk(characters[i]) || own == 0 || (!blank && face.Inked(own))) continue;
    const bool pastContours =
        face.HasMoreContoursThanRead(own) || std::any_of(parts.begin(), parts.end(), [&face](const auto& part) {
          return face.HasMoreContoursThanRead(part.glyph);
        });
    (pastContours ? out.pastContours : out.unreadable).push_back(characters[i]);
  }
  if (lacking) {
    const size_t noted = out.missing.size();
    for (size_t i = at; i < end; ++i)
      if (face.GlyphIndex(characters[i]) == 0 && Visible(characters[i])) NoteMissing(out, characters[i]);
    // The shaper put together what the face lacks: the cluster stands for it.
    if (out.missing.size() == noted && Visible(typed)) NoteMissing(out, typed);
  }
  if (parts.empty()) {
    // Nothing the face can draw: the typed character, which it embeds as no glyph.
    out.characters.push_back({typed, sources[at]});
    return;
  }
  if (parts.size() == 1 && parts[0].x == 0 && parts[0].y == 0) {
    // One glyph where the pen stands. Only a mark whose own advance the shaper took away needs
    // a glyph of its own to keep its place.
    FontFace::GlyphMetrics metrics;
    const bool ownAdvance = pen != 0 || !face.Metrics(parts[0].glyph, metrics) || metrics.advance == 0;
    const char32_t code = ownAdvance ? face.CodeForGlyph(parts[0].glyph, typed) : 0;
    if (code != 0) {
      out.characters.push_back({code, sources[at]});
      return;
    }
  }
  char32_t code = face.CodeForCluster(parts, pen);
  if (code != 0) {
    out.characters.push_back({code, sources[at]});
    return;
  }
  // No code left for the cluster: each glyph that has one by it, unplaced, and the typed
  // character where none has.
  ++out.clustersUnplaced;
  const size_t drawn = out.characters.size();
  for (const FontFace::PlacedGlyph& part : parts) {
    code = face.CodeForGlyph(part.glyph, typed);
    if (code != 0) out.characters.push_back({code, sources[at]});
  }
  if (out.characters.size() == drawn) out.characters.push_back({typed, sources[at]});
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
    if (face == nullptr) {
      // Unshaped: left to right as typed, right to left reversed with its brackets mirrored.
      const auto add = [&](size_t i) {
        if (IsDirectionControl(line[i])) return;
        FriBidiChar drawn = line[i];
        if (run.rightToLeft) fribidi_get_mirror_char(line[i], &drawn);
        out.characters.push_back({static_cast<char32_t>(drawn), i});
      };
      if (run.rightToLeft) {
        for (size_t i = run.end; i-- > run.start;) add(i);
      } else {
        for (size_t i = run.start; i < run.end; ++i) add(i);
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
    if (characters.empty()) continue;
    const std::vector<FontFace::ShapedGlyph> shaped = face->Shape(characters, run.rightToLeft);
    for (size_t g = 0; g < shaped.size();) {
      size_t h = g;
      while (h < shaped.size() && shaped[h].cluster == shaped[g].cluster) ++h;
      // A cluster's characters end where the next cluster in reading order begins: the one
      // after it as drawn left to right, the one before it in a run that is drawn reversed.
      const size_t next = run.rightToLeft ? (g > 0 ? shaped[g - 1].cluster : characters.size())
                                          : (h < shaped.size() ? shaped[h].cluster : characters.size());
      const size_t end = next > shaped[g].cluster ? std::min(next, characters.size()) : characters.size();
      AddCluster(*face, characters, sources, shaped, g, h, end, out);
      g = h;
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
    if (IsDirectionControl(line[i])) {
      // Left out before the line is shaped: the marks on either side of it are one stack.
      if (leftOut > 0) kept.push_back(i);
      continue;
    }
    // Only the marks that draw count: the invisible characters among them (joiners) neither
    // count nor end the stack.
    if (!ExtendsCharacter(line[i])) {
      marks = 0;
    } else if (!IsDefaultIgnorable(line[i]) && IsMark(Category(line[i])) && ++marks > kMaxMarksOnACharacter) {
      if (leftOut++ == 0) {
        kept.reserve(line.size());
        for (size_t k = 0; k < i; ++k) kept.push_back(k);
      }
      continue;
    }
    if (leftOut > 0) kept.push_back(i);
  }
  if (leftOut == 0) {
    DisplayLine out = LayOutKept(face, line);
    OrderMissing(out, line);
    return out;
  }
  std::u32string shortened;
  shortened.reserve(kept.size());
  for (size_t i : kept) shortened.push_back(line[i]);
  DisplayLine out = LayOutKept(face, shortened);
  for (DisplayCharacter& c : out.characters) c.source = kept[c.source];
  out.marksLeftOut = leftOut;
  OrderMissing(out, shortened);
  return out;
}

std::u32string ShownAlone(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || IsDefaultIgnorable(c)) return {};
  const hb_unicode_general_category_t category = Category(c);
  if (category == HB_UNICODE_GENERAL_CATEGORY_CONTROL || category == HB_UNICODE_GENERAL_CATEGORY_FORMAT) return {};
  if (IsMark(category)) return std::u32string{U'\u25CC', c};
  return std::u32string(1, c);
}

}  // namespace host::fonts
