// Where a player's window shows a movie's stage on a screen.
#pragma once

#include <QRect>

namespace host::web {

// The window for a stage of that size on the screen's free area: the stage's own size when it
// fits, else the largest size of the stage's proportions that does (the movie is scaled down
// to it), centred on the area. An empty stage gives an empty rectangle.
QRect StageWindowOnScreen(int width, int height, const QRect& free);

}  // namespace host::web
