// Preview movies whose load message shows glyphs that are costly to merge, or many glyphs
// again and again: the build's time and its peak memory.
//
// BM_CrossedGlyph builds the message "y" in a font made here, whose "y" is (0) 500 squares over
// one another, (1) 1,000 of them, (2) 1,250 bars through one point, (3) 600 bars across 600,
// (4) 4,000 slanted bars side by side; the label says whether the build left the glyph as drawn
// (warned).
// BM_RepeatedGlyph builds a message of one glyph of 150 bars through one point, which merges
// (argument 1: once; 100: 100 times).
// BM_LongMessage builds 100,000 Devanagari characters in FreeSerif (0) and 48,000 Arabic
// letters, each with a mark, in DejaVu Sans (1).
//
// BM_UnionNearTheBound merges, alone, the largest glyph of each of the kinds of BM_CrossedGlyph
// that stays within the bound of the union's work (the label gives its size and the pairs of
// edges that meet in it), and reports the time of one merge (the benchmark's own time) and the
// peak memory.
//
// BM_ManyGlyphsNearTheBound builds a message of 1,500 distinct characters of a font made here,
// each glyph the largest grid of bars across bars within the bound of one glyph's union: the
// build's budget of union work (GlyphOutlineCache) is what bounds it.
//
// BM_SlantedBarsUnion merges, alone, a glyph of 4,000 thin slanted bars side by side, their ends
// at thousands of heights, whose edges meet in few pairs; BM_SlantedBarsMessage builds a message
// of one (1) and of 60 (60) distinct such glyphs.
//
// Each build benchmark reports the median wall time of a build (build_ms_median) and the process's peak resident
// memory during the builds (peak_mib, reset before them). The builder reports no progress while
// it writes the messages, so the longest silence of such a build is at most its whole time.
//
// Figures (RelWithDebInfo, 8 cores under a load of about 10), before each glyph was outlined
// once and its union bounded by the pairs of edges that meet, and after:
//   500 squares over one another: 18.1 s and 1,124 MiB, after 5 ms and 10 MiB (left as drawn);
//   after, 1,000 squares 7 ms, 1,250 bars through a point 8 ms, 600 bars across 600 6 ms, each
//     about 11 MiB, left as drawn;
//   the glyph of 150 bars through a point: once 71 ms, 100 times 2,831 ms; after 38 ms and 41 ms;
//   100,000 Devanagari characters 7,087 ms, after 468 ms; 48,000 Arabic letters with marks
//     3,643 ms, after 382 ms (each about 56 MiB before and after);
//   a merge near the bound: 9 ms (91 squares), 28 ms (158 bars through a point), 41 ms (111 bars
//     across as many), the process at 13 to 15 MiB run alone.
// Before the build's budget of union work, and after (the same machine and load):
//   1,500 glyphs of 111 bars across as many: 212.9 s and 5,002 MiB; after 5.7 s and 264 MiB
//     (the first 40 merge, the rest are left as drawn and named).
// Before the union was bounded by the steps of Clipper's sweep, and after (RelWithDebInfo, 8
// cores under a load of about 30, so the figures are high):
//   the glyph of 4,000 slanted bars merged alone: 1,445 ms, after 44 ms (left as drawn, counted
//     before any pair of edges is looked at);
//   a message of one such glyph: 1,699 ms and 18 MiB, after 35 ms and 15 MiB; of 60 of them:
//     98.3 s and 111 MiB, after 476 ms and 99 MiB, each named as left as drawn;
//   the largest slanted bars within the bound (999 of them) merge in 108 ms; the other kinds near
//     the bound 17 to 45 ms.
//
// Run from <build>/bench: ./bench_glyph_unions (build with CMAKE_BUILD_TYPE=Release for
// figures).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/MessageBuilds.h"
#include "media/OutlineUnion.h"
#include "tests/support/MadeFonts.h"
#include "tests/support/TestFonts.h"

namespace {

// Forgets the process's peak resident memory so far.
void ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The process's peak resident memory since the last reset, in MiB.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

// A folder of its own holding the font "Crossed Sans" of `glyphs` (or whose "y" is `contours`),
// which the process then sees beside the test fonts; removed at the end.
class CrossedFont {
 public:
  explicit CrossedFont(const std::vector<madefonts::Contour>& contours)
      : CrossedFont(std::vector<madefonts::Glyph>{{u'y', contours, 900}}) {}
  explicit CrossedFont(const std::vector<madefonts::Glyph>& glyphs) {
    std::string pattern = (std::filesystem::temp_directory_path() / "plenwick-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    std::ofstream(folder_ + "/CrossedSans.ttf", std::ios::binary) << madefonts::TrueTypeFont("Crossed Sans", glyphs);
    seen_ = testfonts::UseTestFontsAnd(folder_);
  }
  ~CrossedFont() {
    testfonts::UseTestFontsAnd("");
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  CrossedFont(const CrossedFont&) = delete;
  CrossedFont& operator=(const CrossedFont&) = delete;
  bool Seen() const { return seen_; }

 private:
  std::string folder_;
  bool seen_ = false;
};

// Builds a load message of `text` in `family`; the label gets the build's warnings about glyphs
// left as drawn.
void TimeMessage(benchmark::State& state, const WideString& family, const WideString& text, std::string label) {
  PreloaderData project;
  benchmessage::ShowLoadMessage(project, text);
  FontSpec font;
  font.SetFontByName(family);
  font.SetSize(20);
  project.GetLoadMessage(0)->SetFont(font);
  bool leftAsDrawn = false;
  const auto look = [&leftAsDrawn](const PreloaderBuilder& builder) {
    for (const std::string& said : builder.GetWarnings())
      if (said.find("embedded as the font draws") != std::string::npos) leftAsDrawn = true;
  };
  ResetPeakMemory();
  if (!benchmessage::TimeBuilds(state, project, L"plenwick-bench-glyph-unions.swf", look)) return;
  state.counters["peak_mib"] = PeakMiB();
  state.SetLabel(label + (leftAsDrawn ? ", left as drawn" : ""));
}

void BM_CrossedGlyph(benchmark::State& state) {
  const struct {
    const char* name;
    std::vector<madefonts::Contour> contours;
  } glyphs[] = {
      {"500 squares over one another", madefonts::StackedSquares(500)},
      {"1,000 squares over one another", madefonts::StackedSquares(1000)},
      {"1,250 bars through one point", madefonts::BarsThroughAPoint(1250)},
      {"600 bars across 600", madefonts::GridOfBars(600)},
      {"4,000 slanted bars side by side", madefonts::SlantedBars(4000)},
  };
  const auto& glyph = glyphs[state.range(0)];
  CrossedFont font(glyph.contours);
  if (!font.Seen()) {
    state.SkipWithError("the made font or the test fonts are not seen");
    return;
  }
  TimeMessage(state, L"Crossed Sans", L"y", glyph.name);
}
BENCHMARK(BM_CrossedGlyph)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepeatedGlyph(benchmark::State& state) {
  CrossedFont font(madefonts::BarsThroughAPoint(150));
  if (!font.Seen()) {
    state.SkipWithError("the made font or the test fonts are not seen");
    return;
  }
  const WideString text(static_cast<size_t>(state.range(0)), L'y');
  TimeMessage(state, L"Crossed Sans", text, std::to_string(text.size()) + " of a glyph of 150 bars through a point");
}
BENCHMARK(BM_RepeatedGlyph)->Arg(1)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongMessage(benchmark::State& state) {
  if (!testfonts::UseTestFonts()) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  WideString text;
  if (state.range(0) == 0) {
    const WideString words[] = {L"\u0928\u092E\u0938\u094D\u0924\u0947", L"\u0939\u093F\u0928\u094D\u0926\u0940",
                                L"\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F",
                                L"\u0926\u0941\u0928\u093F\u092F\u093E", L"\u0936\u094D\u0930\u0940"};
    for (size_t i = 0; text.size() < 100000; ++i) text += words[i % 5] + (i % 9 == 8 ? L"\n" : L" ");
    text.resize(100000);
    TimeMessage(state, L"FreeSerif", text, "100,000 Devanagari characters");
    return;
  }
  const wchar_t letters[] = L"\u0645\u0631\u062D\u0628\u0643\u0644\u0633\u0639\u064A\u0646";
  const wchar_t marks[] = L"\u064E\u064F\u0650\u0652\u064B";
  size_t clusters = 0;
  for (size_t i = 0; clusters < 48000; ++i) {
    text += letters[i % 10];
    text += marks[i % 5];
    ++clusters;
    if (i % 7 == 6) text += i % 63 == 62 ? L'\n' : L' ';
  }
  TimeMessage(state, L"DejaVu Sans", text, "48,000 Arabic letters with marks");
}
BENCHMARK(BM_LongMessage)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

using madefonts::OnTheCurve;

using Make = std::vector<madefonts::Contour> (*)(int);

// The largest size of the kind of glyph whose merge stays within the bound of one glyph's work.
int LargestWithinTheBound(Make make) {
  int size = 2;
  OutlineUnion::Work work;
  for (int next = 2;; ++next) {
    std::vector<GlyphOutline::Contour> contours = OnTheCurve(make(next));
    OutlineUnion::MergeOverlaps(contours, &work);
    if (work.pastBound) return size;
    size = next;
  }
}

void BM_UnionNearTheBound(benchmark::State& state) {
  const struct {
    const char* name;
    Make make;
  } kinds[] = {{"squares over one another", madefonts::StackedSquares},
               {"bars through one point", madefonts::BarsThroughAPoint},
               {"bars across as many", madefonts::GridOfBars},
               {"slanted bars side by side", madefonts::SlantedBars}};
  const auto& kind = kinds[state.range(0)];
  const int size = LargestWithinTheBound(kind.make);
  OutlineUnion::Work work;
  const std::vector<GlyphOutline::Contour> glyph = OnTheCurve(kind.make(size));
  ResetPeakMemory();
  for (auto _ : state) {
    std::vector<GlyphOutline::Contour> contours = glyph;
    OutlineUnion::MergeOverlaps(contours, &work);
    benchmark::DoNotOptimize(contours.data());
  }
  state.counters["peak_mib"] = PeakMiB();
  state.SetLabel(std::to_string(size) + " " + kind.name + ", " + std::to_string(work.meetings) + " pairs meet" +
                 (work.pastBound ? ", past the bound" : ""));
}
BENCHMARK(BM_UnionNearTheBound)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// The glyph of 4,000 slanted bars side by side merged alone (its union, or what is counted before
// the glyph is left as drawn).
void BM_SlantedBarsUnion(benchmark::State& state) {
  const std::vector<GlyphOutline::Contour> glyph = OnTheCurve(madefonts::SlantedBars(4000));
  OutlineUnion::Work work;
  ResetPeakMemory();
  for (auto _ : state) {
    std::vector<GlyphOutline::Contour> contours = glyph;
    OutlineUnion::MergeOverlaps(contours, &work);
    benchmark::DoNotOptimize(contours.data());
  }
  state.counters["peak_mib"] = PeakMiB();
  state.SetLabel(std::string("4,000 slanted bars side by side") + (work.pastBound ? ", past the bound" : ""));
}
BENCHMARK(BM_SlantedBarsUnion)->Unit(benchmark::kMillisecond)->Iterations(1);

// A message of `count` distinct glyphs, each of 4,000 slanted bars side by side.
void BM_SlantedBarsMessage(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  CrossedFont font(madefonts::GlyphsAlike(u'\u4E00', count, madefonts::SlantedBars(4000), 1024));
  if (!font.Seen()) {
    state.SkipWithError("the made font or the test fonts are not seen");
    return;
  }
  WideString text;
  for (int i = 0; i < count; ++i) text += static_cast<wchar_t>(0x4E00 + i);
  TimeMessage(state, L"Crossed Sans", text, std::to_string(count) + " glyphs of 4,000 slanted bars side by side");
}
BENCHMARK(BM_SlantedBarsMessage)->Arg(1)->Arg(60)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ManyGlyphsNearTheBound(benchmark::State& state) {
  const int size = LargestWithinTheBound(madefonts::GridOfBars);
  const int count = static_cast<int>(state.range(0));
  CrossedFont font(madefonts::GlyphsAlike(u'\u4E00', count, madefonts::GridOfBars(size), 1024));
  if (!font.Seen()) {
    state.SkipWithError("the made font or the test fonts are not seen");
    return;
  }
  WideString text;
  for (int i = 0; i < count; ++i) text += static_cast<wchar_t>(0x4E00 + i) + WideString(i % 50 == 49 ? L"\n" : L"");
  TimeMessage(state, L"Crossed Sans", text,
              std::to_string(count) + " glyphs, each " + std::to_string(size) + " bars across as many");
}
BENCHMARK(BM_ManyGlyphsNearTheBound)->Arg(1500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
