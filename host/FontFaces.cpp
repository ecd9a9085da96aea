#include "host/FontFaces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <tuple>
#include <utility>

namespace host::fonts {
namespace {

// The process's FreeType library, made on first use and kept.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library made = nullptr;
    if (FT_Init_FreeType(&made) != 0) made = nullptr;
    return made;
  }();
  return library;
}

// Family names compared as fontconfig compares them: ignoring case and blanks.
std::string FoldName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (c == ' ') continue;
    out += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
  }
  return out;
}

bool IsGenericName(const std::string& name) {
  const std::string folded = FoldName(name);
  return folded == "sans-serif" || folded == "sans" || folded == "serif" || folded == "monospace" || folded == "mono";
}

struct PatternHolder {
  FcPattern* p = nullptr;
  ~PatternHolder() {
    if (p != nullptr) FcPatternDestroy(p);
  }
};

// The best match of fontconfig for the family and style; null when there is none.
FcPattern* Match(const std::string& family, bool bold, bool italic) {
  PatternHolder pattern{FcPatternCreate()};
  if (pattern.p == nullptr) return nullptr;
  FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern.p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.p, FC_OUTLINE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.p, FcMatchPattern);
  FcDefaultSubstitute(pattern.p);
  FcResult result = FcResultNoMatch;
  return FcFontMatch(nullptr, pattern.p, &result);
}

// True when one of the pattern's family names is `family` as fontconfig compares names.
bool HasFamily(FcPattern* pattern, const std::string& family) {
  const std::string wanted = FoldName(family);
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (FoldName(reinterpret_cast<const char*>(value)) == wanted) return true;
  }
  return false;
}

std::string FirstFamily(FcPattern* pattern) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &value) != FcResultMatch) return {};
  return reinterpret_cast<const char*>(value);
}

using FaceKey = std::tuple<std::string, int, bool, bool>;  // file, index, embolden, slant

std::map<FaceKey, std::shared_ptr<FontFace>>& FaceCache() {
  static std::map<FaceKey, std::shared_ptr<FontFace>> cache;
  return cache;
}

// What Open found while a FontFace::LookupScope is open, by family name and style: the face, or
// null and why.
struct KeptLookups {
  size_t scopes = 0;
  std::map<std::tuple<std::string, bool, bool>, std::pair<std::shared_ptr<FontFace>, std::string>> found;
};

KeptLookups& TheLookups() {
  static KeptLookups lookups;
  return lookups;
}

// fontconfig's own slant for synthetic italics: a shear of about 0.2.
constexpr FT_Fixed kObliqueShear = 0x0366A;

// The glyph the shaper puts for a default-ignorable character: past any font's glyphs (a font
// has at most 65,535).
constexpr hb_codepoint_t kHiddenGlyph = 0xFFFFFFFFu;

}  // namespace

struct FontFace::Cluster {
  std::vector<PlacedGlyph> parts;
  int64_t advance = 0;
};

namespace {

// The codes given to glyphs no character reaches, in the order they are given (see
// FontFace::KeepCodesFree).
constexpr std::pair<char32_t, char32_t> kGivenCodes[] = {
    {0xE000, 0xF8FF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0x3400, 0x4DBF}, {0xA000, 0xA48C}};

}  // namespace

struct FontFace::CodeTables {
  std::vector<char32_t> codeOfGlyph;  // by glyph index: the lowest character below U+10000, 0 for none
  std::vector<bool> mapped;           // by character below U+10000: whether the font maps it
  // What KeepCodesFree starts afresh: the characters the texts hold, and the codes given.
  std::vector<bool> kept;                    // by character below U+10000
  std::map<char32_t, uint32_t> givenGlyphs;  // code given to glyph index
  std::map<uint32_t, char32_t> glyphCodes;   // glyph of the font's own to the code given it
  size_t range = 0;                          // the range of kGivenCodes the search goes on in
  char32_t next = 0;                         // and where in it
  // The glyphs of CodeForCluster, the first with the glyph index just past the font's own.
  std::vector<Cluster> clusters;
  std::map<std::pair<std::vector<PlacedGlyph>, int64_t>, char32_t> clusterCodes;

  // The next code neither the font nor a text holds, given from now on; 0 when none is left.
  char32_t TakeFreeCode() {
    for (; range < std::size(kGivenCodes); ++range, next = 0) {
      const auto [first, last] = kGivenCodes[range];
      if (next < first) next = first;
      for (; next <= last; ++next) {
        if (!mapped[next] && !kept[next]) return next++;
      }
    }
    return 0;
  }
  void Forget() {
    givenGlyphs.clear();
    glyphCodes.clear();
    clusters.clear();
    clusterCodes.clear();
    range = 0;
    next = 0;
  }
};

struct FontFace::Loaded {
  bool known = false;    // loaded once already
  bool loads = false;    // as an outline
  bool inked = false;    // and its outline gives a contour
  FT_Pos advance = 0;    // the horizontal advance, emboldening included
  bool pointed = false;  // it has points
  bool boxed = false;    // and their box is known
  FT_BBox box{0, 0, 0, 0};
  bool pastContours = false;  // it does not load for holding more contours than FreeType reads
};

struct FontFace::Impl {
  FT_Face face = nullptr;
  std::vector<Loaded> loaded;  // by glyph index, sized on first use
  bool embolden = false;
  bool oblique = false;
  FT_Pos emboldenStrength = 0;  // font units
  std::unique_ptr<CodeTables> codes;
  hb_font_t* shaper = nullptr;  // made on first use

  ~Impl() {
    if (shaper != nullptr) hb_font_destroy(shaper);
    if (face != nullptr) FT_Done_Face(face);
  }
};

bool UseFontConfiguration(const std::string& xml) {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return false;
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return false;
  }
  if (!FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return false;
  }
  FcConfigDestroy(config);  // the current configuration keeps its own reference
  FaceCache().clear();
  TheLookups().found.clear();
  return true;
}

bool FamilyExists(const std::string& familyUtf8) {
  if (familyUtf8.empty()) return false;
  if (IsGenericName(familyUtf8)) {
    PatternHolder match{Match(familyUtf8, false, false)};
    return match.p != nullptr;
  }
  PatternHolder pattern{FcPatternCreate()};
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (pattern.p == nullptr || objects == nullptr) {
    if (objects != nullptr) FcObjectSetDestroy(objects);
    return false;
  }
  FcPatternAddString(pattern.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
  FcPatternAddBool(pattern.p, FC_OUTLINE, FcTrue);
  FcFontSet* set = FcFontList(nullptr, pattern.p, objects);
  FcObjectSetDestroy(objects);
  bool found = false;
  if (set != nullptr) {
    for (int i = 0; i < set->nfont && !found; ++i) found = HasFamily(set->fonts[i], familyUtf8);
    FcFontSetDestroy(set);
  }
  return found;
}

bool SameFamilyName(const std::string& aUtf8, const std::string& bUtf8) {
  // fontconfig matches families ignoring blanks and case; its case folding does the latter.
  auto withoutBlanks = [](const std::string& name) {
    std::string out;
    for (const char c : name) {
      if (c != ' ') out += c;
    }
    return out;
  };
  const std::string a = withoutBlanks(aUtf8);
  const std::string b = withoutBlanks(bUtf8);
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), reinterpret_cast<const FcChar8*>(b.c_str())) ==
         0;
}

std::string FamilyNameKey(const std::string& nameUtf8) {
  std::string withoutBlanks;
  for (const char c : nameUtf8)
    if (c != ' ') withoutBlanks += c;
  // The folding FcStrCmpIgnoreCase compares by.
  FcChar8* folded = FcStrDowncase(reinterpret_cast<const FcChar8*>(withoutBlanks.c_str()));
  if (folded == nullptr) return withoutBlanks;
  std::string key(reinterpret_cast<const char*>(folded));
  FcStrFree(folded);
  return key;
}

std::string DefaultFamily() {
  PatternHolder match{Match("sans-serif", false, false)};
  return match.p == nullptr ? std::string() : FirstFamily(match.p);
}

std::vector<FamilyListing> ListFamilies() {
  PatternHolder pattern{FcPatternCreate()};
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_WEIGHT, FC_SLANT, nullptr);
  if (pattern.p == nullptr || objects == nullptr) {
    if (objects != nullptr) FcObjectSetDestroy(objects);
    return {};
  }
  FcPatternAddBool(pattern.p, FC_OUTLINE, FcTrue);
  FcFontSet* set = FcFontList(nullptr, pattern.p, objects);
  FcObjectSetDestroy(objects);
  if (set == nullptr) return {};
  std::map<std::string, std::pair<std::string, std::set<int>>> byFolded;
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    std::string family;
    FcChar8* value = nullptr;
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &value) == FcResultMatch; ++n)
      family = reinterpret_cast<const char*>(value);
    if (family.empty() || family[0] == '.') continue;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    const int style = (weight >= FC_WEIGHT_DEMIBOLD ? 1 : 0) | (slant != FC_SLANT_ROMAN ? 2 : 0);
    auto& entry = byFolded[FoldName(family)];
    if (entry.first.empty()) entry.first = family;
    entry.second.insert(style);
  }
  FcFontSetDestroy(set);
  std::vector<FamilyListing> out;
  for (auto& [folded, entry] : byFolded) out.push_back({entry.first, {entry.second.begin(), entry.second.end()}});
  return out;
}

FontFace::LookupScope::LookupScope() { ++TheLookups().scopes; }

FontFace::LookupScope::~LookupScope() {
  KeptLookups& lookups = TheLookups();
  if (--lookups.scopes == 0) lookups.found.clear();
}

std::shared_ptr<FontFace> FontFace::Open(const std::string& familyUtf8, bool bold, bool italic, std::string* error) {
  KeptLookups& lookups = TheLookups();
  if (lookups.scopes == 0) return LookUp(familyUtf8, bold, italic, error);
  auto key = std::make_tuple(familyUtf8, bold, italic);
  auto it = lookups.found.find(key);
  if (it == lookups.found.end()) {
    std::string why;
    std::shared_ptr<FontFace> face = LookUp(familyUtf8, bold, italic, &why);
    it = lookups.found.emplace(std::move(key), std::make_pair(std::move(face), std::move(why))).first;
  }
  if (it->second.first == nullptr && error != nullptr) *error = it->second.second;
  return it->second.first;
}

std::shared_ptr<FontFace> FontFace::LookUp(const std::string& familyUtf8, bool bold, bool italic, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<FontFace> {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  if (Library() == nullptr) return fail("the font engine could not be started");
  if (!FamilyExists(familyUtf8)) return fail("the font \"" + familyUtf8 + "\" is not installed");
  PatternHolder match{Match(familyUtf8, bold, italic)};
  // fontconfig substitutes another family silently; only the family asked for will do.
  if (match.p == nullptr || (!IsGenericName(familyUtf8) && !HasFamily(match.p, familyUtf8))) {
    return fail("the font \"" + familyUtf8 + "\" is not installed");
  }
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match.p, FC_FILE, 0, &file) != FcResultMatch)
    return fail("the font \"" + familyUtf8 + "\" has no file");
  FcPatternGetInteger(match.p, FC_INDEX, 0, &index);
  int weight = FC_WEIGHT_REGULAR;
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match.p, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match.p, FC_SLANT, 0, &slant);
  FcBool embolden = FcFalse;
  FcPatternGetBool(match.p, FC_EMBOLDEN, 0, &embolden);
  // A family without the style gets it synthesised, as fontconfig's own rules would ask.
  const bool synthBold = bold && (embolden || weight < FC_WEIGHT_DEMIBOLD);
  const bool synthItalic = italic && slant == FC_SLANT_ROMAN;

  const FaceKey key{reinterpret_cast<const char*>(file), index, synthBold, synthItalic};
  auto& cache = FaceCache();
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  std::shared_ptr<FontFace> face(new FontFace());
  face->impl_ = std::make_unique<Impl>();
  if (FT_New_Face(Library(), reinterpret_cast<const char*>(file), index, &face->impl_->face) != 0) {
    face->impl_->face = nullptr;
    return fail("the font file " + std::string(reinterpret_cast<const char*>(file)) + " can't be read");
  }
  FT_Face ft = face->impl_->face;
  if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) return fail("the font \"" + familyUtf8 + "\" has no outlines");
  FT_Select_Charmap(ft, FT_ENCODING_UNICODE);
  face->family_ = IsGenericName(familyUtf8) ? FirstFamily(match.p) : familyUtf8;
  face->file_ = reinterpret_cast<const char*>(file);
  face->unitsPerEm_ = ft->units_per_EM;
  face->ascender_ = ft->ascender;
  face->descender_ = -static_cast<int64_t>(ft->descender);
  face->lineGap_ = ft->height - (static_cast<int64_t>(ft->ascender) - ft->descender);
  if (face->lineGap_ < 0) face->lineGap_ = 0;
  face->impl_->embolden = synthBold;
  face->impl_->oblique = synthItalic;
  face->impl_->emboldenStrength = ft->units_per_EM / 24;
  cache[key] = face;
  return face;
}

FontFace::~FontFace() = default;

uint32_t FontFace::GlyphIndex(char32_t character) const {
  if (character > 0x10FFFF) return 0;
  return FT_Get_Char_Index(impl_->face, character);
}

uint32_t FontFace::GlyphOfCode(char32_t code) const {
  const uint32_t own = GlyphIndex(code);
  if (own != 0 || !impl_->codes) return own;
  const auto it = impl_->codes->givenGlyphs.find(code);
  return it == impl_->codes->givenGlyphs.end() ? 0 : it->second;
}

FontFace::CodeTables& FontFace::Codes() const {
  if (impl_->codes) return *impl_->codes;
  auto codes = std::make_unique<CodeTables>();
  FT_Face ft = impl_->face;
  const auto glyphCount = static_cast<size_t>(std::max<FT_Long>(ft->num_glyphs, 0));
  codes->codeOfGlyph.assign(glyphCount, 0);
  codes->mapped.assign(0x10000, false);
  codes->kept.assign(0x10000, false);
  FT_UInt glyph = 0;
  // The map is walked in increasing order of character: the first character of a glyph is its
  // lowest.
  for (FT_ULong c = FT_Get_First_Char(ft, &glyph); glyph != 0; c = FT_Get_Next_Char(ft, c, &glyph)) {
    if (c > 0xFFFF) continue;
    codes->mapped[c] = true;
    if (glyph < glyphCount && codes->codeOfGlyph[glyph] == 0) codes->codeOfGlyph[glyph] = static_cast<char32_t>(c);
  }
  impl_->codes = std::move(codes);
  return *impl_->codes;
}

void FontFace::KeepCodesFree(const std::u32string& typed) const {
  CodeTables& codes = Codes();
  codes.Forget();
  codes.kept.assign(codes.kept.size(), false);
  for (char32_t c : typed)
    if (c <= 0xFFFF) codes.kept[c] = true;
}

char32_t FontFace::CodeForGlyph(uint32_t glyph, char32_t preferred) const {
  if (glyph == 0) return 0;
  if (preferred <= 0xFFFF && GlyphIndex(preferred) == glyph) return preferred;
  CodeTables& codes = Codes();
  if (glyph >= codes.codeOfGlyph.size()) return 0;
  if (codes.codeOfGlyph[glyph] != 0) return codes.codeOfGlyph[glyph];
  const auto given = codes.glyphCodes.find(glyph);
  if (given != codes.glyphCodes.end()) return given->second;
  const char32_t code = codes.TakeFreeCode();
  if (code == 0) return 0;
  codes.givenGlyphs[code] = glyph;
  codes.glyphCodes[glyph] = code;
  return code;
}

char32_t FontFace::CodeForCluster(const std::vector<PlacedGlyph>& parts, int64_t advance) const {
  if (parts.empty()) return 0;
  CodeTables& codes = Codes();
  auto key = std::make_pair(parts, advance);
  const auto found = codes.clusterCodes.find(key);
  if (found != codes.clusterCodes.end()) return found->second;
  const uint64_t glyph = static_cast<uint64_t>(std::max<FT_Long>(impl_->face->num_glyphs, 0)) + codes.clusters.size();
  if (glyph > std::numeric_limits<uint32_t>::max()) return 0;
  const char32_t code = codes.TakeFreeCode();
  if (code == 0) return 0;
  codes.givenGlyphs[code] = static_cast<uint32_t>(glyph);
  codes.clusters.push_back({parts, advance});
  codes.clusterCodes.emplace(std::move(key), code);
  return code;
}

const FontFace::Cluster* FontFace::ClusterOf(uint32_t glyph) const {
  const auto own = static_cast<uint64_t>(std::max<FT_Long>(impl_->face->num_glyphs, 0));
  if (glyph < own || !impl_->codes) return nullptr;
  const uint64_t index = glyph - own;
  return index < impl_->codes->clusters.size() ? &impl_->codes->clusters[index] : nullptr;
}

const std::vector<FontFace::PlacedGlyph>* FontFace::ClusterParts(uint32_t glyph) const {
  const Cluster* cluster = ClusterOf(glyph);
  return cluster != nullptr ? &cluster->parts : nullptr;
}

std::vector<FontFace::ShapedGlyph> FontFace::Shape(const std::u32string& run, bool rightToLeft) const {
  std::vector<ShapedGlyph> glyphs;
  if (run.empty() || run.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return glyphs;
  if (impl_->shaper == nullptr) {
    // HarfBuzz reads the font's tables through FreeType's face; the face's size and glyph slot
    // are left alone.
    hb_face_t* face = hb_ft_face_create_referenced(impl_->face);
    impl_->shaper = hb_font_create(face);
    hb_face_destroy(face);
  }
  // Each script is shaped apart (Arabic joins, Hebrew does not); blanks, digits, punctuation
  // and marks belong to the script around them.
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  std::vector<hb_script_t> scripts(run.size(), HB_SCRIPT_COMMON);
  hb_script_t current = HB_SCRIPT_COMMON;
  for (size_t i = 0; i < run.size(); ++i) {
    const hb_script_t script = hb_unicode_script(unicode, run[i]);
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) current = script;
    scripts[i] = current;
  }
  // Leading characters of no script take the first script that follows.
  for (size_t i = run.size(); i-- > 1;)
    if (scripts[i - 1] == HB_SCRIPT_COMMON) scripts[i - 1] = scripts[i];
  std::vector<std::vector<ShapedGlyph>> pieces;
  for (size_t start = 0; start < run.size();) {
    size_t end = start;
    while (end < run.size() && scripts[end] == scripts[start]) ++end;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(run.data()), static_cast<int>(run.size()),
                        static_cast<unsigned int>(start), static_cast<int>(end - start));
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_script(buffer, scripts[start]);
    hb_buffer_guess_segment_properties(buffer);
    // The default-ignorable characters come back as a glyph no font has, which is left out
    // here. HarfBuzz can remove them itself, but its removal takes time with the square of
    // their number where a piece holds nothing else (a line of joiners alone); hiding them
    // costs the same for each.
    hb_buffer_set_invisible_glyph(buffer, kHiddenGlyph);
    hb_shape(impl_->shaper, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
    std::vector<ShapedGlyph> piece;
    piece.reserve(count);
    // The characters of a hidden glyph belong to the cluster before them in reading order,
    // as they would once removed; those that open the piece to the first cluster after them.
    size_t firstHidden = std::numeric_limits<size_t>::max();
    size_t firstKept = std::numeric_limits<size_t>::max();
    for (unsigned int i = 0; i < count; ++i) {
      if (info[i].codepoint == kHiddenGlyph) {
        firstHidden = std::min<size_t>(firstHidden, info[i].cluster);
        continue;
      }
      firstKept = std::min<size_t>(firstKept, info[i].cluster);
      piece.push_back(
          {info[i].codepoint, info[i].cluster, positions[i].x_advance, positions[i].x_offset, positions[i].y_offset});
    }
    hb_buffer_destroy(buffer);
    if (firstHidden < firstKept) {
      for (ShapedGlyph& glyph : piece)
        if (glyph.cluster == firstKept) glyph.cluster = firstHidden;
    }
    pieces.push_back(std::move(piece));
    start = end;
  }
  // A run that reads right to left draws its last piece leftmost.
  if (rightToLeft) std::reverse(pieces.begin(), pieces.end());
  for (const auto& piece : pieces) glyphs.insert(glyphs.end(), piece.begin(), piece.end());
  return glyphs;
}

bool FontFace::LoadGlyph(uint32_t glyph) const {
  FT_Face ft = impl_->face;
  if (glyph >= static_cast<uint32_t>(ft->num_glyphs)) return false;
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
  if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_Outline* outline = &ft->glyph->outline;
  if (impl_->embolden) FT_Outline_EmboldenXY(outline, impl_->emboldenStrength, impl_->emboldenStrength);
  if (impl_->oblique) {
    FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
    FT_Outline_Transform(outline, &shear);
  }
  return true;
}

namespace {

// Where a part of a cluster goes, in font units: its place, slanted as the face slants its
// outlines.
FT_Vector PartShift(const FontFace::PlacedGlyph& part, bool oblique) {
  FT_Vector shift{static_cast<FT_Pos>(part.x), static_cast<FT_Pos>(part.y)};
  if (oblique) shift.x += FT_MulFix(shift.y, kObliqueShear);
  return shift;
}

// The outline of the glyph slot, given to the sink.
bool Decompose(FT_Outline* outline, const FontFace::OutlineSink& sink) {
  using Point = FontFace::Point;
  FT_Outline_Funcs funcs{};
  funcs.move_to = [](const FT_Vector* to, void* user) {
    static_cast<const FontFace::OutlineSink*>(user)->moveTo(
        Point{static_cast<double>(to->x), static_cast<double>(to->y)});
    return 0;
  };
  funcs.line_to = [](const FT_Vector* to, void* user) {
    static_cast<const FontFace::OutlineSink*>(user)->lineTo(
        Point{static_cast<double>(to->x), static_cast<double>(to->y)});
    return 0;
  };
  funcs.conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
    static_cast<const FontFace::OutlineSink*>(user)->conicTo(
        Point{static_cast<double>(control->x), static_cast<double>(control->y)},
        Point{static_cast<double>(to->x), static_cast<double>(to->y)});
    return 0;
  };
  funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    static_cast<const FontFace::OutlineSink*>(user)->cubicTo(
        Point{static_cast<double>(c1->x), static_cast<double>(c1->y)},
        Point{static_cast<double>(c2->x), static_cast<double>(c2->y)},
        Point{static_cast<double>(to->x), static_cast<double>(to->y)});
    return 0;
  };
  return FT_Outline_Decompose(outline, &funcs, const_cast<FontFace::OutlineSink*>(&sink)) == 0;
}

// FreeType reads a simple glyph of the TrueType outlines of at most this many contours less
// one, and refuses one of more as it does a damaged one.
constexpr int kContoursRead = 0xFFF;

// The number of contours the glyph's TrueType outline declares (its first 16 bits, negative for
// a composite glyph); 0 when the face has no such outline or its tables can't be read.
int ContoursInGlyf(FT_Face face, uint32_t glyph) {
  const auto read = [face](FT_ULong tag, FT_Long offset, FT_Byte* bytes, FT_ULong length) {
    FT_ULong got = length;
    return FT_Load_Sfnt_Table(face, tag, offset, bytes, &got) == 0 && got == length;
  };
  FT_Byte format[2];
  if (!read(TTAG_head, 50, format, 2)) return 0;  // indexToLocFormat
  const bool longOffsets = (format[0] << 8 | format[1]) != 0;
  FT_Byte offset[4];
  FT_ULong at = 0;
  if (longOffsets) {
    if (!read(TTAG_loca, static_cast<FT_Long>(glyph) * 4, offset, 4)) return 0;
    at = static_cast<FT_ULong>(offset[0]) << 24 | static_cast<FT_ULong>(offset[1]) << 16 |
         static_cast<FT_ULong>(offset[2]) << 8 | offset[3];
  } else {
    if (!read(TTAG_loca, static_cast<FT_Long>(glyph) * 2, offset, 2)) return 0;
    at = (static_cast<FT_ULong>(offset[0]) << 8 | offset[1]) * 2;
  }
  FT_Byte contours[2];
  if (at > static_cast<FT_ULong>(std::numeric_limits<FT_Long>::max()) ||
      !read(TTAG_glyf, static_cast<FT_Long>(at), contours, 2))
    return 0;
  return static_cast<int16_t>(contours[0] << 8 | contours[1]);
}

}  // namespace

const FontFace::Loaded* FontFace::LoadedGlyph(uint32_t glyph) const {
  const auto own = static_cast<uint64_t>(std::max<FT_Long>(impl_->face->num_glyphs, 0));
  if (glyph >= own) return nullptr;
  if (impl_->loaded.empty()) impl_->loaded.resize(static_cast<size_t>(own));
  Loaded& loaded = impl_->loaded[glyph];
  if (loaded.known) return &loaded;
  loaded.known = true;
  if (!LoadGlyph(glyph)) {
    loaded.pastContours = ContoursInGlyf(impl_->face, glyph) >= kContoursRead;
    return &loaded;
  }
  loaded.loads = true;
  FT_GlyphSlot slot = impl_->face->glyph;
  loaded.advance = slot->metrics.horiAdvance + (impl_->embolden ? impl_->emboldenStrength : 0);
  bool contour = false;
  OutlineSink sink;
  sink.moveTo = [&contour](Point) { contour = true; };
  sink.lineTo = [](Point) {};
  sink.conicTo = [](Point, Point) {};
  sink.cubicTo = [](Point, Point, Point) {};
  loaded.inked = Decompose(&slot->outline, sink) && contour;
  loaded.pointed = slot->outline.n_points > 0;
  if (loaded.pointed) loaded.boxed = FT_Outline_Get_BBox(&slot->outline, &loaded.box) == 0;
  return &loaded;
}

bool FontFace::Inked(uint32_t glyph) const {
  if (const Cluster* cluster = ClusterOf(glyph)) {
    bool inked = false;
    for (const PlacedGlyph& part : cluster->parts) {
      const Loaded* loaded = LoadedGlyph(part.glyph);
      if (loaded == nullptr || !loaded->loads) return false;
      inked = inked || loaded->inked;
    }
    return inked;
  }
  const Loaded* loaded = LoadedGlyph(glyph);
  return loaded != nullptr && loaded->inked;
}

bool FontFace::HasMoreContoursThanRead(uint32_t glyph) const {
  if (const Cluster* cluster = ClusterOf(glyph)) {
    for (const PlacedGlyph& part : cluster->parts)
      if (HasMoreContoursThanRead(part.glyph)) return true;
    return false;
  }
  const Loaded* loaded = LoadedGlyph(glyph);
  return loaded != nullptr && loaded->pastContours;
}

bool FontFace::Metrics(uint32_t glyph, GlyphMetrics& metrics) const {
  if (const Cluster* cluster = ClusterOf(glyph)) {
    bool inked = false;
    FT_BBox all{0, 0, 0, 0};
    for (const PlacedGlyph& part : cluster->parts) {
      const Loaded* loaded = LoadedGlyph(part.glyph);
      if (loaded == nullptr || !loaded->loads) return false;
      if (!loaded->pointed) continue;
      if (!loaded->boxed) return false;
      const FT_BBox& box = loaded->box;
      const FT_Vector shift = PartShift(part, impl_->oblique);
      if (!inked) all = {box.xMin + shift.x, box.yMin + shift.y, box.xMax + shift.x, box.yMax + shift.y};
      all.xMin = std::min(all.xMin, box.xMin + shift.x);
      all.xMax = std::max(all.xMax, box.xMax + shift.x);
      inked = true;
    }
    metrics.advance = cluster->advance + (impl_->embolden ? impl_->emboldenStrength : 0);
    metrics.bearingX = inked ? all.xMin : 0;
    metrics.width = inked ? all.xMax - all.xMin : 0;
    return true;
  }
  const Loaded* loaded = LoadedGlyph(glyph);
  if (loaded == nullptr || !loaded->loads) return false;
  metrics.advance = loaded->advance;
  if (!loaded->pointed) {
    metrics.bearingX = 0;
    metrics.width = 0;
    return true;
  }
  if (!loaded->boxed) return false;
  metrics.bearingX = loaded->box.xMin;
  metrics.width = loaded->box.xMax - loaded->box.xMin;
  return true;
}

bool FontFace::Outline(uint32_t glyph, const OutlineSink& sink) const {
  if (const Cluster* cluster = ClusterOf(glyph)) {
    for (const PlacedGlyph& part : cluster->parts) {
      if (!LoadGlyph(part.glyph)) return false;
      FT_Outline* outline = &impl_->face->glyph->outline;
      const FT_Vector shift = PartShift(part, impl_->oblique);
      FT_Outline_Translate(outline, shift.x, shift.y);
      if (!Decompose(outline, sink)) return false;
    }
    return true;
  }
  if (!LoadGlyph(glyph)) return false;
  return Decompose(&impl_->face->glyph->outline, sink);
}

bool FontFace::HasKerning() const { return FT_HAS_KERNING(impl_->face); }

int64_t FontFace::Kerning(uint32_t left, uint32_t right) const {
  if (!FT_HAS_KERNING(impl_->face)) return 0;
  const auto own = static_cast<uint64_t>(std::max<FT_Long>(impl_->face->num_glyphs, 0));
  if (left >= own || right >= own) return 0;  // a cluster's glyph: no pair names it
  FT_Vector delta{0, 0};
  if (FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
  return delta.x;
}

bool FontFace::KernedPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) const {
  pairs.clear();
  FT_Face ft = impl_->face;
  if (!FT_HAS_KERNING(ft)) return true;
  if (!FT_IS_SFNT(ft)) return false;
  // The 'kern' table as FreeType reads it: at most 32 subtables, of which it takes the
  // horizontal ones of format 0, their pairs within the subtable (or the table, where it ends
  // first).
  FT_ULong size = 0;
  if (FT_Load_Sfnt_Table(ft, TTAG_kern, 0, nullptr, &size) != 0 || size < 4) return false;
  std::vector<FT_Byte> table(size);
  if (FT_Load_Sfnt_Table(ft, TTAG_kern, 0, table.data(), &size) != 0) return false;
  const auto u16 = [&table](size_t at) { return static_cast<uint32_t>(table[at] << 8 | table[at + 1]); };
  const size_t subtables = std::min<size_t>(u16(2), 32);
  size_t at = 4;
  for (size_t n = 0; n < subtables && at + 6 <= size; ++n) {
    const size_t length = u16(at + 2);
    const uint32_t coverage = u16(at + 4);
    if (length <= 6 + 8) break;
    const size_t next = std::min<size_t>(at + length, size);
    if ((coverage >> 8) == 0 && (coverage & 3u) == 1 && at + 6 + 8 <= next) {
      const size_t count = std::min<size_t>(u16(at + 6), (next - (at + 14)) / 6);
      for (size_t k = 0, p = at + 14; k < count; ++k, p += 6) pairs.emplace_back(u16(p), u16(p + 2));
    }
    at = next;
  }
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  return true;
}

}  // namespace host::fonts
