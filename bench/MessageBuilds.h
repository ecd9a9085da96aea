// Shared by the benchmarks that time the build of a preview movie showing one load message: the
// project, and its builds timed one an iteration.
#pragma once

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

namespace benchmessage {

// A preview project whose one load message shows `text` in DejaVu Sans at 20 pixels, with no
// text effect.
inline void ShowLoadMessage(PreloaderData& project, const WideString& text) {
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
}

// Builds `project` into a temporary file named after `name`: once untimed (it opens the font and
// reads its tables, which every later build of the process finds ready), then once an iteration,
// timed, each timed build's builder handed to `look`. Sets the counter build_ms_median; false,
// with the state's error set, where a build fails.
template <typename Look>
bool TimeBuilds(benchmark::State& state, PreloaderData& project, const wchar_t* name, Look look) {
  TempPath output(name);
  if (!output.Made()) {
    state.SkipWithError("cannot make the output's path");
    return false;
  }
  {
    PreloaderBuilder builder;
    if (!builder.Build(output.Wide(), project, true)) {
      state.SkipWithError(("the build failed: " + builder.GetError()).c_str());
      return false;
    }
  }
  std::vector<double> seconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PreloaderBuilder builder;
    if (!builder.Build(output.Wide(), project, true)) {
      state.SkipWithError(("the build failed: " + builder.GetError()).c_str());
      return false;
    }
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds.push_back(run);
    state.SetIterationTime(run);
    look(builder);
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["build_ms_median"] = seconds.empty() ? 0 : 1000 * seconds[seconds.size() / 2];
  return true;
}

}  // namespace benchmessage
