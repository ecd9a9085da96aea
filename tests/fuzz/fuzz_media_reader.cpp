// Arbitrary bytes as an image or movie file, opened and rendered through the media reader:
// at its own size (within a small pixel limit, so that each input stays quick), one pixel wider,
// higher and smaller, at odd small sizes, scaled down, at a later time, with a source rectangle,
// as R G B A rows and drawn into a surface. Any crash, sanitizer report, hang or allocation
// beyond the fuzzer's limits is a failure, and so is a render that returns another byte count
// than it announced or writes past it (the scaler's own code is not instrumented, so a guard
// after each buffer is checked too).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/QuickTimeMovie.h"
#include "tests/fuzz/MemoryFile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Exercise(QuickTimeMovie& movie) {
  int w = 0, h = 0;
  movie.GetSize(w, h);
  Check(w >= 0 && h >= 0);
  for (int bits : {24, 32}) {
    const size_t size = movie.RenderFrame(0, nullptr, 0, nullptr, nullptr, bits);
    Check(size == size_t(w) * size_t(h) * size_t(bits / 8) || size == 0);
    if (size == 0) continue;
    std::vector<uint8_t> px(size);
    const size_t got = movie.RenderFrame(0, px.data(), px.size(), nullptr, nullptr, bits);
    Check(got == 0 || got == size);
  }
  if (!movie.HasVisualTrack() || w == 0 || h == 0) return;
  constexpr size_t kGuard = 128;
  struct Size {
    int w, h;
  };
  for (Size s : {Size{w, h}, Size{w + 1, h}, Size{w, h + 1}, Size{std::max(1, w - 1), std::max(1, h - 1)}, Size{1, 1},
                 Size{3, 5}, Size{13, 4}}) {
    if (!movie.SetSize(s.w, s.h)) continue;
    for (int bits : {24, 32}) {
      const size_t size = size_t(s.w) * size_t(s.h) * size_t(bits / 8);
      std::vector<uint8_t> px(size + kGuard, 0xA5);
      const size_t got = movie.RenderFrame(0, px.data(), size, nullptr, nullptr, bits);
      Check(got == 0 || got == size);
      Check(std::all_of(px.begin() + static_cast<std::ptrdiff_t>(size), px.end(), [](uint8_t b) { return b == 0xA5; }));
    }
  }
  if (!movie.SetSize(w, h)) return;
  const PixelRect dest{0, 0, 7, 5};
  const PixelRect source{w / 3, h / 3, w / 3 + std::max(1, w / 2), h / 3 + std::max(1, h / 2)};
  std::vector<uint8_t> px(7 * 5 * 4);
  Check(movie.RenderFrame(movie.GetDuration() / 2 + 1, px.data(), px.size(), &dest, &source, 32) % (7 * 5 * 4) == 0);
  Check(movie.RenderFrame(0, px.data(), px.size(), &dest, nullptr, 24) % (7 * 5 * 3) == 0);
  if (movie.SetSize(std::min(w, 9), std::min(h, 9))) {
    std::vector<uint8_t> rows(9 * 9 * 4);
    const PixelRect part{0, 0, std::min(w, 9), std::min(h, 9)};
    movie.CopyFramePixels(movie.GetDuration(), rows.data(), rows.size(), &part);
    OffscreenGWorld* world = nullptr;
    if (CreateOffscreenGWorld(&world, 8, 8, 32)) {
      movie.DrawIntoGWorld(world, nullptr, world);
      DisposeOffscreenGWorld(&world);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const MemoryFile file("media", data, size);
  if (file.Whole()) {
    QuickTimeMovie movie(uint64_t{1} << 20);
    if (movie.Open(Utf8ToWide(file.Path()))) Exercise(movie);
  }
  return 0;
}
