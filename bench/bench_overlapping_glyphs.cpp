// A preview movie whose load message holds letters whose parts overlap: the precomposed Latin
// letters with marks of Latin Extended Additional (many of them composite glyphs whose marks lie
// over each other), Lao words and Latin letters with stacked marks, each a glyph whose contours
// the embedding merges. The same build of a message of as many plain letters is the measure of
// what the merging adds.
//
// BM_OverlappingGlyphs reports the median wall time of a build (build_ms_median) and the glyphs
// embedded; argument 0 is the overlapping letters, 1 the plain ones.
//
// Run from <build>/bench: ./bench_overlapping_glyphs (build with CMAKE_BUILD_TYPE=Release for
// figures).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/MessageBuilds.h"
#include "tests/support/TestFonts.h"

namespace {

WideString OverlappingLetters() {
  WideString text;
  for (wchar_t c = 0x1E00; c <= 0x1EFF; ++c) text += c;
  const wchar_t* const words[] = {L"\u0E99\u0EB5\u0EC9", L"\u0E81\u0EB4\u0EC8", L"\u0EAA\u0EB5\u0EC9",
                                  L"q\u0323\u0307",      L"x\u030C\u0303",      L"o\u0303\u0304"};
  for (const wchar_t* word : words) text += WideString(L" ") + word;
  return text;
}

// As many plain letters, from Latin, Greek and Cyrillic.
WideString PlainLetters(size_t count) {
  WideString text;
  for (wchar_t c = 0x41; text.size() < count; ++c) {
    if (c == 0x5B) c = 0x61;
    if (c == 0x7B) c = 0x391;
    if (c == 0x3A2) c = 0x3A3;
    if (c == 0x3AA) c = 0x410;
    text += c;
  }
  return text;
}

void BM_OverlappingGlyphs(benchmark::State& state) {
  if (!testfonts::UseTestFonts()) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  const WideString overlapping = OverlappingLetters();
  const WideString text = state.range(0) == 0 ? overlapping : PlainLetters(overlapping.size());
  PreloaderData project;
  benchmessage::ShowLoadMessage(project, text);
  if (!benchmessage::TimeBuilds(state, project, L"plenwick-bench-overlapping-glyphs.swf",
                                [](const PreloaderBuilder&) {}))
    return;
  state.SetLabel(std::string(state.range(0) == 0 ? "overlapping" : "plain") + " letters, " +
                 std::to_string(text.size()) + " characters");
}
BENCHMARK(BM_OverlappingGlyphs)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace
