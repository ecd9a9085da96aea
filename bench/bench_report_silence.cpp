// The longest silence of `build-preloader --report`: the builder is run as the window runs it,
// on a project that merges a target of one large tag (a DefineBinaryData of incompressible
// bytes, the benchmark argument "MB" in megabytes), written plain (argument "compressed" 0) or
// compressed (1), and every line it reports is stamped as it arrives.
//
// BM_ReportSilence reports, over its iterations, the longest gap between two report lines
// (longest_gap_s: from the start to the first line, between lines, to the last line) and the
// whole build (build_s); the step in which the longest gap fell goes to stderr. The target and
// the movie live in the user's private temporary folder.
//
// Figures (RelWithDebInfo, 8 cores under a load of about 28, three runs each, the longest):
//   a tag's bytes told only once the tag was written: 200 MB plain 1.03 s, compressed 0.76 s,
//     1 GiB plain 5.80 s, each in "Writing the target movie's frames";
//   told as they are written: 200 MB plain 0.74 s ("Reading the target movie"), compressed
//     0.96 s ("Compressing the movie"), 1 GiB plain 1.26 s ("Reading the target movie").
//
// Run from <build>/bench: ./bench_report_silence (build with CMAKE_BUILD_TYPE=Release for figures).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BuilderReport.h"
#include "bench/TempPath.h"

namespace {

// A movie of one frame whose one large tag is a DefineBinaryData of `megabytes` of bytes that
// do not compress.
bool WriteOneTagMovie(const TempPath& path, int megabytes) {
  const uint32_t data = static_cast<uint32_t>(megabytes) << 20;
  std::string head = "FWS";
  head += static_cast<char>(8);
  const auto le32 = [](std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
  };
  const auto le16 = [](std::string& out, uint16_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
  };
  le32(head, 0);  // the length, below
  // The stage 0..11000 x 0..8000 twips in 15-bit fields, 12 frames a second, one frame.
  head += std::string{0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, static_cast<char>(0xA0), 0x00};
  le16(head, 12 << 8);
  le16(head, 1);
  le16(head, 69 << 6 | 4);  // FileAttributes
  le32(head, 0);
  le16(head, 87 << 6 | 0x3F);  // DefineBinaryData: id, 4 reserved bytes, the data
  le32(head, data + 6);
  le16(head, 1);
  le32(head, 0);
  std::string tail;
  le16(tail, 1 << 6);  // ShowFrame
  le16(tail, 0);       // End
  const uint64_t length = head.size() + uint64_t{data} + tail.size();
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<char>(length >> (8 * i));
  std::ofstream out(path.Native(), std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  std::vector<char> chunk(1u << 20);
  uint64_t state = 0x9E3779B97F4A7C15ull;
  for (int m = 0; m < megabytes; ++m) {
    for (size_t i = 0; i < chunk.size(); i += 8) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::memcpy(chunk.data() + i, &state, 8);
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  return static_cast<bool>(out.flush());
}

std::string ProjectText(const std::string& target, bool compressed) {
  return "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" version_minor=\"210\">\n"
         "<preloader_data target_url=\"" +
         target + "\" target_width=\"550\" target_height=\"400\" target_fps=\"12\" compress=\"" +
         (compressed ? "true" : "false") +
         "\" target_type=\"merge\" >\n"
         "</preloader_data>\n</plenwick>\n\n</xml>\n";
}

struct Silence {
  bool built = false;
  double longest = 0;  // seconds
  double whole = 0;    // seconds
  std::string step;    // the step in which the longest gap fell
};

// Runs the builder with --report on the project and stamps each line it writes.
Silence RunReporting(const std::string& project, const std::string& output) {
  Silence silence;
  const auto start = std::chrono::steady_clock::now();
  auto last = start;
  std::string step = "(starting)";
  const BuilderRun ran = RunBuilderReport(PLENWICK_BUILD_PRELOADER, PLENWICK_BUNDLE_DIR, project, output,
                                          [&](const std::string& line, std::chrono::steady_clock::time_point now) {
                                            const double gap = std::chrono::duration<double>(now - last).count();
                                            if (gap > silence.longest) {
                                              silence.longest = gap;
                                              silence.step = step;
                                            }
                                            last = now;
                                            if (line.rfind("step ", 0) == 0) step = line.substr(5);
                                          });
  silence.built = ran.built;
  const auto done = std::chrono::steady_clock::now();
  const double gap = std::chrono::duration<double>(done - last).count();
  if (gap > silence.longest) {
    silence.longest = gap;
    silence.step = step + " (to the end)";
  }
  silence.whole = std::chrono::duration<double>(done - start).count();
  return silence;
}

void BM_ReportSilence(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  const bool compressed = state.range(1) != 0;
  TempPath target(L"plenwick-bench-silence-target.swf");
  TempPath project(L"plenwick-bench-silence.plw");
  TempPath output(L"plenwick-bench-silence-out.swf");
  if (!target.Made() || !project.Made() || !output.Made() || !WriteOneTagMovie(target, megabytes)) {
    state.SkipWithError("cannot write the target");
    return;
  }
  {
    std::ofstream out(project.Native(), std::ios::binary);
    out << ProjectText(target.Native(), compressed);
  }
  double longest = 0, whole = 0;
  std::string step;
  for (auto _ : state) {
    const Silence run = RunReporting(project.Native(), output.Native());
    if (!run.built) {
      state.SkipWithError("the build failed");
      return;
    }
    if (run.longest > longest) {
      longest = run.longest;
      step = run.step;
    }
    whole = std::max(whole, run.whole);
    state.SetIterationTime(run.whole);
  }
  state.counters["longest_gap_s"] = longest;
  state.counters["build_s"] = whole;
  std::fprintf(stderr, "%d MB, %s: the longest silence, %.2f s, in \"%s\"\n", megabytes,
               compressed ? "compressed" : "plain", longest, step.c_str());
}
BENCHMARK(BM_ReportSilence)
    ->ArgNames({"MB", "compressed"})
    ->Args({200, 0})
    ->Args({200, 1})
    ->Args({1024, 0})
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->Iterations(3);

}  // namespace
