// Sound files made into SWF sound tags: MP3 frame headers read by their tables, stream blocks
// that keep pace with the SWF frames, and tones imported as DefineSound and stream sound whose
// MP3 data decodes back to the tone's pitch and length.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "host/Bundle.h"
#include "host/MediaFile.h"
#include "media/Mp3Frames.h"
#include "media/SoundTagMaker.h"
#include "tests/media/MediaTestSupport.h"

namespace {

// Builds a 32-bit MPEG audio frame header: the 11 sync bits, version at bits 19–20, layer at
// 17–18, the no-CRC bit, bitrate index at 12–15, rate index at 10–11 and padding at 9, with 0xC0
// setting the channel mode to mono. For example, Header(3, 1, 9, 0, 0) is MPEG-1 Layer III at 128
// kbit/s and 44100 Hz.
uint32_t Header(unsigned version, unsigned layer, unsigned bitrate, unsigned rate, unsigned padding) {
  return 0xFFE00000u | version << 19 | layer << 17 | 1u << 16 | bitrate << 12 | rate << 10 | padding << 9 | 0xC0u;
}

// Lengths exclude the 4-byte header. MPEG-1: 144 × 128000 / 44100 = 417 bytes, minus 4 gives 413,
// and padding adds one. MPEG-2 and 2.5 use 72 instead of 144: 72 × 64000 / 22050 = 208, minus 4
// gives 204. At 8000 Hz, 72 × 8000 / 8000 = 72, minus 4 gives 68.
TEST(Mp3Frame, DataLengthByVersionRateAndPadding) {
  struct Case {
    uint32_t header;
    int length;
  } cases[] = {
      {Header(3, 1, 9, 0, 0), 413},  // MPEG-1, 128 kbit/s, 44100 Hz
      {Header(3, 1, 9, 0, 1), 414},
      {Header(3, 1, 14, 1, 0), 956},  // 320 kbit/s, 48000 Hz
      {Header(2, 1, 8, 0, 0), 204},   // MPEG-2, 64 kbit/s, 22050 Hz
      {Header(0, 1, 4, 0, 0), 204},   // MPEG-2.5, 32 kbit/s, 11025 Hz
      {Header(0, 1, 1, 2, 0), 68},    // 8 kbit/s, 8000 Hz
      // Reserved values are no frame header, and never divide by zero.
      {Header(1, 1, 9, 0, 0), -1},  // version
      {Header(3, 0, 9, 0, 0), -1},  // layer
      {Header(3, 2, 9, 0, 0), -1},  // Layer II
      {Header(3, 1, 0, 0, 0), -1},  // free bit rate
      {Header(3, 1, 15, 0, 0), -1},
      {Header(3, 1, 9, 3, 0), -1},  // sample rate
      {0x7FF00000u, -1},            // no sync
  };
  for (const Case& c : cases) EXPECT_EQ(Mp3Frame::DataLength(c.header), c.length) << std::hex << c.header;
  EXPECT_EQ(Mp3Frame::SampleRate(Header(0, 1, 4, 0, 0)), 11025u);
  // MPEG-2 and 2.5 Layer III frames hold 576 samples, and MPEG-1 frames hold 1152.
  EXPECT_EQ(Mp3Frame::SamplesPerFrame(Header(2, 1, 8, 0, 0)), 576u);
  EXPECT_EQ(Mp3Frame::SamplesPerFrame(Header(3, 1, 9, 0, 0)), 1152u);
}

// Writes the most significant byte first, the order a header has in the stream.
void PutHeader(std::vector<uint8_t>& out, uint32_t h) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(h >> shift));
}

TEST(Mp3Frame, SkipsLeadingBytesAndReservedHeadersAndSplitsFrames) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  // A header with version value 1 has the sync bits, so Read has to reject it on its fields rather
  // than on the missing sync.
  PutHeader(bytes, Header(1, 1, 9, 0, 0));  // reserved: skipped as no sync
  const size_t first = bytes.size();
  PutHeader(bytes, Header(3, 1, 9, 0, 0));
  bytes.insert(bytes.end(), 413, 0x11);
  PutHeader(bytes, Header(3, 1, 9, 0, 1));
  bytes.insert(bytes.end(), 414, 0x22);

  Mp3Frame frame;
  size_t offset = 0;
  ASSERT_TRUE(frame.Read(bytes.data(), bytes.size(), offset));
  // The offset comes back at the accepted header, 7 bytes in, after the 3 leading bytes and the 4
  // of the reserved header.
  EXPECT_EQ(offset, first);
  EXPECT_EQ(frame.header, Header(3, 1, 9, 0, 0));
  ASSERT_EQ(frame.data.size(), 413u);
  EXPECT_EQ(frame.data.front(), 0x11);  // the data after its own header

  std::vector<Mp3Frame> frames;
  EXPECT_TRUE(SplitMp3Frames(frames, bytes.data(), bytes.size()));
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].data.size(), 414u);
  EXPECT_EQ(frames[1].data.back(), 0x22);

  // A frame cut short is not taken; the frames before it are kept.
  frames.clear();
  // Cutting one byte leaves the second frame short of its 414 data bytes.
  EXPECT_FALSE(SplitMp3Frames(frames, bytes.data(), bytes.size() - 1));
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_FALSE(frame.Read(bytes.data(), 3, offset));
}

// Each block sends as many whole MP3 frames as fit the samples due by its SWF frame's end, and its
// seek is the samples due before the block minus those already sent. In block six, 9185 are due
// and 8640 were sent, so the seek is 545. Then 545 + 1837 = 2382 gives four frames, 2304 samples.
TEST(SoundTagMaker, StreamBlocksKeepPaceWithTheFrames) {
  // 12 fps at 22050 Hz: 1837 samples a SWF frame, MP3 frames of 576.
  const std::vector<std::vector<uint8_t>> frames(40, std::vector<uint8_t>{0xAB});
  const auto blocks = SoundTagMaker::MakeStreamBlocks(frames, 576, 1837);
  const uint16_t counts[] = {1728, 1728, 1728, 1728, 1728, 2304};
  const int16_t seeks[] = {0, 109, 218, 327, 436, 545};
  ASSERT_GE(blocks.size(), 6u);
  uint64_t total = 0;
  size_t frameBytes = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const SwfBytes& d = blocks[i]->data;
    ASSERT_GE(d.size(), 4u);
    // The sample count is an unsigned little-endian 16-bit value, and the seek is signed.
    const uint16_t count = static_cast<uint16_t>(d[0] | d[1] << 8);
    const auto seek = static_cast<int16_t>(d[2] | d[3] << 8);
    if (i < 6) {
      EXPECT_EQ(count, counts[i]) << i;
      EXPECT_EQ(seek, seeks[i]) << i;
    }
    // Each MP3 frame here is a single byte, so the data length equals the number of frames in the
    // block.
    EXPECT_EQ(d.size() - 4, count / 576u) << i;
    // Never more than one MP3 frame behind the SWF frames.
    EXPECT_LT(seek, 576) << i;
    total += count;
    frameBytes += d.size() - 4;
  }
  EXPECT_EQ(total, 40u * 576);
  EXPECT_EQ(frameBytes, 40u);
  // 40 × 576 = 23040 samples, and 23040 / 1837 ≈ 12.5, so 13 blocks are needed.
  EXPECT_EQ(blocks.size(), 13u);  // 40 x 576 samples need 12.5 SWF frames
}

std::string WriteTone(const std::string& path, uint32_t rate, uint32_t channels, double seconds) {
  return mediatest::WriteWav(path, rate, channels, mediatest::Tone440(rate, channels, seconds, 12000));
}

// Sign changes a second in the middle of the first channel.
double CrossingsPerSecond(const host::av::DecodedSound& sound) {
  // Only the middle three fifths are counted, so the encoder's leading silence and the tail do not
  // lower the rate.
  const uint64_t from = sound.Frames() / 5, to = sound.Frames() - sound.Frames() / 5;
  int crossings = 0, previous = 0;
  for (uint64_t i = from; i < to; ++i) {
    const int v = sound.samples[i * sound.channels];
    // Values within ±1000 of zero take no sign, and the last nonzero sign is kept, so noise around
    // zero adds no crossings. A 440 Hz tone changes sign 880 times a second.
    const int sign = v > 1000 ? 1 : v < -1000 ? -1 : 0;
    if (sign != 0 && previous != 0 && sign != previous) ++crossings;
    if (sign != 0) previous = sign;
  }
  return crossings * static_cast<double>(sound.rate) / static_cast<double>(to - from);
}

// The checks use EXPECT, so a failed write or decode still returns an empty sound, and the
// callers' checks then fail on it.
host::av::DecodedSound DecodeMp3(const mediatest::ScratchDir& dir, const std::vector<uint8_t>& mp3, uint32_t rate,
                                 uint32_t channels) {
  const std::string path = dir.Path("out.mp3");
  EXPECT_TRUE(testutil::WriteFile(path, mp3));
  host::av::DecodedSound sound;
  std::string error;
  EXPECT_TRUE(host::av::DecodeSound(path, rate, channels, 0, sound, error)) << error;
  return sound;
}

struct ImportCase {
  uint32_t sourceRate;
  uint32_t sourceChannels;
  uint8_t rateCode;
  bool stereo;
  // The expected DefineSound flags byte: format in the high four bits, then rate code, 16-bit and
  // stereo bits. For example, 0x27 = MP3 (2), rate code 1, 16-bit, stereo.
  uint8_t flags;
};

class SoundImport : public ::testing::TestWithParam<ImportCase> {};

TEST_P(SoundImport, DefineSoundDecodesToTheTone) {
  const ImportCase c = GetParam();
  mediatest::ScratchDir dir;
  const std::string wav = WriteTone(dir.Path("tone.wav"), c.sourceRate, c.sourceChannels, 1.0);
  Mp3Encoder encoder;
  SoundTagMaker maker(encoder);
  SoundSettings settings;
  settings.rateCode = c.rateCode;
  settings.stereo = c.stereo;
  settings.kbitsPerSecond = c.rateCode == 3 ? 128 : 64;
  const auto tag = maker.MakeDefineSound(wav, settings);
  ASSERT_NE(tag, nullptr) << maker.Error();
  const uint32_t rate = SoundTagMaker::RateOfCode(c.rateCode);
  EXPECT_EQ(tag->flags, c.flags);
  EXPECT_EQ(tag->sampleCount, rate);  // sample frames of one second, stereo or not
  ASSERT_GT(tag->data.size(), 2u);
  // The two bytes ahead of the MP3 frames are the sound's seek-samples field, zero here.
  EXPECT_EQ(tag->data[0], 0);
  EXPECT_EQ(tag->data[1], 0);
  const std::vector<uint8_t> mp3(tag->data.begin() + 2, tag->data.end());
  const auto decoded = DecodeMp3(dir, mp3, rate, c.stereo ? 2 : 1);
  EXPECT_EQ(decoded.sourceRate, rate);
  EXPECT_EQ(decoded.sourceChannels, c.stereo ? 2u : 1u);
  // One second plus the encoder's delay and its last frame.
  EXPECT_GE(decoded.Frames(), rate);
  EXPECT_LE(decoded.Frames(), rate + 1105 + 2 * 1152);
  EXPECT_NEAR(CrossingsPerSecond(decoded), 880.0, 12.0);
}

// The cases resample both up and down and change channels both ways: mono 8000 Hz imported as
// stereo, and stereo 48000 Hz imported as mono.
INSTANTIATE_TEST_SUITE_P(RatesAndChannels, SoundImport,
                         ::testing::Values(ImportCase{44100, 1, 2, false, 0x2A}, ImportCase{44100, 2, 3, true, 0x2F},
                                           ImportCase{8000, 1, 1, true, 0x27}, ImportCase{48000, 2, 2, false, 0x2A}));

TEST(SoundImport, StreamSoundBlocksHoldTheWholeSound) {
  mediatest::ScratchDir dir;
  const std::string wav = WriteTone(dir.Path("tone.wav"), 22050, 1, 1.0);
  Mp3Encoder encoder;
  SoundTagMaker maker(encoder);
  SoundSettings settings;
  settings.rateCode = 2;
  settings.kbitsPerSecond = 64;
  std::vector<std::unique_ptr<SoundStreamBlockTag>> blocks;
  const auto head = maker.MakeSoundStreamHead(wav, settings, blocks);
  ASSERT_NE(head, nullptr) << maker.Error();
  // 0x2A is MP3, rate code 2, 16-bit, mono. The 1837 samples per frame are 22050 samples over 12
  // frames a second, cut to a whole sample.
  EXPECT_EQ(head->streamByte, 0x2A);
  EXPECT_EQ(head->playbackByte, 0x2A);
  EXPECT_EQ(head->sampleCount, 1837);
  // This is the two-byte latency seek that an MP3 stream head carries, zero here.
  EXPECT_EQ(head->trailing, (std::vector<uint8_t>{0, 0}));
  std::vector<uint8_t> mp3;
  uint64_t samples = 0;
  for (const auto& block : blocks) {
    // Bytes 0–1 of a block count its samples, bytes 2–3 are the seek, and the MP3 frames start at
    // byte 4.
    samples += static_cast<uint64_t>(block->data[0] | block->data[1] << 8);
    mp3.insert(mp3.end(), block->data.begin() + 4, block->data.end());
  }
  std::vector<Mp3Frame> frames;
  ASSERT_TRUE(SplitMp3Frames(frames, mp3.data(), mp3.size()));
  // Frames at 22050 Hz are MPEG-2, so each holds 576 samples.
  EXPECT_EQ(samples, frames.size() * 576);
  EXPECT_GE(samples, 22050u);
  EXPECT_NEAR(static_cast<double>(blocks.size()), samples / 1837.0, 1.0);
  const auto decoded = DecodeMp3(dir, mp3, 22050, 1);
  EXPECT_EQ(decoded.Frames(), samples);
  EXPECT_NEAR(CrossingsPerSecond(decoded), 880.0, 12.0);
}

TEST(SoundImport, RefusesWhatTheTagsCannotHold) {
  mediatest::ScratchDir dir;
  const std::string wav = WriteTone(dir.Path("tone.wav"), 22050, 1, 0.2);
  Mp3Encoder encoder;
  SoundTagMaker maker(encoder);
  std::vector<std::unique_ptr<SoundStreamBlockTag>> blocks;
  SoundSettings settings;
  settings.rateCode = 0;  // MP3 has no 5.5 kHz
  EXPECT_EQ(maker.MakeDefineSound(wav, settings), nullptr);
  EXPECT_FALSE(maker.Error().empty());
  settings.rateCode = 2;
  // Without a frame rate there is no number of samples per SWF frame to pace the blocks by.
  settings.frameRate = 0;
  EXPECT_EQ(maker.MakeSoundStreamHead(wav, settings, blocks), nullptr);
  EXPECT_FALSE(maker.Error().empty());
  settings.frameRate = 12;
  settings.formatChoice = 5;
  EXPECT_EQ(maker.MakeDefineSound(wav, settings), nullptr);
  settings.formatChoice = 2;
  EXPECT_EQ(maker.MakeDefineSound(dir.Path("missing.wav"), settings), nullptr);
  EXPECT_FALSE(maker.Error().empty());
  // Formats other than MP3 carry their fields and no sound.
  settings.formatChoice = 4;
  const auto other = maker.MakeDefineSound(wav, settings);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->flags >> 4, 6);
  EXPECT_EQ(other->data.size(), 0u);
}

TEST(SoundImport, MissingEncoderBundleIsAClearError) {
  mediatest::ScratchDir dir;
  const std::string wav = WriteTone(dir.Path("tone.wav"), 22050, 1, 0.2);
  // The bundle's Resources folder exists but holds no encoder bundle, so loading the encoder fails
  // rather than finding the folder missing.
  std::filesystem::create_directories(dir.Path("Plenwick.app/Resources"));
  host::bundle::SetBundlePathForTesting(dir.Path("Plenwick.app"));
  Mp3Encoder encoder;
  SoundTagMaker maker(encoder);
  EXPECT_EQ(maker.MakeDefineSound(wav, SoundSettings{}), nullptr);
  EXPECT_NE(maker.Error().find("lame_encU.bundle"), std::string::npos) << maker.Error();
  EXPECT_EQ(encoder.ErrorCode(), Mp3Encoder::kNotLoaded);
  // Only EXPECTs come before this line, so the bundle path is reset even when a check fails, and
  // later tests are not pointed at the scratch bundle.
  host::bundle::SetBundlePathForTesting("");
}

}  // namespace
