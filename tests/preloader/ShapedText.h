// A line as HarfBuzz lays it out when called directly on the font file: the tests' own view of
// what a movie must draw, glyph for glyph.
#pragma once

#include <hb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace shapedtext {

// A glyph of a cluster: its index in the font and where it stands from the point where its
// cluster starts, in font units (y up).
struct Glyph {
  uint32_t glyph = 0;
  int64_t x = 0;
  int64_t y = 0;
};

// The glyphs that stand for one run of characters together, and how far they move the pen.
struct Cluster {
  std::vector<Glyph> glyphs;
  int64_t advance = 0;
};

// The clusters of the text shaped as one run in the font file (its script and direction guessed
// from its letters), left to right as drawn. The glyphs the font lacks (its glyph 0) draw
// nothing and take no room: they are left out, and a cluster of nothing else with them. A movie
// draws a glyph that stands alone where the pen is with its own advance, never kerned against
// its neighbours: such a cluster advances by the glyph's own advance here too.
inline std::vector<Cluster> Shape(const std::string& fontFile, const std::u32string& text) {
  hb_blob_t* blob = hb_blob_create_from_file(fontFile.c_str());
  hb_face_t* face = hb_face_create(blob, 0);
  hb_font_t* font = hb_font_create(face);
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape(font, buffer, nullptr, 0);
  unsigned int count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
  std::vector<Cluster> clusters;
  for (unsigned int g = 0; g < count;) {
    Cluster cluster;
    unsigned int h = g;
    for (; h < count && info[h].cluster == info[g].cluster; ++h) {
      if (info[h].codepoint == 0) continue;
      cluster.glyphs.push_back(
          {info[h].codepoint, cluster.advance + positions[h].x_offset, static_cast<int64_t>(positions[h].y_offset)});
      cluster.advance += positions[h].x_advance;
    }
    if (cluster.glyphs.size() == 1 && cluster.glyphs[0].x == 0 && cluster.glyphs[0].y == 0 && cluster.advance != 0)
      cluster.advance = hb_font_get_glyph_h_advance(font, cluster.glyphs[0].glyph);
    if (!cluster.glyphs.empty()) clusters.push_back(std::move(cluster));
    g = h;
  }
  hb_buffer_destroy(buffer);
  hb_font_destroy(font);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return clusters;
}

}  // namespace shapedtext
