// The animation displays of the shipped library: artwork that plays on its own. Recolourable
// parts are drawn white.
#include <cmath>

#include "tools/preloaders/LibraryMovie.h"

namespace preloaders {
namespace {

// "Orbit": a comet of four dots circling over a ring of twelve, once every 48 frames. A turn
// once begun is played to its end: the loader's anm is 1 while a turn plays (var_anm 1 as the
// display loads, again as each turn starts) and 0 from its last frame, so that a loader whose
// target is in waits for the rest of the turn it is in and no more.
bool Orbit(const std::string& path, std::string& why) {
  const int size = 64;
  const double radius = 24;
  LibraryMovie movie(size, size);
  movie.Describe({{"format", "plenwick"},
                  {"type", "animation"},
                  {"name", "Orbit"},
                  {"base_width", "64"},
                  {"base_height", "64"},
                  {"bgcolor", "0xFFFFFF"},
                  {"var_fgcolor", "0xD9822B"},  // blue, red in the low byte
                  {"var_bgcolor", "0xDDD8D4"},  // a pale grey ring
                  {"var_anm", "1"}});
  ShapePen ring(kWhite);
  for (int i = 0; i < 12; ++i) {
    const double a = i * M_PI / 6;
    ring.Circle(radius * std::sin(a), -radius * std::cos(a), 3);
  }
  const uint16_t ringClip = movie.DefineClip(ring);
  // The comet's dots lie apart: figures of one pen that overlap cancel out.
  ShapePen comet(kWhite);
  const double sizes[] = {4.5, 3.6, 2.8, 2.0};
  for (int i = 0; i < 4; ++i) {
    const double a = -i * 22.5 * M_PI / 180;
    comet.Circle(radius * std::sin(a), -radius * std::cos(a), sizes[i]);
  }
  const uint16_t cometClip = movie.DefineClip(comet);
  const int frames = 48;
  std::vector<SpriteFrame> turn;
  for (int k = 0; k < frames; ++k) {
    SpriteFrame frame{{{ringClip, L"ldrbg"}, Child(cometClip, L"ldrfg").Turned(k * 360.0 / frames)}, ""};
    if (k == 0) frame.script = "_parent._parent.anm = 1;";
    if (k == frames - 1) frame.script = "_parent._parent.anm = 0;";
    turn.push_back(frame);
  }
  const uint16_t preloader = movie.DefineAnimation(turn);
  if (preloader == 0) {
    why = "the scripts of the turn do not compile";
    return false;
  }
  movie.PlaceAtCentre(preloader);
  return movie.Write(path, why);
}

}  // namespace

std::vector<CatalogueEntry> AnimationLibraryMovies() { return {{"Animations/orbit.swf", Orbit}}; }

}  // namespace preloaders
