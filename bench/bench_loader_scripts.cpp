// Building preloaders whose loader scripts grow with the project: many load messages, many
// run-time imports, one very long load message, one very long progress text. Each figure is
// PreloaderBuilder::Build of such a project into an uncompressed movie (an external target
// that is only named, so no target is read). Build time must grow linearly with the count or
// the length: the constant pool keeps its strings' sizes and an index of them as it grows, a
// branch that lands measures only the actions it spans, and a sprite knows where each of its
// frames ends, so the tags of a long message's letters go in without recounting its timeline.
//
// Run from <build>/bench: ./bench_loader_scripts (build with CMAKE_BUILD_TYPE=Release for
// figures). The complexity line of each family gives the fitted growth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/TempPath.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"

namespace {

void AddLoadMessage(PreloaderData& project, const WideString& text, int i) {
  auto message = std::make_unique<LoadMessage>();
  message->SetText(text);
  // Starts and ends measured in percent, so each message has both parts of the script.
  message->SetStartType(kStartPercent);
  message->SetStartPercent(i % 100);
  message->SetEndType(kEndPercent);
  message->SetEndPercent(1);
  project.InsertLoadMessage(std::move(message), i);
}

// Builds the project state.range(0) times over, one build per iteration.
void RunBuilds(benchmark::State& state, PreloaderData& project) {
  TempPath output(L"bench-loader-scripts.swf");
  if (!output.Made()) {
    state.SkipWithError("no temporary file");
    return;
  }
  project.SetTargetUrl(L"http://example.com/target.swf");
  for (auto _ : state) {
    PreloaderBuilder builder;
    if (!builder.Build(output.Wide(), project, true)) {
      state.SkipWithError(builder.GetError().c_str());
      return;
    }
  }
  state.SetComplexityN(state.range(0));
}

void BM_LoadMessages(benchmark::State& state) {
  PreloaderData project;
  for (int i = 0; i < state.range(0); ++i) AddLoadMessage(project, L"Loading, please wait", i);
  RunBuilds(state, project);
}
BENCHMARK(BM_LoadMessages)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RunTimeImports(benchmark::State& state) {
  PreloaderData project;
  for (int i = 0; i < state.range(0); ++i) {
    auto item = std::make_unique<ImportItem>();
    item->SetPath(L"http://example.com/" + WideString(std::to_wstring(i)) + L".swf");
    project.InsertImport(std::move(item), i);
  }
  RunBuilds(state, project);
}
BENCHMARK(BM_RunTimeImports)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LongLoadMessage(benchmark::State& state) {
  PreloaderData project;
  AddLoadMessage(project, WideString(static_cast<size_t>(state.range(0)), L'a'), 0);
  RunBuilds(state, project);
}
BENCHMARK(BM_LongLoadMessage)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_LongProgressText(benchmark::State& state) {
  PreloaderData project;
  auto message = std::make_unique<ProgressMessage>();
  message->SetText(WideString(static_cast<size_t>(state.range(0)), L'p') + L"%percent%");
  project.InsertProgressMessage(std::move(message), 0);
  RunBuilds(state, project);
}
// The progress texts share one script with the actions beside them, which carries at most
// 32767 bytes, so the longest text is a little under that.
BENCHMARK(BM_LongProgressText)
    ->Arg(8000)
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
