// What a build's texts cost as they grow, each of which should cost about ten times as much for
// ten times the text or the messages:
// - BM_InvisibleRunBuild: a load message of one invisible character repeated (ZERO WIDTH
//   NON-JOINER, SOFT HYPHEN, WORD JOINER) 3,000, 30,000 and 100,000 times, built into a preview
//   movie;
// - BM_LineLayout: lines of other kinds of character laid out alone at 3,000 and 30,000
//   characters, the time of one character (per_character);
// - BM_DifferentCharacters: a load message of 300, 3,000 and 5,000 different characters of DejaVu
//   Sans, whose embedded font holds a glyph for each and their kerning;
// - BM_MessagesOfOneFont: 1,000 and 10,000 load messages of one word in one font, in one colour
//   or each in its own.
// The builds report their median wall time (build_ms_median).
//
// Run from <build>/bench: ./bench_text_costs (build with CMAKE_BUILD_TYPE=Release for figures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string>
#include <vector>

#include "bench/MessageBuilds.h"
#include "bench/TempPath.h"
#include "host/FontFaces.h"
#include "host/TextLayout.h"
#include "media/DisplayText.h"
#include "tests/support/TestFonts.h"

namespace {

struct Kind {
  const char* name;
  WideString unit;  // repeated to the line's length
};

const Kind kInvisibles[] = {{"ZWNJ", L"\u200C"}, {"SHY", L"\u00AD"}, {"WJ", L"\u2060"}};

void BM_InvisibleRunBuild(benchmark::State& state) {
  if (!testfonts::UseTestFonts()) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  const Kind& kind = kInvisibles[state.range(0)];
  const auto count = static_cast<size_t>(state.range(1));
  PreloaderData project;
  benchmessage::ShowLoadMessage(project, WideString(count, kind.unit[0]));
  if (!benchmessage::TimeBuilds(state, project, L"plenwick-bench-text-costs.swf", [](const PreloaderBuilder&) {}))
    return;
  state.SetLabel(std::string(kind.name) + " x " + std::to_string(count));
}
BENCHMARK(BM_InvisibleRunBuild)
    ->ArgsProduct({{0, 1, 2}, {3000, 30000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Lines of one kind of character, or a short pattern repeated, that a writer may type at length;
// an empty pattern stands for characters the font lacks, each once (CJK ideographs).
const Kind kLines[] = {
    {"ZWJ", L"\u200D"},
    {"CGJ", L"\u034F"},
    {"VS16 alone", L"\uFE0F"},
    {"ZWNBSP", L"\uFEFF"},
    {"RLM", L"\u200F"},
    {"RLI a PDI", L"\u2067a\u2069"},
    {"RLE b LRE, ever deeper", L"\u202Bb\u202A"},
    {"a with 4 marks", L"a\u0301\u0302\u0303\u0304"},
    {"marks on nothing", L"\u0301"},
    {"beh ZWNJ", L"\u0628\u200C"},
    {"ka virama", L"\u0915\u094D"},
    {"one long word", L"x"},
    {"alef, bracket never closed", L"\u05D0("},
    {"CJK the font lacks", L""},
};

void BM_LineLayout(benchmark::State& state) {
  if (!testfonts::UseTestFonts()) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  PlatformFont font;
  font.SetFontByName(L"DejaVu Sans");
  font.SetSize(20);
  const auto count = static_cast<size_t>(state.range(1));
  const Kind& kind = kLines[state.range(0)];
  WideString text;
  while (text.size() < count)
    text += kind.unit.empty() ? WideString(1, static_cast<wchar_t>(0x4E00 + text.size() % 0x5200)) : kind.unit;
  for (auto _ : state) {
    DisplayText shown = LayOutDisplayText(font, text);
    benchmark::DoNotOptimize(shown.characters.data());
  }
  state.SetLabel(std::string(kind.name) + " x " + std::to_string(text.size()));
  state.counters["per_character"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(text.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LineLayout)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int64_t>(std::size(kLines)) - 1, 1), {3000, 30000}})
    ->Unit(benchmark::kMillisecond);

void BM_DifferentCharacters(benchmark::State& state) {
  if (!testfonts::UseTestFonts()) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  PlatformFont font;
  font.SetFontByName(L"DejaVu Sans");
  const auto face = font.GetFace();
  if (!face) {
    state.SkipWithError("DejaVu Sans is not installed");
    return;
  }
  // Characters the font has that show alone, each once.
  const auto count = static_cast<size_t>(state.range(0));
  WideString text;
  for (char32_t c = 0x21; c < 0x10000 && text.size() < count; ++c)
    if (face->GlyphIndex(c) != 0 && host::fonts::ShownAlone(c).size() == 1) text.push_back(static_cast<wchar_t>(c));
  PreloaderData project;
  benchmessage::ShowLoadMessage(project, text);
  if (!benchmessage::TimeBuilds(state, project, L"plenwick-bench-text-costs.swf", [](const PreloaderBuilder&) {}))
    return;
  state.SetLabel(std::to_string(text.size()) + " different characters");
}
BENCHMARK(BM_DifferentCharacters)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(5000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_MessagesOfOneFont(benchmark::State& state) {
  if (!testfonts::UseTestFonts()) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  const auto count = static_cast<int>(state.range(0));
  const bool coloured = state.range(1) != 0;
  TempPath output(L"plenwick-bench-text-costs.swf");
  if (!output.Made()) {
    state.SkipWithError("cannot make the output's path");
    return;
  }
  // Each build is of a project just made, as one opened is: its messages' fonts not yet looked
  // up (a project keeps the face it found for each).
  std::vector<double> seconds;
  for (auto _ : state) {
    PreloaderData project;
    for (int i = 0; i < count; ++i) {
      benchmessage::ShowLoadMessage(project, L"Loading");
      if (coloured) project.GetLoadMessage(0)->SetColor(static_cast<uint32_t>(i));
    }
    const auto start = std::chrono::steady_clock::now();
    PreloaderBuilder builder;
    if (!builder.Build(output.Wide(), project, true)) {
      state.SkipWithError(("the build failed: " + builder.GetError()).c_str());
      return;
    }
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    state.SetIterationTime(seconds.back());
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["build_ms_median"] = seconds.empty() ? 0 : 1000 * seconds[seconds.size() / 2];
  state.SetLabel(std::to_string(count) + " load messages" + (coloured ? ", each of its own colour" : ""));
}
BENCHMARK(BM_MessagesOfOneFont)
    ->ArgsProduct({{1000, 10000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
