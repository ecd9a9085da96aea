// TrueType font files made by the tests themselves: a family of a few glyphs of straight edges,
// each laid out as a test needs it (contours over one another, strokes through one point), which
// no installed font has. The file holds what FreeType, fontconfig and HarfBuzz read: head, hhea,
// maxp, OS/2, cmap (format 4), glyf and loca (long offsets), hmtx, name and post.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/GlyphOutline.h"

namespace madefonts {

// Points in font units (1024 per em), y up; every point on the outline.
using Contour = std::vector<std::pair<int, int>>;

struct Glyph {
  char16_t character = 0;
  std::vector<Contour> contours;
  int advance = 1024;
};

// `copies` squares of 600 units, one over the other.
inline std::vector<Contour> StackedSquares(int copies) {
  return std::vector<Contour>(static_cast<size_t>(copies), Contour{{100, 0}, {100, 600}, {700, 600}, {700, 0}});
}

// `bars` bars 800 units long and 4 wide, all through the point (400, 400), turned evenly.
inline std::vector<Contour> BarsThroughAPoint(int bars) {
  std::vector<Contour> contours;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < bars; ++i) {
    const double a = pi * i / bars, c = std::cos(a), s = std::sin(a);
    const auto at = [&](double along, double across) {
      return std::make_pair(static_cast<int>(std::lround(400 + along * c - across * s)),
                            static_cast<int>(std::lround(400 + along * s + across * c)));
    };
    contours.push_back({at(-400, -2), at(-400, 2), at(400, 2), at(400, -2)});
  }
  return contours;
}

// `n` upright bars across `n` level ones, each 2 units wide, 3 units apart.
inline std::vector<Contour> GridOfBars(int n) {
  std::vector<Contour> contours;
  const int length = 3 * n;
  for (int i = 0; i < n; ++i) {
    const int at = 3 * i;
    contours.push_back({{at, 0}, {at, length}, {at + 2, length}, {at + 2, 0}});
    contours.push_back({{0, at}, {0, at + 2}, {length, at + 2}, {length, at}});
  }
  return contours;
}

// `bars` bars side by side, 2 units apart, each a unit wide and leaning 20 units to the right
// over its height; their ends lie at many heights (from 0 to 2,000 at the foot, 4,000 less as
// much at the top), so that the bars lean each a little more or less than its neighbours and
// some of them cross.
inline std::vector<Contour> SlantedBars(int bars) {
  std::vector<Contour> contours;
  for (int i = 0; i < bars; ++i) {
    const int x = 2 * i, foot = 37 * i % 2000, top = 4000 - 53 * i % 2000;
    contours.push_back({{x, foot}, {x + 20, top}, {x + 21, top}, {x + 1, foot}});
  }
  return contours;
}

// One contour that runs `rows` times across a width of 3,000 units, 4 units higher each time:
// every edge's span across the glyph holds every other's, though few of them meet.
inline Contour Serpentine(int rows) {
  Contour contour;
  for (int row = 0; row < rows; ++row) {
    const int y = 4 * row, from = row % 2 == 0 ? 0 : 3000;
    contour.push_back({from, y});
    contour.push_back({3000 - from, y});
  }
  return contour;
}

// `count` glyphs of characters from `first` on, each its own glyph, all drawn as `contours`.
inline std::vector<Glyph> GlyphsAlike(char16_t first, int count, const std::vector<Contour>& contours, int advance) {
  std::vector<Glyph> glyphs;
  for (int i = 0; i < count; ++i) glyphs.push_back({static_cast<char16_t>(first + i), contours, advance});
  return glyphs;
}

// The contours as GlyphOutline gives them, every point on the outline.
inline std::vector<GlyphOutline::Contour> OnTheCurve(const std::vector<Contour>& made) {
  std::vector<GlyphOutline::Contour> contours;
  for (const Contour& contour : made) {
    contours.emplace_back();
    for (const auto& [x, y] : contour) contours.back().push_back(GlyphOutline::Point{x, y, true});
  }
  return contours;
}

namespace made_fonts_detail {

inline void U16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 8 & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}
inline void U32(std::string& out, uint32_t v) {
  U16(out, v >> 16);
  U16(out, v & 0xFFFF);
}
inline void Pad(std::string& out) {
  while (out.size() % 4 != 0) out.push_back('\0');
}

inline std::string GlyphData(const Glyph& glyph) {
  std::string out;
  if (glyph.contours.empty()) return out;
  int xmin = 32767, ymin = 32767, xmax = -32768, ymax = -32768;
  for (const Contour& contour : glyph.contours) {
    for (const auto& [x, y] : contour) {
      xmin = std::min(xmin, x), ymin = std::min(ymin, y);
      xmax = std::max(xmax, x), ymax = std::max(ymax, y);
    }
  }
  U16(out, static_cast<uint32_t>(glyph.contours.size()));
  for (int v : {xmin, ymin, xmax, ymax}) U16(out, static_cast<uint16_t>(v));
  size_t points = 0;
  for (const Contour& contour : glyph.contours) {
    points += contour.size();
    U16(out, static_cast<uint32_t>(points - 1));
  }
  U16(out, 0);                 // no instructions
  out.append(points, '\x01');  // on the curve, both coordinates as 16-bit deltas
  for (const bool isX : {true, false}) {
    int last = 0;
    for (const Contour& contour : glyph.contours) {
      for (const auto& [x, y] : contour) {
        const int v = isX ? x : y;
        U16(out, static_cast<uint16_t>(v - last));
        last = v;
      }
    }
  }
  Pad(out);
  return out;
}

}  // namespace made_fonts_detail

// The font file of the family, its glyphs after an empty .notdef, each character mapped to its
// glyph (characters in increasing order).
inline std::string TrueTypeFont(const std::string& family, std::vector<Glyph> glyphs) {
  using namespace made_fonts_detail;
  std::sort(glyphs.begin(), glyphs.end(), [](const Glyph& a, const Glyph& b) { return a.character < b.character; });
  const uint32_t count = static_cast<uint32_t>(glyphs.size() + 1);
  uint32_t maxPoints = 0, maxContours = 0;
  for (const Glyph& glyph : glyphs) {
    uint32_t points = 0;
    for (const Contour& contour : glyph.contours) points += static_cast<uint32_t>(contour.size());
    maxPoints = std::max(maxPoints, points);
    maxContours = std::max(maxContours, static_cast<uint32_t>(glyph.contours.size()));
  }

  std::string glyf, loca;
  U32(loca, 0);
  U32(loca, 0);  // .notdef is empty
  for (const Glyph& glyph : glyphs) {
    glyf += GlyphData(glyph);
    U32(loca, static_cast<uint32_t>(glyf.size()));
  }

  std::string head;
  U32(head, 0x00010000);
  U32(head, 0x00010000);
  U32(head, 0);  // checksum adjustment
  U32(head, 0x5F0F3CF5);
  U16(head, 0x000B);
  U16(head, 1024);
  head.append(16, '\0');  // created, modified
  for (int v : {0, -256, 1024, 1024}) U16(head, static_cast<uint16_t>(v));
  U16(head, 0);  // mac style
  U16(head, 8);
  U16(head, 2);
  U16(head, 1);  // long offsets
  U16(head, 0);

  std::string hhea;
  U32(hhea, 0x00010000);
  for (int v : {900, -256, 0}) U16(hhea, static_cast<uint16_t>(v));
  U16(hhea, 1024);
  for (int v : {0, 0, 1024, 1, 0, 0, 0, 0, 0, 0, 0}) U16(hhea, static_cast<uint16_t>(v));
  U16(hhea, count);

  std::string maxp;
  U32(maxp, 0x00010000);
  U16(maxp, count);
  U16(maxp, maxPoints);
  U16(maxp, maxContours);
  for (int v : {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) U16(maxp, static_cast<uint16_t>(v));

  std::string os2;
  U16(os2, 1);
  for (int v : {512, 400, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) U16(os2, static_cast<uint16_t>(v));
  os2.append(10, '\0');  // panose
  os2.append(16, '\0');  // unicode ranges
  os2.append("NONE");
  U16(os2, 0x0040);  // regular
  U16(os2, glyphs.empty() ? 0x20 : glyphs.front().character);
  U16(os2, glyphs.empty() ? 0x20 : glyphs.back().character);
  for (int v : {900, -256, 0, 900, 256}) U16(os2, static_cast<uint16_t>(v));
  U32(os2, 1);
  U32(os2, 0);

  std::string hmtx;
  U16(hmtx, 1024);
  U16(hmtx, 0);
  for (const Glyph& glyph : glyphs) {
    U16(hmtx, static_cast<uint32_t>(glyph.advance));
    U16(hmtx, 0);
  }

  // A segment for each character, then the closing one.
  std::string cmap;
  const uint32_t segments = count;
  U16(cmap, 0);
  U16(cmap, 1);
  U16(cmap, 3);
  U16(cmap, 1);
  U32(cmap, 12);
  U16(cmap, 4);
  U16(cmap, 16 + 8 * segments);
  U16(cmap, 0);
  U16(cmap, 2 * segments);
  uint32_t power = 1, log = 0;
  while (power * 2 <= segments) power *= 2, ++log;
  U16(cmap, 2 * power);
  U16(cmap, log);
  U16(cmap, 2 * segments - 2 * power);
  for (const Glyph& glyph : glyphs) U16(cmap, glyph.character);
  U16(cmap, 0xFFFF);
  U16(cmap, 0);
  for (const Glyph& glyph : glyphs) U16(cmap, glyph.character);
  U16(cmap, 0xFFFF);
  for (size_t i = 0; i < glyphs.size(); ++i) U16(cmap, static_cast<uint16_t>(i + 1 - glyphs[i].character));
  U16(cmap, 1);
  for (uint32_t i = 0; i < segments; ++i) U16(cmap, 0);

  std::string name;
  const std::vector<std::pair<int, std::string>> names = {
      {1, family}, {2, "Regular"}, {4, family}, {6, [&family] {
                                                   std::string ps = family;
                                                   ps.erase(std::remove(ps.begin(), ps.end(), ' '), ps.end());
                                                   return ps;
                                                 }()}};
  std::string strings;
  U16(name, 0);
  U16(name, static_cast<uint32_t>(names.size()));
  U16(name, static_cast<uint32_t>(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    U16(name, 3);
    U16(name, 1);
    U16(name, 0x409);
    U16(name, static_cast<uint32_t>(id));
    U16(name, static_cast<uint32_t>(2 * text.size()));
    U16(name, static_cast<uint32_t>(strings.size()));
    for (char c : text) U16(strings, static_cast<uint8_t>(c));
  }
  name += strings;

  std::string post;
  U32(post, 0x00030000);
  post.append(28, '\0');

  const std::vector<std::pair<std::string, std::string*>> tables = {
      {"OS/2", &os2},  {"cmap", &cmap}, {"glyf", &glyf}, {"head", &head}, {"hhea", &hhea},
      {"hmtx", &hmtx}, {"loca", &loca}, {"maxp", &maxp}, {"name", &name}, {"post", &post}};
  std::string file;
  U32(file, 0x00010000);
  U16(file, static_cast<uint32_t>(tables.size()));
  U16(file, 128);
  U16(file, 3);
  U16(file, static_cast<uint32_t>(16 * tables.size() - 128));
  size_t offset = 12 + 16 * tables.size();
  for (const auto& [tag, data] : tables) {
    file += tag;
    U32(file, 0);  // checksum: nothing that reads these fonts checks it
    U32(file, static_cast<uint32_t>(offset));
    U32(file, static_cast<uint32_t>(data->size()));
    offset += (data->size() + 3) / 4 * 4;
  }
  for (const auto& [tag, data] : tables) {
    file += *data;
    Pad(file);
  }
  return file;
}

}  // namespace madefonts
