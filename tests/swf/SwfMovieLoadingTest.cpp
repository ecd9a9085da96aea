// Loading whole movies: files and memory blocks, the tag loop and its limits, the movie
// facts, and the factory's choice of classes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <typeinfo>
#include <utility>
#include <vector>

#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/SwfCompression.h"
#include "swf/SwfReader.h"
#include "swf/SwfTagFactory.h"
#include "tests/support/Corpus.h"
#include "tests/swf/MovieTestSupport.h"
#include "tests/swf/SwfTestSupport.h"

namespace {

using movietest::Bytes;
using movietest::TagList;

SwfHeader Header(uint8_t version = 6) {
  SwfHeader header;
  header.Set(0, 0, 11000, 8000, 12.0f, version);
  header.frameCount = 1;
  return header;
}

Bytes Movie(const std::vector<Bytes>& tags, uint8_t version = 6) {
  TagList list;
  SwfBitWriter w(version);
  SwfHeader header = Header(version);
  header.Write(w);
  Bytes bytes = w.GetBytes();
  for (const Bytes& t : tags) bytes.insert(bytes.end(), t.begin(), t.end());
  const auto length = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  return bytes;
}

// A short-form tag header and body.
Bytes T(int code, Bytes body = {}) {
  Bytes out = SwfTag::MakeTagHeader(code, body.size(), false);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<int> Codes(const TagList& tags) {
  std::vector<int> codes;
  for (const auto& t : tags) codes.push_back(t->TagCode());
  return codes;
}

bool IsRaw(const SwfTag& tag) { return dynamic_cast<const RawTag*>(&tag) != nullptr; }

TEST(SwfMovieLoading, MovieWithoutEndTagEndsWithOne) {
  const Bytes movie = Movie({T(9, {1, 2, 3}), T(1)});
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, true));
  EXPECT_EQ(Codes(reader.GetTags()), (std::vector<int>{9, 1, 0}));
  EXPECT_NE(dynamic_cast<EndTag*>(reader.GetTags().back().get()), nullptr);
  EXPECT_FALSE(reader.HasCutTag());
  EXPECT_EQ(reader.GetFrameCount(), 1);
  EXPECT_EQ(reader.GetFrameWidth(), 11000);
  EXPECT_EQ(reader.GetFrameHeight(), 8000);
}

TEST(SwfMovieLoading, StopAfterOneFrameKeepsItsShowFrame) {
  const Bytes movie = Movie({T(9, {1, 2, 3}), T(1), T(43, {'a', 0}), T(1), T(0)});
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, false));
  reader.ParseTags(nullptr, 1);
  EXPECT_EQ(Codes(reader.GetTags()), (std::vector<int>{9, 1}));
}

TEST(SwfMovieLoading, FactsAndClassesFromTheFactory) {
  struct Case {
    Bytes tag;
    bool raw;
    bool isProtected, debugger, sound, privateTag;
  };
  const std::vector<Case> cases = {
      {T(24, {0, 0, 'x', 'y', 0}), false, true, false, false, false},  // Protect with a password
      {T(24), false, true, false, false, false},
      {T(58, {'p', 0}), false, false, true, false, false},
      {T(64, {0, 0, 'p', 0}), false, false, true, false, false},
      {T(15, {1, 0, 0}), false, false, false, true, false},
      {T(19, {1, 2, 3}), false, false, false, true, false},
      {T(999, {7, 7}), true, false, false, false, true},
      {T(18, {0, 0, 0, 0}), false, false, false, false, false},  // a stream head alone is not sound
      {T(77, {'<', 'x', '/', '>', 0}), true, false, false, false, false},
  };
  for (const Case& c : cases) {
    const Bytes movie = Movie({c.tag, T(0)});
    SwfReader reader;
    ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, true));
    SCOPED_TRACE(reader.GetTags()[0]->TagCode());
    EXPECT_EQ(IsRaw(*reader.GetTags()[0]), c.raw);
    EXPECT_EQ(reader.IsProtected(), c.isProtected);
    EXPECT_EQ(reader.HasDebugger(), c.debugger);
    EXPECT_EQ(reader.HasSound(), c.sound);
    EXPECT_EQ(reader.HasPrivateTag(), c.privateTag);
    // Whatever the class, the tag writes back the bytes it was read from.
    EXPECT_EQ(movietest::WriteOne(*reader.GetTags()[0], 6), c.tag);
  }
}

TEST(SwfMovieLoading, UnknownAndUnreadableTagsTravelAsTheirBytes) {
  // Code 200 is unknown; the PlaceObject body is too short for its fields; the long header of
  // the unknown tag is kept as the short form it can take.
  const Bytes unknown = {0x3F, 0x32, 3, 0, 0, 0, 0xAA, 0xBB, 0xCC};
  const Bytes movie = Movie({unknown, T(4, {5}), T(1), T(0)});
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, true));
  const TagList& tags = reader.GetTags();
  ASSERT_EQ(Codes(tags), (std::vector<int>{200, 4, 1, 0}));
  EXPECT_TRUE(IsRaw(*tags[0]));
  EXPECT_EQ(movietest::WriteOne(*tags[0], 6), T(200, {0xAA, 0xBB, 0xCC}));
  EXPECT_TRUE(IsRaw(*tags[1]));
  EXPECT_EQ(movietest::WriteOne(*tags[1], 6), T(4, {5}));
}

TEST(SwfMovieLoading, LengthsBeyondTheDataEndTheLoop) {
  // A declared file length far above the data, and a tag that claims almost 4 GiB.
  Bytes movie = Movie({T(1), {0xBF, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3}});
  movie[4] = movie[5] = movie[6] = movie[7] = 0xFF;
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, true));
  ASSERT_EQ(Codes(reader.GetTags()), (std::vector<int>{1, 2, 0}));
  // The shape's body is what the data holds, kept as it is.
  EXPECT_TRUE(IsRaw(*reader.GetTags()[1]));
  EXPECT_EQ(movietest::WriteOne(*reader.GetTags()[1], 6), T(2, {1, 2, 3}));
  EXPECT_TRUE(reader.HasCutTag());
  // The next load starts without the mark.
  const Bytes whole = Movie({T(1), T(0)});
  ASSERT_TRUE(reader.LoadFromMemory(whole.data(), whole.size(), true, 0, true));
  EXPECT_FALSE(reader.HasCutTag());
}

TEST(SwfMovieLoading, DeclaredLengthShorterThanTheDataCutsIt) {
  Bytes movie = Movie({T(1), T(1), T(0)});
  const uint32_t cut = static_cast<uint32_t>(movie.size() - 4);  // the second ShowFrame and End go
  for (int i = 0; i < 4; ++i) movie[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(cut >> (8 * i));
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, true));
  EXPECT_EQ(Codes(reader.GetTags()), (std::vector<int>{1, 0}));
}

TEST(SwfMovieLoading, RefusalsGiveTheirErrors) {
  swftest::ScratchDir dir;
  SwfReader reader;
  EXPECT_FALSE(reader.LoadFileWithOptions(dir.Path("missing.swf"), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadCannotOpen);

  swftest::WriteFile(dir.Native("text.swf"), Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  EXPECT_FALSE(reader.LoadFileWithOptions(dir.Path("text.swf"), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadNotSwf);

  // A pipe is refused at once instead of waited on.
  ASSERT_EQ(::mkfifo(dir.Native("pipe.swf").c_str(), 0600), 0);
  EXPECT_FALSE(reader.LoadFileWithOptions(dir.Path("pipe.swf"), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadCannotOpen);

  const Bytes movie = Movie({T(1), T(0)});
  Bytes cws;
  ASSERT_TRUE(DeflateSwf(movie.data(), movie.size(), cws));
  EXPECT_FALSE(reader.LoadFromMemory(cws.data(), cws.size(), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadNotSwf);
  EXPECT_TRUE(reader.IsCompressed());

  // A compressed file whose zlib data is damaged, and one cut short before its header's end.
  Bytes damaged = cws;
  for (size_t i = 10; i < damaged.size(); ++i) damaged[i] ^= 0x5A;
  swftest::WriteFile(dir.Native("damaged.swf"), damaged);
  EXPECT_FALSE(reader.LoadFileWithOptions(dir.Path("damaged.swf"), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadNotSwf);
  swftest::WriteFile(dir.Native("cut.swf"), Bytes(cws.begin(), cws.begin() + 8));
  EXPECT_FALSE(reader.LoadFileWithOptions(dir.Path("cut.swf"), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadNotSwf);
}

// A compressed movie cut short anywhere in its zlib data loads as its uncompressed form cut
// where the inflated data ends: the same tags, the same loaded size below the header's length.
TEST(SwfMovieLoading, ACompressedMovieCutShortLoadsAsItsUncompressedFormCutThere) {
  swftest::ScratchDir dir;
  std::vector<Bytes> tags = {T(9, {0xFF, 0, 0})};
  for (int i = 0; i < 300; ++i) {
    tags.push_back(T(43, {'f', static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>('a' + i / 26), 0}));
    tags.push_back(T(1));
  }
  tags.push_back(T(0));
  const Bytes movie = Movie(tags);
  Bytes cws;
  ASSERT_TRUE(DeflateSwf(movie.data(), movie.size(), cws));
  int cutInside = 0;
  for (size_t keep = 12; keep + 4 < cws.size(); keep += 7) {
    SCOPED_TRACE(keep);
    swftest::WriteFile(dir.Native("cut.swf"), Bytes(cws.begin(), cws.begin() + static_cast<std::ptrdiff_t>(keep)));
    SwfReader packed;
    if (!packed.LoadFileWithOptions(dir.Path("cut.swf"), true, 0, true)) {
      // Only while what the data gives ends inside the header.
      EXPECT_EQ(packed.GetError(), kSwfReadNotSwf);
      EXPECT_EQ(cutInside, 0);
      continue;
    }
    EXPECT_TRUE(packed.IsCompressed());
    const size_t held = packed.GetLoadedSize();
    ASSERT_LT(held, movie.size());
    EXPECT_EQ(packed.GetHeader().fileLength, movie.size());
    swftest::WriteFile(dir.Native("plain.swf"),
                       Bytes(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(held)));
    SwfReader plain;
    ASSERT_TRUE(plain.LoadFileWithOptions(dir.Path("plain.swf"), true, 0, true));
    EXPECT_EQ(plain.GetLoadedSize(), held);
    EXPECT_EQ(packed.HasCutTag(), plain.HasCutTag());
    EXPECT_EQ(movietest::CompareTags(plain.GetTags(), packed.GetTags(), 6), "");
    ++cutInside;
  }
  EXPECT_GT(cutInside, 0);
  EXPECT_EQ(dir.Entries().size(), 2u);  // nothing left behind
}

TEST(SwfMovieLoading, CompressedFileGivesTheTagsOfItsUncompressedForm) {
  swftest::ScratchDir dir;
  const Bytes movie = Movie({T(9, {0xFF, 0, 0}), T(43, {'s', 't', 'a', 'r', 't', 0}), T(1), T(0)});
  Bytes cws;
  ASSERT_TRUE(DeflateSwf(movie.data(), movie.size(), cws));
  swftest::WriteFile(dir.Native("plain.swf"), movie);
  swftest::WriteFile(dir.Native("packed.swf"), cws);
  SwfReader plain;
  SwfReader packed;
  ASSERT_TRUE(plain.LoadFileWithOptions(dir.Path("plain.swf"), true, 0, true));
  ASSERT_TRUE(packed.LoadFileWithOptions(dir.Path("packed.swf"), true, 0, true));
  EXPECT_FALSE(plain.IsCompressed());
  EXPECT_TRUE(packed.IsCompressed());
  EXPECT_EQ(movietest::CompareTags(plain.GetTags(), packed.GetTags(), 6), "");
  EXPECT_EQ(dir.Entries().size(), 2u);  // nothing left behind
}

TEST(SwfMovieLoading, LightLoadingKeepsOnlyBackgroundAndLabelsAsClasses) {
  swftest::ScratchDir dir;
  const Bytes movie = Movie({T(9, {0xFF, 0, 0}), T(4, {1, 0, 1, 0, 0}), T(43, {'a', 0}), T(1), T(0)});
  swftest::WriteFile(dir.Native("m.swf"), movie);
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFile(dir.Path("m.swf")));
  const TagList& tags = reader.GetTags();
  ASSERT_EQ(Codes(tags), (std::vector<int>{9, 4, 43, 1, 0}));
  EXPECT_NE(dynamic_cast<SetBackgroundColorTag*>(tags[0].get()), nullptr);
  EXPECT_TRUE(IsRaw(*tags[1]));
  EXPECT_NE(dynamic_cast<FrameLabelTag*>(tags[2].get()), nullptr);
  EXPECT_TRUE(IsRaw(*tags[3]));
  EXPECT_EQ(reader.GetFrameCount(), 0);  // no facts
}

TEST(SwfMovieLoading, ReadNextTagGoesTagByTagAndEndsWithNull) {
  const Bytes movie = Movie({T(1), T(0)});
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(movie.data(), movie.size(), true, 0, false));
  auto first = reader.ReadNextTag();
  auto second = reader.ReadNextTag();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->TagCode(), 1);
  EXPECT_EQ(second->TagCode(), 0);
  EXPECT_EQ(reader.ReadNextTag(), nullptr);
}

// Sprites nested in sprites, `levels` deep, the innermost holding a ShowFrame: the headers
// and ids from the outside in, the ShowFrame, then every sprite's End.
Bytes NestedSprites(int levels) {
  std::vector<uint32_t> bodySizes(static_cast<size_t>(levels));
  uint32_t inner = 4;  // ShowFrame and End of the innermost sprite
  for (int i = 0; i < levels; ++i) {
    bodySizes[static_cast<size_t>(i)] = 4 + inner;
    inner = 6 + 4 + inner + (i + 1 < levels ? 2 : 0);
  }
  Bytes out;
  for (int i = levels - 1; i >= 0; --i) {
    const uint32_t body = bodySizes[static_cast<size_t>(i)] + (i + 1 < levels ? 2 : 0);
    const Bytes header = SwfTag::MakeTagHeader(39, body, true);
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), {static_cast<uint8_t>(i + 1), static_cast<uint8_t>((i + 1) >> 8), 1, 0});
  }
  out.insert(out.end(), {0x40, 0x00, 0x00, 0x00});
  for (int i = 1; i < levels; ++i) out.insert(out.end(), {0x00, 0x00});
  return out;
}

TEST(SwfMovieLoading, SpritesNestedBeyondTheLimitAreAnError) {
  const Bytes deepest = Movie({NestedSprites(kSwfMaxSpriteNesting), T(1), T(0)});
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(deepest.data(), deepest.size(), true, 0, true));
  const SwfTag* tag = reader.GetTags()[0].get();
  for (int i = 0; i < kSwfMaxSpriteNesting; ++i) {
    const auto* sprite = dynamic_cast<const DefineSpriteTag*>(tag);
    ASSERT_NE(sprite, nullptr) << i;
    tag = sprite->Children()[0].get();
  }
  EXPECT_EQ(tag->TagCode(), 1);

  const Bytes tooDeep = Movie({NestedSprites(kSwfMaxSpriteNesting + 1), T(1), T(0)});
  EXPECT_FALSE(reader.LoadFromMemory(tooDeep.data(), tooDeep.size(), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadNestedTooDeep);
  EXPECT_TRUE(reader.GetTags().empty());
  // Far deeper than any stack would take unguarded.
  const Bytes absurd = Movie({NestedSprites(100000), T(0)});
  EXPECT_FALSE(reader.LoadFromMemory(absurd.data(), absurd.size(), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadNestedTooDeep);
}

// A tag header takes two bytes of the file and its object some tens of bytes, so the tags a
// load reads are counted, sprite children included: a movie of more than kSwfMaxTagCount tags
// is refused instead of growing its memory many times over the file.
TEST(SwfMovieLoading, MoviesOfMoreTagsThanTheLimitAreRefused) {
  const Bytes showFrame = T(1);
  Bytes frames;
  frames.reserve(2 * size_t{kSwfMaxTagCount});
  for (uint32_t i = 0; i + 1 < kSwfMaxTagCount; ++i) frames.insert(frames.end(), showFrame.begin(), showFrame.end());

  // Exactly the limit, the End tag included, loads.
  Bytes atLimit = Movie({frames, T(0)});
  SwfReader reader;
  ASSERT_TRUE(reader.LoadFromMemory(atLimit.data(), atLimit.size(), true, 0, true));
  EXPECT_EQ(reader.GetTags().size(), size_t{kSwfMaxTagCount});
  EXPECT_FALSE(reader.HasTooManyTags());
  atLimit = Bytes();

  // One more at the top: refused, by the light split of a file too.
  const Bytes overAtTop = Movie({frames, showFrame, T(0)});
  EXPECT_FALSE(reader.LoadFromMemory(overAtTop.data(), overAtTop.size(), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadOutOfMemory);
  EXPECT_TRUE(reader.HasTooManyTags());
  EXPECT_TRUE(reader.GetTags().empty());
  swftest::ScratchDir dir;
  swftest::WriteFile(dir.Native("many.swf"), overAtTop);
  SwfReader light;
  EXPECT_FALSE(light.LoadFile(dir.Path("many.swf")));
  EXPECT_EQ(light.GetError(), kSwfReadOutOfMemory);
  EXPECT_TRUE(light.GetTags().empty());

  // One more inside a sprite: sprite children count too.
  Bytes sprite = {1, 0, 1, 0};
  sprite.insert(sprite.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
  frames.resize(frames.size() - 2 * 2);
  const Bytes overInSprite = Movie({frames, SwfTag::MakeTagHeader(39, sprite.size(), true), sprite, T(0)});
  EXPECT_FALSE(reader.LoadFromMemory(overInSprite.data(), overInSprite.size(), true, 0, true));
  EXPECT_EQ(reader.GetError(), kSwfReadOutOfMemory);
  EXPECT_TRUE(reader.GetTags().empty());
}

// A first frame read alone, however large, is read up to the ceiling and no further, and tells
// how far it has got as it goes: in chunks of megabytes, each of its declared total.
TEST(SwfMovieLoading, AFirstFrameReadAloneIsBoundedAndTellsHowFarItHasGot) {
  swftest::ScratchDir dir;
  constexpr size_t kLarge = size_t{12} << 20;
  Bytes large = SwfTag::MakeTagHeader(kSwfTagDefineBinaryData, kLarge, true);
  large.resize(large.size() + kLarge, 0);
  const Bytes movie = Movie({T(9, {0xFF, 0, 0}), large, T(1), T(43, {'a', 0}), T(1), T(0)});
  Bytes cws;
  ASSERT_TRUE(DeflateSwf(movie.data(), movie.size(), cws));
  swftest::WriteFile(dir.Native("packed.swf"), cws);
  const size_t head = movie.size() - 4 - 2 - 2;  // the second frame and the End follow
  for (const uint64_t ceiling : {kSwfMaxInflatedSize, uint64_t{1} << 20}) {
    SCOPED_TRACE(ceiling);
    SwfReader reader;
    std::vector<std::pair<uint64_t, uint64_t>> told;
    reader.SetLoadProgress([&](SwfReader::LoadPhase phase, uint64_t done, uint64_t total) {
      if (phase == SwfReader::LoadPhase::kReading) told.emplace_back(done, total);
    });
    ASSERT_TRUE(reader.LoadFileFirstFrame(dir.Path("packed.swf"), ceiling));
    EXPECT_TRUE(reader.IsCompressed());
    EXPECT_EQ(reader.GetHeader().fileLength, movie.size());
    const size_t taken = std::min<size_t>(head, ceiling);
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), std::make_pair(uint64_t{taken}, uint64_t{taken}));
    for (size_t i = 0; i + 1 < told.size(); ++i) {
      EXPECT_LE(told[i].first, told[i + 1].first);
      EXPECT_LE(told[i].first, told[i].second);
      EXPECT_EQ(told[i].second, std::min<uint64_t>(movie.size(), ceiling));
    }
    if (ceiling == kSwfMaxInflatedSize) {
      EXPECT_GE(told.size(), 4u);
      EXPECT_EQ(Codes(reader.GetTags()), (std::vector<int>{9, kSwfTagDefineBinaryData, 1}));
      EXPECT_FALSE(reader.HasCutTag());
    } else {
      // Cut at the ceiling, as a movie whose data ends there.
      EXPECT_EQ(Codes(reader.GetTags()), (std::vector<int>{9, kSwfTagDefineBinaryData, 0}));
      EXPECT_TRUE(reader.HasCutTag());
    }
  }
}

// A ShowFrame or End whose length says more than the data holds still ends the first frame read
// alone, kept tags or passed over, as it ends the frame of the whole movie's reading: no End is
// added after it, and the frame counts as read to its end.
TEST(SwfMovieLoading, AFrameEndWhoseLengthRunsPastTheDataEndsTheFirstFrame) {
  swftest::ScratchDir dir;
  for (const int end : {kSwfTagShowFrame, kSwfTagEnd}) {
    SCOPED_TRACE(end);
    Bytes movie = Movie({T(9, {0xFF, 0, 0}), T(end, {1, 2, 3, 4, 5, 6, 7, 8, 9})});
    movie[movie.size() - 11] = static_cast<uint8_t>((end << 6) | 48);  // says 48 bytes, holds 9
    swftest::WriteFile(dir.Native("ends.swf"), movie);
    SwfReader whole;
    ASSERT_TRUE(whole.LoadFromMemory(movie.data(), movie.size(), true, 0, false));
    whole.ParseTags(nullptr, 1);
    for (const bool keepAll : {true, false}) {
      SCOPED_TRACE(keepAll);
      SwfReader first;
      ASSERT_TRUE(first.LoadFileFirstFrame(dir.Path("ends.swf"), kSwfMaxInflatedSize,
                                           [keepAll, end](int code) { return keepAll || code != end; }));
      EXPECT_EQ(first.GetFirstFrameEnd(), SwfFirstFrameEnd::kWhole);
      if (keepAll) {
        EXPECT_EQ(Codes(first.GetTags()), Codes(whole.GetTags()));
      }
    }
  }
}

// A ShowFrame or End whose long length field says 2 GiB, with the rest of the movie after it,
// ends the first frame read alone without taking in what its length counts, kept or passed over:
// the reading takes the frame's bytes and no more.
TEST(SwfMovieLoading, AFrameEndWhoseLengthRunsOnTakesNothingAfterIt) {
  swftest::ScratchDir dir;
  constexpr size_t kRest = size_t{4} << 20;
  for (const int end : {kSwfTagShowFrame, kSwfTagEnd}) {
    SCOPED_TRACE(end);
    Bytes movie = Movie({T(9, {0xFF, 0, 0}), SwfTag::MakeTagHeader(end, uint32_t{1} << 31, true)});
    const size_t frame = movie.size();
    Bytes rest = SwfTag::MakeTagHeader(kSwfTagDefineBinaryData, kRest, true);
    rest.resize(rest.size() + kRest, 7);
    movie.insert(movie.end(), rest.begin(), rest.end());
    movie.insert(movie.end(), {0x40, 0x00, 0x00, 0x00});
    for (size_t i = 0; i < 4; ++i) movie[4 + i] = static_cast<uint8_t>(movie.size() >> (8 * i));
    swftest::WriteFile(dir.Native("runs.swf"), movie);
    for (const bool keepAll : {true, false}) {
      SCOPED_TRACE(keepAll);
      SwfReader first;
      uint64_t taken = 0;
      first.SetLoadProgress([&](SwfReader::LoadPhase, uint64_t done, uint64_t) { taken = done; });
      ASSERT_TRUE(first.LoadFileFirstFrame(dir.Path("runs.swf"), kSwfMaxInflatedSize,
                                           [keepAll, end](int code) { return keepAll || code != end; }));
      EXPECT_EQ(first.GetFirstFrameEnd(), SwfFirstFrameEnd::kWhole);
      EXPECT_EQ(taken, frame);
      EXPECT_EQ(Codes(first.GetTags()), keepAll ? (std::vector<int>{9, end}) : std::vector<int>{9});
    }
  }
}

// A file that ends inside a tag of its first frame is told as data that ends, whether the tag is
// kept or passed over.
TEST(SwfMovieLoading, AFileEndingInsideATagOfItsFirstFrameIsDataThatEnds) {
  swftest::ScratchDir dir;
  Bytes movie = Movie({T(9, {0xFF, 0, 0}), T(kSwfTagDefineBinaryData, Bytes(40, 7)), T(1), T(0)});
  movie.resize(movie.size() - 2 - 2 - 20);  // cut inside the binary data
  swftest::WriteFile(dir.Native("cut.swf"), movie);
  for (const bool keepAll : {true, false}) {
    SCOPED_TRACE(keepAll);
    SwfReader first;
    ASSERT_TRUE(first.LoadFileFirstFrame(dir.Path("cut.swf"), kSwfMaxInflatedSize,
                                         [keepAll](int code) { return keepAll || code != kSwfTagDefineBinaryData; }));
    EXPECT_EQ(first.GetFirstFrameEnd(), SwfFirstFrameEnd::kDataEnds);
  }
}

}  // namespace

// The head of a movie made by another tool, compressed or not, gives the facts its whole
// gives: the header, and the first tags as far as the head goes, byte for byte.
TEST(SwfMovieLoading, TheHeadOfACorpusMovieHoldsTheFactsOfTheWhole) {
  PLENWICK_NEED_CORPUS("");
  namespace fs = std::filesystem;
  const std::vector<fs::path> movies = corpustest::Movies();
  ASSERT_FALSE(movies.empty());
  int compared = 0;
  for (const fs::path& movie : movies) {
    SCOPED_TRACE(movie.string());
    const WideString path = Utf8ToWide(movie.string());
    SwfReader whole;
    if (!whole.LoadFileWithOptions(path, true, 0, false)) continue;
    SwfReader head;
    ASSERT_TRUE(head.LoadFileHead(path, 4096));
    EXPECT_EQ(head.GetHeader().version, whole.GetHeader().version);
    EXPECT_EQ(head.GetHeader().fileLength, whole.GetHeader().fileLength);
    EXPECT_EQ(head.GetHeader().frameCount, whole.GetHeader().frameCount);
    EXPECT_EQ(head.GetHeader().frameRate, whole.GetHeader().frameRate);
    EXPECT_EQ(head.GetHeader().GetFrameWidth(), whole.GetHeader().GetFrameWidth());
    EXPECT_EQ(head.GetHeader().GetFrameHeight(), whole.GetHeader().GetFrameHeight());
    // The tags that lie wholly in the head are the whole's first tags.
    for (int n = 0; n < 4; ++n) {
      std::unique_ptr<SwfTag> fromHead = head.ReadNextTag();
      std::unique_ptr<SwfTag> fromWhole = whole.ReadNextTag();
      if (fromHead == nullptr || fromWhole == nullptr) break;
      EXPECT_EQ(fromHead->TagCode(), fromWhole->TagCode());
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// Every movie of the corpora, compressed or not, read only as far as its first frame gives the
// first frame its whole gives: the same header, the same bytes up to the end of that frame, and
// the same tags up to its first ShowFrame (or its End), each of the same class writing the same
// bytes. A movie the whole loader refuses is refused alike.
TEST(SwfMovieLoading, TheFirstFrameOfEveryCorpusMovieReadAloneIsThatOfTheWhole) {
  PLENWICK_NEED_CORPUS("");
  namespace fs = std::filesystem;
  const std::vector<fs::path> movies = corpustest::Movies();
  ASSERT_FALSE(movies.empty());
  int compared[2] = {0, 0};  // uncompressed, compressed
  int refused = 0;
  for (const fs::path& movie : movies) {
    SCOPED_TRACE(movie.string());
    const WideString path = Utf8ToWide(movie.string());
    // The whole movie as a merge reads it, every tag parsed.
    SwfReader whole;
    const bool wholeRead = whole.LoadFileWithOptions(path, true, 0, true);
    SwfReader first;
    const bool firstRead = first.LoadFileFirstFrame(path);
    ASSERT_EQ(firstRead, wholeRead);
    if (!wholeRead) {
      EXPECT_EQ(first.GetError(), whole.GetError());
      ++refused;
      continue;
    }
    EXPECT_EQ(first.IsCompressed(), whole.IsCompressed());
    const SwfHeader& a = first.GetHeader();
    const SwfHeader& b = whole.GetHeader();
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.fileLength, b.fileLength);
    EXPECT_EQ(a.frameCount, b.frameCount);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_EQ(a.GetFrameWidth(), b.GetFrameWidth());
    EXPECT_EQ(a.GetFrameHeight(), b.GetFrameHeight());

    // The movie's bytes, held, as far as its first frame ends: the first frame read alone holds
    // its header as they do (its tags are held each by itself).
    SwfReader held;
    ASSERT_TRUE(held.LoadFileWithOptions(path, true, 0, false));
    const SwfBytes bytes = held.GetData();
    held.ParseTags(nullptr, 1);
    const SwfBytes& head = first.GetData();
    ASSERT_LE(head.size(), held.GetPosition());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_EQ(first.HasCutTag(), held.HasCutTag());

    // The whole's tags up to its first ShowFrame, or all of them where it has none.
    const TagList& all = whole.GetTags();
    size_t frameEnd = 0;
    while (frameEnd < all.size() && all[frameEnd]->TagCode() != kSwfTagShowFrame) ++frameEnd;
    frameEnd = std::min(frameEnd + 1, all.size());
    const TagList& tags = first.GetTags();
    ASSERT_EQ(tags.size(), frameEnd);
    for (size_t i = 0; i < frameEnd; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(tags[i]->TagCode(), all[i]->TagCode());
      const SwfTag& got = *tags[i];
      const SwfTag& want = *all[i];
      EXPECT_EQ(typeid(got), typeid(want));
      EXPECT_EQ(movietest::WriteOne(*tags[i], a.version), movietest::WriteOne(*all[i], b.version));
    }
    ++compared[first.IsCompressed() ? 1 : 0];
  }
  std::printf("first frames compared: %d uncompressed, %d compressed; %d refused alike\n", compared[0], compared[1],
              refused);
  EXPECT_GT(compared[0], 0);
  EXPECT_GT(compared[1], 0);
}
