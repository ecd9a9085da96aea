// Builds of large targets as the window runs them: `build-preloader --report` started as a
// program, its report read line by line as it comes.
//
// The targets (generated once into the user's private temporary folder, deleted at exit):
//   BM_RunTimeTargetBuild/target:0  a movie loaded at run time (external_7) whose first frame is
//                                   small and stops it, followed by 100 MB of incompressible
//                                   bytes (a "CWS" file of about 100 MB);
//   BM_RunTimeTargetBuild/target:1  the same first frame followed by about 1 GiB of zeros (a
//                                   "CWS" file of about 1 MB);
//   BM_RunTimeTargetBuild/target:2  a first frame that itself holds 200 MB of zeros (a "CWS"
//                                   file of about 200 KB): read whole, within the reader's bound;
//   BM_MergeBuild/target:3          a merged movie of 200 MB of zeros, compressed about 1000:1;
//   BM_RunTimeTargetBuild/target:4  the first frame of target 2, uncompressed (an "FWS" file of
//                                   200 MB);
//   BM_RunTimeTargetBuild/target:5  a "CWS" file of about 1 MB that declares 1 GiB and whose one
//                                   tag, in its first frame, declares more than that: zeros to the
//                                   declared end;
//   BM_RunTimeTargetBuild/target:6  a first frame of 2,000 sprites each placing 20 others, each
//                                   with a script of its own that plays its parent;
//   BM_RunTimeTargetBuild/target:7  the same with scripts 200 times as long, that read their
//                                   parent 200 times (as a script reading its parent's
//                                   properties does);
//   BM_RunTimeTargetBuild/target:8  the same as 7, each script playing the clip 32 above its own
//                                   (a path the scan reads at every depth it tells apart);
//   BM_RunTimeTargetBuild/target:9  a first frame of one DoAction of 30 MB: reads of a variable,
//                                   then a stop;
//   BM_RunTimeTargetBuild/target:10 a first frame of 4,000 sprites each placing 20 others, each
//                                   with a script of 25 KB that plays each clip 1 to 60 above its
//                                   own (a movie of about 100 MB);
//   BM_RunTimeTargetBuild/target:11 a first frame that stops the movie, ended by a ShowFrame whose
//                                   long length field says 2 GiB, then a frame of 300 MB (an "FWS"
//                                   file of 300 MB);
//   BM_RunTimeTargetBuild/target:12 target 10 with the sprites placed as a tree a few clips deep,
//                                   each placing itself too, so that every script is read at
//                                   every depth the scan tells apart: a scan past its bound of
//                                   work, which stops it.
// What is measured, once each (a run of the largest takes seconds):
//   seconds          the build's wall time;
//   peak_MiB         the builder's peak resident memory (the child's ru_maxrss);
//   movie_MiB        the target's length as its header declares it (inflated);
//   silence_ms       the longest time between two report lines from the first "step" line to
//                    the last line;
//   read_silence_ms  the same within the steps that read the target ("Reading ...",
//                    "Inflating ...") and up to the line that ends the last of them;
//   progress_lines   the "progress" lines of the report.
//
// The builder run is the one built with the benchmarks, or the one $PLENWICK_BENCH_BUILDER names
// (with $PLENWICK_BENCH_BUNDLE as its bundle), so that two builds can be compared on the same
// targets.
//
// Run from <build>/bench: ./bench_large_targets (build with CMAKE_BUILD_TYPE=Release for figures).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/BuilderReport.h"
#include "bench/TempPath.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "swf/SwfRecord.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum TargetKind : int64_t {
  kIncompressibleAfter = 0,
  kZerosAfter = 1,
  kLargeFirstFrame = 2,
  kMergedZeros = 3,
  kLargeFirstFramePlain = 4,
  kLyingTag = 5,
  kManySprites = 6,
  kManySpritesLongScripts = 7,
  kManySpritesDeepPaths = 8,
  kOneLongScript = 9,
  kManySpritesManyDepths = 10,
  kLongShowFrame = 11,
  kManySpritesWithinThemselves = 12,
};

// A "CWS" movie written in pieces through one zlib stream, so that a movie of a gigabyte never
// stands in memory.
class CompressedMovieWriter {
 public:
  CompressedMovieWriter(const std::string& path, uint32_t length, int level) : out_(path, std::ios::binary) {
    const uint8_t header[8] = {'C',
                               'W',
                               'S',
                               7,
                               static_cast<uint8_t>(length),
                               static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length >> 16),
                               static_cast<uint8_t>(length >> 24)};
    out_.write(reinterpret_cast<const char*>(header), sizeof header);
    ok_ = deflateInit(&zs_, level) == Z_OK;
  }
  ~CompressedMovieWriter() { deflateEnd(&zs_); }
  void Write(const Bytes& bytes) { Deflate(bytes.data(), bytes.size(), Z_NO_FLUSH); }
  bool Finish() {
    Deflate(nullptr, 0, Z_FINISH);
    out_.flush();
    return ok_ && static_cast<bool>(out_);
  }

 private:
  void Deflate(const uint8_t* data, size_t size, int flush) {
    zs_.next_in = const_cast<uint8_t*>(data);
    zs_.avail_in = static_cast<uInt>(size);
    Bytes buffer(1 << 20);
    int rc = Z_OK;
    do {
      zs_.next_out = buffer.data();
      zs_.avail_out = static_cast<uInt>(buffer.size());
      rc = deflate(&zs_, flush);
      if (rc == Z_STREAM_ERROR) ok_ = false;
      out_.write(reinterpret_cast<const char*>(buffer.data()),
                 static_cast<std::streamsize>(buffer.size() - zs_.avail_out));
    } while (zs_.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END && ok_));
  }

  std::ofstream out_;
  z_stream zs_{};
  bool ok_ = false;
};

// The movie's header after its first eight bytes: a 550 x 400 stage (15-bit fields), 24 frames
// a second, `frames` frames.
Bytes HeaderRest(uint16_t frames) {
  return {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 24, static_cast<uint8_t>(frames), 0};
}

// A first frame whose script stops the movie: DoAction [Stop], ShowFrame.
Bytes StoppingFrame() { return {0x02, 0x03, 0x07, 0x00, 0x40, 0x00}; }

struct Target {
  TempPath movie{L"plenwick-bench-large-target.swf"};
  TempPath project{L"plenwick-bench-large-target.plw"};
  uint64_t length = 0;
  std::string error;
};

Bytes& Append(Bytes& to, const Bytes& more) {
  to.insert(to.end(), more.begin(), more.end());
  return to;
}

// A tag of `code` whose body is `body`.
Bytes Tag(int code, const Bytes& body) {
  Bytes tag = SwfTag::MakeTagHeader(code, body.size(), body.size() >= 0x3F);
  return Append(tag, body);
}

// A script of the clip that plays the clip `up` above its own (`_parent.play()` for 1), after
// `padding` reads of its parent (`_parent;`).
Bytes PlayParentScript(int padding, int up = 1) {
  Bytes actions;
  const Bytes parent = {0x96, 0x09, 0x00, 0x00, '_', 'p', 'a', 'r', 'e', 'n', 't', 0x00};  // Push "_parent"
  for (int i = 0; i < padding; ++i) Append(Append(actions, parent), {0x1C, 0x17});         // GetVariable, Pop
  Append(actions, {0x96, 0x05, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00});                       // 0 arguments
  Append(Append(actions, parent), {0x1C});                                                 // _parent
  for (int i = 1; i < up; ++i) Append(Append(actions, parent), {0x4E});                    // ._parent
  Append(actions, {0x96, 0x06, 0x00, 0x00, 'p', 'l', 'a', 'y', 0x00, 0x52, 0x17, 0x00});   // play, Pop, End
  return actions;
}

// A script of the clip that plays each clip above its own, from its parent up to the one
// `deepest` above (`_parent.play(); _parent._parent.play(); ...`).
Bytes PlayParentsScript(int deepest) {
  Bytes actions;
  for (int up = 1; up <= deepest; ++up) {
    Bytes call = PlayParentScript(0, up);
    call.pop_back();  // the End
    Append(actions, call);
  }
  actions.push_back(0x00);
  return actions;
}

// The placement of character `id` at `depth`.
Bytes Placement(uint16_t id, uint16_t depth) {
  return Tag(26, {0x02, static_cast<uint8_t>(depth), static_cast<uint8_t>(depth >> 8), static_cast<uint8_t>(id),
                  static_cast<uint8_t>(id >> 8)});
}

// An "FWS" movie whose first frame defines `sprites` sprites, each placing the `placed` that
// follow it (round the list) on its first frame with a script of `padding` that plays the clip `up`
// above its own (where `everyUpTo` is not 0, a script that plays each clip above its own up to
// that many above), and places the first. Where `withinItself`, sprite n places the `placed` from
// (n - 1) * `placed` + 2 on (a tree a few clips deep) and itself too.
Bytes ManySprites(int sprites, int placed, int padding, int up, int everyUpTo = 0, bool withinItself = false) {
  Bytes movie = {'F', 'W', 'S', 7, 0, 0, 0, 0};
  Append(movie, HeaderRest(1));
  const Bytes script = Tag(12, everyUpTo > 0 ? PlayParentsScript(everyUpTo) : PlayParentScript(padding, up));
  for (int id = 1; id <= sprites; ++id) {
    Bytes body = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), 1, 0};
    Append(body, script);
    for (int k = 0; k < placed; ++k)
      Append(body, Placement(static_cast<uint16_t>(((withinItself ? (id - 1) * placed + 1 : id) + k) % sprites + 1),
                             static_cast<uint16_t>(k + 1)));
    if (withinItself) Append(body, Placement(static_cast<uint16_t>(id), static_cast<uint16_t>(placed + 1)));
    Append(body, {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
    Append(movie, Tag(39, body));
  }
  Append(movie, Placement(1, 1));
  Append(movie, {0x40, 0x00, 0x00, 0x00});
  const auto length = static_cast<uint32_t>(movie.size());
  for (int i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  return movie;
}

bool SaveProject(Target& target, TargetType type) {
  PreloaderData project;
  project.SetTargetUrl(target.movie.Wide());
  project.SetTargetType(type);
  std::string error;
  if (SaveProjectFile(target.project.Wide(), project, &error)) return true;
  target.error = "cannot save the project: " + error;
  return false;
}

// Writes the movie of `kind`: the header, the first frame, a tag of `body` bytes (zeros or
// random) in the first frame or after it, a ShowFrame and the End.
// An uncompressed run-time target: `head` (a header whose length is set here, and the tags
// before), then a tag of `body` zero bytes and the End.
void WriteLongTagTarget(Target& target, Bytes head, uint64_t body) {
  Append(head, SwfTag::MakeTagHeader(87, body, true));
  const Bytes tail = {0x40, 0x00, 0x00, 0x00};
  target.length = head.size() + body + tail.size();
  for (int i = 0; i < 4; ++i) head[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(target.length >> (8 * i));
  std::ofstream out(target.movie.Native(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  const Bytes piece(4 << 20);
  for (uint64_t done = 0; done < body;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), body - done));
    out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(n));
    done += n;
  }
  out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  if (!out.flush()) target.error = "cannot write the target movie";
  SaveProject(target, kTargetExternal7);
}

void Generate(Target& target, int64_t kind) {
  if (!target.movie.Made() || !target.project.Made()) {
    target.error = "no private temporary folder";
    return;
  }
  if (kind == kManySprites || kind == kManySpritesLongScripts || kind == kManySpritesDeepPaths ||
      kind == kManySpritesManyDepths || kind == kManySpritesWithinThemselves || kind == kOneLongScript) {
    Bytes movie;
    if (kind == kOneLongScript) {
      movie = {'F', 'W', 'S', 7, 0, 0, 0, 0};
      Append(movie, HeaderRest(1));
      // Push "a", GetVariable, Pop, as many times as 30 MB holds, then Stop and End.
      constexpr size_t kReads = 30'000'000 / 8;
      Bytes script;
      script.reserve(kReads * 8 + 2);
      for (size_t i = 0; i < kReads; ++i) Append(script, {0x96, 0x03, 0x00, 0x00, 'a', 0x00, 0x1C, 0x17});
      Append(script, {0x07, 0x00});
      Append(movie, Tag(12, script));
      Append(movie, {0x40, 0x00, 0x00, 0x00});
      const auto length = static_cast<uint32_t>(movie.size());
      for (int i = 0; i < 4; ++i) movie[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    } else if (kind == kManySpritesManyDepths || kind == kManySpritesWithinThemselves) {
      movie = ManySprites(4000, 20, 0, 1, 60, kind == kManySpritesWithinThemselves);
    } else {
      movie = ManySprites(2000, 20, kind == kManySprites ? 0 : 200, kind == kManySpritesDeepPaths ? 32 : 1);
    }
    target.length = movie.size();
    std::ofstream out(target.movie.Native(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    if (!out.flush()) target.error = "cannot write the target movie";
    SaveProject(target, kTargetExternal7);
    return;
  }
  if (kind == kLongShowFrame) {
    // stop(), a ShowFrame whose long length field says 2 GiB, a frame of 300 MB and the End.
    constexpr uint64_t kBody = 300'000'000;
    Bytes head = {'F', 'W', 'S', 7, 0, 0, 0, 0};
    Append(head, HeaderRest(2));
    Append(head, {0x02, 0x03, 0x07, 0x00});  // DoAction: Stop, End
    Append(head, {0x7F, 0x00, 0x00, 0x00, 0x00, 0x80});
    WriteLongTagTarget(target, std::move(head), kBody);
    return;
  }
  if (kind == kLargeFirstFramePlain) {
    constexpr uint64_t kBody = 200'000'000;
    Bytes head = {'F', 'W', 'S', 7, 0, 0, 0, 0};
    Append(head, HeaderRest(1));
    WriteLongTagTarget(target, std::move(head), kBody);
    return;
  }
  if (kind == kLyingTag) {
    // The movie declares 1 GiB; its one tag declares more, and the data ends inside it.
    target.length = (uint64_t{1} << 30) - 1;
    Bytes head = HeaderRest(1);
    Append(head, SwfTag::MakeTagHeader(87, uint64_t{1} << 30, true));
    CompressedMovieWriter writer(target.movie.Native(), static_cast<uint32_t>(target.length), 9);
    writer.Write(head);
    const Bytes piece(4 << 20);
    for (uint64_t done = 8 + head.size(); done < target.length;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), target.length - done));
      writer.Write(Bytes(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n)));
      done += n;
    }
    if (!writer.Finish()) target.error = "cannot write the target movie";
    SaveProject(target, kTargetExternal7);
    return;
  }
  const bool random = kind == kIncompressibleAfter;
  const uint64_t body = kind == kIncompressibleAfter ? 100'000'000
                        : kind == kZerosAfter        ? (uint64_t{1} << 30) - 4096
                                                     : 200'000'000;
  const bool inFirstFrame = kind == kLargeFirstFrame || kind == kMergedZeros;
  Bytes head = HeaderRest(inFirstFrame ? 1 : 2);
  if (!inFirstFrame) {
    const Bytes frame = StoppingFrame();
    head.insert(head.end(), frame.begin(), frame.end());
  }
  const Bytes tagHeader = SwfTag::MakeTagHeader(87, body, true);  // DefineBinaryData
  head.insert(head.end(), tagHeader.begin(), tagHeader.end());
  const Bytes tail = {0x40, 0x00, 0x00, 0x00};  // ShowFrame, End
  target.length = 8 + head.size() + body + tail.size();
  {
    CompressedMovieWriter writer(target.movie.Native(), static_cast<uint32_t>(target.length), random ? 1 : 9);
    writer.Write(head);
    std::mt19937_64 rng(17);
    Bytes piece(4 << 20);
    for (uint64_t done = 0; done < body;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(piece.size(), body - done));
      if (random) {
        for (size_t i = 0; i + 8 <= n; i += 8) {
          const uint64_t v = rng();
          std::copy_n(reinterpret_cast<const uint8_t*>(&v), 8, piece.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      writer.Write(Bytes(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(n)));
      done += n;
    }
    writer.Write(tail);
    if (!writer.Finish()) target.error = "cannot write the target movie";
  }
  SaveProject(target, kind == kMergedZeros ? kTargetMerge : kTargetExternal7);
}

const Target& TargetOf(int64_t kind) {
  static std::map<int64_t, std::unique_ptr<Target>> targets;
  auto it = targets.find(kind);
  if (it == targets.end()) {
    // Only one target is kept on disk at a time.
    targets.clear();
    it = targets.emplace(kind, std::make_unique<Target>()).first;
    Generate(*it->second, kind);
  }
  return *it->second;
}

struct Run {
  bool ok = false;
  double seconds = 0;
  double peakMiB = 0;
  double silenceMs = 0;
  double readingSilenceMs = 0;
  int progressLines = 0;
};

// Runs the builder with --report on the project and reads its report as it comes.
Run RunBuilder(const Target& target, const std::string& output) {
  Run run;
  const char* builder = std::getenv("PLENWICK_BENCH_BUILDER");
  const char* bundle = std::getenv("PLENWICK_BENCH_BUNDLE");
  bool stepped = false;
  bool reading = false;
  auto last = std::chrono::steady_clock::now();
  const BuilderRun ran = RunBuilderReport(
      builder != nullptr ? builder : PLENWICK_BUILD_PRELOADER, bundle != nullptr ? bundle : PLENWICK_BUNDLE_DIR,
      target.project.Native(), output, [&](const std::string& text, std::chrono::steady_clock::time_point now) {
        const double silence = std::chrono::duration<double, std::milli>(now - last).count();
        if (stepped) run.silenceMs = std::max(run.silenceMs, silence);
        if (reading) run.readingSilenceMs = std::max(run.readingSilenceMs, silence);
        if (text.rfind("step ", 0) == 0) {
          stepped = true;
          reading = text.rfind("step Reading", 0) == 0 || text.rfind("step Inflating", 0) == 0;
        }
        if (text.rfind("progress ", 0) == 0) ++run.progressLines;
        last = now;
      });
  run.ok = ran.built;
  run.seconds = ran.seconds;
  run.peakMiB = ran.peakMiB;
  return run;
}

void BuildOf(benchmark::State& state) {
  const Target& target = TargetOf(state.range(0));
  if (!target.error.empty()) {
    state.SkipWithError(target.error.c_str());
    return;
  }
  TempPath output(L"plenwick-bench-large-out.swf");
  Run run;
  for (auto _ : state) {
    run = RunBuilder(target, output.Native());
    if (!run.ok) {
      state.SkipWithError("the build failed");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
  state.counters["movie_MiB"] = static_cast<double>(target.length) / (1 << 20);
  state.counters["peak_MiB"] = run.peakMiB;
  state.counters["silence_ms"] = run.silenceMs;
  state.counters["read_silence_ms"] = run.readingSilenceMs;
  state.counters["progress_lines"] = run.progressLines;
}

void BM_RunTimeTargetBuild(benchmark::State& state) { BuildOf(state); }
BENCHMARK(BM_RunTimeTargetBuild)
    ->ArgName("target")
    ->Arg(kIncompressibleAfter)
    ->Arg(kZerosAfter)
    ->Arg(kLargeFirstFrame)
    ->Arg(kLargeFirstFramePlain)
    ->Arg(kLyingTag)
    ->Arg(kManySprites)
    ->Arg(kManySpritesLongScripts)
    ->Arg(kManySpritesDeepPaths)
    ->Arg(kOneLongScript)
    ->Arg(kManySpritesManyDepths)
    ->Arg(kLongShowFrame)
    ->Arg(kManySpritesWithinThemselves)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_MergeBuild(benchmark::State& state) { BuildOf(state); }
BENCHMARK(BM_MergeBuild)
    ->ArgName("target")
    ->Arg(kMergedZeros)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
