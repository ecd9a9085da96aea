// One line of text laid out for display: the Unicode bidirectional algorithm (GNU FriBidi)
// orders it left to right as it is drawn, and each run, whichever way it reads, is shaped with
// the font (HarfBuzz): joining letters take their joined forms, brackets that read right to left
// are mirrored, a vowel sign goes where its script writes it, conjuncts and ligatures form, and
// marks stand where the font places them. A run that needs none of that comes out as typed,
// character by character.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host::fonts {

class FontFace;

struct DisplayCharacter {
  char32_t code = 0;  // what to draw: a character the face maps to the glyph (FontFace::CodeForGlyph)
  size_t source = 0;  // the index in the line of the first character it stands for
};

struct DisplayLine {
  std::vector<DisplayCharacter> characters;  // left to right
  // The line's own direction: that of its first strong character, left to right without one.
  bool rightToLeft = false;
  // The marks past kMaxMarksOnACharacter on one character, left out of the line.
  size_t marksLeftOut = 0;
  // The shaped letters (a letter with its marks, a joined form) drawn glyph by glyph, unplaced,
  // because the face had no code left to give them (FontFace::CodeForCluster).
  size_t clustersUnplaced = 0;
  // The visible characters the face has no glyph for, each once, in the order of the line as
  // typed: drawn as nothing.
  std::u32string missing;
  // The characters that draw ink whose glyph the face lists but cannot give: its outline is
  // empty or can't be read (a damaged font file). Each once, in the order of the line as typed:
  // drawn as nothing.
  std::u32string unreadable;
  // The characters that draw ink whose glyph the face lists but whose outline holds more contours
  // than FreeType reads (FontFace::HasMoreContoursThanRead), apart from `unreadable`; each once,
  // in the order of the line as typed: drawn as nothing.
  std::u32string pastContours;
};

// The most marks one character carries as drawn: the combining marks that draw. The invisible
// format and default-ignorable characters among them (joiners, the grapheme joiner, a soft
// hyphen), which the shaper passes over as it attaches the marks, and the marks of direction,
// which the shaper never sees, neither count nor end the stack. Writing stacks a few; Unicode's
// stream-safe text allows 30 in a row. A longer stack is no writing, and the shaper's time grows
// with its square (tens of thousands end the process in its mark attachment), so the marks past
// the bound are left out.
inline constexpr size_t kMaxMarksOnACharacter = 30;

// Lays out a line (it holds no line end). Without a face nothing is shaped: the right-to-left
// runs are reversed and their brackets mirrored, the left-to-right runs stay as typed. The
// marks of direction and the embeddings, overrides and isolates have done their work once the
// line is ordered and are left out. Several glyphs the shaper put together (a letter with its
// marks, a vowel sign and its letter, a conjunct) are drawn as one character that shows them as
// the shaper placed them (FontFace::CodeForCluster); one glyph that stands alone where the pen
// is keeps its own advance (the shaper's kerning is not taken), so that a character the shaper
// leaves as it is stays its typed self. A character the face has no glyph for is drawn as
// nothing and noted in `missing`, one whose glyph draws nothing in `unreadable` (or in
// `pastContours`, when the glyph holds more contours than are read). A character's marks past
// kMaxMarksOnACharacter are left out, whichever way the line reads.
DisplayLine LayOutLine(const FontFace* face, const std::u32string& line);

// The character as a reader sees it named alone: itself, a combining mark on a dotted circle
// (U+25CC) as character charts show one; empty for what shows nothing alone (a control or
// format character, a surrogate, a value beyond Unicode).
std::u32string ShownAlone(char32_t c);

}  // namespace host::fonts
