/*
 * Lays a text out one line at a time: each span between CR or LF is shaped on its own, the shaped
 * characters' sources are moved back to positions in the whole text, and each break is kept as it
 * stands. The lines' lists of troubled characters are merged into one, each character once, in
 * text order.
 */
#include "media/DisplayText.h"

#include <string>
#include <unordered_set>

#include "host/FontFaces.h"
#include "host/TextLayout.h"

WideString DisplayText::Codes() const {
  WideString codes;
  codes.reserve(characters.size());
  for (const DisplayCharacter& c : characters) codes.push_back(c.code);
  return codes;
}

namespace {

// Adds to `into` the characters it does not hold yet (those in `held`), in their order.
void AddEachOnce(WideString& into, std::unordered_set<wchar_t>& held, const std::u32string& characters) {
  for (char32_t c : characters)
    if (held.insert(static_cast<wchar_t>(c)).second) into.push_back(static_cast<wchar_t>(c));
}

}  // namespace

DisplayText LayOutDisplayText(const PlatformFont& font, const WideString& text) {
  DisplayText out;
  out.characters.reserve(text.size());
  const std::shared_ptr<host::fonts::FontFace> face = font.GetFace();
  std::unordered_set<wchar_t> missing;
  std::unordered_set<wchar_t> unreadable;
  std::unordered_set<wchar_t> pastContours;
  size_t start = 0;
  // The test is <= so that a text that is empty, or that ends in a break, still lays out its last,
  // empty line.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != L'\r' && text[end] != L'\n') ++end;
    std::u32string line;
    line.reserve(end - start);
    for (size_t i = start; i < end; ++i) line.push_back(static_cast<char32_t>(text[i]));
    const host::fonts::DisplayLine laidOut = host::fonts::LayOutLine(face.get(), line);
    for (const host::fonts::DisplayCharacter& c : laidOut.characters)
      out.characters.push_back({static_cast<wchar_t>(c.code), start + c.source});
    out.endsRightToLeft = laidOut.rightToLeft;
    out.marksLeftOut += laidOut.marksLeftOut;
    out.clustersUnplaced += laidOut.clustersUnplaced;
    AddEachOnce(out.missing, missing, laidOut.missing);
    AddEachOnce(out.unreadable, unreadable, laidOut.unreadable);
    AddEachOnce(out.pastContours, pastContours, laidOut.pastContours);
    if (end == text.size()) break;
    // The break itself goes through at its own index. CR then LF gives two entries with an empty
    // line laid out between them.
    out.characters.push_back({text[end], end});
    start = end + 1;
  }
  return out;
}
