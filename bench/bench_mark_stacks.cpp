// A load message of one Arabic letter carrying 1,100 stacks of 30 fathas, the stacks separated
// by a mark of direction (RLM, ALM, or RLI and PDI) or by a joiner (ZWNJ), built into a preview
// movie. The marks of direction never reach the shaper, so every separator gives the same one
// stack: each build keeps its first 30 marks, and all of them should take about as long as the
// one separated by ZWNJ.
//
// BM_MarkStacks reports the median wall time of a build (build_ms_median); the label names the
// separator and the marks the build left out.
//
// Run from <build>/bench: ./bench_mark_stacks (build with CMAKE_BUILD_TYPE=Release for figures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/TempPath.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/TextEffect.h"
#include "tests/support/TestFonts.h"

namespace {

struct Separator {
  const char* name;
  const wchar_t* text;
};
const Separator kSeparators[] = {
    {"RLM", L"\u200F"}, {"ALM", L"\u061C"}, {"RLI and PDI", L"\u2067\u2069"}, {"ZWNJ", L"\u200C"}};

constexpr size_t kStacks = 1100;

void BM_MarkStacks(benchmark::State& state) {
  if (!testfonts::UseTestFonts()) {
    state.SkipWithError("the test fonts are not installed");
    return;
  }
  const Separator& separator = kSeparators[state.range(0)];
  WideString text(1, L'\u0628');
  for (size_t i = 0; i < kStacks; ++i) text += WideString(30, L'\u064E') + separator.text;
  PreloaderData project;
  project.SetTargetUrl(L"http://example.com/target.swf");
  project.SetPreviewMode(true, false);
  auto message = std::make_unique<LoadMessage>();
  FontSpec font;
  font.SetFontByName(L"DejaVu Sans");
  font.SetSize(20);
  message->SetFont(font);
  message->SetText(text);
  message->SetTextEffect(project.GetTextEffectLibrary().FindByName(L"None"));
  project.InsertLoadMessage(std::move(message), 0);
  TempPath output(L"plenwick-bench-mark-stacks.swf");
  if (!output.Made()) {
    state.SkipWithError("cannot make the output's path");
    return;
  }
  // A first build, untimed: it opens the font and reads its tables, which every later build
  // of the process finds ready.
  {
    PreloaderBuilder builder;
    if (!builder.Build(output.Wide(), project, true)) {
      state.SkipWithError(("the build failed: " + builder.GetError()).c_str());
      return;
    }
  }
  std::vector<double> seconds;
  std::string warning;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PreloaderBuilder builder;
    if (!builder.Build(output.Wide(), project, true)) {
      state.SkipWithError(("the build failed: " + builder.GetError()).c_str());
      return;
    }
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds.push_back(run);
    state.SetIterationTime(run);
    warning.clear();
    for (const std::string& said : builder.GetWarnings())
      if (said.find("combining marks") != std::string::npos) warning = said;
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["build_ms_median"] = seconds.empty() ? 0 : 1000 * seconds[seconds.size() / 2];
  state.SetLabel(std::string(separator.name) + ": " + (warning.empty() ? "no marks left out" : warning));
}
BENCHMARK(BM_MarkStacks)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
