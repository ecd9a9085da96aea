// Imported sounds in the real player: tones made by the test become DefineSound tags of MP3
// data, and a script in the movie attaches each one to a Sound object and traces its
// duration, which must match the tone's length within one SWF frame. A tone imported as the
// stream sound of a timeline is heard: the player's output holds the tone's pitch for the
// tone's length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/SoundTagMaker.h"
#include "swf/AssetTags.h"
#include "swf/DisplayListTags.h"
#include "swf/SoundTags.h"
#include "swf/SwfFileWriter.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/support/PlayerRunner.h"

namespace {

std::string WriteToneWav(const std::string& path, uint32_t rate, uint32_t channels, double seconds) {
  return mediatest::WriteWav(path, rate, channels, mediatest::Tone440(rate, channels, seconds, 9000));
}

// Push of strings and 32-bit integers.
void Push(std::vector<uint8_t>& a, const std::vector<std::string>& strings, const std::vector<int32_t>& ints = {}) {
  std::vector<uint8_t> payload;
  for (const std::string& s : strings) {
    payload.push_back(0);
    payload.insert(payload.end(), s.begin(), s.end());
    payload.push_back(0);
  }
  for (int32_t v : ints) {
    payload.push_back(7);
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  a.push_back(0x96);
  a.push_back(static_cast<uint8_t>(payload.size()));
  a.push_back(static_cast<uint8_t>(payload.size() >> 8));
  a.insert(a.end(), payload.begin(), payload.end());
}

// s = new Sound(); s.attachSound(name); trace(name + " " + s.duration);
std::vector<uint8_t> TraceDuration(const std::string& name) {
  std::vector<uint8_t> a;
  Push(a, {"s"}, {0});
  Push(a, {"Sound"});
  a.push_back(0x40);  // NewObject
  a.push_back(0x1D);  // SetVariable
  Push(a, {name}, {1});
  Push(a, {"s"});
  a.push_back(0x1C);  // GetVariable
  Push(a, {"attachSound"});
  a.push_back(0x52);  // CallMethod
  a.push_back(0x17);  // Pop
  Push(a, {name + " "});
  Push(a, {"s"});
  a.push_back(0x1C);
  Push(a, {"duration"});
  a.push_back(0x4E);  // GetMember
  a.push_back(0x47);  // Add2
  a.push_back(0x26);  // Trace
  return a;
}

// The settings of an imported sound at a rate code, mono or stereo.
SoundSettings SettingsFor(uint8_t rateCode, bool stereo) {
  SoundSettings settings;
  settings.rateCode = rateCode;
  settings.stereo = stereo;
  settings.kbitsPerSecond = rateCode == 3 ? 128 : 48;
  return settings;
}

// The tones the stream and event sound tests play: MP3 at three of the player's rates, mono and
// stereo.
struct Tone {
  const char* name;
  uint32_t sourceRate;
  uint32_t sourceChannels;
  double seconds;
  uint8_t rateCode;
  bool stereo;
};
const Tone kTones[] = {
    {"mono22", 44100, 1, 1.0, 2, false},
    {"stereo44", 48000, 2, 1.5, 3, true},
    {"mono11", 8000, 1, 1.25, 1, false},
};

// A DoAction that traces "started".
std::unique_ptr<RawTag> StartedTrace() {
  std::vector<uint8_t> actions;
  Push(actions, {"started"});
  actions.push_back(0x26);  // Trace
  actions.push_back(0);
  return std::make_unique<RawTag>(12, std::move(actions));
}

// A DoAction that stops the timeline.
std::unique_ptr<RawTag> StopAction() { return std::make_unique<RawTag>(12, std::vector<uint8_t>{0x07, 0}); }

// Each movie of kTones traced "started" and was heard whole: the tone's length within one frame
// of the movie (12 fps), its pitch (440 Hz crosses zero 880 times a second) and its level (9000
// of 32767). A sound the player could not decode whole, decoded at another rate or with its
// channels mixed wrongly fails one of them.
void ExpectTonesHeard(const playertest::PlayRun& run) {
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), std::size(kTones));
  for (size_t i = 0; i < std::size(kTones); ++i) {
    const playertest::MovieResult& result = run.results[i];
    const playertest::AudioRecord& a = result.audio;
    EXPECT_EQ(result.error, "") << kTones[i].name;
    EXPECT_EQ(result.trace, std::vector<std::string>{"started"}) << kTones[i].name;
    ASSERT_TRUE(a.recorded) << kTones[i].name;
    ASSERT_GT(a.rate, 0) << kTones[i].name;
    ASSERT_GE(a.first, 0) << kTones[i].name << ": nothing was heard";
    const double heard = static_cast<double>(a.last - a.first + 1) / a.rate;
    EXPECT_NEAR(heard, kTones[i].seconds, 1.0 / 12) << kTones[i].name;
    EXPECT_NEAR(static_cast<double>(a.crossings) / heard, 880.0, 20.0) << kTones[i].name;
    EXPECT_NEAR(a.peak, 9000.0 / 32767, 0.04) << kTones[i].name;
  }
}

TEST(SoundPlayer, ImportedSoundsHaveTheirDurationInThePlayer) {
  if (std::string why = playertest::PlayerUnavailableReason(); !why.empty()) GTEST_SKIP() << why;
  const Tone tones[] = {
      {"mono22", 44100, 1, 1.0, 2, false},
      {"stereo44", 44100, 2, 1.5, 3, true},
      {"mono11", 8000, 1, 0.75, 1, false},
      {"stereo22", 48000, 2, 2.0, 2, true},
  };
  mediatest::Movie movie("sounds.swf");
  Mp3Encoder encoder;
  SoundTagMaker maker(encoder);
  auto exports = std::make_unique<ExportAssetsTag>();
  std::vector<uint8_t> actions;
  uint16_t id = 1;
  for (const Tone& t : tones) {
    const std::string wav =
        WriteToneWav(movie.dir.Path(std::string(t.name) + ".wav"), t.sourceRate, t.sourceChannels, t.seconds);
    const SoundSettings settings = SettingsFor(t.rateCode, t.stereo);
    auto tag = maker.MakeDefineSound(wav, settings);
    ASSERT_NE(tag, nullptr) << maker.Error();
    tag->SetCharacterId(id);
    ASSERT_GT(movie.writer.AddTag(std::move(tag)), 0u);
    exports->AddAsset(std::make_unique<SwfAssetEntry>(id, host::text::Utf8ToWide(t.name)), -1);
    const auto script = TraceDuration(t.name);
    actions.insert(actions.end(), script.begin(), script.end());
    ++id;
  }
  actions.push_back(0);
  ASSERT_GT(movie.writer.AddTag(std::move(exports)), 0u);
  ASSERT_GT(movie.writer.AddTag(std::make_unique<RawTag>(12, std::move(actions))), 0u);
  movie.writer.AddTag(std::make_unique<ShowFrameTag>());
  movie.writer.AddTag(std::make_unique<ShowFrameTag>());
  ASSERT_FALSE(movie.Close().empty());

  playertest::PlayRun run = playertest::Play({playertest::Movie{"sounds", movie.path, {}, 2}}, 1);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), 1u);
  const playertest::MovieResult& result = run.results[0];
  EXPECT_EQ(result.error, "");
  ASSERT_EQ(result.trace.size(), std::size(tones)) << ::testing::PrintToString(result.trace);
  for (size_t i = 0; i < std::size(tones); ++i) {
    const std::string prefix = std::string(tones[i].name) + " ";
    ASSERT_EQ(result.trace[i].rfind(prefix, 0), 0u) << result.trace[i];
    const double ms = std::strtod(result.trace[i].c_str() + prefix.size(), nullptr);
    // Within one frame of the movie (12 fps).
    EXPECT_NEAR(ms, tones[i].seconds * 1000, 1000.0 / 12) << result.trace[i];
  }
}

// A movie for each of kTones, its tags added by `fill` from the tone's WAV file (with the
// frames the movie plays); all of them played with their sound, and each tone heard whole.
void ExpectEveryToneHeard(const std::function<void(SoundTagMaker&, const Tone&, const std::string& wav,
                                                   mediatest::Movie&, int& frames)>& fill) {
  std::vector<std::unique_ptr<mediatest::Movie>> movies;
  std::vector<playertest::Movie> runs;
  Mp3Encoder encoder;
  SoundTagMaker maker(encoder);
  for (const Tone& t : kTones) {
    auto movie = std::make_unique<mediatest::Movie>((std::string(t.name) + ".swf").c_str());
    const std::string wav =
        WriteToneWav(movie->dir.Path(std::string(t.name) + ".wav"), t.sourceRate, t.sourceChannels, t.seconds);
    int frames = 1;
    ASSERT_NO_FATAL_FAILURE(fill(maker, t, wav, *movie, frames)) << t.name;
    ASSERT_FALSE(movie->Close().empty());
    // Beside the other player tests a busy machine may need far longer than usual.
    playertest::Movie run{t.name, movie->path, {}, frames, 180000};
    run.audio = true;
    runs.push_back(run);
    movies.push_back(std::move(movie));
  }
  ExpectTonesHeard(playertest::Play(runs, 1));
}

TEST(SoundPlayer, ImportedStreamSoundPlaysItsToneForItsLength) {
  if (std::string why = playertest::PlayerUnavailableReason(); !why.empty()) GTEST_SKIP() << why;
  ExpectEveryToneHeard(
      [](SoundTagMaker& maker, const Tone& t, const std::string& wav, mediatest::Movie& movie, int& frames) {
        std::vector<std::unique_ptr<SoundStreamBlockTag>> blocks;
        auto head = maker.MakeSoundStreamHead(wav, SettingsFor(t.rateCode, t.stereo), blocks);
        ASSERT_NE(head, nullptr) << maker.Error();
        ASSERT_FALSE(blocks.empty());
        ASSERT_GT(movie.writer.AddTag(std::move(head)), 0u);
        ASSERT_GT(movie.writer.AddTag(StartedTrace()), 0u);
        // One block a frame, holding the MP3 frames the samples due by that frame ask for.
        // The player holds its timeline back while the stream sound is ahead of it, and sound
        // plays in real time: what is heard is the measure here, not the frames reached.
        frames = static_cast<int>(blocks.size());
        for (auto& block : blocks) {
          ASSERT_GT(movie.writer.AddTag(std::move(block)), 0u);
          movie.writer.AddTag(std::make_unique<ShowFrameTag>());
        }
        // Then a second of frames without sound, the last stopping the timeline. Where the
        // page's clock lags the sound (a busy machine), the player runs extra frames to catch
        // up, and where the sound lags the clock it lets the timeline run a few frames ahead: a
        // timeline that went back to its first frame would start the tone again, and one that
        // left the last block's frame at once would cut the tone's end.
        for (int f = 1; f <= 12; ++f) {
          if (f == 12) {
            ASSERT_GT(movie.writer.AddTag(StopAction()), 0u);
          }
          movie.writer.AddTag(std::make_unique<ShowFrameTag>());
        }
      });
}

// An imported event sound started on the first frame is heard: the player decodes the MP3 data
// of the DefineSound whole, at its rate and channels, from its first sample on.
TEST(SoundPlayer, ImportedEventSoundPlaysItsToneForItsLength) {
  if (std::string why = playertest::PlayerUnavailableReason(); !why.empty()) GTEST_SKIP() << why;
  ExpectEveryToneHeard([](SoundTagMaker& maker, const Tone& t, const std::string& wav, mediatest::Movie& movie, int&) {
    auto sound = maker.MakeDefineSound(wav, SettingsFor(t.rateCode, t.stereo));
    ASSERT_NE(sound, nullptr) << maker.Error();
    sound->SetCharacterId(1);
    ASSERT_GT(movie.writer.AddTag(std::move(sound)), 0u);
    auto start = std::make_unique<StartSoundTag>();
    start->soundId = 1;
    ASSERT_GT(movie.writer.AddTag(std::move(start)), 0u);
    ASSERT_GT(movie.writer.AddTag(StartedTrace()), 0u);
    movie.writer.AddTag(std::make_unique<ShowFrameTag>());
  });
}

}  // namespace
