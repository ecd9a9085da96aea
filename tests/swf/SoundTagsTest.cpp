/*
 * Tests the sound tags and their SoundInfo record. Format setters must replace their own bit field
 * in the packed flag byte. Reserved stream-head bits are cleared, and MP3 latency bytes must
 * survive a rewrite. Each optional-field layout must round-trip, and short or overlong bodies must
 * set the reader's overrun flag. Corpus tags must write back byte for byte, and relocation must
 * shift the ids.
 */
#include "swf/SoundTags.h"

#include <gtest/gtest.h>

#include "tests/support/Corpus.h"
#include "tests/swf/TagTestSupport.h"

namespace {

using tagtest::Bytes;
using tagtest::ReadTag;
using tagtest::WriteTag;

TEST(SoundTags, FormatSettersReplaceTheirBits) {
  DefineSoundTag sound;
  // Format sits in the top four bits and rate in bits 2–3: 6<<4 | 3<<2 = 0x6C. Setting rate 1 then
  // gives 0x64, so the old rate bits are cleared rather than ORed in.
  sound.SetFormat(6);
  sound.SetRate(3);
  EXPECT_EQ(sound.flags, 0x6C);
  sound.SetRate(1);
  EXPECT_EQ(sound.flags, 0x64);
  // Sample size is bit 1 and stereo is bit 0, so 0x64 | 0x02 | 0x01 = 0x67.
  sound.SetSampleSize(1);
  sound.SetStereo(1);
  EXPECT_EQ(sound.flags, 0x67);
  SoundStreamHeadTag head;
  head.SetFormat(2);
  head.SetStereo(1);
  head.SetStereo(0);
  EXPECT_EQ(head.streamByte, 0x20);
}

TEST(SoundTags, StreamHeadClearsTheReservedPlaybackBits) {
  SoundStreamHeadTag head;
  // Header 0x0484 is code 18 with a four-byte body. The playback byte 0xFF is written back as
  // 0x0F.
  EXPECT_FALSE(ReadTag(Bytes{0x84, 0x04, 0xFF, 0x0E, 0x40, 0x01}, head, 6).overrun);
  EXPECT_EQ(WriteTag(head, 6), (Bytes{0x84, 0x04, 0x0F, 0x0E, 0x40, 0x01}));
}

// An MP3 stream head carries its seek latency after the sample count; it survives a rewrite.
TEST(SoundTags, Mp3StreamHeadKeepsItsLatency) {
  // Header 0x0B46 is code 45 with length 6. Bytes 0x40 0x02 give 576 samples, and 0xFF40 read as
  // signed is -192.
  const Bytes input = {0x46, 0x0B, 0x0E, 0x2E, 0x40, 0x02, 0x40, 0xFF};  // SoundStreamHead2, latency -192
  SoundStreamHead2Tag head;
  const tagtest::ReadResult r = ReadTag(input, head, 8);
  EXPECT_FALSE(r.overrun);
  EXPECT_EQ(r.code, 45);
  EXPECT_EQ(head.sampleCount, 576);
  EXPECT_EQ(WriteTag(head, 8), input);
  auto copy = tagtest::RoundTrip(head, 8);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->trailing, (Bytes{0x40, 0xFF}));
}

TEST(SoundTags, SoundInfoLayouts) {
  struct Case {
    uint8_t flags;
    size_t size;
  };
  // Bits 0–3 select inPoint (4 bytes), outPoint (4), loopCount (2) and the envelope (a count byte
  // plus 8 bytes per point). With 0x2F, bit 0x20 adds no bytes: 1+4+4+2+1+16 = 28.
  for (const Case c : {Case{0x00, 1}, Case{0x01, 5}, Case{0x02, 5}, Case{0x04, 3}, Case{0x08, 2 + 16},
                       Case{0x2F, 1 + 4 + 4 + 2 + 1 + 16}}) {
    SoundInfo info;
    info.flags = c.flags;
    info.inPoint = 100;
    info.outPoint = 0x12345678;
    info.loopCount = 3;
    info.envelope = {{0, 1, 2}, {44100, 0x8000, 0}};
    SwfBitWriter w(6);
    EXPECT_EQ(info.Write(w), c.size) << int(c.flags);
    SwfReader reader(w.GetBytes(), 6);
    SoundInfo back;
    EXPECT_EQ(back.Read(reader), c.size);
    EXPECT_FALSE(reader.HasOverrun());
    SoundInfo expected;
    expected.flags = c.flags;
    // Fields whose flag is clear are neither written nor read, so the expected record keeps their
    // defaults.
    if (c.flags & 1) expected.inPoint = 100;
    if (c.flags & 2) expected.outPoint = 0x12345678;
    if (c.flags & 4) expected.loopCount = 3;
    if (c.flags & 8) expected.envelope = info.envelope;
    EXPECT_TRUE(back == expected) << int(c.flags);
  }
}

TEST(SoundTags, EnvelopeCountBeyondTheBodyIsAnError) {
  // Flags 0x08 with a count of 200 would need 1600 bytes, but only eight follow.
  SwfReader reader(Bytes{0x08, 200, 0, 0, 0, 0, 1, 0, 1, 0}, 6);
  SoundInfo info;
  info.Read(reader);
  EXPECT_TRUE(reader.HasOverrun());
  EXPECT_TRUE(info.envelope.empty());
}

TEST(SoundTags, StartSoundWithoutLoopsOrEnvelopeHasAThreeByteBody) {
  StartSoundTag start;
  start.soundId = 17;
  start.info.flags = SoundInfo::kSyncStop;
  PLENWICK_NEED_CORPUS("swf-tags");
  EXPECT_EQ(WriteTag(start, 6), tagtest::CorpusTag("start-sound/start-sound1-stop17"));
}

TEST(SoundTags, CorpusStartSoundsRoundTrip) {
  for (const char* name :
       {"start-sound/start-sound1-id18", "start-sound/start-sound1-play17", "start-sound/start-sound1-stop17"}) {
    PLENWICK_NEED_CORPUS("swf-tags");
    const Bytes input = tagtest::CorpusTag(name);
    ASSERT_FALSE(input.empty()) << name;
    StartSoundTag tag;
    EXPECT_FALSE(ReadTag(input, tag, 6).overrun) << name;
    EXPECT_EQ(WriteTag(tag, 6), input) << name;
  }
  StartSoundTag play;
  ReadTag(tagtest::CorpusTag("start-sound/start-sound1-play17"), play, 6);
  EXPECT_EQ(play.info.loopCount, 10);
  ASSERT_EQ(play.info.envelope.size(), 4u);
  EXPECT_EQ(play.info.envelope[1].position, 106398u);
  EXPECT_EQ(play.info.envelope[3].leftLevel, 16384);
}

TEST(SoundTags, CorpusDefineSound) {
  PLENWICK_NEED_CORPUS("swf-tags");
  const Bytes input = tagtest::CorpusTag("define-sound/chime");
  DefineSoundTag tag;
  EXPECT_FALSE(ReadTag(input, tag, 6).overrun);
  EXPECT_EQ(tag.GetCharacterId(), 300);
  EXPECT_EQ(tag.sampleCount, 42752u);
  EXPECT_EQ(tag.flags >> 4, 2);  // MP3
  EXPECT_EQ(tag.data.size() + 7, tagtest::BodyOf(input).size());
  EXPECT_EQ(tagtest::BodyOf(WriteTag(tag, 6)), tagtest::BodyOf(input));
}

// A DefineSound body shorter than its seven fixed bytes is an error, not 2^32 - 7 bytes.
TEST(SoundTags, ShortDefineSoundIsAnError) {
  // Lengths 0 through 6 are all short of the seven fixed bytes. The header's low byte 0x80|length
  // with 0x03 encodes code 14.
  for (uint8_t length = 0; length < 7; ++length) {
    Bytes bytes = {static_cast<uint8_t>(14 << 6 | length), 0x03};
    for (uint8_t i = 0; i < length; ++i) bytes.push_back(i);
    DefineSoundTag tag;
    const tagtest::ReadResult r = ReadTag(bytes, tag, 6);
    EXPECT_TRUE(r.overrun) << int(length);
    // Even on overrun, the reader is left at the end of the framed body.
    EXPECT_EQ(r.nextTag, bytes.size());
    EXPECT_TRUE(tag.data.empty());
    // Not held inside its body, the reader still takes nothing of what follows.
    Bytes unframed(bytes.begin() + 2, bytes.end());
    // Sixteen bytes follow the body, which a read that ignored the tag length could wrongly take
    // as sound data.
    unframed.insert(unframed.end(), 16, 0x40);
    SwfReader reader(unframed, 6);
    reader.SetCurrentTagLength(length);
    DefineSoundTag loose;
    loose.Read(reader);
    EXPECT_TRUE(reader.HasOverrun());
    EXPECT_TRUE(loose.data.empty()) << int(length);
  }
  DefineSoundTag seven;
  // Exactly seven body bytes is the smallest DefineSound that reads without overrun.
  EXPECT_FALSE(ReadTag(Bytes{0x87, 0x03, 1, 0, 0x22, 0, 0, 0, 0}, seven, 6).overrun);
}

TEST(SoundTags, StreamBlockKeepsItsBody) {
  SoundStreamBlockTag block;
  block.data = Bytes(100, 0x5A);
  auto copy = tagtest::RoundTrip(block, 6);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->data, block.data);
}

TEST(SoundTags, Relocation) {
  DefineSoundTag sound;
  sound.SetCharacterId(4);
  // The first argument shifts character ids, so id 4 becomes 14.
  sound.Relocate(10, 5, 5);
  EXPECT_EQ(sound.GetCharacterId(), 14);
  StartSoundTag start;
  start.soundId = 4;
  start.Relocate(10, 5, 5);
  EXPECT_EQ(start.soundId, 14);
  SoundStreamHeadTag head;
  head.SetCharacterId(1);
  head.Relocate(10, 0, 0);
  EXPECT_EQ(head.GetCharacterId(), 11);
  // The four-byte body carries no id, so the relocated id stays only in memory.
  EXPECT_EQ(tagtest::BodyOf(WriteTag(head, 6)).size(), 4u);  // the id is never written
}

}  // namespace
