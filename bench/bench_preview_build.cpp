// The preview build as a whole process: build-preloader --preview of a project with a display,
// two messages (one shown while loading, one with the progress) and an imported movie, started
// as a program each time, so its figure holds what starting the program costs (the libraries it
// loads among it) besides the build itself.
//
// BM_PreviewBuildProcess reports the median wall time of a run (preview_ms_median) over its
// iterations. The project's files live in the user's private temporary folder.
//
// Run from <build>/bench: ./bench_preview_build (build with CMAKE_BUILD_TYPE=Release for figures).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/TempPath.h"
#include "swf/ControlTags.h"
#include "swf/DefineShapeTag.h"
#include "swf/DisplayListTags.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/ShapeStyles.h"
#include "swf/SwfFileWriter.h"

namespace {

// A one-frame movie showing a square, for the project's import and target.
bool WriteSmallMovie(const TempPath& path) {
  SwfFileWriter writer;
  writer.SetMovieParameters(550, 400, 24.0f, 8);
  if (!writer.Open(path.Wide(), true)) return false;
  auto square = std::make_unique<DefineShapeTag>();
  auto fill = std::make_unique<FillStyle>(false);
  fill->InitSolidColor(std::make_unique<SwfRgb>(0x20, 0x60, 0xC0), false);
  square->BuildRectangle(0, 0, 2000, 2000, std::move(fill), nullptr);
  square->SetCharacterId(1);
  writer.AddTag(std::move(square));
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(1);
  place->depth = 1;
  writer.AddTag(std::move(place));
  writer.AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::make_unique<EndTag>());
  return writer.Close() != 0;
}

std::string ProjectText(const std::string& target, const std::string& import) {
  return "<xml version=\"1.0\" encoding=\"UTF-8\">\n<plenwick version_major=\"1\" version_minor=\"210\">\n"
         "<preloader_data target_url=\"" +
         target +
         "\" target_width=\"550\" target_height=\"400\" target_xpos=\"0\" target_ypos=\"0\" "
         "target_fps=\"24\" bg_color=\"16777215\" protect=\"false\" compress=\"false\" "
         "use_relative_swf_path=\"false\" forced_min_display_msec=\"0\" lock_root=\"true\" type=\"smart\" "
         "percent=\"100\" buffer_factor=\"0.75\" target_type=\"external\" >\n"
         "<display enable=\"true\" name=\"Classic Bar\" filename=\"classic-bar.swf\" width=\"200\" height=\"12\" "
         "x=\"175\" y=\"300\" halign=\"left\" valign=\"top\" align_to_doc=\"false\" rotate_type=\"normal\" "
         "skew0=\"0\" skew1=\"0\" fg_color=\"255\" bg_color=\"65280\" />\n"
         "<progress_messages selection=\"0\" >\n"
         "<progress_message txt=\"%percent%%\" fnt_name=\"Sans\" font_size=\"12\" font_italic=\"false\" "
         "font_bold=\"true\" color=\"0\" alpha=\"255\" x=\"250\" y=\"320\" tracking=\"0\" leading=\"0\" "
         "halign=\"center\" valign=\"top\" align_to_doc=\"true\" rotate_type=\"normal\" skew0=\"0\" skew1=\"0\" />\n"
         "</progress_messages>\n"
         "<load_messages selection=\"0\" >\n"
         "<load_message txt=\"Loading\" fnt_name=\"Sans\" font_size=\"20\" font_italic=\"false\" "
         "font_bold=\"false\" color=\"255\" alpha=\"255\" x=\"150\" y=\"100\" tracking=\"0\" leading=\"0\" "
         "halign=\"center\" valign=\"center\" align_to_doc=\"true\" start_type=\"percent\" start_time=\"0\" "
         "start_percent=\"0\" end_type=\"done\" end_time=\"0\" end_percent=\"100\" rotate_type=\"normal\" "
         "skew0=\"0\" skew1=\"0\" />\n"
         "</load_messages>\n"
         "<imports selection=\"-1\" >\n"
         "<imports src=\"" +
         import +
         "\" width_start=\"550\" width_scale=\"0.5\" width_final=\"275\" height_start=\"400\" "
         "height_scale=\"0.5\" height_final=\"200\" x=\"10\" y=\"20\" halign=\"left\" valign=\"top\" "
         "align_to_doc=\"false\" start_type=\"time\" start_time=\"0\" start_percent=\"0\" end_type=\"done\" "
         "end_time=\"1000\" end_percent=\"100\" image_quality=\"80\" embed_image=\"false\" "
         "adjust_bitmap_shift=\"false\" export_image_type=\"lossless24\" />\n"
         "</imports>\n"
         "</preloader_data>\n</plenwick>\n\n</xml>\n";
}

// Runs the builder with the bundle's resources and waits for it; true when it exits with 0.
// Its standard output (the bytes written) goes nowhere, and so does its standard error unless
// `errors` names a file for it.
bool RunBuilder(const std::string& project, const std::string& output, const std::string& errors = "/dev/null") {
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    std::FILE* null = std::freopen("/dev/null", "w", stdout);
    std::FILE* said = std::freopen(errors.c_str(), "w", stderr);
    (void)null;
    (void)said;
    ::setenv("PLENWICK_BUNDLE", PLENWICK_BUNDLE_DIR, 1);
    ::execl(PLENWICK_BUILD_PRELOADER, PLENWICK_BUILD_PRELOADER, "--preview", project.c_str(), output.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_PreviewBuildProcess(benchmark::State& state) {
  TempPath target(L"plenwick-bench-preview-target.swf");
  TempPath import(L"plenwick-bench-preview-import.swf");
  TempPath project(L"plenwick-bench-preview.plw");
  TempPath output(L"plenwick-bench-preview-out.swf");
  if (!target.Made() || !import.Made() || !project.Made() || !output.Made() || !WriteSmallMovie(target) ||
      !WriteSmallMovie(import)) {
    state.SkipWithError("cannot write the project's files");
    return;
  }
  {
    std::ofstream out(project.Native(), std::ios::binary);
    out << ProjectText(target.Native(), import.Native());
  }
  // A first run, also a check: a build that leaves a part out (a display missing from the
  // library the bundle holds) is not the build this figure is for.
  TempPath errors(L"plenwick-bench-preview-errors.txt");
  if (!errors.Made() || !RunBuilder(project.Native(), output.Native(), errors.Native())) {
    state.SkipWithError("the preview build failed");
    return;
  }
  std::ifstream said(errors.Native());
  std::string warning;
  if (std::getline(said, warning)) {
    state.SkipWithError(("the preview build warned: " + warning).c_str());
    return;
  }
  std::vector<double> seconds;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunBuilder(project.Native(), output.Native())) state.SkipWithError("the preview build failed");
    const double run = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    seconds.push_back(run);
    state.SetIterationTime(run);
  }
  std::sort(seconds.begin(), seconds.end());
  state.counters["preview_ms_median"] = seconds.empty() ? 0 : 1000 * seconds[seconds.size() / 2];
}
BENCHMARK(BM_PreviewBuildProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
