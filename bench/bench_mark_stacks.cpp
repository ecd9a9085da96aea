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

#include <string>

#include "bench/MessageBuilds.h"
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
  benchmessage::ShowLoadMessage(project, text);
  std::string warning;
  const auto look = [&warning](const PreloaderBuilder& builder) {
    warning.clear();
    for (const std::string& said : builder.GetWarnings())
      if (said.find("combining marks") != std::string::npos) warning = said;
  };
  if (!benchmessage::TimeBuilds(state, project, L"plenwick-bench-mark-stacks.swf", look)) return;
  state.SetLabel(std::string(separator.name) + ": " + (warning.empty() ? "no marks left out" : warning));
}
BENCHMARK(BM_MarkStacks)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
