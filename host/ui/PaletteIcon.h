// Icons drawn in the colours of the desktop's theme: the program's own SVG drawings use three
// colours of a light theme, and each is drawn again, whenever it is painted, in the matching
// colour of the application's palette, so that a dark theme gets light lines on dark paper.
#pragma once

#include <QIcon>
#include <QString>

namespace host::ui {

// The colours the drawings are made with, and the palette colours they are drawn in.
inline constexpr char kIconInk[] = "#3c3c3c";     // lines and outlines: the button text colour
inline constexpr char kIconAccent[] = "#2f6fb5";  // the coloured part: the highlight colour
inline constexpr char kIconPaper[] = "#fff";      // white surfaces: the base (field) colour

// The icon of the SVG file; a null icon when the file can't be read or is larger than a drawing
// of the program's can be (64 KiB). Disabled, it takes the palette's disabled colours.
QIcon PaletteIcon(const QString& svgPath);

}  // namespace host::ui
