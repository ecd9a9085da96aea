// Built preloaders played in a real player (Ruffle in Chromium): the preloader hands over to
// its target in every target type, a target that stops itself stays stopped, a preview
// simulates loading step by step, and a merged target loops as its loop type says. Real corpus
// movies as targets: CorpusTargetPlayerTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/RemovalEffect.h"
#include "script/ScriptCompiler.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfCompression.h"
#include "swf/SwfFileWriter.h"
#include "tests/preloader/DisplayTestSupport.h"
#include "tests/preloader/FirstFrameScripts.h"
#include "tests/preloader/PlayerProbe.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/support/PlayerRunner.h"

namespace {

namespace fs = std::filesystem;

// Beside the other player tests a busy machine may need far longer than usual.
constexpr int kPreloaderPlayLimitMs = 180000;

std::unique_ptr<DoActionTag> Trace(const std::wstring& text, bool stop = false) {
  auto actions = std::make_unique<DoActionTag>();
  actions->AddAction(std::make_unique<ActionPush>(WideString(text)));
  actions->AddAction(std::make_unique<ActionTrace>());
  if (stop) actions->AddAction(std::make_unique<ActionStop>());
  return actions;
}

// A target tracing "T1".."Tn", one per frame; frame `stopAt` (when not 0) stops it. Without
// padding it is small (well under 1024 bytes); padding adds a text of that many characters
// that frame 1 pushes and drops.
void WriteTarget(const std::string& path, int frames, int stopAt, uint8_t version = 6, size_t padding = 0) {
  SwfFileWriter writer;
  writer.SetMovieParameters(11000, 8000, 24.0f, version);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  for (int f = 1; f <= frames; ++f) {
    std::unique_ptr<DoActionTag> actions = Trace(L"T" + std::to_wstring(f), f == stopAt);
    if (f == 1 && padding > 0) {
      actions->AddAction(std::make_unique<ActionPush>(WideString(padding, L'x')));
      actions->AddAction(std::make_unique<ActionPop>());
    }
    writer.AddTag(std::move(actions));
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
  if (padding == 0) {
    ASSERT_LT(fs::file_size(path), 1024u);
  }
}

// A target of the version whose frames run the scripts given (one per frame), compiled from
// text; frame 1 also pushes and drops a text of `padding` characters, to make it large, and
// holds the scripts of `firstFrame` where they stand (a sprite nested in clips, ...) before them.
void WriteScriptTarget(const std::string& path, uint8_t version, const std::vector<std::string>& frames, size_t padding,
                       const firstframe::Scripts* firstFrame = nullptr) {
  SwfFileWriter writer;
  writer.SetMovieParameters(6400, 4800, 24.0f, version);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  if (firstFrame != nullptr)
    for (auto& tag : firstframe::Tags(*firstFrame, version)) writer.AddTag(std::move(tag));
  for (size_t f = 0; f < frames.size(); ++f) {
    std::unique_ptr<DoActionTag> actions;
    if (version >= 5) {
      actions = CompileScriptToDoAction(Utf8ToWide(frames[f]), version);
    } else {
      // Version 4 scripts, which the compiler does not write: "trace" of the frame's text, and
      // "> n" for a jump to frame n or "." for a stop after it.
      const size_t mark = frames[f].find_first_of(">.");
      actions = Trace(Utf8ToWide(frames[f].substr(0, mark)));
      if (mark != std::string::npos && frames[f][mark] == '.') actions->AddAction(std::make_unique<ActionStop>());
      if (mark != std::string::npos && frames[f][mark] == '>') {
        actions->AddAction(
            std::make_unique<ActionGotoFrame>(static_cast<uint16_t>(std::atoi(frames[f].c_str() + mark + 1) - 1)));
        actions->AddAction(std::make_unique<ActionPlay>());
      }
    }
    ASSERT_NE(actions, nullptr) << frames[f];
    if (f == 0) {
      actions->AddAction(std::make_unique<ActionPush>(WideString(padding, L'x')));
      actions->AddAction(std::make_unique<ActionPop>());
    }
    writer.AddTag(std::move(actions));
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
}

void ChooseRemovalEffect(PreloaderData& project, const wchar_t* name, int32_t ms) {
  RemovalEffect* effect = project.GetRemovalEffectLibrary().FindByName(name);
  ASSERT_NE(effect, nullptr) << WideToUtf8(name);
  effect->SetDuration(ms);
  project.SetRemovalEffect(effect);
}

// A project that loads `target` at run time as `mode` says, on a white 320 x 240 stage at 24
// frames a second, with the shipped display (the classic bar unless named) 200 x 20 at (60, 110)
// and a second's Fade Out.
void SetUpRunTimeProject(PreloaderData& project, const WideString& target, const projecttest::RunTimeMode& mode,
                         const char* shippedDisplay = "Bars/classic-bar.swf") {
  project.SetTargetUrl(target);
  project.SetTargetType(mode.type);
  project.SetLockRoot(mode.lockRoot);
  project.SetTargetFps(24.0f);
  ASSERT_TRUE(project.SetTargetWidth(320));
  ASSERT_TRUE(project.SetTargetHeight(240));
  project.SetBackgroundColor(0xFFFFFF);
  ASSERT_NO_FATAL_FAILURE(ChooseRemovalEffect(project, L"Fade Out", 1000));
  PreloaderDisplay* display = displaytest::ShowDisplay(project, displaytest::Shipped(shippedDisplay));
  ASSERT_NE(display, nullptr);
  display->SetAlignToDoc(false);
  ASSERT_TRUE(display->SetWidth(200));
  ASSERT_TRUE(display->SetHeight(20));
  ASSERT_TRUE(display->SetX(60));
  ASSERT_TRUE(display->SetY(110));
}

// A probe line "f=<main timeline's frame> p=<prcnt> a=<anm>" as the probe of the exit tests
// traces it; false for other lines.
struct LoaderLook {
  int frame = 0;
  std::string prcnt, anm;
};
bool ParseLook(const std::string& line, LoaderLook& look) {
  if (line.rfind("f=", 0) != 0) return false;
  const size_t p = line.find(" p="), a = line.find(" a=");
  if (p == std::string::npos || a == std::string::npos) return false;
  look.frame = std::atoi(line.c_str() + 2);
  look.prcnt = line.substr(p + 3, a - p - 3);
  look.anm = line.substr(a + 3);
  return true;
}
constexpr const char* kLookProbe =
    "trace(\"f=\" + _root._currentframe + \" p=\" + _root.ldr.prcnt + \" a=\" + _root.ldr.anm);";

// Adds to frame 1 of the movie a clip at depth 16000 that traces, every frame, the main
// timeline's frame and the loader's prcnt: "f=<frame> p=<prcnt>".
void AddPreloaderProbe(const std::string& path) {
  playerprobe::AddProbeWith(path, [](std::vector<std::unique_ptr<SwfTag>>&, uint8_t, ClipActionRecord& record) {
    auto push = [&record](std::initializer_list<const wchar_t*> texts) {
      auto p = std::make_unique<ActionPush>();
      for (const wchar_t* t : texts) p->AddString(t);
      record.AddAction(std::move(p));
    };
    push({L"f=", L"_root"});
    record.AddAction(std::make_unique<ActionGetVariable>());
    push({L"_currentframe"});
    record.AddAction(std::make_unique<ActionGetMember>());
    record.AddAction(std::make_unique<ActionAdd2>());
    push({L" p="});
    record.AddAction(std::make_unique<ActionAdd2>());
    push({L"_root"});
    record.AddAction(std::make_unique<ActionGetVariable>());
    push({L"ldr"});
    record.AddAction(std::make_unique<ActionGetMember>());
    push({L"prcnt"});
    record.AddAction(std::make_unique<ActionGetMember>());
    record.AddAction(std::make_unique<ActionAdd2>());
    record.AddAction(std::make_unique<ActionTrace>());
  });
}

class PreloaderPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unavailable = playertest::PlayerUnavailableReason();
    ASSERT_EQ(unavailable, "");
  }
  // Builds the project into the scratch folder under `name`.
  fs::path Build(PreloaderData& project, const std::string& name) {
    PreloaderBuilder builder;
    EXPECT_TRUE(builder.Build(dir.Path(name), project, true)) << builder.GetError();
    return dir.Native(name);
  }
  struct TargetCase {
    const char* name;
    TargetType type;
    bool lockRoot;
    bool compress;
  };
  // Builds a preloader of the scratch folder's target.swf for each case, plays them all for
  // `frames` frames and expects each to trace exactly `expected`.
  void ExpectEveryCaseTraces(const std::vector<TargetCase>& cases, const std::string& prefix, int frames,
                             const std::string& expected) {
    std::vector<playertest::Movie> movies;
    int n = 0;
    for (const TargetCase& c : cases) {
      PreloaderData project;
      project.SetTargetUrl(dir.Path("target.swf"));
      project.SetTargetType(c.type);
      project.SetLockRoot(c.lockRoot);
      project.SetCompress(c.compress);
      project.SetTargetFps(24.0f);
      movies.push_back({c.name, Build(project, prefix + std::to_string(n++) + ".swf"), dir.Native(""), frames});
    }
    const playertest::PlayRun run = playertest::Play(movies);
    ASSERT_EQ(run.error, "");
    ASSERT_EQ(run.results.size(), movies.size());
    for (const auto& r : run.results) {
      EXPECT_EQ(r.error, "") << r.name;
      EXPECT_EQ(playertest::TraceText(r.trace), expected) << r.name;
    }
  }
  projecttest::ScratchDir dir;
};

TEST_F(PreloaderPlayerTest, EveryTargetTypeHandsOverToASmallTarget) {
  WriteTarget(dir.Native("target.swf"), 3, 3);
  ExpectEveryCaseTraces({{"external_7", kTargetExternal7, true, false},
                         {"external_7 unlocked", kTargetExternal7, false, true},
                         {"external", kTargetExternal, true, false},
                         {"external unlocked", kTargetExternal, false, false},
                         {"merge", kTargetMerge, true, true}},
                        "pre", 30, "T1\nT2\nT3\n");
}

// Movies of version 5 (a version-5 target, loaded or merged) use only what players of that
// version know; a merged one asked to be compressed stays version 5, uncompressed, as its
// scripts need. (The size test of a version-5 loader runs in the preview below: here the
// target is complete when the loader first looks.)
TEST_F(PreloaderPlayerTest, VersionFiveMoviesHandOver) {
  WriteTarget(dir.Native("target.swf"), 3, 3, 5, 1500);
  const std::vector<TargetCase> cases = {{"external", kTargetExternal, true, false},
                                         {"external unlocked", kTargetExternal, false, false},
                                         {"merge", kTargetMerge, true, false},
                                         {"merge compressed", kTargetMerge, true, true}};
  ExpectEveryCaseTraces(cases, "v5-", 30, "T1\nT2\nT3\n");
  for (size_t n = 0; n < cases.size(); ++n) {
    const std::string header = testutil::ReadFile(dir.Native("v5-" + std::to_string(n) + ".swf")).substr(0, 4);
    EXPECT_EQ(header, std::string("FWS\x05", 4)) << cases[n].name;
  }
}

// Tags after a target's last ShowFrame are in no frame a player shows: the target played by
// itself never runs them, and merged they stay out of every frame too.
TEST_F(PreloaderPlayerTest, TagsAfterAMergedTargetsLastFrameAreNotPlayed) {
  {
    SwfFileWriter writer;
    writer.SetMovieParameters(11000, 8000, 24.0f, 6);
    ASSERT_TRUE(writer.Open(dir.Path("target.swf"), true));
    for (const wchar_t* text : {L"T1", L"T2"}) {
      writer.AddTag(Trace(text));
      writer.AddTag(std::make_unique<ShowFrameTag>());
    }
    writer.AddTag(Trace(L"after"));
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  }
  PreloaderData project;
  project.SetTargetUrl(dir.Path("target.swf"));
  project.SetTargetType(kTargetMerge);
  project.SetTargetFps(24.0f);
  std::vector<playertest::Movie> movies = {{"target", dir.Native("target.swf"), dir.Native(""), 6},
                                           {"merged", Build(project, "merged.swf"), dir.Native(""), 7}};
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 2u);
  for (const auto& r : run.results) EXPECT_EQ(r.error, "") << r.name;
  EXPECT_EQ(playertest::TraceText(run.results[0].trace), "T1\nT2\nT1\nT2\nT1\nT2\n");
  // Merged, the target loops over its own frames as alone, after the loader's frame.
  EXPECT_EQ(playertest::TraceText(run.results[1].trace), "T1\nT2\nT1\nT2\nT1\nT2\n");
}

// A target that stops itself on its first frame stays there after the handover.
TEST_F(PreloaderPlayerTest, ATargetThatStopsItselfStaysStopped) {
  WriteTarget(dir.Native("target.swf"), 3, 1);
  ExpectEveryCaseTraces({{"external_7", kTargetExternal7, true, false},
                         {"external_7 unlocked", kTargetExternal7, false, false},
                         {"external", kTargetExternal, true, false},
                         {"external unlocked", kTargetExternal, false, false},
                         {"merge", kTargetMerge, true, false}},
                        "stop", 20, "T1\n");
}

TEST_F(PreloaderPlayerTest, PreviewSimulatesLoadingUpToThePercent) {
  std::vector<playertest::Movie> movies;
  const int percents[] = {100, 37};
  for (int percent : percents) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path("target.swf"));
    project.SetPreviewMode(true, false);
    project.SetPercent(percent);
    project.SetTargetFps(60.0f);
    // One movie of version 7 and one of version 5, whose size test is written without Greater.
    project.SetTargetType(percent == 100 ? kTargetExternal7 : kTargetExternal);
    const fs::path swf = Build(project, "preview" + std::to_string(percent) + ".swf");
    const std::string header = testutil::ReadFile(swf).substr(0, 4);
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(header[3], percent == 100 ? 7 : 5);
    AddPreloaderProbe(swf.string());
    movies.push_back({"preview " + std::to_string(percent), swf, dir.Native(""), percent + 20});
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  for (size_t k = 0; k < run.results.size(); ++k) {
    const auto& r = run.results[k];
    EXPECT_EQ(r.error, "") << r.name;
    // While the loader is there the main timeline stands on frame 1; the loader's prcnt
    // rises by 0.01 a pass. The probe sees each frame before the loader's pass runs, so the
    // last value it sees is one hundredth short: the pass that reaches the percent ends the
    // loader, which stands one frame more at the percent reached (frame 2, "Remove"), and the
    // next frame is "loaderdone" (frame 3) without the loader.
    std::vector<double> values;
    bool done = false;
    int standing = 0;
    for (const std::string& line : r.trace) {
      if (line.rfind("f=1 p=", 0) == 0) {
        EXPECT_FALSE(done) << line;
        EXPECT_EQ(standing, 0) << line;
        values.push_back(std::atof(line.c_str() + 6));
      } else if (line.rfind("f=2 p=", 0) == 0) {
        EXPECT_NEAR(std::atof(line.c_str() + 6), percents[k] / 100.0, 1e-9) << r.name << ": " << line;
        ++standing;
      } else {
        // Before version 7 an undefined value joins a text as the empty text.
        EXPECT_EQ(line, percents[k] == 100 ? "f=3 p=undefined" : "f=3 p=") << r.name;
        done = true;
      }
    }
    EXPECT_EQ(standing, 1) << r.name << "\n" << playertest::TraceText(r.trace);
    EXPECT_TRUE(done) << r.name << "\n" << playertest::TraceText(r.trace);
    ASSERT_FALSE(values.empty()) << r.name;
    for (size_t i = 1; i < values.size(); ++i) {
      const double step = values[i] - values[i - 1];
      EXPECT_TRUE(std::fabs(step) < 1e-9 || std::fabs(step - 0.01) < 1e-9) << r.name << " " << values[i];
    }
    EXPECT_NEAR(values.back(), (percents[k] - 1) / 100.0, 1e-9) << r.name << "\n" << playertest::TraceText(r.trace);
    // Every pass raised it: it rose through every hundredth on its way.
    int rises = 0;
    for (size_t i = 1; i < values.size(); ++i) rises += values[i] - values[i - 1] > 0.005;
    EXPECT_EQ(rises + (values.front() > 0.005 ? 1 : 0), percents[k] - 1) << r.name << "\n"
                                                                         << playertest::TraceText(r.trace);
  }
}

TEST_F(PreloaderPlayerTest, LoopTypesOfAMergedTarget) {
  WriteTarget(dir.Native("target.swf"), 2, 0);
  const TargetLoopType types[] = {kLoopNoChange, kLoopLoop, kLoopNoLoop};
  std::vector<playertest::Movie> movies;
  for (TargetLoopType type : types) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path("target.swf"));
    project.SetTargetType(kTargetMerge);
    project.SetTargetLoopType(type);
    project.SetTargetFps(24.0f);
    movies.push_back(
        {"loop " + std::to_string(type), Build(project, "loop" + std::to_string(type) + ".swf"), dir.Native(""), 20});
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  const auto& noChange = run.results[0].trace;
  const auto& loop = run.results[1].trace;
  const auto& noLoop = run.results[2].trace;
  // no_loop stops on the target's last frame.
  EXPECT_EQ(playertest::TraceText(noLoop), "T1\nT2\n");
  // loop goes back to the target's first frame at once, every second frame.
  ASSERT_GE(loop.size(), 8u) << playertest::TraceText(loop);
  for (size_t i = 0; i < loop.size(); ++i) EXPECT_EQ(loop[i], i % 2 ? "T2" : "T1") << playertest::TraceText(loop);
  // no_change loops over the target's own frames, one frame a frame, never through the loader.
  ASSERT_GE(noChange.size(), 8u) << playertest::TraceText(noChange);
  for (size_t i = 0; i < noChange.size(); ++i) EXPECT_EQ(noChange[i], i % 2 ? "T2" : "T1");
}

// "As the movie says": merged, a target plays as it does alone, its frames looping over
// themselves and never back through the loader. A one-frame target runs its script once; a
// target whose clip appears on its second frame gets it on every pass; a target that stops on
// its last frame stays there.
TEST_F(PreloaderPlayerTest, AMergedTargetLoopsAsItDoesAlone) {
  const auto place = [](uint16_t id) {
    auto p = std::make_unique<PlaceObject2Tag>();
    p->SetCharacterId(id);
    p->depth = 1;
    return p;
  };
  const auto write = [&](const std::string& name, int frames, bool clip, bool stopAtEnd) {
    SwfFileWriter writer;
    writer.SetMovieParameters(11000, 8000, 24.0f, 6);
    ASSERT_TRUE(writer.Open(dir.Path(name), true));
    for (int f = 1; f <= frames; ++f) {
      if (clip && f == 2) {
        // A one-frame clip tracing "S" each time it is placed.
        auto sprite = std::make_unique<DefineSpriteTag>(1, 0);
        sprite->AddTag(Trace(L"S"));
        sprite->AddTag(std::make_unique<ShowFrameTag>());
        writer.AddTag(std::move(sprite));
        writer.AddTag(place(1));
      }
      writer.AddTag(Trace(L"T" + std::to_wstring(f), stopAtEnd && f == frames));
      writer.AddTag(std::make_unique<ShowFrameTag>());
    }
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  };
  struct Case {
    const char* name;
    int frames;
    bool clip, stopAtEnd;
  };
  const Case cases[] = {{"one frame", 1, false, false},
                        {"two frames", 2, false, false},
                        {"clip on frame 2", 3, true, false},
                        {"stops at its end", 3, false, true}};
  constexpr int kFrames = 24;
  std::vector<playertest::Movie> movies;
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "alone" + std::to_string(n++) + ".swf";
    write(name, c.frames, c.clip, c.stopAtEnd);
    PreloaderData project;
    project.SetTargetUrl(dir.Path(name));
    project.SetTargetType(kTargetMerge);
    project.SetTargetLoopType(kLoopNoChange);
    project.SetTargetFps(24.0f);
    movies.push_back({std::string(c.name) + " alone", dir.Native(name), dir.Native(""), kFrames});
    movies.push_back({std::string(c.name) + " merged", Build(project, "merged-" + name), dir.Native(""), kFrames});
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const playertest::MovieResult& alone = run.results[2 * k];
    const playertest::MovieResult& merged = run.results[2 * k + 1];
    EXPECT_EQ(alone.error, "") << alone.name;
    EXPECT_EQ(merged.error, "") << merged.name;
    // The loader takes the merged movie's first frames; after them it traces what the target
    // alone traces, frame for frame.
    ASSERT_LE(merged.trace.size(), alone.trace.size()) << merged.name << "\n" << playertest::TraceText(merged.trace);
    const std::vector<std::string> start(alone.trace.begin(),
                                         alone.trace.begin() + static_cast<std::ptrdiff_t>(merged.trace.size()));
    EXPECT_EQ(playertest::TraceText(merged.trace), playertest::TraceText(start)) << merged.name;
    if (cases[k].frames > 1 && !cases[k].stopAtEnd) {
      EXPECT_GE(merged.trace.size() + 8, alone.trace.size()) << merged.name << "\n"
                                                             << playertest::TraceText(merged.trace);
    } else {
      EXPECT_EQ(merged.trace.size(), alone.trace.size()) << merged.name << "\n" << playertest::TraceText(merged.trace);
    }
  }
}

// A merged target of version 5 asked to be compressed keeps its version: its scripts mean what
// they mean alone (at version 6 the text "0x1CA" would read as the number 458).
TEST_F(PreloaderPlayerTest, ACompressedMergeOfAVersionFiveTargetKeepsItsMeaning) {
  auto actions = std::make_unique<DoActionTag>();
  actions->AddAction(std::make_unique<ActionPush>(WideString(L"0x1CA")));
  actions->AddAction(std::make_unique<ActionPush>(int32_t{1}));
  actions->AddAction(std::make_unique<ActionMultiply>());
  actions->AddAction(std::make_unique<ActionTrace>());
  actions->AddAction(std::make_unique<ActionStop>());
  projecttest::WriteActionMovie(dir.Native("target.swf"), 11000, 8000, 24.0f, 5, std::move(actions));
  PreloaderData project;
  project.SetTargetUrl(dir.Path("target.swf"));
  project.SetTargetType(kTargetMerge);
  project.SetCompress(true);
  project.SetTargetFps(24.0f);
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path("merged.swf"), project, true)) << builder.GetError();
  ASSERT_EQ(builder.GetWarnings().size(), 1u);
  const std::vector<playertest::Movie> movies = {{"alone", dir.Native("target.swf"), dir.Native(""), 6},
                                                 {"merged", dir.Native("merged.swf"), dir.Native(""), 10}};
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 2u);
  for (const auto& r : run.results) EXPECT_EQ(r.error, "") << r.name;
  ASSERT_EQ(run.results[0].trace.size(), 1u);
  EXPECT_EQ(playertest::TraceText(run.results[1].trace), playertest::TraceText(run.results[0].trace));
}

// A player that tells a loading movie's total size only once all of it has arrived (Ruffle
// reports 0 until then): while the target arrives slowly the loader shows its display at zero;
// once the target is there it plays. In both modes and both external types.
TEST_F(PreloaderPlayerTest, WhileNoTotalIsKnownTheLoaderShowsItselfAtZero) {
  WriteTarget(dir.Native("target.swf"), 3, 3, 6, 60000);
  constexpr int kArrivalFrames = 60;
  struct Case {
    const char* name;
    TargetType type;
    PreloadMode mode;
  };
  const Case cases[] = {{"external_7 simple", kTargetExternal7, kPreloadSimple},
                        {"external smart", kTargetExternal, kPreloadSmart},
                        {"external simple", kTargetExternal, kPreloadSimple}};
  std::vector<playertest::Movie> movies;
  std::vector<playertest::Capture> captures;
  int n = 0;
  for (const Case& c : cases) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path("target.swf"));
    project.SetTargetType(c.type);
    project.SetPreloadMode(c.mode);
    project.SetTargetFps(24.0f);
    project.SetBackgroundColor(0xFFFFFF);
    PreloaderDisplay* display = displaytest::ShowDisplay(project, displaytest::Shipped("Bars/classic-bar.swf"));
    ASSERT_NE(display, nullptr);
    display->SetAlignToDoc(false);
    ASSERT_TRUE(display->SetWidth(200));
    ASSERT_TRUE(display->SetHeight(20));
    ASSERT_TRUE(display->SetX(100));
    ASSERT_TRUE(display->SetY(100));
    const fs::path swf = Build(project, "slow" + std::to_string(n++) + ".swf");
    AddPreloaderProbe(swf.string());
    // Halfway through the arrival: the display stands, its track showing over its whole length.
    movies.push_back(
        {std::string(c.name) + " loading", swf, dir.Native(""), kArrivalFrames / 2, kPreloaderPlayLimitMs});
    movies.back().slowFile = "target.swf";
    movies.back().slowFrames = kArrivalFrames;
    captures.push_back({movies.size() - 1, {}, {{110, 110}, {200, 110}, {290, 110}, {50, 50}}});
    // Long after it: the target has played.
    movies.push_back(
        {std::string(c.name) + " arrived", swf, dir.Native(""), kArrivalFrames + 30, kPreloaderPlayLimitMs});
    movies.back().slowFile = "target.swf";
    movies.back().slowFrames = kArrivalFrames;
  }
  const playertest::PlayRun run = playertest::Play(movies, captures);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const playertest::MovieResult& loading = run.results[2 * k];
    const playertest::MovieResult& arrived = run.results[2 * k + 1];
    EXPECT_EQ(loading.error, "") << loading.name;
    EXPECT_EQ(arrived.error, "") << arrived.name;
    // While loading the loader stays at zero on the main timeline's first frame.
    int atZero = 0;
    for (const std::string& line : loading.trace) {
      EXPECT_TRUE(line == "f=1 p=0" || line == "f=1 p=undefined" || line == "f=1 p=") << loading.name << ": " << line;
      atZero += line == "f=1 p=0";
    }
    EXPECT_GT(atZero, kArrivalFrames / 2 - 6) << loading.name << "\n" << playertest::TraceText(loading.trace);
    ASSERT_EQ(loading.pixels.size(), 4u) << loading.name;
    for (size_t i = 0; i < 3; ++i)
      EXPECT_NE(loading.pixels[i] & 0xF0F0F0, 0xF0F0F0u) << loading.name << ": no display at point " << i;
    EXPECT_EQ(loading.pixels[3], 0xFFFFFFu) << loading.name;
    // Then the target plays, once.
    std::string played;
    for (const std::string& line : arrived.trace) {
      if (line.rfind("T", 0) == 0) played += line + "\n";
    }
    EXPECT_EQ(played, "T1\nT2\nT3\n") << arrived.name << "\n" << playertest::TraceText(arrived.trace);
  }
}

// A target that arrives while the loader shows leaves through the normal way: the progress
// reaches 100 %, a display that animates its end has done so, the removal effect's exit
// frames play with the display on them, then "loaderdone" and the target. Stage 320 x 240, a
// classic bar, Fade Out over 1 s (24 frames at 24 fps: frames 2 to 25, "loaderdone" 26), the
// target arriving over 30 frames.
TEST_F(PreloaderPlayerTest, ATargetArrivingWhileTheLoaderShowsLeavesThroughTheExitFrames) {
  WriteTarget(dir.Native("target.swf"), 3, 3, 6, 60000);
  constexpr int kArrivalFrames = 30;
  constexpr int kExitFrames = 24;
  struct Case {
    const char* name;
    TargetType type;
    bool lockRoot;
    PreloadMode mode;
    const char* display;
  };
  const Case cases[] = {
      {"external_7", kTargetExternal7, false, kPreloadSimple, "Bars/classic-bar.swf"},
      {"extlock", kTargetExternal7, true, kPreloadSimple, "Bars/classic-bar.swf"},
      {"external", kTargetExternal, false, kPreloadSimple, "Bars/classic-bar.swf"},
      {"external smart", kTargetExternal, false, kPreloadSmart, "Bars/classic-bar.swf"},
      {"external_7 pop segments", kTargetExternal7, false, kPreloadSimple, "Segments/pop-segments.swf"}};
  std::vector<playertest::Movie> movies;
  std::vector<playertest::Capture> captures;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreloaderData project;
    ASSERT_NO_FATAL_FAILURE(
        SetUpRunTimeProject(project, dir.Path("target.swf"), {c.name, c.type, c.lockRoot}, c.display));
    project.SetPreloadMode(c.mode);
    const fs::path swf = Build(project, "exit" + std::to_string(n++) + ".swf");
    playerprobe::AddProbe(swf.string(), kLookProbe);
    movies.push_back({c.name, swf, dir.Native(""), kArrivalFrames + 100, kPreloaderPlayLimitMs});
    movies.back().slowFile = "target.swf";
    movies.back().slowFrames = kArrivalFrames;
    // Somewhere in the exit frames (the probe tells where): the display is still there.
    movies.push_back(
        {std::string(c.name) + " fading", swf, dir.Native(""), kArrivalFrames + 14, kPreloaderPlayLimitMs});
    movies.back().slowFile = "target.swf";
    movies.back().slowFrames = kArrivalFrames;
    movies.back().renderer = "webgl";
    captures.push_back({movies.size() - 1, {}, {{80, 120}, {240, 120}, {10, 10}}});
  }
  const playertest::PlayRun run = playertest::Play(movies, captures);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const playertest::MovieResult& whole = run.results[2 * k];
    const playertest::MovieResult& fading = run.results[2 * k + 1];
    EXPECT_EQ(whole.error, "") << whole.name;
    EXPECT_EQ(fading.error, "") << fading.name;
    const std::string log = "\n" + playertest::TraceText(whole.trace);
    // The main timeline's frames in the order seen, each once; the look at the first exit frame.
    std::vector<int> seen;
    LoaderLook first, look;
    std::string played;
    for (const std::string& line : whole.trace) {
      if (!ParseLook(line, look)) {
        played += line + "\n";
        continue;
      }
      if (seen.empty() || seen.back() != look.frame) seen.push_back(look.frame);
      if (look.frame == 2 && first.frame == 0) first = look;
    }
    // Each frame once, up to "loaderdone", where the main timeline rests.
    std::vector<int> expected;
    for (int f = 1; f <= kExitFrames + 2; ++f) expected.push_back(f);
    EXPECT_EQ(seen, expected) << whole.name << log;
    EXPECT_EQ(first.prcnt, "1") << whole.name << log;
    if (std::string(cases[k].display).find("pop") != std::string::npos) {
      EXPECT_LE(std::atof(first.anm.c_str()), 0.0) << whole.name << log;
      EXPECT_NE(first.anm, "") << whole.name << log;
      EXPECT_NE(first.anm, "undefined") << whole.name << log;
    }
    EXPECT_EQ(played, "T1\nT2\nT3\n") << whole.name << log;
    // In the fade: the display at the loader's place, drawn at both ends of its length.
    ASSERT_FALSE(fading.trace.empty()) << fading.name;
    ASSERT_TRUE(ParseLook(fading.trace.back(), look)) << fading.name;
    EXPECT_GE(look.frame, 2) << fading.name << "\n" << playertest::TraceText(fading.trace);
    EXPECT_LE(look.frame, kExitFrames + 1) << fading.name << "\n" << playertest::TraceText(fading.trace);
    ASSERT_EQ(fading.pixels.size(), 3u) << fading.name;
    for (size_t i = 0; i < 2; ++i)
      EXPECT_NE(fading.pixels[i] & 0xF0F0F0, 0xF0F0F0u)
          << fading.name << ": no display at point " << i << ": " << playertest::ColourHex(fading.pixels[i]);
    EXPECT_EQ(fading.pixels[2], 0xFFFFFFu) << fading.name;
  }
}

// A target loaded at run time, arriving slowly, behaves behind the preloader as it does alone,
// whichever way it is loaded (the movie-clip loader, loadMovie with or without its root locked):
// its frame scripts run once and in order, a stop of its own stays, whatever it does on its
// first frame (stop, go to a frame and stop, a computed goto, a version-4 movie). Until the
// handover nothing of it shows above the preloader: in the middle of the exit frames the stage
// is the background where the target draws; after them it shows.
TEST_F(PreloaderPlayerTest, ATargetLoadedAtRunTimeBehavesAsItDoesAlone) {
  const std::string draw =
      "this.beginFill(0xFF0000, 100); this.moveTo(0, 0); this.lineTo(320, 0); this.lineTo(320, 240); "
      "this.lineTo(0, 240); this.endFill(); ";
  struct Case {
    const char* name;
    uint8_t version;
    std::vector<std::string> frames;
    bool draws;
  };
  const Case cases[] = {
      {"stops", 6, {draw + "trace(\"f1\"); stop();", "trace(\"f2 should not run\");"}, true},
      {"goes to 3",
       6,
       {draw + "trace(\"frame 1\"); gotoAndStop(3);", "trace(\"frame 2\");", "trace(\"frame 3\");"},
       true},
      {"plays", 6, {draw + "trace(\"T1\");", "trace(\"T2\");", "trace(\"T3\");", "trace(\"T4\"); stop();"}, true},
      {"computed goto",
       6,
       {draw + "trace(\"c1\"); var n = 2; gotoAndPlay(n + 1);", "trace(\"c2\");", "trace(\"c3\");",
        "trace(\"c4\"); stop();"},
       true},
      {"version 4", 4, {"v1>3", "v2", "v3", "v4."}, false},
  };
  struct Loader {
    const char* name;
    TargetType type;
    bool lockRoot;
  };
  const Loader loaders[] = {{"movie-clip loader", kTargetExternal7, true},
                            {"loadMovie", kTargetExternal, true},
                            {"loadMovie unlocked", kTargetExternal, false}};
  constexpr int kArrivalFrames = 30;
  std::vector<playertest::Movie> movies;
  std::vector<playertest::Capture> captures;
  int n = 0;
  for (const Case& c : cases) {
    const std::string target = "alone" + std::to_string(n) + ".swf";
    ASSERT_NO_FATAL_FAILURE(WriteScriptTarget(dir.Native(target), c.version, c.frames, 60000));
    movies.push_back({std::string(c.name) + " alone", dir.Native(target), dir.Native(""), 20, kPreloaderPlayLimitMs});
    int l = 0;
    for (const Loader& loader : loaders) {
      PreloaderData project;
      project.SetTargetUrl(dir.Path(target));
      project.SetTargetType(loader.type);
      project.SetLockRoot(loader.lockRoot);
      project.SetTargetFps(24.0f);
      ASSERT_TRUE(project.SetTargetWidth(320));
      ASSERT_TRUE(project.SetTargetHeight(240));
      project.SetBackgroundColor(0xFFFFFF);
      ASSERT_NO_FATAL_FAILURE(ChooseRemovalEffect(project, L"Fade Out", 1000));
      const std::string name = std::string(c.name) + ", " + loader.name;
      const std::string stem = "loaded" + std::to_string(n) + "-" + std::to_string(l++);
      const fs::path swf = Build(project, stem + ".swf");
      movies.push_back({name, swf, dir.Native(""), kArrivalFrames + 80, kPreloaderPlayLimitMs});
      movies.back().slowFile = target;
      movies.back().slowFrames = kArrivalFrames;
      captures.push_back({movies.size() - 1, {}, {{300, 20}}});
      // The same movie looked at in its exit frames: a copy with the probe.
      const fs::path probed = dir.Native(stem + "-probed.swf");
      fs::copy_file(swf, probed, fs::copy_options::overwrite_existing);
      playerprobe::AddProbe(probed.string(), kLookProbe);
      movies.push_back({name + " fading", probed, dir.Native(""), kArrivalFrames + 14, kPreloaderPlayLimitMs});
      movies.back().slowFile = target;
      movies.back().slowFrames = kArrivalFrames;
      captures.push_back({movies.size() - 1, {}, {{300, 20}}});
    }
    ++n;
  }
  const playertest::PlayRun run = playertest::Play(movies, captures);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  const size_t perCase = 1 + 2 * std::size(loaders);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const playertest::MovieResult& alone = run.results[perCase * k];
    EXPECT_EQ(alone.error, "") << alone.name;
    ASSERT_FALSE(alone.trace.empty()) << alone.name;
    for (size_t l = 0; l < std::size(loaders); ++l) {
      const playertest::MovieResult& loaded = run.results[perCase * k + 1 + 2 * l];
      const playertest::MovieResult& fading = run.results[perCase * k + 2 + 2 * l];
      EXPECT_EQ(loaded.error, "") << loaded.name;
      EXPECT_EQ(fading.error, "") << fading.name;
      EXPECT_EQ(playertest::TraceText(loaded.trace), playertest::TraceText(alone.trace)) << loaded.name;
      ASSERT_EQ(loaded.pixels.size(), 1u) << loaded.name;
      ASSERT_EQ(fading.pixels.size(), 1u) << fading.name;
      LoaderLook look;
      ASSERT_FALSE(fading.trace.empty()) << fading.name;
      ASSERT_TRUE(ParseLook(fading.trace.back(), look)) << fading.name;
      EXPECT_GE(look.frame, 2) << fading.name << "\n" << playertest::TraceText(fading.trace);
      EXPECT_LE(look.frame, 25) << fading.name << "\n" << playertest::TraceText(fading.trace);
      EXPECT_EQ(fading.pixels[0], 0xFFFFFFu) << fading.name << ": " << playertest::ColourHex(fading.pixels[0]);
      EXPECT_EQ(loaded.pixels[0], cases[k].draws ? 0xFF0000u : 0xFFFFFFu)
          << loaded.name << ": " << playertest::ColourHex(loaded.pixels[0]);
    }
  }
}

// A target loaded at run time is held on its first frame, unseen and unclicked, until the
// handover, in each way of loading it. The target traces "T1".."T8", one a frame, its first
// frame padded to 300 KB and arriving over 30 frames, and covers the stage with a button of its
// own; the preloader shows a classic bar and fades out over 1 s. Its first frame runs on its
// arrival, its second only once the loader has gone; a click on the bar before the handover reaches the loader (the
// probe gives it a press handler) and not the target's button, one after it the target's button.
// The same target stopped on its first frame by a clip placed one deeper (a grandchild sprite's
// `_parent._parent.stop()`) is as unclicked until the handover, and stands on that frame after it.
TEST_F(PreloaderPlayerTest, ATargetLoadedAtRunTimeIsHeldUntilTheHandover) {
  std::vector<std::string> frames = {
      "trace(\"T1\"); this.createEmptyMovieClip(\"b\", 5); b.beginFill(0x00FF00, 100); b.moveTo(0, 0); "
      "b.lineTo(320, 0); b.lineTo(320, 240); b.lineTo(0, 240); b.endFill(); "
      "b.onPress = function () { trace(\"target pressed\"); };"};
  std::string playsOn = "T1\n";
  for (int f = 2; f <= 8; ++f) {
    frames.push_back("trace(\"T" + std::to_string(f) + "\");" + (f == 8 ? " stop();" : ""));
    playsOn += "T" + std::to_string(f) + "\n";
  }
  const firstframe::Scripts stopsDeeper{.sprite = "_parent._parent.stop();", .nesting = 2};
  struct Target {
    const char* name;
    const firstframe::Scripts* firstFrame;
    std::string alone;  // what it traces alone
  };
  const Target targets[] = {{"target.swf", nullptr, playsOn}, {"stopped.swf", &stopsDeeper, "T1\n"}};
  for (const Target& t : targets)
    ASSERT_NO_FATAL_FAILURE(WriteScriptTarget(dir.Native(t.name), 6, frames, 300000, t.firstFrame));
  constexpr int kArrivalFrames = 30;
  // "l" tells whether the loader is on the stage; the first frame it is not is the handover's.
  const std::string probe =
      "if (typeof(_root.ldr) == \"movieclip\" && _root.ldr.onPress == undefined) "
      "_root.ldr.onPress = function () { trace(\"loader pressed\"); }; "
      "trace(\"f=\" + _root._currentframe + \" l=\" + (typeof(_root.ldr) == \"movieclip\"));";
  std::vector<playertest::Movie> movies;
  std::vector<const Target*> targetOf;
  int n = 0;
  for (const Target& t : targets) {
    for (const projecttest::RunTimeMode& m : projecttest::kRunTimeModes) {
      PreloaderData project;
      ASSERT_NO_FATAL_FAILURE(SetUpRunTimeProject(project, dir.Path(t.name), m));
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path("held" + std::to_string(n) + ".swf"), project, true)) << builder.GetError();
      EXPECT_TRUE(builder.GetWarnings().empty()) << m.name << ": " << builder.GetWarnings()[0];
      const fs::path swf = dir.Native("held" + std::to_string(n++) + ".swf");
      playerprobe::AddProbe(swf.string(), probe);
      movies.push_back(
          {std::string(t.name) + ", " + m.name, swf, dir.Native(""), kArrivalFrames + 60, kPreloaderPlayLimitMs});
      movies.back().slowFile = t.name;
      movies.back().slowFrames = kArrivalFrames;
      // In the middle of the fade, and long after the handover.
      movies.back().clicks = {{kArrivalFrames + 14, 100, 120}, {kArrivalFrames + 50, 100, 120}};
      targetOf.push_back(&t);
    }
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < run.results.size(); ++k) {
    const playertest::MovieResult& r = run.results[k];
    const bool standsOnFirst = targetOf[k]->firstFrame != nullptr;
    EXPECT_EQ(r.error, "") << r.name;
    const std::string log = "\n" + playertest::TraceText(r.trace);
    std::string played;
    size_t handover = 0, first = 0, second = 0, loaderPressed = 0, targetPressed = 0;
    for (size_t i = 0; i < r.trace.size(); ++i) {
      const std::string& line = r.trace[i];
      if (line.rfind("f=", 0) == 0) {
        if (handover == 0 && line.find(" l=false") != std::string::npos) handover = i;
        continue;
      }
      if (line == "T1") first = i;
      if (line == "T2") second = i;
      if (line == "loader pressed") loaderPressed = i;
      if (line == "target pressed") targetPressed = i;
      if (line.rfind("T", 0) == 0) played += line + "\n";
    }
    EXPECT_EQ(played, targetOf[k]->alone) << r.name << log;
    ASSERT_GT(handover, 0u) << r.name << log;
    // Its first frame has run on its arrival, before the loader went.
    EXPECT_LT(first, handover) << r.name << ": the first frame ran only at the handover" << log;
    if (!standsOnFirst) {
      EXPECT_GT(second, handover) << r.name << ": the second frame ran before the handover" << log;
    }
    EXPECT_GT(loaderPressed, 0u) << r.name << ": the click before the handover did not reach the loader" << log;
    EXPECT_LT(loaderPressed, handover) << r.name << log;
    EXPECT_GT(targetPressed, handover) << r.name << log;
    EXPECT_EQ(std::count(r.trace.begin(), r.trace.end(), "target pressed"), 1) << r.name << log;
  }
}

// An external target is looked for by the address the movie was built with, from the movie's
// own folder: its file name alone, or its path from there with relative paths on. A build whose
// movie will not find its target there, or whose target does not exist, ends with a warning
// that says where the movie looks; a movie that will find it gets none, and plays it.
TEST_F(PreloaderPlayerTest, ABuildWarnsWhenItsMovieWillNotFindItsTarget) {
  WriteTarget(dir.Native("target.swf"), 3, 3);
  fs::create_directories(dir.Native("out"));
  struct Case {
    const char* name;
    TargetType type;
    const char* output;  // in the scratch folder
    bool relative;
    const char* target;
    const char* warning;  // a part of the one warning; "" for none
  };
  const Case cases[] = {
      {"beside", kTargetExternal7, "beside.swf", false, "target.swf", ""},
      {"elsewhere", kTargetExternal7, "out/elsewhere.swf", false, "target.swf", "as \"target.swf\" in its own folder"},
      {"elsewhere, loadMovie", kTargetExternal, "out/loadmovie.swf", false, "target.swf", "file name alone"},
      {"relative", kTargetExternal7, "out/relative.swf", true, "target.swf", ""},
      {"missing", kTargetExternal, "missing.swf", false, "none.swf", "does not exist"},
  };
  std::vector<playertest::Movie> movies;
  for (const Case& c : cases) {
    PreloaderData project;
    project.SetTargetUrl(dir.Path(c.target));
    project.SetTargetType(c.type);
    project.SetUseRelativeSwfPath(c.relative);
    project.SetTargetFps(24.0f);
    PreloaderBuilder builder;
    ASSERT_TRUE(builder.Build(dir.Path(c.output), project, true)) << builder.GetError();
    const std::vector<std::string>& warnings = builder.GetWarnings();
    if (*c.warning == '\0') {
      EXPECT_TRUE(warnings.empty()) << c.name << ": " << (warnings.empty() ? "" : warnings[0]);
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.name;
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << c.name << ": " << warnings[0];
    }
    movies.push_back({c.name, dir.Native(c.output), dir.Native(""), 30, kPreloaderPlayLimitMs});
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < std::size(cases); ++k) {
    // The movies without a warning find their target and play it; the others find none.
    EXPECT_EQ(playertest::TraceText(run.results[k].trace), *cases[k].warning == '\0' ? "T1\nT2\nT3\n" : "")
        << cases[k].name;
  }
}

// A merged target's frames follow the loader's, so a frame number its scripts compute lands on
// the loader's frames (the first frame, or a removal effect's exit frames). The loader met
// there again does not run a second time: the target is taken to the frame it named, stopped,
// and never back through the loader into an endless replay.
TEST_F(PreloaderPlayerTest, AComputedGotoIntoTheLoadersFramesDoesNotReplayTheMovie) {
  // A target of four frames, tracing "frame <n>" on each; frame `from` sends it to the frame
  // held in a variable (gotoAndPlay or gotoAndStop), frame `stopAt` stops it.
  const auto write = [&](const std::string& name, int from, int to, bool play, int stopAt) {
    SwfFileWriter writer;
    writer.SetMovieParameters(11000, 8000, 24.0f, 6);
    ASSERT_TRUE(writer.Open(dir.Path(name), true));
    for (int f = 1; f <= 4; ++f) {
      std::unique_ptr<DoActionTag> actions = Trace(L"frame " + std::to_wstring(f), f == stopAt);
      if (f == from) {
        auto set = std::make_unique<ActionPush>(WideString(L"n"));
        set->AddInteger(to);
        actions->AddAction(std::move(set));
        actions->AddAction(std::make_unique<ActionSetVariable>());
        actions->AddAction(std::make_unique<ActionPush>(WideString(L"n")));
        actions->AddAction(std::make_unique<ActionGetVariable>());
        actions->AddAction(std::make_unique<ActionGotoFrame2>(play ? ActionGotoFrame2::kPlay : 0));
      }
      writer.AddTag(std::move(actions));
      writer.AddTag(std::make_unique<ShowFrameTag>());
    }
    writer.AddTag(std::make_unique<EndTag>());
    ASSERT_NE(writer.Close(), 0u);
  };
  struct Case {
    const char* name;
    int from, to;
    bool play;
    int stopAt;
    const wchar_t* effect;  // the removal effect, none when null
    const char* alone;      // what the target alone traces
  };
  const Case cases[] = {
      {"gotoAndPlay into the exit frames", 1, 3, true, 3, L"Fade Out", "frame 1\nframe 3\n"},
      {"gotoAndStop into the exit frames", 1, 3, false, 0, L"Exit Left", "frame 1\nframe 3\n"},
      {"gotoAndStop to the first frame", 2, 1, false, 0, nullptr, "frame 1\nframe 2\nframe 1\n"},
      {"gotoAndStop to the first frame past an exit", 2, 1, false, 0, L"Fade Out", "frame 1\nframe 2\nframe 1\n"},
  };
  constexpr int kFrames = 60;
  std::vector<playertest::Movie> movies;
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "goto" + std::to_string(n++);
    write(name + ".swf", c.from, c.to, c.play, c.stopAt);
    PreloaderData project;
    project.SetTargetUrl(dir.Path(name + ".swf"));
    project.SetTargetType(kTargetMerge);
    project.SetTargetFps(24.0f);
    if (c.effect != nullptr) {
      RemovalEffect* effect = project.GetRemovalEffectLibrary().FindByName(c.effect);
      ASSERT_NE(effect, nullptr);
      effect->SetDuration(500);
      project.SetRemovalEffect(effect);
    }
    movies.push_back({std::string(c.name) + " alone", dir.Native(name + ".swf"), dir.Native(""), kFrames});
    movies.push_back({std::string(c.name) + " merged", Build(project, name + "-merged.swf"), dir.Native(""), kFrames});
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t k = 0; k < std::size(cases); ++k) {
    const playertest::MovieResult& alone = run.results[2 * k];
    const playertest::MovieResult& merged = run.results[2 * k + 1];
    EXPECT_EQ(alone.error, "") << alone.name;
    EXPECT_EQ(merged.error, "") << merged.name;
    EXPECT_EQ(playertest::TraceText(alone.trace), cases[k].alone) << alone.name;
    EXPECT_EQ(playertest::TraceText(merged.trace), cases[k].alone) << merged.name;
  }
}

// A player runs a movie's scripts as the movie's version says. Merged, a version-4 target runs
// in a movie of version 5, the least the loader's scripts need: its "ab" + "cd" (the numeric
// Add of version 4) gives NaN instead of 0. The build says so, naming both versions.
TEST_F(PreloaderPlayerTest, AMergedVersionFourTargetIsWarnedOfItsScriptsMeaning) {
  auto actions = std::make_unique<DoActionTag>();
  actions->AddAction(std::make_unique<ActionPush>(WideString(L"ab")));
  actions->AddAction(std::make_unique<ActionPush>(WideString(L"cd")));
  actions->AddAction(std::make_unique<ActionAdd>());
  actions->AddAction(std::make_unique<ActionTrace>());
  actions->AddAction(std::make_unique<ActionStop>());
  projecttest::WriteActionMovie(dir.Native("target.swf"), 11000, 8000, 24.0f, 4, std::move(actions));
  PreloaderData project;
  project.SetTargetUrl(dir.Path("target.swf"));
  project.SetTargetType(kTargetMerge);
  project.SetTargetFps(24.0f);
  PreloaderBuilder builder;
  ASSERT_TRUE(builder.Build(dir.Path("merged.swf"), project, true)) << builder.GetError();
  ASSERT_EQ(builder.GetWarnings().size(), 1u);
  const std::string& warning = builder.GetWarnings()[0];
  EXPECT_NE(warning.find("is a version 4 movie, and the merged movie is version 5"), std::string::npos) << warning;
  EXPECT_NE(warning.find("at run time"), std::string::npos) << warning;
  const std::vector<playertest::Movie> movies = {{"alone", dir.Native("target.swf"), dir.Native(""), 6},
                                                 {"merged", dir.Native("merged.swf"), dir.Native(""), 10}};
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 2u);
  for (const auto& r : run.results) EXPECT_EQ(r.error, "") << r.name;
  EXPECT_EQ(playertest::TraceText(run.results[0].trace), "0\n");
  EXPECT_EQ(playertest::TraceText(run.results[1].trace), "NaN\n");
}

}  // namespace

// A target loaded at run time whose first frame stops it by a script other than a plain stop
// in its frame actions (a placed clip's load event, an init action, a placed sprite's first frame,
// `this.stop()`, and the same one clip deeper: a grandchild's first frame or load event stopping
// `_parent._parent`) stands on that frame behind the preloader, as alone, with no warning; one
// without a stop plays on. `_root` names the target only where its root is locked: elsewhere it
// names the preloader's own timeline, a stop through it can't hold the target there, and the
// build says so, and that locking the root makes it hold. A stop the build does not follow (one
// called on `_parent` kept in a variable, in `_global` or in a `with` block, on a clip or by a
// method named as the movie plays, by a clip's stop under another name) is warned of, and the
// target, not held, stands as alone; a handler given to the root's enterFrame that stops it
// (alone, on its second frame) is warned of too, given to `_level0`'s with what helps: given to
// `_root`'s with a locked root, it stands as alone.
// `_level0.prevFrame()` on the first frame, which has no frame before it, stops nothing: the
// target plays on as alone, unwarned. On every frame (a clip's enterFrame) prevFrame runs again
// once the timeline has moved on, going back to frame 1 and stopping it: through `_parent` the
// target stands there as alone; through `_level0` the stop is warned of as one that does not reach the target, which
// plays to its end as the warning says. A compressed target cut short inside its first frame, its
// stop past the cut, can't be read to that stop: the build says it is cut short and leaves it to
// itself, and it stands on the frame it reaches, as alone; one whose header's length ends inside
// its first frame is warned of as one a player shows nothing of, and it shows as alone. The target traces "T1".."T4",
// one a frame, frame 4 stops it, and its first frame is padded to arrive over 30 frames.
TEST_F(PreloaderPlayerTest, ATargetStoppedByAnyFirstFrameScriptStandsAsAlone) {
  struct Target {
    const char* name;
    firstframe::Scripts scripts;
    bool throughRoot;         // stops the target only where `_root` is the target
    bool unfollowed = false;  // stops it in a way the build does not follow
    bool cut = false;         // compressed, and cut inside its first frame, before a stop of that frame
    int standsOn = 1;         // the frame it stands on alone; 0: it plays to its last; -1: back on 1 from 2
    bool onlyWarned = false;  // loaded, it is warned of and may stand elsewhere than alone
    // Stops it through _level0, which loaded is the built movie's: warned of, and, not held, the
    // target plays to its last frame.
    bool throughLevel = false;
    bool declaredShort = false;    // its header's length ends inside its first frame, before its stop
    const char* warnedOf = "";     // a part of its one warning, where it has one
    bool aloneWhenLocked = false;  // warned of, but with a locked root it stands as alone
  };
  const Target targets[] = {
      {"a clip's load event stops _parent", {.clip = "_parent.stop();"}, false},
      {"an init action stops the root", {.init = "stop();"}, false},
      {"a sprite's first frame stops _root", {.sprite = "_root.stop();"}, true},
      {"a sprite's first frame stops _parent", {.sprite = "_parent.stop();"}, false},
      {"this.stop()", {.frame = "this.stop();"}, false},
      {"a grandchild sprite's first frame stops _parent._parent",
       {.sprite = "_parent._parent.stop();", .nesting = 2},
       false},
      {"a grandchild clip's load event stops _parent._parent",
       {.clip = "_parent._parent.stop();", .nesting = 2},
       false},
      {"a grandchild sprite's first frame stops _root", {.sprite = "_root.stop();", .nesting = 2}, true},
      {"a grandchild clip's load event stops _root", {.clip = "_root.stop();", .nesting = 2}, true},
      {"a sprite's first frame stops _parent kept in a variable",
       {.sprite = "var p = _parent; p.stop();"},
       false,
       true},
      {"a sprite's first frame stops a clip named by a computed text",
       {.sprite = "this[\"_pa\" + \"rent\"].stop();"},
       false,
       true},
      {"a sprite's first frame stops what eval names", {.sprite = "eval(\"_par\" + \"ent\").stop();"}, false, true},
      {"a sprite's first frame calls its parent's method by a computed name",
       {.sprite = "_parent[\"st\" + \"op\"]();"},
       false,
       true},
      {"a sprite's first frame calls stop as a function in a with of _parent",
       {.sprite = "with _parent call stop"},
       false,
       true},
      {"a sprite's first frame stops _parent kept in _global",
       {.sprite = "_global.t = _parent; _global.t.stop();"},
       false,
       true},
      {"a sprite's first frame stops _parent by a clip's stop under another name",
       {.sprite = "MovieClip.prototype.halt = MovieClip.prototype.stop; _parent.halt();"},
       false,
       true},
      {"the frame gives _level0's enterFrame a handler that stops",
       {.frame = "_level0.onEnterFrame = function () { this.stop(); };"},
       false,
       true,
       false,
       2,
       true,
       false,
       false,
       "to the event of _root in place of _level0"},
      {"the frame gives _root's enterFrame a handler that stops",
       {.frame = "_root.onEnterFrame = function () { this.stop(); };"},
       false,
       true,
       false,
       2,
       true,
       false,
       false,
       "",
       true},
      {"the frame goes to the frame before _level0's", {.frame = "_level0.prevFrame();"}, false, false, false, 0},
      {"a clip's enterFrame goes to the frame before _level0's",
       {.clip = "_level0.prevFrame();", .clipEvents = firstframe::kEnterFrame},
       false,
       false,
       false,
       -1,
       false,
       true},
      {"a clip's enterFrame goes to the frame before _parent's",
       {.clip = "_parent.prevFrame();", .clipEvents = firstframe::kEnterFrame},
       false,
       false,
       false,
       -1},
      {"no stop", {}, false, false, false, 0},
      {"a compressed movie cut inside its first frame, before its stop", {}, false, false, true},
      {"a movie whose header's length ends inside its first frame, before its stop",
       {},
       false,
       false,
       false,
       1,
       false,
       false,
       true},
  };
  constexpr int kArrivalFrames = 30;
  std::vector<playertest::Movie> movies;
  std::vector<std::vector<std::string>> warnings;
  for (size_t t = 0; t < std::size(targets); ++t) {
    const std::string target = "first" + std::to_string(t) + ".swf";
    {
      SwfFileWriter writer;
      writer.SetMovieParameters(6400, 4800, 24.0f, 6);
      ASSERT_TRUE(writer.Open(dir.Path(target), true));
      for (auto& tag : firstframe::Tags(targets[t].scripts, 6)) writer.AddTag(std::move(tag));
      std::unique_ptr<DoActionTag> first = Trace(L"T1");
      if (!targets[t].cut && !targets[t].declaredShort) {
        first->AddAction(std::make_unique<ActionPush>(WideString(60000, L'x')));
        first->AddAction(std::make_unique<ActionPop>());
      }
      writer.AddTag(std::move(first));
      if (targets[t].cut || targets[t].declaredShort) {
        // Letters that compress to some 35,000 bytes, where the cut falls, then the stop.
        std::mt19937 random(3);
        WideString letters;
        for (int i = 0; i < 60000; ++i) letters.push_back(static_cast<wchar_t>(L'a' + random() % 26));
        auto padding = std::make_unique<DoActionTag>();
        padding->AddAction(std::make_unique<ActionPush>(letters));
        padding->AddAction(std::make_unique<ActionPop>());
        writer.AddTag(std::move(padding));
        writer.AddTag(Trace(L"S", true));
      }
      writer.AddTag(std::make_unique<ShowFrameTag>());
      for (int f = 2; f <= 4; ++f) {
        writer.AddTag(Trace(L"T" + std::to_wstring(f), f == 4));
        writer.AddTag(std::make_unique<ShowFrameTag>());
      }
      writer.AddTag(std::make_unique<EndTag>());
      ASSERT_NE(writer.Close(), 0u);
    }
    if (targets[t].cut) {
      const std::string whole = projecttest::ReadText(dir.Native(target));
      std::vector<uint8_t> compressed;
      ASSERT_TRUE(DeflateSwf(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), compressed));
      std::ofstream out(dir.Native(target), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(compressed.data()), static_cast<std::streamsize>(compressed.size() / 2));
      ASSERT_TRUE(out.flush());
    }
    if (targets[t].declaredShort) {
      // The whole file, its header's length ending halfway into the letters.
      std::string whole = projecttest::ReadText(dir.Native(target));
      uint32_t declared = 0;
      for (int i = 0; i < 4; ++i) declared |= static_cast<uint32_t>(static_cast<uint8_t>(whole[4 + i])) << (8 * i);
      ASSERT_GT(declared, 60000u);
      declared = 30000;
      for (int i = 0; i < 4; ++i) whole[4 + static_cast<size_t>(i)] = static_cast<char>(declared >> (8 * i));
      std::ofstream out(dir.Native(target), std::ios::binary | std::ios::trunc);
      out.write(whole.data(), static_cast<std::streamsize>(whole.size()));
      ASSERT_TRUE(out.flush());
    }
    movies.push_back({std::string(targets[t].name) + " alone", dir.Native(target), dir.Native(""), 10});
    int m = 0;
    for (const projecttest::RunTimeMode& mode : projecttest::kRunTimeModes) {
      PreloaderData project;
      project.SetTargetUrl(dir.Path(target));
      project.SetTargetType(mode.type);
      project.SetLockRoot(mode.lockRoot);
      project.SetTargetFps(24.0f);
      const std::string stem = "first" + std::to_string(t) + "-" + std::to_string(m++) + ".swf";
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path(stem), project, true)) << builder.GetError();
      warnings.push_back(builder.GetWarnings());
      movies.push_back({std::string(targets[t].name) + ", " + mode.name, dir.Native(stem), dir.Native(""),
                        kArrivalFrames + 40, kPreloaderPlayLimitMs});
      movies.back().slowFile = target;
      movies.back().slowFrames = kArrivalFrames;
    }
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  const size_t perTarget = 1 + std::size(projecttest::kRunTimeModes);
  for (size_t t = 0; t < std::size(targets); ++t) {
    const playertest::MovieResult& alone = run.results[perTarget * t];
    EXPECT_EQ(alone.error, "") << alone.name;
    // Alone, each stops on its first frame (an init action's stop, which runs before the frame's
    // actions, keeps them from running in this player) or on the frame given; the one cut short
    // stands there as the player never gets its frame's end.
    const int standsOn = targets[t].standsOn;
    const std::string aloneText = playertest::TraceText(alone.trace);
    EXPECT_TRUE(standsOn == 0    ? aloneText == "T1\nT2\nT3\nT4\n"
                : standsOn == 1  ? aloneText == "T1\n" || aloneText.empty()
                : standsOn == -1 ? aloneText == "T1\nT2\nT1\n"
                                 : aloneText == "T1\nT2\n")
        << alone.name << ": " << aloneText;
    for (size_t m = 0; m < std::size(projecttest::kRunTimeModes); ++m) {
      const playertest::MovieResult& loaded = run.results[perTarget * t + 1 + m];
      const std::vector<std::string>& warned = warnings[std::size(projecttest::kRunTimeModes) * t + m];
      EXPECT_EQ(loaded.error, "") << loaded.name;
      if (targets[t].throughRoot && !projecttest::kRunTimeModes[m].lockRoot) {
        EXPECT_EQ(warned.size(), 1u) << loaded.name;
        if (!warned.empty()) {
          EXPECT_NE(warned[0].find("stops it through _root"), std::string::npos) << loaded.name << ": " << warned[0];
          EXPECT_NE(warned[0].find("Lock the target's root"), std::string::npos) << loaded.name << ": " << warned[0];
        }
        continue;
      }
      if (targets[t].unfollowed) {
        EXPECT_EQ(warned.size(), 1u) << loaded.name;
        if (!warned.empty()) {
          EXPECT_NE(warned[0].find("may stop it"), std::string::npos) << loaded.name << ": " << warned[0];
          EXPECT_NE(warned[0].find(targets[t].warnedOf), std::string::npos) << loaded.name << ": " << warned[0];
        }
        if (targets[t].onlyWarned && !(targets[t].aloneWhenLocked && projecttest::kRunTimeModes[m].lockRoot)) continue;
      } else if (targets[t].throughLevel) {
        // Warned that the stop does not reach the target, which plays on as the warning says.
        EXPECT_EQ(warned.size(), 1u) << loaded.name;
        if (!warned.empty()) {
          EXPECT_NE(warned[0].find("stops it through _level0"), std::string::npos) << loaded.name << ": " << warned[0];
          EXPECT_NE(warned[0].find("if the target's own scripts leave it playing, it plays from the moment it arrives"),
                    std::string::npos)
              << loaded.name << ": " << warned[0];
        }
        EXPECT_EQ(playertest::TraceText(loaded.trace), "T1\nT2\nT3\nT4\n") << loaded.name;
        continue;
      } else if (targets[t].cut || targets[t].declaredShort) {
        EXPECT_EQ(warned.size(), 1u) << loaded.name;
        if (!warned.empty()) {
          EXPECT_NE(warned[0].find(targets[t].cut ? "is cut short: its compressed data ends inside its first frame"
                                                  : "is cut short: the length of 30000 bytes its header gives ends "
                                                    "inside its first frame"),
                    std::string::npos)
              << loaded.name << ": " << warned[0];
          if (targets[t].declaredShort) {
            EXPECT_NE(warned[0].find("the visitor sees the loader's display fill and then an empty stage"),
                      std::string::npos)
                << loaded.name << ": " << warned[0];
          }
        }
      } else {
        EXPECT_TRUE(warned.empty()) << loaded.name << ": " << warned[0];
      }
      EXPECT_EQ(playertest::TraceText(loaded.trace), playertest::TraceText(alone.trace)) << loaded.name;
    }
  }
}

// A target's script that stops the built movie's own timeline, its `_root` loaded without a
// locked root or `_level0` in any way of loading, on every frame or once, keeps neither the
// loader nor its display up: the loader leaves through its exit frames as the target arrives,
// and the target, which covers the stage in red, shows. The build warns of the stop by the root
// it goes through. The target traces "T1".."T8", one a frame, frame 8 stops it, and its first
// frame arrives over 30 frames.
TEST_F(PreloaderPlayerTest, NoScriptOfATargetKeepsTheLoaderUp) {
  const std::string draw =
      "this.beginFill(0xFF0000, 100); this.moveTo(0, 0); this.lineTo(320, 0); this.lineTo(320, 240); "
      "this.lineTo(0, 240); this.endFill(); ";
  std::vector<std::string> frames = {draw + "trace(\"T1\");"};
  for (int f = 2; f <= 8; ++f) frames.push_back("trace(\"T" + std::to_string(f) + "\");" + (f == 8 ? " stop();" : ""));
  struct Target {
    const char* name;
    firstframe::Scripts scripts;
  };
  const Target targets[] = {
      {"a clip's enterFrame stops _root", {.clip = "_root.stop();", .clipEvents = firstframe::kEnterFrame}},
      {"a grandchild's enterFrame stops _level0",
       {.clip = "_level0.stop();", .clipEvents = firstframe::kEnterFrame, .nesting = 2}},
      {"a grandchild's first frame stops _level0", {.sprite = "_level0.stop();", .nesting = 2}},
  };
  constexpr int kArrivalFrames = 30;
  constexpr int kExitFrames = 24;
  const std::string probe =
      "trace(\"l=\" + (typeof(_root.ldr) == \"movieclip\") + \" v=\" + _root.ptgt._visible + \" f=\" + "
      "_root._currentframe);";
  std::vector<playertest::Movie> movies;
  std::vector<playertest::Capture> captures;
  for (size_t t = 0; t < std::size(targets); ++t) {
    const std::string target = "keeps" + std::to_string(t) + ".swf";
    ASSERT_NO_FATAL_FAILURE(WriteScriptTarget(dir.Native(target), 6, frames, 60000, &targets[t].scripts));
    int m = 0;
    for (const projecttest::RunTimeMode& mode : projecttest::kRunTimeModes) {
      PreloaderData project;
      ASSERT_NO_FATAL_FAILURE(SetUpRunTimeProject(project, dir.Path(target), mode));
      const std::string stem = "keeps" + std::to_string(t) + "-" + std::to_string(m++) + ".swf";
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path(stem), project, true)) << builder.GetError();
      // The build names the root the stop goes through, where that root is not the target's.
      const std::vector<std::string>& warned = builder.GetWarnings();
      const char* root = t > 0 ? "stops it through _level0" : mode.lockRoot ? nullptr : "stops it through _root";
      if (root == nullptr) {
        EXPECT_TRUE(warned.empty()) << mode.name << ": " << warned[0];
      } else {
        ASSERT_EQ(warned.size(), 1u) << targets[t].name << ", " << mode.name;
        EXPECT_NE(warned[0].find(root), std::string::npos) << mode.name << ": " << warned[0];
      }
      const fs::path swf = dir.Native(stem);
      playerprobe::AddProbe(swf.string(), probe);
      movies.push_back({std::string(targets[t].name) + ", " + mode.name, swf, dir.Native(""), kArrivalFrames + 70,
                        kPreloaderPlayLimitMs});
      movies.back().slowFile = target;
      movies.back().slowFrames = kArrivalFrames;
      captures.push_back({movies.size() - 1, {}, {{300, 20}, {100, 120}}});
    }
  }
  const playertest::PlayRun run = playertest::Play(movies, captures);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (const playertest::MovieResult& r : run.results) {
    EXPECT_EQ(r.error, "") << r.name;
    const std::string log = "\n" + playertest::TraceText(r.trace);
    // The player's frame (one probe line each) in which the loader is gone, and whether the
    // target is seen from there on.
    int frame = 0, gone = 0;
    bool seen = true;
    for (const std::string& line : r.trace) {
      if (line.rfind("l=", 0) != 0) continue;
      ++frame;
      if (gone == 0 && line.rfind("l=false", 0) == 0) gone = frame;
      if (gone != 0) seen = seen && line.find(" v=true") != std::string::npos;
    }
    ASSERT_GT(gone, 0) << r.name << ": the loader stayed" << log;
    EXPECT_LE(gone, kArrivalFrames + kExitFrames + 12) << r.name << log;
    EXPECT_TRUE(seen) << r.name << log;
    ASSERT_EQ(r.pixels.size(), 2u) << r.name;
    for (uint32_t pixel : r.pixels) EXPECT_EQ(pixel, 0xFF0000u) << r.name << ": " << playertest::ColourHex(pixel);
  }
}

namespace {

// A target loaded at run time whose first frame holds the scripts given: it covers the stage in
// red, traces "T1".."T8", one a frame, frame 8 stops it, and its first frame arrives over 30
// frames.
struct LeftTarget {
  const char* name;
  firstframe::Scripts scripts;
  bool lockedRootToo;  // played with a locked root as well
};
constexpr int kLeftArrivalFrames = 30;
constexpr int kLeftExitFrames = 24;

// Whether the display shows, and whether the target is shown, one line a frame.
constexpr const char* kShownProbe =
    "trace(\"d=\" + (typeof(_root.ldr) == \"movieclip\" && _root.ldr._visible && _root.ldr._totalframes == 5 && "
    "_root.ldr._currentframe >= 3) + \" v=\" + (_root.ptgt._visible && _root.ptgt._framesloaded > 0));";

// A first frame that fills the target's stage with red.
constexpr const char* kRedStage =
    "this.beginFill(0xFF0000, 100); this.moveTo(0, 0); this.lineTo(320, 0); this.lineTo(320, 240); "
    "this.lineTo(0, 240); this.endFill(); ";

// Probes the built movie `swf` for whether the display shows and the target is shown, and adds
// it to `movies` to play for `frames` frames with its target served slowly, three of its pixels
// taken at the end.
void AddLeftMovie(const fs::path& swf, const fs::path& folder, const std::string& name, const std::string& target,
                  int frames, std::vector<playertest::Movie>& movies, std::vector<playertest::Capture>& captures) {
  playerprobe::AddProbe(swf.string(), kShownProbe);
  movies.push_back({name, swf, folder, frames, kPreloaderPlayLimitMs});
  movies.back().slowFile = target;
  movies.back().slowFrames = kLeftArrivalFrames;
  captures.push_back({movies.size() - 1, {}, {{300, 20}, {100, 120}, {160, 230}}});
}

// Builds each target in the ways of loading it at run time, plays it served slowly for `frames`
// frames, and checks that it was asked for once, ran through its frames once, and that from within
// a few frames of the loader's leaving (its arrival and the exit frames) the display is gone and
// the target shown, frame after frame, to the end, where the stage is the target's red.
void PlayLeftTargets(projecttest::ScratchDir& dir, const std::string& stem, const std::vector<LeftTarget>& targets,
                     int frames) {
  std::vector<std::string> script = {std::string(kRedStage) + "trace(\"T1\");"};
  for (int f = 2; f <= 8; ++f) script.push_back("trace(\"T" + std::to_string(f) + "\");" + (f == 8 ? " stop();" : ""));
  std::vector<playertest::Movie> movies;
  std::vector<playertest::Capture> captures;
  for (size_t t = 0; t < targets.size(); ++t) {
    const std::string target = stem + std::to_string(t) + ".swf";
    ASSERT_NO_FATAL_FAILURE(WriteScriptTarget(dir.Native(target), 6, script, 60000, &targets[t].scripts));
    int m = 0;
    for (const projecttest::RunTimeMode& mode : projecttest::kRunTimeModes) {
      if (mode.lockRoot && !targets[t].lockedRootToo) continue;
      PreloaderData project;
      ASSERT_NO_FATAL_FAILURE(SetUpRunTimeProject(project, dir.Path(target), mode));
      const std::string built = stem + std::to_string(t) + "-" + std::to_string(m++) + ".swf";
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path(built), project, true)) << builder.GetError();
      AddLeftMovie(dir.Native(built), dir.Native(""), std::string(targets[t].name) + ", " + mode.name, target, frames,
                   movies, captures);
    }
  }
  const playertest::PlayRun run = playertest::Play(movies, captures);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (const playertest::MovieResult& r : run.results) {
    EXPECT_EQ(r.error, "") << r.name;
    const std::string log = "\n" + playertest::TraceText(r.trace);
    EXPECT_EQ(r.slowFetches, 1) << r.name << log;
    // Its own timeline runs once through its frames, from the first, to the one that stops it.
    std::string frames;
    for (const std::string& line : r.trace)
      if (line.rfind("T", 0) == 0) frames += line + " ";
    EXPECT_EQ(frames, "T1 T2 T3 T4 T5 T6 T7 T8 ") << r.name << log;
    // The probe's frame from which on the display is gone and the target shown, to the end.
    int frame = 0, shownFrom = 0;
    for (const std::string& line : r.trace) {
      if (line.rfind("d=", 0) != 0) continue;
      ++frame;
      if (line != "d=false v=true")
        shownFrom = 0;
      else if (shownFrom == 0)
        shownFrom = frame;
    }
    EXPECT_GT(shownFrom, 0) << r.name << ": the target is not shown at the end" << log;
    EXPECT_LE(shownFrom, kLeftArrivalFrames + kLeftExitFrames + 12) << r.name << log;
    EXPECT_EQ(r.pixels.size(), 3u) << r.name;
    for (uint32_t pixel : r.pixels) EXPECT_EQ(pixel, 0xFF0000u) << r.name << ": " << playertest::ColourHex(pixel);
  }
}

}  // namespace

// A target whose script sends the built movie's own timeline to a frame of its own, through
// `_level0` or an unlocked `_root`, once as it arrives or on every frame, before the handover and
// after it: back (to its first frame, or one frame back), where the frames load the target and
// show the display again and again, or on (to its last frame, to "loaderdone", one frame on),
// past the frames that take the loader away and hand over. It is asked for once, its first frame
// runs once, and it is shown by the time the loader has left, the display never back.
TEST_F(PreloaderPlayerTest, ATargetSendingTheBuiltMovieToAFrameOfItsOwnIsLoadedOnceAndStaysShown) {
  const auto everyFrame = [](const char* script) {
    return firstframe::Scripts{.clip = script, .clipEvents = firstframe::kEnterFrame};
  };
  const std::vector<LeftTarget> targets = {
      {"_level0.gotoAndStop(1) every frame", everyFrame("_level0.gotoAndStop(1);"), true},
      {"_level0.gotoAndPlay(1) every frame", everyFrame("_level0.gotoAndPlay(1);"), true},
      {"_root.gotoAndStop(1) every frame", everyFrame("_root.gotoAndStop(1);"), false},
      {"_root.gotoAndPlay(1) every frame", everyFrame("_root.gotoAndPlay(1);"), false},
      {"_level0.prevFrame() every frame", everyFrame("_level0.prevFrame();"), true},
      {"_level0.gotoAndStop(_level0._totalframes) every frame",
       everyFrame("_level0.gotoAndStop(_level0._totalframes);"), true},
      {"_level0.gotoAndStop(_level0._totalframes) once", {.frame = "_level0.gotoAndStop(_level0._totalframes);"}, true},
      {"_root.gotoAndStop(_root._totalframes) every frame", everyFrame("_root.gotoAndStop(_root._totalframes);"),
       false},
      {"_level0.gotoAndPlay(_level0._totalframes) every frame",
       everyFrame("_level0.gotoAndPlay(_level0._totalframes);"), false},
      {"_level0.gotoAndStop(\"loaderdone\") every frame", everyFrame("_level0.gotoAndStop(\"loaderdone\");"), false},
      {"_level0.nextFrame() every frame", everyFrame("_level0.nextFrame();"), true},
      {"_level0.gotoAndStop(2) every frame", everyFrame("_level0.gotoAndStop(2);"), false},
  };
  PlayLeftTargets(dir, "back", targets, kLeftArrivalFrames + kLeftExitFrames + 80);
}

// A target whose first frame takes the loader's clip away (unloads it, or moves it to a depth
// where it can be removed and removes it, by its name or as one of the clips a walk over _level0
// reaches, the watcher with it), moves it out of the depth the exit frames remove it from, or
// moves its own clip into that depth or the watcher's (the unnamed clip beneath it) is shown all
// the same once it has arrived, and the display goes.
TEST_F(PreloaderPlayerTest, ATargetTakingTheLoaderAwayIsShown) {
  const std::vector<LeftTarget> targets = {
      {"_level0.ldr.unloadMovie()", {.frame = "_level0.ldr.unloadMovie();"}, true},
      {"unloadMovie(_level0.ldr) from a clip", {.clip = "unloadMovie(_level0.ldr);"}, true},
      {"_level0.ldr swapped to depth 5000 and removed",
       {.sprite = "_level0.ldr.swapDepths(5000); _level0.ldr.removeMovieClip();"},
       true},
      {"_level0.ldr swapped to depth 5000", {.sprite = "_level0.ldr.swapDepths(5000);"}, true},
      {"_level0.ldr swapped with _level0.ptgt", {.frame = "_level0.ldr.swapDepths(_level0.ptgt);"}, true},
      {"_level0.ldr swapped to depth 5000 and _level0.ptgt into its depth",
       {.sprite = "var d = _level0.ldr.getDepth(); _level0.ldr.swapDepths(5000); _level0.ptgt.swapDepths(d);"},
       true},
      {"_level0.ldr removed and _level0.ptgt into its depth",
       {.sprite = "var d = _level0.ldr.getDepth(); _level0.ldr.swapDepths(5000); _level0.ldr.removeMovieClip(); "
                  "_level0.ptgt.swapDepths(d);"},
       true},
      {"_level0.ptgt swapped with the clip beneath it",
       {.frame = "_level0.ptgt.swapDepths(_level0.ptgt.getDepth() - 1);"},
       true},
      // The walk passes over the probe too, which stands above the built movie's own clips.
      {"each clip of _level0 but its own swapped to depth 5000 and removed",
       {.frame = "for (k in _level0) { if (_level0[k] != this && _level0[k].getDepth() < -16000) { "
                 "_level0[k].swapDepths(5000); _level0[k].removeMovieClip(); } }"},
       true},
  };
  PlayLeftTargets(dir, "away", targets, kLeftArrivalFrames + kLeftExitFrames + 40);
}

// A target whose script, on every frame, swaps the loader's clip with the target's and plays the
// built movie's timeline takes the handover away: the built movie plays itself through the frames
// that remove the loader's depth, and the target's clip with it. One whose script walks over the
// clips of _level0 and unloads or removes each reaches its own clip too. Where such a target is not
// shown at the end, its build has said so, in words of what the visitor sees. One that swaps its
// own clips (under `_level0`, which loaded lie inside the clip that holds it, none of the built
// movie's) is shown, as alone, unwarned.
TEST_F(PreloaderPlayerTest, ATargetTakingTheHandoverOrItsOwnClipIsShownOrWarned) {
  struct Case {
    const char* name;
    firstframe::Scripts scripts;
    bool reaches = true;  // its script may reach the built movie's clips
    const char* said = "the visitor sees the loader and then a white stage";
  };
  const char* const ownClips = "this.createEmptyMovieClip('menu', 1); this.createEmptyMovieClip('game', 2);";
  // A walk over _level0 that unloads or removes each clip it reaches takes the target's own clip.
  const char* walkedAway = "the visitor sees the loader go as the target arrives and then an empty stage";
  const Case cases[] = {
      {"a clip's enterFrame swaps _level0.ldr with _level0.ptgt and plays _level0",
       {.clip = "_level0.ldr.swapDepths(_level0.ptgt); _level0.play();", .clipEvents = firstframe::kEnterFrame}},
      {"the frame's onEnterFrame swaps _level0.ldr with _level0.ptgt and plays _level0",
       {.frame = "this.onEnterFrame = function () { _level0.ldr.swapDepths(_level0.ptgt); _level0.play(); };"}},
      {"a clip's enterFrame swaps _level0.menu with _level0.game and plays _level0",
       {.frame = ownClips,
        .clip = "_level0.menu.swapDepths(_level0.game); _level0.play();",
        .clipEvents = firstframe::kEnterFrame},
       false},
      {"the frame's onEnterFrame swaps _level0.menu with _level0.game and plays _level0",
       {.frame = std::string(ownClips) +
                 " this.onEnterFrame = function () { _level0.menu.swapDepths(_level0.game); _level0.play(); };"},
       false},
      {"the frame unloads each clip of _level0",
       {.frame = "for (k in _level0) _level0[k].unloadMovie();"},
       true,
       walkedAway},
      {"a clip's first frame removes each clip of _level0",
       {.sprite = "for (k in _level0) { _level0[k].swapDepths(5000); _level0[k].removeMovieClip(); }"},
       true,
       walkedAway},
  };
  const projecttest::RunTimeMode& mode = projecttest::kRunTimeModes[0];
  std::vector<playertest::Movie> movies;
  std::vector<playertest::Capture> captures;
  std::vector<bool> warned;
  for (size_t c = 0; c < std::size(cases); ++c) {
    const std::string target = "taken" + std::to_string(c) + ".swf";
    ASSERT_NO_FATAL_FAILURE(WriteScriptTarget(dir.Native(target), 6, {kRedStage, "stop();"}, 60000, &cases[c].scripts));
    PreloaderData project;
    ASSERT_NO_FATAL_FAILURE(SetUpRunTimeProject(project, dir.Path(target), mode));
    const std::string built = "taken" + std::to_string(c) + "-built.swf";
    PreloaderBuilder builder;
    ASSERT_TRUE(builder.Build(dir.Path(built), project, true)) << builder.GetError();
    bool said = false;
    for (const std::string& warning : builder.GetWarnings()) said |= warning.find(cases[c].said) != std::string::npos;
    warned.push_back(said);
    AddLeftMovie(dir.Native(built), dir.Native(""), std::string(cases[c].name) + ", " + mode.name, target,
                 kLeftArrivalFrames + kLeftExitFrames + 40, movies, captures);
    // The target alone, its stage taken at the end.
    movies.push_back({std::string(cases[c].name) + " alone", dir.Native(target), dir.Native(""), 40});
    captures.push_back({movies.size() - 1, {}, {{300, 20}, {100, 120}, {160, 230}}});
  }
  const playertest::PlayRun run = playertest::Play(movies, captures);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t c = 0; c < std::size(cases); ++c) {
    const playertest::MovieResult& r = run.results[2 * c];
    const playertest::MovieResult& alone = run.results[2 * c + 1];
    EXPECT_EQ(r.error, "") << r.name;
    EXPECT_EQ(alone.error, "") << alone.name;
    ASSERT_EQ(r.pixels.size(), 3u) << r.name;
    ASSERT_EQ(alone.pixels.size(), 3u) << alone.name;
    for (uint32_t pixel : alone.pixels)
      EXPECT_EQ(pixel, 0xFF0000u) << alone.name << ": " << playertest::ColourHex(pixel);
    // The probe's last line: the display gone and the target shown.
    std::string last;
    for (const std::string& line : r.trace)
      if (line.rfind("d=", 0) == 0) last = line;
    bool shown = last == "d=false v=true";
    for (uint32_t pixel : r.pixels) shown &= pixel == 0xFF0000u;
    EXPECT_TRUE(shown || warned[c]) << r.name << ": neither shown at the end nor warned\n"
                                    << playertest::TraceText(r.trace);
    if (!cases[c].reaches) {
      EXPECT_TRUE(shown) << r.name << "\n" << playertest::TraceText(r.trace);
      EXPECT_FALSE(warned[c]) << r.name << ": warned of a white stage";
    }
  }
}
