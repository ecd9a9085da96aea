// Texts as a movie draws them. SWF players lay a text out character by character from left to
// right in the order the characters are stored, and show each character with the glyph that the
// embedded font gives its code. Texts are therefore ordered and shaped here, before they go into
// a movie: each line is put in the order it is drawn (the Unicode bidirectional algorithm), and
// every run of it, left to right or right to left, takes the glyphs the font shapes it into
// (joined Arabic letters, a Devanagari vowel sign before its letter, conjuncts, ligatures, marks
// where the font places them), each named by the character the font maps to that glyph: the
// typed character where the shaper left it alone, a presentation form where the font maps one,
// otherwise a code the font leaves out and no text of the build holds, which the face's
// GlyphOfCode takes back to the glyph, so the embedded font carries that glyph under it (see
// host::fonts::FontFace::KeepCodesFree). A letter with its marks is one such glyph. Text that
// needs nothing of the shaper comes out as it stands.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/PlatformFont.h"
#include "platform/WideString.h"

struct DisplayCharacter {
  wchar_t code = 0;   // what to draw; a CR or LF stands where the text has it
  size_t source = 0;  // the index in the text of the first character it stands for
};

struct DisplayText {
  std::vector<DisplayCharacter> characters;  // each line left to right, the lines in order
  // Whether the text's last line reads right to left (where characters trailing the text go).
  bool endsRightToLeft = false;
  // The marks left out: those past host::fonts::kMaxMarksOnACharacter on one character.
  size_t marksLeftOut = 0;
  // The shaped letters drawn glyph by glyph, their marks unplaced: the font had no code left to
  // give them (host::fonts::DisplayLine::clustersUnplaced).
  size_t clustersUnplaced = 0;
  // The visible characters the font has no glyph for, each once, in the order of the text:
  // drawn as nothing.
  WideString missing;
  // The characters whose glyph the font lists but whose outline is empty or can't be read (a
  // damaged font file), each once, in the order of the text: drawn as nothing.
  WideString unreadable;
  // The characters whose glyph holds more contours than are read, apart from `unreadable`
  // (host::fonts::DisplayLine::pastContours): drawn as nothing.
  WideString pastContours;

  WideString Codes() const;
};

// The text laid out line by line (lines end at each CR and at each LF) in the font; without
// the font installed nothing is shaped and its right-to-left runs are reversed. A character
// keeps at most host::fonts::kMaxMarksOnACharacter marks.
DisplayText LayOutDisplayText(const PlatformFont& font, const WideString& text);
