// The text cost tests' fontconfig queries, FreeType kerning and HarfBuzz shaping
// (LibraryCallHooks.h). The
// program's libraries, linked into this binary, call these; each finds the library's own with
// dlsym(RTLD_NEXT) and passes the call on.
#include "tests/preloader/calls/LibraryCallHooks.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdlib>

namespace {

// Each counter starts at zero with the binary and only grows; the librarycalls functions return
// them as they stand.
size_t fontQueries = 0;
size_t nameFoldings = 0;
size_t kerningLookups = 0;
size_t glyphsRemoved = 0;

// The library's own function of that name; the binary cannot go on without it.
template <typename Function>
Function Next(const char* name) {
  // RTLD_NEXT finds the next definition of the name after this object in lookup order, which is
  // the library's own. If it is not found, the process aborts instead of calling through a null
  // pointer.
  void* found = dlsym(RTLD_NEXT, name);
  if (found == nullptr) std::abort();
  return reinterpret_cast<Function>(found);
}

}  // namespace

namespace librarycalls {

size_t FontQueries() { return fontQueries; }
size_t NameFoldings() { return nameFoldings; }
size_t KerningLookups() { return kerningLookups; }
size_t GlyphsTheShaperRemoved() { return glyphsRemoved; }

}  // namespace librarycalls

extern "C" {

FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result) {
  // The static local resolves the library function on the first call only; every later call reuses
  // the pointer.
  static const auto next = Next<FcPattern* (*)(FcConfig*, FcPattern*, FcResult*)>("FcFontMatch");
  ++fontQueries;
  return next(config, p, result);
}

FcFontSet* FcFontSort(FcConfig* config, FcPattern* p, FcBool trim, FcCharSet** csp, FcResult* result) {
  static const auto next = Next<FcFontSet* (*)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*)>("FcFontSort");
  ++fontQueries;
  return next(config, p, trim, csp, result);
}

FcFontSet* FcFontList(FcConfig* config, FcPattern* p, FcObjectSet* os) {
  static const auto next = Next<FcFontSet* (*)(FcConfig*, FcPattern*, FcObjectSet*)>("FcFontList");
  ++fontQueries;
  return next(config, p, os);
}

// Comparisons and downcasings add to the same count, one per call, whatever the strings are.
int FcStrCmpIgnoreCase(const FcChar8* s1, const FcChar8* s2) {
  static const auto next = Next<int (*)(const FcChar8*, const FcChar8*)>("FcStrCmpIgnoreCase");
  ++nameFoldings;
  return next(s1, s2);
}

FcChar8* FcStrDowncase(const FcChar8* s) {
  static const auto next = Next<FcChar8* (*)(const FcChar8*)>("FcStrDowncase");
  ++nameFoldings;
  return next(s);
}

FT_Error FT_Get_Kerning(FT_Face face, FT_UInt left_glyph, FT_UInt right_glyph, FT_UInt kern_mode, FT_Vector* akerning) {
  static const auto next = Next<FT_Error (*)(FT_Face, FT_UInt, FT_UInt, FT_UInt, FT_Vector*)>("FT_Get_Kerning");
  ++kerningLookups;
  return next(face, left_glyph, right_glyph, kern_mode, akerning);
}

void hb_shape(hb_font_t* font, hb_buffer_t* buffer, const hb_feature_t* features, unsigned int num_features) {
  static const auto next = Next<void (*)(hb_font_t*, hb_buffer_t*, const hb_feature_t*, unsigned int)>("hb_shape");
  // The buffer's length is read before and after the library shapes it, and only a shrink counts.
  // For example, 3000 characters in and 0 glyphs out adds 3000, while a buffer that grows adds
  // nothing.
  const unsigned int given = hb_buffer_get_length(buffer);
  next(font, buffer, features, num_features);
  const unsigned int back = hb_buffer_get_length(buffer);
  if (back < given) glyphsRemoved += given - back;
}

}  // extern "C"
