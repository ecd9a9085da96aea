// Installed fonts through fontconfig (families, matching) and FreeType (faces, metrics, outlines).
//
// Everything here is in the font's own units (FreeType's FT_LOAD_NO_SCALE), unhinted, with y
// growing upwards as in the font file; callers scale to their own sizes. Faces are opened once
// per font file and kept for the life of the process. Only one thread uses these functions.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace host::fonts {

// Replaces the fontconfig configuration the program uses by one built from `xml` (the
// fontconfig file format): tests use it to see only the fonts of known folders. False, with
// the configuration unchanged, when the text does not load or no fonts can be listed.
bool UseFontConfiguration(const std::string& xml);

// True when an installed font has exactly this family name (fontconfig compares ignoring case
// and blanks). The generic names "sans-serif", "serif" and "monospace" (and "Sans", "Serif",
// "Monospace") stand for whatever family the configuration gives them and exist when it gives
// one.
bool FamilyExists(const std::string& familyUtf8);

// True when two family names name the same family for fontconfig: compared ignoring case
// (fontconfig's case folding) and blanks, so "DejaVu Sans" and "dejavusans" are one family.
bool SameFamilyName(const std::string& aUtf8, const std::string& bUtf8);
// The family name as SameFamilyName compares it, blanks left out and case folded: two names are
// the same family exactly when their keys are equal.
std::string FamilyNameKey(const std::string& nameUtf8);

// The family fontconfig gives for "sans-serif"; empty when there is none.
std::string DefaultFamily();

// An installed family with outlines as a font menu lists it: the family name under which its
// faces are grouped by weight and slant (the last of a face's family names, the one that
// fontconfig gives for the font's own four-style family), and the distinct styles of its
// faces as style bits (0x01 bold: semibold or heavier; 0x02 italic: italic or oblique), in
// increasing order.
struct FamilyListing {
  std::string name;
  std::vector<int> styles;
};
// Every such family once, sorted by name as fontconfig compares names (ignoring case and
// blanks); empty when fontconfig lists nothing.
std::vector<FamilyListing> ListFamilies();

// A font file's face, as matched for a family and a style.
class FontFace {
 public:
  // Point of an outline, in font units, y up.
  struct Point {
    double x = 0;
    double y = 0;
  };
  // One glyph's outline as FreeType decomposes it: every contour starts with MoveTo and is
  // closed by the segments given (the last segment ends at the contour's first point).
  struct OutlineSink {
    std::function<void(Point)> moveTo;
    std::function<void(Point)> lineTo;
    std::function<void(Point control, Point to)> conicTo;
    std::function<void(Point control1, Point control2, Point to)> cubicTo;
  };
  // Metrics of one glyph in font units.
  struct GlyphMetrics {
    int64_t advance = 0;   // horizontal advance
    int64_t bearingX = 0;  // left side bearing
    int64_t width = 0;     // width of the outline's bounding box
  };

  // The face of the family with that exact name (see FamilyExists) in the style nearest to
  // bold and italic, with fontconfig's synthetic emboldening or slant when the family lacks
  // that style. Null, with `error` set, when the family is not installed or its file can't
  // be opened.
  static std::shared_ptr<FontFace> Open(const std::string& familyUtf8, bool bold, bool italic, std::string* error);

  // A build asks for the same font for each of its texts. While a LookupScope is open, Open asks
  // fontconfig once for each family name (as given) and style, and gives every later request
  // the same face, or the same failure; when the outermost scope closes they are forgotten, so
  // that the next build finds a font installed or removed since.
  class LookupScope {
   public:
    LookupScope();
    ~LookupScope();
    LookupScope(const LookupScope&) = delete;
    LookupScope& operator=(const LookupScope&) = delete;
  };

  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& FamilyName() const { return family_; }
  const std::string& FilePath() const { return file_; }
  int UnitsPerEm() const { return unitsPerEm_; }
  // Ascender (positive), descender (positive, below the baseline) and line gap, from the
  // horizontal header.
  int64_t Ascender() const { return ascender_; }
  int64_t Descender() const { return descender_; }
  int64_t LineGap() const { return lineGap_; }

  // The glyph index the font's own character map gives a Unicode character; 0 when it has none.
  // A typed character is looked up here only: a code that CodeForGlyph or CodeForCluster gave
  // is never one of the font's own characters.
  uint32_t GlyphIndex(char32_t character) const;
  // The glyph a code of a text as drawn stands for: the glyph CodeForGlyph or CodeForCluster gave
  // it, else the character's own (GlyphIndex); 0 for neither.
  uint32_t GlyphOfCode(char32_t code) const;
  // The character that shows `glyph`: `preferred` when the font maps it to that glyph, else the
  // lowest character below U+10000 that the font maps to it, else a code the font leaves out (see
  // KeepCodesFree) that GlyphOfCode takes back to the glyph. Shaped forms that no character
  // reaches (joined letters, ligatures) are named that way, so that a font whose glyphs are found
  // by character can carry them. 0 when the glyph does not exist or no code is left.
  char32_t CodeForGlyph(uint32_t glyph, char32_t preferred) const;

  // CodeForGlyph and CodeForCluster give the glyphs no character of the font reaches these
  // codes, in this order, each only while the font's own character map leaves it out: the
  // private-use area U+E000 to U+F8FF, then the CJK ideographs U+4E00 to U+9FFF, the Hangul
  // syllables U+AC00 to U+D7A3, the CJK ideographs U+3400 to U+4DBF and the Yi syllables U+A000
  // to U+A48C. Past the private-use area they are letters a player lays out as any other, one
  // glyph each, left to right, without joining, reordering or breaking a field's line.
  //
  // Starts the codes given afresh, forgetting those given so far, and keeps the characters
  // `typed` free: no glyph is given a code that a text drawn with the face holds as a character
  // of its own. A build calls it with every character its texts hold before it lays one out,
  // so that a typed character is always itself, and gives the same codes to the same texts.
  void KeepCodesFree(const std::u32string& typed) const;

  // A glyph drawn as a part of a cluster: its place, in font units (y up), from the point where
  // the cluster is drawn.
  struct PlacedGlyph {
    uint32_t glyph = 0;
    int64_t x = 0;
    int64_t y = 0;
    bool operator<(const PlacedGlyph& other) const {
      return std::tie(glyph, x, y) < std::tie(other.glyph, other.x, other.y);
    }
  };
  // A code (see KeepCodesFree) that shows the glyphs together, each at its place, as one glyph
  // of that advance: a letter with the marks the shaper placed on it, which a font whose glyphs
  // are found by character can carry as one. The same glyphs and advance get the same code.
  // GlyphOfCode takes it to a glyph index past the font's own, whose metrics and outline are
  // those of its parts. 0 when no code is left, or for no glyphs.
  char32_t CodeForCluster(const std::vector<PlacedGlyph>& parts, int64_t advance) const;
  // The parts of a glyph CodeForCluster gave a code, each at its place; null for any other glyph.
  const std::vector<PlacedGlyph>* ClusterParts(uint32_t glyph) const;

  // One glyph of a shaped run: its index, the index in the run of the first character it
  // stands for, and where the shaper puts it, in font units: its advance and its offset (y up)
  // from the point the glyphs before it have advanced to.
  struct ShapedGlyph {
    uint32_t glyph = 0;
    size_t cluster = 0;
    int64_t advance = 0;
    int64_t xOffset = 0;
    int64_t yOffset = 0;
  };
  // Shapes a run of one direction with HarfBuzz: the glyphs left to right as drawn (a run that
  // reads right to left comes out reversed, its letters joined and its brackets mirrored).
  // Default-ignorable characters (joiners, marks of direction) leave no glyph.
  std::vector<ShapedGlyph> Shape(const std::u32string& run, bool rightToLeft) const;
  // False when the glyph can't be loaded or has no outline (a bitmap-only glyph). The glyphs
  // of CodeForCluster measure and outline as their parts placed together.
  bool Metrics(uint32_t glyph, GlyphMetrics& metrics) const;
  // False when the glyph can't be loaded as an outline.
  bool Outline(uint32_t glyph, const OutlineSink& sink) const;
  // Whether the glyph loads as an outline with a contour: false for an empty glyph (a space's)
  // and for one a damaged font file can't give; a glyph of CodeForCluster is inked when all its
  // parts load and one of them is. Each glyph of the font's own is loaded once for this, and
  // for its Metrics, however often they are asked.
  bool Inked(uint32_t glyph) const;
  // Whether the glyph, or a part of a glyph of CodeForCluster, does not load because its outline
  // holds more contours than FreeType reads (4,095 or more in one TrueType glyph): a sound glyph
  // that draws nothing here, not a damaged one.
  bool HasMoreContoursThanRead(uint32_t glyph) const;
  // The kerning adjustment between two glyphs from the font's kerning table; 0 without one.
  int64_t Kerning(uint32_t left, uint32_t right) const;
  // The pairs of glyphs (left, right) that the font's kerning table lists where Kerning reads
  // it, each once, in increasing order: no other pair kerns. False, with `pairs` empty, for a
  // font whose kerning is held otherwise, where any pair may kern.
  bool KernedPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) const;
  bool HasKerning() const;

 private:
  struct Impl;
  FontFace() = default;
  // Open without the faces a LookupScope keeps.
  static std::shared_ptr<FontFace> LookUp(const std::string& familyUtf8, bool bold, bool italic, std::string* error);
  bool LoadGlyph(uint32_t glyph) const;
  // What a glyph of the font's own gives when loaded, loaded the first time it is asked for;
  // null for a glyph past the font's own.
  struct Loaded;
  const Loaded* LoadedGlyph(uint32_t glyph) const;
  // The parts of a glyph of CodeForCluster; null for any other glyph.
  struct Cluster;
  const Cluster* ClusterOf(uint32_t glyph) const;
  // The character map both ways, and the codes given to the glyphs it leaves out; built on
  // first use.
  struct CodeTables;
  CodeTables& Codes() const;

  std::unique_ptr<Impl> impl_;
  std::string family_;
  std::string file_;
  int unitsPerEm_ = 0;
  int64_t ascender_ = 0;
  int64_t descender_ = 0;
  int64_t lineGap_ = 0;
};

}  // namespace host::fonts
