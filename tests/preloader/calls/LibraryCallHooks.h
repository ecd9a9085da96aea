// The text cost tests' binary puts its own fontconfig queries, FreeType kerning and HarfBuzz
// shaping before the libraries' (LibraryCallHooks.cpp): each passes the call on, and counts what a build's texts
// ask of the libraries.
#pragma once

#include <cstddef>

namespace librarycalls {

// The queries of the installed fonts (FcFontMatch, FcFontSort, FcFontList) from the start of the
// binary.
size_t FontQueries();
// The family names compared or folded by fontconfig's case folding (FcStrCmpIgnoreCase,
// FcStrDowncase) from the start of the binary.
size_t NameFoldings();
// The kerning adjustments asked of FreeType (FT_Get_Kerning) from the start of the binary.
size_t KerningLookups();
// The glyphs HarfBuzz's shaping removed, from the start of the binary: over each call, the glyphs
// it was given less those it gave back, where it gave back fewer.
size_t GlyphsTheShaperRemoved();

}  // namespace librarycalls
