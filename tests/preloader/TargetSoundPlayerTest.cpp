// A sound a target loaded at run time starts on its first frame, behind a built preloader played
// in a real player (Ruffle in Chromium) with the target served slowly: the visitor hears it from
// its start, an event sound as a stream sound, in every way of loading the target, while the
// target is still held on its first frame, unseen, until the handover.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/RemovalEffect.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DoActionTag.h"
#include "swf/SimpleActions.h"
#include "swf/SoundTags.h"
#include "swf/SwfFileWriter.h"
#include "tests/preloader/DisplayTestSupport.h"
#include "tests/preloader/PlayerProbe.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/support/PlayerRunner.h"

namespace {

// Beside the other player tests a busy machine may need far longer than usual.
constexpr int kPlayLimitMs = 180000;

// The movies' frame rate and the sound's: 22050 Hz is 882 samples a frame, so a stream block
// holds one frame's samples exactly.
constexpr int kFps = 25;
constexpr int kRate = 22050;
constexpr int kSamplesPerFrame = kRate / kFps;
// The sound: a 440 Hz tone of 4 s (100 frames), uncompressed, 16-bit mono, at 9000 of 32767.
constexpr int kSoundFrames = 100;
constexpr double kSoundSeconds = static_cast<double>(kSoundFrames) / kFps;
constexpr double kAmplitude = 9000;
// Silent frames after the tone's last block, the last of them stopping the target. Stopping a
// timeline stops its stream sound, and the player lets a timeline run ahead of its stream by as
// much as the output it has yet to mix (on a busy machine a few frames; a second or more and it
// starts the stream again from the timeline's frame): a stop on the frame of the last block would
// cut the tone's end, which the visitor hears whole.
constexpr int kTailFrames = kFps;

// The tone's samples from `first` on, `count` of them, as 16-bit little-endian bytes.
std::vector<uint8_t> ToneBytes(int first, int count, double hertz = 440) {
  std::vector<uint8_t> bytes;
  for (int i = first; i < first + count; ++i) {
    const double angle = 2 * 3.14159265358979323846 * hertz * i / kRate;
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::lround(kAmplitude * std::sin(angle))));
    bytes.push_back(static_cast<uint8_t>(v));
    bytes.push_back(static_cast<uint8_t>(v >> 8));
  }
  return bytes;
}

// Format 3 (uncompressed, little-endian), 22 kHz, 16-bit, mono.
constexpr uint8_t kToneFormat = (3 << 4) | (2 << 2) | (1 << 1);

std::unique_ptr<DoActionTag> Trace(const std::wstring& text, bool stop) {
  auto actions = std::make_unique<DoActionTag>();
  actions->AddAction(std::make_unique<ActionPush>(WideString(text)));
  actions->AddAction(std::make_unique<ActionTrace>());
  if (stop) actions->AddAction(std::make_unique<ActionStop>());
  return actions;
}

// The tones a target's first frame starts, each at its pitch (0: none): an event sound
// (DefineSound and StartSound) and the timeline's stream sound (a block a frame).
struct Tones {
  double eventHertz = 0;
  double streamHertz = 0;
};

// A target of kSoundFrames frames of sound and kTailFrames after them, tracing "T1" and "T2" on
// its first two and stopping on its last, whose first frame starts the tones. Each tone makes it
// about 180 KB.
void WriteSoundTarget(const std::string& path, const Tones& tones) {
  SwfFileWriter writer;
  writer.SetMovieParameters(6400, 4800, static_cast<float>(kFps), 6);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  if (tones.eventHertz != 0) {
    auto sound = std::make_unique<DefineSoundTag>();
    sound->SetCharacterId(1);
    sound->flags = kToneFormat;
    sound->sampleCount = kSoundFrames * kSamplesPerFrame;
    sound->data = SwfBytes(ToneBytes(0, kSoundFrames * kSamplesPerFrame, tones.eventHertz));
    writer.AddTag(std::move(sound));
  }
  if (tones.streamHertz != 0) {
    auto head = std::make_unique<SoundStreamHead2Tag>();
    head->playbackByte = kToneFormat & 0x0F;
    head->streamByte = kToneFormat;
    head->sampleCount = kSamplesPerFrame;
    writer.AddTag(std::move(head));
  }
  if (tones.eventHertz != 0) {
    auto start = std::make_unique<StartSoundTag>();
    start->soundId = 1;
    writer.AddTag(std::move(start));
  }
  constexpr int kFrames = kSoundFrames + kTailFrames;
  for (int f = 1; f <= kFrames; ++f) {
    if (tones.streamHertz != 0 && f <= kSoundFrames) {
      auto block = std::make_unique<SoundStreamBlockTag>();
      block->data = SwfBytes(ToneBytes((f - 1) * kSamplesPerFrame, kSamplesPerFrame, tones.streamHertz));
      writer.AddTag(std::move(block));
    }
    if (f <= 2 || f == kFrames) writer.AddTag(Trace(L"T" + std::to_wstring(f), f == kFrames));
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
}

// A project that loads the target in the way given, at the tones' frame rate on a stage of
// 320 x 240, behind the shipped classic bar, its loader leaving by the removal effect named over
// 2 s.
void SetUpSoundProject(PreloaderData& project, const WideString& target, TargetType type, bool lockRoot,
                       const wchar_t* effectName) {
  project.SetTargetUrl(target);
  project.SetTargetType(type);
  project.SetLockRoot(lockRoot);
  project.SetTargetFps(static_cast<float>(kFps));
  ASSERT_TRUE(project.SetTargetWidth(320));
  ASSERT_TRUE(project.SetTargetHeight(240));
  RemovalEffect* effect = project.GetRemovalEffectLibrary().FindByName(effectName);
  ASSERT_NE(effect, nullptr);
  effect->SetDuration(2000);
  project.SetRemovalEffect(effect);
  ASSERT_NE(displaytest::ShowDisplay(project, displaytest::Shipped("Bars/classic-bar.swf")), nullptr);
}

// A target whose first frame starts a 4 s tone, arriving over 30 frames behind a preloader that
// shows a bar and fades out over 2 s, in each way of loading it. The target is held on its
// first frame until the handover (its second frame runs only after the loader has gone), and
// its tone is heard whole, from its first block to its last, at its pitch, each kind with its
// frame. An event sound plays from the target's arrival, when its first frame runs: the player
// can neither hold it nor start it again, so heard from then it is heard from its start, while
// the loader leaves. A stream sound goes with its timeline: held on the first frame, it is
// heard from the second, after the handover; the player stops it with the hold in the moment
// the first frame starts it, and goes on from the block of the frame it plays next, so of the
// first frame's block (1/25 s) nothing is heard.
TEST(TargetSoundPlayerTest, ASoundTheTargetStartsOnItsFirstFrameIsHeardFromItsStart) {
  ASSERT_EQ(playertest::PlayerUnavailableReason(), "");
  projecttest::ScratchDir dir;
  struct Kind {
    const char* name;
    Tones tones;
    const char* file;
    const char* heardFrom;  // the trace of the frame the tone is heard with
  };
  const Kind kinds[] = {{"event sound", {.eventHertz = 440}, "event.swf", "T1"},
                        {"stream sound", {.streamHertz = 440}, "stream.swf", "T2"}};
  constexpr int kArrivalFrames = 30;
  // "l" tells whether the loader is on the stage; the first frame it is not is the handover's.
  const std::string probe = "trace(\"f=\" + _root._currentframe + \" l=\" + (typeof(_root.ldr) == \"movieclip\"));";
  std::vector<playertest::Movie> movies;
  std::vector<const Kind*> kindOf;
  int n = 0;
  for (const Kind& k : kinds) {
    ASSERT_NO_FATAL_FAILURE(WriteSoundTarget(dir.Native(k.file), k.tones));
    for (const projecttest::RunTimeMode& m : projecttest::kRunTimeModes) {
      PreloaderData project;
      ASSERT_NO_FATAL_FAILURE(SetUpSoundProject(project, dir.Path(k.file), m.type, m.lockRoot, L"Fade Out"));
      project.SetBackgroundColor(0xFFFFFF);
      PreloaderDisplay* display = project.GetDisplay();
      display->SetAlignToDoc(false);
      ASSERT_TRUE(display->SetWidth(200));
      ASSERT_TRUE(display->SetHeight(20));
      ASSERT_TRUE(display->SetX(60));
      ASSERT_TRUE(display->SetY(110));
      const std::string name = "sound" + std::to_string(n++) + ".swf";
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path(name), project, true)) << builder.GetError();
      EXPECT_TRUE(builder.GetWarnings().empty()) << m.name << ": " << builder.GetWarnings()[0];
      playerprobe::AddProbe(dir.Native(name), probe);
      // The arrival, the loader's exit and the whole tone after the handover.
      playertest::Movie movie{std::string(k.name) + ", " + m.name, dir.Native(name), dir.Native(""),
                              kArrivalFrames + 3 * kFps + kSoundFrames + kFps, kPlayLimitMs};
      movie.slowFile = k.file;
      movie.slowFrames = kArrivalFrames;
      movie.audio = true;
      movies.push_back(movie);
      kindOf.push_back(&k);
    }
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < run.results.size(); ++i) {
    const playertest::MovieResult& r = run.results[i];
    EXPECT_EQ(r.error, "") << r.name;
    const std::string log = "\n" + playertest::TraceText(r.trace);
    size_t handover = 0, first = 0, second = 0, heardFrom = r.trace.size();
    for (size_t t = 0; t < r.trace.size(); ++t) {
      const std::string& line = r.trace[t];
      if (handover == 0 && line.rfind("f=", 0) == 0 && line.find(" l=false") != std::string::npos) handover = t;
      if (line == "T1") first = t;
      if (line == "T2") second = t;
      if (line == kindOf[i]->heardFrom) heardFrom = t;
    }
    ASSERT_GT(handover, 0u) << r.name << log;
    EXPECT_GT(first, 0u) << r.name << log;
    EXPECT_LT(first, handover) << r.name << ": the first frame ran only at the handover" << log;
    EXPECT_GT(second, handover) << r.name << ": the second frame ran before the handover" << log;
    const playertest::AudioRecord& a = r.audio;
    ASSERT_TRUE(a.recorded) << r.name;
    ASSERT_GT(a.rate, 0) << r.name;
    ASSERT_GE(a.first, 0) << r.name << ": nothing was heard";
    ASSERT_EQ(a.traceAt.size(), r.trace.size()) << r.name;
    ASSERT_LT(heardFrom, r.trace.size()) << r.name << log;
    // Heard from the frame that starts it, within two of the player's buffers of output.
    const double start = static_cast<double>(a.first - a.traceAt[heardFrom]) / a.rate;
    EXPECT_GE(start, -0.1) << r.name << ": heard " << -start << " s before " << kindOf[i]->heardFrom;
    EXPECT_LE(start, 0.1) << r.name << ": heard only " << start << " s after " << kindOf[i]->heardFrom;
    const double heard = static_cast<double>(a.last - a.first + 1) / a.rate;
    EXPECT_NEAR(heard, kSoundSeconds, 1.0 / 12) << r.name << ": heard for " << heard << " s of " << kSoundSeconds;
    EXPECT_NEAR(static_cast<double>(a.crossings) / heard, 880.0, 20.0) << r.name;
    EXPECT_NEAR(a.peak, kAmplitude / 32767, 0.04) << r.name;
  }
}

// A target whose first frame starts an event sound and its stream sound together, behind a
// preloader that fades out over 2 s or is simply removed, in each way of loading it at run time
// and merged. The event sound plays from the target's arrival (its frame "T1"), the stream sound
// from the frame after the handover ("T2"), less its first block: they sound apart by the frames
// between less that one. Within 0.1 s of each other they are heard together, and the build says
// nothing; further apart, the build says they may be heard apart, without a figure or a remedy
// that the player does not bear out. Merged, the target's first frame comes after the loader and
// starts both at once.
TEST(TargetSoundPlayerTest, AnEventSoundAndAStreamSoundStartedTogetherAreHeardTogetherOrWarnedApart) {
  ASSERT_EQ(playertest::PlayerUnavailableReason(), "");
  projecttest::ScratchDir dir;
  constexpr int kArrivalFrames = 30;
  const std::string probe = "trace(\"f=\" + _root._currentframe);";
  struct Case {
    std::string name;
    TargetType type;
    bool lockRoot;
    const wchar_t* effect;
  };
  std::vector<Case> cases;
  for (const wchar_t* effect : {L"Fade Out", L"Remove"}) {
    for (const projecttest::RunTimeMode& m : projecttest::kRunTimeModes)
      cases.push_back({WideToUtf8(effect) + ", " + m.name, m.type, m.lockRoot, effect});
  }
  cases.push_back({"Fade Out, merge", kTargetMerge, false, L"Fade Out"});
  // The same tone at two pitches, so that together they never cancel out.
  ASSERT_NO_FATAL_FAILURE(WriteSoundTarget(dir.Native("two.swf"), {.eventHertz = 440, .streamHertz = 550}));
  std::vector<playertest::Movie> movies;
  std::vector<std::vector<std::string>> warnings;
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    PreloaderData project;
    ASSERT_NO_FATAL_FAILURE(SetUpSoundProject(project, dir.Path("two.swf"), c.type, c.lockRoot, c.effect));
    const std::string name = "two" + std::to_string(n) + ".swf";
    PreloaderBuilder builder;
    ASSERT_TRUE(builder.Build(dir.Path(name), project, true)) << builder.GetError();
    warnings.push_back(builder.GetWarnings());
    playerprobe::AddProbe(dir.Native(name), probe);
    playertest::Movie movie{c.name, dir.Native(name), dir.Native(""), kArrivalFrames + 3 * kFps + kSoundFrames + kFps,
                            kPlayLimitMs};
    if (c.type != kTargetMerge) {
      movie.slowFile = "two.swf";
      movie.slowFrames = kArrivalFrames;
    }
    movie.audio = true;
    movies.push_back(movie);
  }
  const playertest::PlayRun run = playertest::Play(movies);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());
  for (size_t i = 0; i < run.results.size(); ++i) {
    const playertest::MovieResult& r = run.results[i];
    EXPECT_EQ(r.error, "") << r.name;
    const std::string log = "\n" + playertest::TraceText(r.trace);
    size_t first = r.trace.size(), second = r.trace.size();
    int framesBetween = 0;
    for (size_t t = 0; t < r.trace.size(); ++t) {
      if (r.trace[t] == "T1") first = t;
      if (r.trace[t] == "T2") second = t;
      if (first < t && second == r.trace.size() && r.trace[t].rfind("f=", 0) == 0) ++framesBetween;
    }
    ASSERT_LT(first, r.trace.size()) << r.name << log;
    ASSERT_LT(second, r.trace.size()) << r.name << log;
    const playertest::AudioRecord& a = r.audio;
    ASSERT_TRUE(a.recorded) << r.name;
    ASSERT_GT(a.rate, 0) << r.name;
    ASSERT_GE(a.first, 0) << r.name << ": nothing was heard";
    ASSERT_EQ(a.traceAt.size(), r.trace.size()) << r.name;
    // The event sound is heard from the arrival, the stream sound (less its first block) from
    // "T2", up to its end: as the player played the frames between, the sound lasts from the one
    // to the other's end (longer where a busy machine held the stream back a moment).
    const double start = static_cast<double>(a.first - a.traceAt[first]) / a.rate;
    EXPECT_NEAR(start, 0.0, 0.1) << r.name << ": heard from " << start << " s after T1";
    const double played = static_cast<double>(a.traceAt[second] - a.traceAt[first]) / a.rate;
    const double heard = static_cast<double>(a.last - a.first + 1) / a.rate;
    const double expected = std::max(kSoundSeconds, played + kSoundSeconds - 1.0 / kFps);
    EXPECT_GE(heard, expected - 0.1) << r.name << ": heard for " << heard << " s, T1 to T2 played in " << played
                                     << " s";
    EXPECT_LE(heard, expected + 0.5) << r.name << ": heard for " << heard << " s, T1 to T2 played in " << played
                                     << " s";
    // Apart at the movie's frame rate by the frames between, less the stream's first block.
    const double apart = (framesBetween - 1.0) / kFps;
    if (warnings[i].empty()) {
      EXPECT_LE(apart, 0.1) << r.name << ": " << framesBetween << " frames from T1 to T2, and no warning" << log;
    } else {
      ASSERT_EQ(warnings[i].size(), 1u) << r.name << ": " << warnings[i][0];
      EXPECT_GT(apart, 0.1) << r.name << ": " << warnings[i][0];
      EXPECT_NE(warnings[i][0].find("may be heard apart"), std::string::npos) << r.name << ": " << warnings[i][0];
      // No figure and no remedy: how far apart a player sets them is not the frames' count (a
      // run heard them nearer, another together), and neither another removal effect nor a merge
      // keeps them together every time.
      EXPECT_EQ(warnings[i][0].find(" s "), std::string::npos) << r.name << ": " << warnings[i][0];
      EXPECT_EQ(warnings[i][0].find("merge"), std::string::npos) << r.name << ": " << warnings[i][0];
      EXPECT_EQ(warnings[i][0].find("\"Remove\""), std::string::npos) << r.name << ": " << warnings[i][0];
    }
  }
}

}  // namespace
