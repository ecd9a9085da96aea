// Merged targets: the target's tags follow the "loaderdone" frame, moved past the
// preloader's ids, depths and frames; loop types; the frame count a player finds; targets that
// can't be merged fail the build.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "swf/ActionConstantPool.h"
#include "swf/ActionPush.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DisplayListTags.h"
#include "swf/DoActionTag.h"
#include "swf/OperandActions.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SwfCompression.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRecord.h"
#include "swf/SwfTagCodes.h"
#include "tests/preloader/CorpusMergeRefusals.h"
#include "tests/preloader/MovieInspector.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/preloader/ScriptNotation.h"
#include "tests/support/ActionChecker.h"
#include "tests/support/Corpus.h"

namespace {

using movieinspect::Codes;
using movieinspect::ReadPlacement;

std::unique_ptr<DoActionTag> Trace(const wchar_t* text) {
  auto actions = std::make_unique<DoActionTag>();
  actions->AddAction(std::make_unique<ActionPush>(WideString(text)));
  actions->AddAction(std::make_unique<ActionTrace>());
  return actions;
}

// A merged build's warning points to loading the target at run time, by the Document page's
// names. Loaded so, a script's _level0 is the built movie's timeline: a target whose scripts
// name it is told what keeps it the target's, as the build of the target loaded so tells it.
void ExpectLoadAtRunTimeAdvice(const std::string& warning, bool levelZero) {
  EXPECT_NE(warning.find(" Load the target at run time (Loading: \"Load it (Flash 7)\" or \"Load it\" on the Document "
                         "page) to keep their meaning."),
            std::string::npos)
      << warning;
  const std::string rootAdvice =
      " Loaded so, the target's _level0 names the built movie's timeline, not the target's: lock the target's root "
      "(the project's lock_root setting) and have its scripts use _root in place of _level0.";
  EXPECT_EQ(warning.find(rootAdvice) != std::string::npos, levelZero) << warning;
}

// A target of `frames` frames: frame 1 defines a one-frame sprite (id 1) and places it at
// depth 1, each frame traces "T<n>", the last one also jumps to frame 2 (index 1).
// `extra` tags go first; with `trailing`, a trace follows the last ShowFrame.
void WriteTarget(const std::string& path, int frames, std::vector<std::unique_ptr<SwfTag>> extra = {},
                 bool trailing = false, uint8_t version = 6) {
  SwfFileWriter writer;
  writer.SetMovieParameters(11000, 8000, 24.0f, version);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  for (auto& tag : extra) writer.AddTag(std::move(tag));
  auto sprite = std::make_unique<DefineSpriteTag>(1, 0);
  sprite->AddTag(std::make_unique<ShowFrameTag>());
  writer.AddTag(std::move(sprite));
  auto place = std::make_unique<PlaceObject2Tag>();
  place->SetCharacterId(1);
  place->depth = 1;
  writer.AddTag(std::move(place));
  for (int f = 1; f <= frames; ++f) {
    writer.AddTag(Trace((L"T" + std::to_wstring(f)).c_str()));
    if (f == frames) {
      auto jump = std::make_unique<DoActionTag>();
      jump->AddAction(std::make_unique<ActionGotoFrame>(1));
      writer.AddTag(std::move(jump));
    }
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
  if (trailing) writer.AddTag(Trace(L"after"));
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
}

std::string Script(const movieinspect::Tag& tag) {
  std::vector<scriptnotation::Action> actions;
  std::string error;
  if (!scriptnotation::Decoder(tag.body).Run(actions, error)) return "undecodable: " + error;
  return scriptnotation::Join(actions);
}

class MergeTargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.SetTargetType(kTargetMerge);
    project.SetTargetUrl(dir.Path("target.swf"));
  }
  movieinspect::Movie Build() {
    EXPECT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
    std::vector<actioncheck::MovieActionList> lists;
    std::string error;
    EXPECT_TRUE(actioncheck::CollectMovieActionLists(dir.Native("out.swf"), lists, error)) << error;
    for (const auto& list : lists) {
      const actioncheck::CheckResult check = actioncheck::CheckActionList(list.bytes);
      EXPECT_TRUE(check.Ok()) << list.where << "\n" << check.Report();
    }
    return movieinspect::ReadFile(dir.Native("out.swf"));
  }

  projecttest::ScratchDir dir;
  PreloaderData project;
  PreloaderBuilder builder;
};

TEST_F(MergeTargetTest, TargetFollowsLoaderDoneMovedPastThePreloader) {
  WriteTarget(dir.Native("target.swf"), 3, {}, false, 8);
  const movieinspect::Movie m = Build();
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.version, 8);  // at least the target's
  // FileAttributes (version 8), frame 1, the frame in which "Remove" leaves the loader
  // standing, then "loaderdone" as the target's first frame (with the flag that the target has
  // started before the target's tags), and the frame that loops back to it; the target's End
  // is left out.
  EXPECT_EQ(Codes(m.tags),
            (std::vector<int>{69, 9, 39, 26, 1, 1, 28, 43, 12, 39, 26, 12, 1, 12, 1, 12, 12, 1, 12, 1, 0}));
  EXPECT_EQ(Script(m.tags[8]),
            "Push [inline \"ldrdone\", bool true]; SetVariable; Push [int 1, inline \"ldrdone\", inline \"this\"]; "
            "GetVariable; Push [int 3, inline \"ASSetPropFlags\"]; CallFunction; Pop");
  // The header counts exactly the frames the movie holds.
  EXPECT_EQ(m.frameCount, 6);
  EXPECT_EQ(m.frameCount, movieinspect::ShowFrames(m.tags));
  EXPECT_EQ(builder.GetFirstMergedFrame(), 2);
  // Ids move by the last id + 1, depths by the last depth + 1, frames by the frames before.
  EXPECT_EQ(movieinspect::U16(m.tags[9].body, 0), 1 + 2);
  const auto place = ReadPlacement(m.tags[10]);
  EXPECT_EQ(place.id, 3);
  EXPECT_EQ(place.depth, 1 + 2);
  EXPECT_EQ(Script(m.tags[11]), "Push [inline \"T1\"]; Trace");
  EXPECT_EQ(Script(m.tags[16]), "GotoFrame 3");
  EXPECT_EQ(Script(m.tags[18]), "Push [int 3]; GotoFrame2 0; Play");
}

// The tags of SWF 8 move with the rest of the target: the ids they define and name, and the
// depths their placements take, inside sprites too.
TEST_F(MergeTargetTest, TagsOfVersion8MoveWithTheTarget) {
  using Bytes = std::vector<uint8_t>;
  auto raw = [](int code, Bytes body) { return std::unique_ptr<SwfTag>(new RawTag(code, std::move(body))); };
  std::vector<std::unique_ptr<SwfTag>> extra;
  // DefineShape4 id 5: empty bounds and edge bounds, flags, no styles, an end record.
  extra.push_back(raw(kSwfTagDefineShape4, {0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // DefineFont3 id 6 without glyphs, its name and its alignment zones.
  extra.push_back(raw(kSwfTagDefineFont3, {0x06, 0x00, 0x04, 0x01, 0x01, 'F', 0x00, 0x00, 0x00, 0x00}));
  extra.push_back(raw(kSwfTagDefineFontName, {0x06, 0x00, 'F', 0x00, 0x00}));
  extra.push_back(raw(kSwfTagDefineFontAlignZones, {0x06, 0x00, 0x40}));
  // PlaceObject3 of the shape at depth 4 with a blur filter and a blend mode.
  extra.push_back(
      raw(kSwfTagPlaceObject3, {0x02, 0x03, 0x04, 0x00, 0x05, 0x00, 0x01, 0x01, 0, 0, 1, 0, 0, 0, 1, 0, 0x08, 0x03}));
  // A sprite (id 7) that places the shape with PlaceObject3 at its depth 1.
  extra.push_back(raw(kSwfTagDefineSprite, {0x07, 0x00, 0x01, 0x00, 0x86, 0x11, 0x02, 0x00, 0x01, 0x00, 0x05, 0x00,
                                            0x40, 0x00, 0x00, 0x00}));
  WriteTarget(dir.Native("target.swf"), 1, std::move(extra), false, 8);
  const movieinspect::Movie m = Build();
  ASSERT_EQ(m.error, "");
  const int idDelta = 2;  // the preloader's last id is 1 (its sprite), as above
  const int depthDelta = 2;
  std::map<int, const movieinspect::Tag*> first;
  for (const movieinspect::Tag& tag : m.tags) first.emplace(tag.code, &tag);
  for (int code : {kSwfTagDefineShape4, kSwfTagDefineFont3, kSwfTagDefineFontName, kSwfTagDefineFontAlignZones,
                   kSwfTagPlaceObject3}) {
    ASSERT_EQ(first.count(code), 1u) << code;
  }
  EXPECT_EQ(movieinspect::U16(first[kSwfTagDefineShape4]->body, 0), 5 + idDelta);
  EXPECT_EQ(movieinspect::U16(first[kSwfTagDefineFont3]->body, 0), 6 + idDelta);
  EXPECT_EQ(movieinspect::U16(first[kSwfTagDefineFontName]->body, 0), 6 + idDelta);
  EXPECT_EQ(movieinspect::U16(first[kSwfTagDefineFontAlignZones]->body, 0), 6 + idDelta);
  const Bytes& place = first[kSwfTagPlaceObject3]->body;
  EXPECT_EQ(movieinspect::U16(place, 2), 4 + depthDelta);
  EXPECT_EQ(movieinspect::U16(place, 4), 5 + idDelta);
  // The filter list and blend mode pass as they were.
  EXPECT_EQ(Bytes(place.begin() + 6, place.end()), (Bytes{0x01, 0x01, 0, 0, 1, 0, 0, 0, 1, 0, 0x08, 0x03}));
  // Inside the sprite the id moves and the depth stays (the sprite's own timeline).
  for (const movieinspect::Tag& tag : m.tags) {
    if (tag.code != kSwfTagDefineSprite || movieinspect::U16(tag.body, 0) != 7 + idDelta) continue;
    const Bytes child(tag.body.begin() + 4, tag.body.begin() + 12);
    EXPECT_EQ(child, (Bytes{0x86, 0x11, 0x02, 0x00, 0x01, 0x00, static_cast<uint8_t>(5 + idDelta), 0x00}));
  }
}

// A target whose bytes are one large tag still tells how far its merge has got while that tag
// is written, not only before it and after it. The clock moves a second at each look, so that
// every telling the bytes allow passes.
TEST_F(MergeTargetTest, AOneTagTargetTellsItsProgressWithinTheTag) {
  constexpr size_t kData = 6 * SwfFileWriter::kProgressChunk;
  std::vector<std::unique_ptr<SwfTag>> extra;
  extra.push_back(std::unique_ptr<SwfTag>(new RawTag(kSwfTagDefineBinaryData, std::vector<uint8_t>(kData, 0x3C))));
  WriteTarget(dir.Native("target.swf"), 1, std::move(extra), false, 8);
  std::vector<std::pair<uint64_t, uint64_t>> told;
  projecttest::RecordStepProgress(builder, "Writing the target movie's frames", told);
  const movieinspect::Movie m = Build();
  ASSERT_EQ(m.error, "");
  ASSERT_FALSE(told.empty());
  const uint64_t total = told.front().second;
  EXPECT_GT(total, kData);
  // Within the tag: a telling for each chunk of its bytes, in order.
  std::vector<uint64_t> within;
  for (const auto& [done, of] : told) {
    EXPECT_EQ(of, total);
    if (done > total / 10 && done < total - total / 10) within.push_back(done);
  }
  EXPECT_GE(within.size(), 4u);
  EXPECT_TRUE(std::is_sorted(within.begin(), within.end()));
  EXPECT_EQ(told.back().first, total);
}

TEST_F(MergeTargetTest, LoopTypesBeforeTheTargetsLastFrame) {
  WriteTarget(dir.Native("target.swf"), 2);
  struct Case {
    TargetLoopType type;
    const char* script;  // before the last ShowFrame; "" for none
  } cases[] = {
      {kLoopNoChange, ""},
      {kLoopNoLoop, "Stop"},
      {kLoopLoop, "Push [int 3]; GotoFrame2 0; Play"},
  };
  for (const Case& c : cases) {
    project.SetTargetLoopType(c.type);
    const movieinspect::Movie m = Build();
    ASSERT_EQ(m.error, "");
    const size_t end = m.tags.size() - 1;
    ASSERT_EQ(m.tags[end - 1].code, 1);
    if (c.type == kLoopNoChange) {
      // As the movie says: a frame after the target's last goes back to its first.
      EXPECT_EQ(m.frameCount, 5);
      EXPECT_EQ(Script(m.tags[end - 2]), "Push [int 3]; GotoFrame2 0; Play");
      EXPECT_EQ(m.tags[end - 3].code, 1);
      EXPECT_EQ(Script(m.tags[end - 4]), "GotoFrame 3");
      continue;
    }
    EXPECT_EQ(m.frameCount, 4);
    if (*c.script) {
      ASSERT_EQ(m.tags[end - 2].code, 12);
      EXPECT_EQ(Script(m.tags[end - 2]), c.script);
      EXPECT_EQ(Script(m.tags[end - 3]), "GotoFrame 3");  // the target's own script stays before it
    } else {
      EXPECT_EQ(Script(m.tags[end - 2]), "GotoFrame 3");
    }
  }
}

// A removal effect's exit frames come before "loaderdone": the merged target's frame numbers
// and the loop back to "loaderdone" count them.
TEST_F(MergeTargetTest, ExitFramesMoveTheTargetsFramesAndItsLoop) {
  WriteTarget(dir.Native("target.swf"), 2);
  RemovalEffect* fade = project.GetRemovalEffectLibrary().FindByName(L"Fade Out");
  fade->SetDuration(250);  // 3 frames at 12 frames per second
  project.SetRemovalEffect(fade);
  project.SetTargetLoopType(kLoopLoop);
  const movieinspect::Movie m = Build();
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(builder.GetFirstMergedFrame(), 4);
  EXPECT_EQ(m.frameCount, 6);
  EXPECT_EQ(m.frameCount, movieinspect::ShowFrames(m.tags));
  const size_t end = m.tags.size() - 1;
  EXPECT_EQ(Script(m.tags[end - 2]), "Push [int 5]; GotoFrame2 0; Play");
  EXPECT_EQ(Script(m.tags[end - 3]), "GotoFrame 5");
}

TEST_F(MergeTargetTest, LoopGoesBackToLoaderDoneAfterARemovalOfFrames) {
  // A one-frame target with no_loop stops on that frame; the frame count stays 3 (the loader's,
  // the one "Remove" leaves it standing in, the target's).
  WriteTarget(dir.Native("target.swf"), 1);
  project.SetTargetLoopType(kLoopNoLoop);
  movieinspect::Movie m = Build();
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.frameCount, 3);
  ASSERT_GE(m.tags.size(), 3u);
  EXPECT_EQ(Script(m.tags[m.tags.size() - 3]), "Stop");
}

TEST_F(MergeTargetTest, TagsAfterTheLastShowFrameGainNoFrame) {
  struct Case {
    int frames;
    bool trailing;
    int frameCount;         // of the merged movie
    std::vector<int> tail;  // its last tags
  } cases[] = {
      // The trailing tags stay after the target's last ShowFrame (and the frame that loops back
      // to its first), in no frame, as in the target.
      {2, true, 5, {1, 12, 1, 12, 0}},
      {2, false, 5, {12, 1, 12, 1, 0}},
      // A target without frames gets the ShowFrame that ends "loaderdone".
      {0, false, 3, {26, 1, 0}},
      {0, true, 3, {26, 12, 1, 0}},
  };
  for (const Case& c : cases) {
    WriteTarget(dir.Native("target.swf"), c.frames, {}, c.trailing);
    const movieinspect::Movie m = Build();
    ASSERT_EQ(m.error, "");
    const std::vector<int> codes = Codes(m.tags);
    ASSERT_GE(codes.size(), c.tail.size());
    EXPECT_EQ(std::vector<int>(codes.end() - static_cast<std::ptrdiff_t>(c.tail.size()), codes.end()), c.tail)
        << c.frames << " " << c.trailing;
    EXPECT_EQ(m.frameCount, movieinspect::ShowFrames(m.tags));
    EXPECT_EQ(m.frameCount, c.frameCount) << c.frames << " " << c.trailing;
  }
}

// A target's FileAttributes and Metadata describe the whole movie: they go to the start of the
// merged movie, the attributes first with the target's flags and the Metadata flag, and nowhere
// else. A movie of version 8 starts with FileAttributes also when its target has none.
TEST_F(MergeTargetTest, FileAttributesAndMetadataGoToTheMoviesStart) {
  const std::string xml = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>";
  struct Case {
    const char* name;
    bool attributes, metadata;
    TargetType type;
    std::vector<int> start;  // the codes the movie starts with
    uint8_t flags;           // the first byte of its FileAttributes
  } cases[] = {
      {"both", true, true, kTargetMerge, {69, 77, 9}, 0x11},
      {"attributes", true, false, kTargetMerge, {69, 9}, 0x01},
      {"metadata", false, true, kTargetMerge, {69, 77, 9}, 0x10},
      {"none", false, false, kTargetMerge, {69, 9}, 0x00},
      {"external", true, true, kTargetExternal, {69, 9}, 0x00},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<SwfTag>> extra;
    if (c.attributes)
      extra.push_back(std::make_unique<RawTag>(kSwfTagFileAttributes, std::vector<uint8_t>{0x01, 0, 0, 0}));
    if (c.metadata)
      extra.push_back(std::make_unique<RawTag>(kSwfTagMetadata, std::vector<uint8_t>(xml.begin(), xml.end() + 1)));
    WriteTarget(dir.Native("target.swf"), 2, std::move(extra), false, 8);
    project.SetTargetType(c.type);
    const movieinspect::Movie m = Build();
    ASSERT_EQ(m.error, "") << c.name;
    EXPECT_EQ(m.version, 8) << c.name;
    const std::vector<int> codes = Codes(m.tags);
    ASSERT_GE(codes.size(), c.start.size()) << c.name;
    EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(c.start.size())), c.start)
        << c.name;
    ASSERT_EQ(m.tags[0].body.size(), 4u) << c.name;
    EXPECT_EQ(m.tags[0].body[0], c.flags) << c.name;
    if (c.start[1] == 77) {
      EXPECT_EQ(std::string(m.tags[1].body.begin(), m.tags[1].body.end() - 1), xml) << c.name;
    }
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 69), 1) << c.name;
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 77), c.start[1] == 77 ? 1 : 0) << c.name;
  }
}

// Compression needs version 6. A merged target of version 5 keeps its version, whose scripts
// mean what they meant: the movie is written uncompressed, and the build says why. A target of
// version 6 is compressed as asked.
TEST_F(MergeTargetTest, CompressingKeepsAVersionFiveTargetsVersion) {
  project.SetCompress(true);
  for (const uint8_t version : {5, 6}) {
    WriteTarget(dir.Native("target.swf"), 2, {}, false, version);
    const movieinspect::Movie m = Build();
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.version, version);
    EXPECT_EQ(m.signature, version == 5 ? "FWS" : "CWS");
    const std::vector<std::string>& warnings = builder.GetWarnings();
    if (version == 5) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_NE(warnings[0].find("uncompressed"), std::string::npos) << warnings[0];
      EXPECT_NE(warnings[0].find("version 5"), std::string::npos) << warnings[0];
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

// A merging build reads its target once: the version the movie takes, whether it is compressed,
// its first tags and the merged tags all come from that one read, which a large target makes
// the build's main cost.
TEST_F(MergeTargetTest, AMergingBuildOpensItsTargetOnce) {
  const std::vector<uint8_t> attributes = {0x01, 0, 0, 0};
  for (const bool compress : {false, true}) {
    std::vector<std::unique_ptr<SwfTag>> extra;
    extra.push_back(std::make_unique<RawTag>(kSwfTagFileAttributes, attributes));
    WriteTarget(dir.Native("target.swf"), 2, std::move(extra), false, 8);
    project.SetCompress(compress);
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0) GTEST_SKIP() << "no inotify here";
    // Closes are watched too: the system folds an event into the same one unread before it.
    ASSERT_GE(::inotify_add_watch(watcher, dir.Native("target.swf").c_str(), IN_OPEN | IN_CLOSE), 0);
    const movieinspect::Movie m = Build();
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watcher, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if ((event->mask & IN_OPEN) != 0) ++opens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    ::close(watcher);
    EXPECT_EQ(opens, 1) << "compress " << compress;
    // What the one read gave: the version, the compression it allows, the target's flags.
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.version, 8);
    EXPECT_EQ(m.signature, compress ? "CWS" : "FWS");
    ASSERT_FALSE(m.tags.empty());
    EXPECT_EQ(m.tags[0].code, kSwfTagFileAttributes);
    EXPECT_EQ(m.tags[0].body, attributes);
  }
}

TEST_F(MergeTargetTest, TargetsThatCannotBeMergedFailTheBuild) {
  const std::string out = dir.Native("out.swf");
  projecttest::WriteText(out, "old");
  using Bytes = std::vector<uint8_t>;
  auto raw = [](int code, Bytes body) { return [=] { return std::unique_ptr<SwfTag>(new RawTag(code, body)); }; };
  // A sprite (id 9) whose timeline holds one tag given as its bytes.
  auto spriteWith = [](Bytes child) {
    return [=] {
      Bytes body = {9, 0, 1, 0};
      body.insert(body.end(), child.begin(), child.end());
      for (uint8_t b : {0x40, 0x00, 0x00, 0x00}) body.push_back(b);  // ShowFrame, End
      return std::unique_ptr<SwfTag>(new RawTag(kSwfTagDefineSprite, body));
    };
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<SwfTag>()> extra;
    const char* reason;
  } cases[] = {
      {"AS3 flag", raw(69, {0x08, 0, 0, 0}), "ActionScript 3"},
      {"DoABC", raw(82, {0, 0, 0, 0}), "ActionScript 3"},
      {"DoABC old", raw(72, {0}), "ActionScript 3"},
      {"PlaceObject4", raw(94, {0x02, 0x00, 0x01, 0x00, 0x01, 0x00}),
       "cannot be merged: PlaceObject4 (tag code 94) is kept as bytes, and the character ids and depths it names "
       "cannot be renumbered."},
      // Known tags: a body that cannot be read is kept as its bytes, and its ids stay behind.
      {"unreadable DefineText", raw(11, {0x05}), "DefineText (tag code 11) could not be read and is kept as bytes"},
      {"unreadable DefineShape4", raw(83, {0x05, 0x00, 0x00}),
       "DefineShape4 (tag code 83) could not be read and is kept as bytes, and the character ids it names cannot be "
       "renumbered"},
      {"unreadable PlaceObject3", raw(70, {0x02, 0x01, 0x01, 0x00, 0x01, 0x00, 0x01, 0x09}),
       "PlaceObject3 (tag code 70) could not be read and is kept as bytes"},
      {"PlaceObject4 in a sprite", spriteWith({0x86, 0x17, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00}),
       "PlaceObject4 (tag code 94) in sprite 9 is kept as bytes"},
      {"depth at the top",
       [] {
         auto place = std::make_unique<PlaceObject2Tag>();
         place->SetCharacterId(1);
         place->depth = 0xFFFF;
         return std::unique_ptr<SwfTag>(std::move(place));
       },
       "PlaceObject2 (tag code 26): a character id, depth or frame number would pass 65535"},
      {"frame at the top",
       [] {
         auto jump = std::make_unique<DoActionTag>();
         jump->AddAction(std::make_unique<ActionGotoFrame>(0xFFFF));
         return std::unique_ptr<SwfTag>(std::move(jump));
       },
       "DoAction (tag code 12): a character id, depth or frame number would pass 65535"},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<SwfTag>> extra;
    extra.push_back(c.extra());
    WriteTarget(dir.Native("target.swf"), 1, std::move(extra), false, 9);
    EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, true)) << c.name;
    EXPECT_NE(builder.GetError().find(c.reason), std::string::npos) << c.name << ": " << builder.GetError();
    EXPECT_EQ(projecttest::ReadText(out), "old") << c.name;
  }
  // FileAttributes without the flag merges.
  std::vector<std::unique_ptr<SwfTag>> extra;
  extra.push_back(std::make_unique<RawTag>(69, std::vector<uint8_t>{0x00, 0, 0, 0}));
  WriteTarget(dir.Native("target.swf"), 1, std::move(extra), false, 8);
  EXPECT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();

  // Not a movie, and no file at all.
  projecttest::WriteText(dir.Native("target.swf"), "not a movie");
  EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, true));
  EXPECT_NE(builder.GetError().find("cannot be read"), std::string::npos) << builder.GetError();
  project.SetTargetUrl(dir.Path("missing.swf"));
  EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, true));
  EXPECT_NE(builder.GetError().find("cannot be read"), std::string::npos) << builder.GetError();
}

TEST_F(MergeTargetTest, ATargetCutShortMergesWithAWarning) {
  WriteTarget(dir.Native("target.swf"), 2);
  const std::string whole = projecttest::ReadText(dir.Native("target.swf"));
  EXPECT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
  EXPECT_EQ(builder.GetWarnings(), std::vector<std::string>{});

  // Where each tag of the target starts; they end: ..., DoAction GotoFrame, ShowFrame, End.
  std::vector<size_t> starts;
  for (size_t p = movieinspect::ReadFile(dir.Native("target.swf")).headerSize; p + 2 <= whole.size();) {
    starts.push_back(p);
    const unsigned head = static_cast<uint8_t>(whole[p]) | static_cast<uint8_t>(whole[p + 1]) << 8;
    size_t length = head & 0x3F;
    p += 2;
    if (length == 0x3F) {
      length = 0;
      for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(whole[p + static_cast<size_t>(i)]);
      p += 4;
    }
    p += length;
  }
  ASSERT_GE(starts.size(), 3u);
  const size_t end = starts[starts.size() - 1];
  const size_t showFrame = starts[starts.size() - 2];
  const size_t gotoAction = starts[starts.size() - 3];
  ASSERT_EQ(end, whole.size() - 2);
  ASSERT_GT(showFrame - 2, gotoAction + 2);  // inside the GotoFrame's body
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
    bool merges;
  } cases[] = {
      // The last bytes missing: the End tag, then the ShowFrame too, then half of a tag's header.
      {"no End", whole.substr(0, end), "its header gives a length of", true},
      {"no last frame", whole.substr(0, showFrame), "its header gives a length of", true},
      {"a tag header cut", whole.substr(0, gotoAction + 1), "its header gives a length of", true},
      // Half of a script, whose frame numbers can't be found: refused, saying why.
      {"a tag cut", whole.substr(0, showFrame - 2), "a tag's header gives a length past the end", false},
      // A header that declares more than the file holds, the file whole.
      {"tag length past the end",
       [&] {
         std::string bytes = whole.substr(0, end);
         bytes += std::string("\x3F\x03\xFF\x00\x00\x00\x00\x00", 8);  // a DoAction of 255 bytes
         const uint32_t length = static_cast<uint32_t>(bytes.size());
         for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>(length >> (8 * i));
         return bytes;
       }(),
       "a tag's header gives a length past the end", true},
  };
  for (const Case& c : cases) {
    projecttest::WriteText(dir.Native("target.swf"), c.bytes);
    const bool built = builder.Build(dir.Path("out.swf"), project, true);
    ASSERT_EQ(built, c.merges) << c.name << ": " << builder.GetError();
    const std::string said =
        built ? (builder.GetWarnings().size() == 1 ? builder.GetWarnings()[0] : "") : builder.GetError();
    EXPECT_EQ(said.rfind("The target movie \"" + dir.Native("target.swf") + "\" is cut short (", 0), 0u)
        << c.name << ": " << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << c.name << ": " << said;
    if (!built) continue;
    const movieinspect::Movie m = movieinspect::ReadFile(dir.Native("out.swf"));
    EXPECT_EQ(m.error, "") << c.name;
    EXPECT_EQ(m.frameCount, movieinspect::ShowFrames(m.tags)) << c.name;
  }
}

// A compressed target cut short merges as the uncompressed target cut where its inflated data
// ends: the same movie, or the same refusal, with the same words.
TEST_F(MergeTargetTest, ACompressedTargetCutShortMergesAsAnUncompressedOneCutThere) {
  WriteTarget(dir.Native("whole.swf"), 40);
  const std::string whole = projecttest::ReadText(dir.Native("whole.swf"));
  std::vector<uint8_t> cws;
  ASSERT_TRUE(DeflateSwf(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), cws));
  int merged = 0;
  for (size_t keep = 24; keep + 4 < cws.size(); keep += 5) {
    SCOPED_TRACE(keep);
    projecttest::WriteBytes(dir.Native("target.swf"),
                            std::vector<uint8_t>(cws.begin(), cws.begin() + static_cast<std::ptrdiff_t>(keep)));
    SwfReader reader;
    if (!reader.LoadFileWithOptions(dir.Path("target.swf"), true, 0, true)) continue;  // inside the header
    const size_t held = reader.GetLoadedSize();
    ASSERT_LT(held, whole.size());
    const bool built = builder.Build(dir.Path("out.swf"), project, true);
    const std::string said =
        built ? (builder.GetWarnings().size() == 1 ? builder.GetWarnings()[0] : "") : builder.GetError();
    EXPECT_EQ(
        said.rfind("The target movie \"" + dir.Native("target.swf") + "\" is cut short (its header gives a length of " +
                       std::to_string(whole.size()) + " bytes, of which it holds " + std::to_string(held),
                   0),
        0u)
        << said;
    const std::string packedMovie = built ? projecttest::ReadText(dir.Native("out.swf")) : "";

    projecttest::WriteText(dir.Native("target.swf"), whole.substr(0, held));
    EXPECT_EQ(builder.Build(dir.Path("out.swf"), project, true), built);
    EXPECT_EQ(built ? (builder.GetWarnings().size() == 1 ? builder.GetWarnings()[0] : "") : builder.GetError(), said);
    if (!built) continue;
    EXPECT_EQ(projecttest::ReadText(dir.Native("out.swf")), packedMovie);
    ++merged;
  }
  EXPECT_GT(merged, 0);
}

// A merge moves the frame numbers written into GotoFrame and the depths of the target's
// placements, but not what the target's scripts compute: the build names what it found and
// points to loading the target at run time. Every kind of script is looked at.
TEST_F(MergeTargetTest, ABuildWarnsOfWhatItsScriptsComputeOfFramesAndDepths) {
  using Tags = std::vector<std::unique_ptr<SwfTag>>;
  const auto script = [](std::vector<std::unique_ptr<ActionRecord>> actions) {
    auto list = std::make_unique<DoActionTag>();
    for (auto& a : actions) list->AddAction(std::move(a));
    return list;
  };
  const auto actions = [](auto... a) {
    std::vector<std::unique_ptr<ActionRecord>> list;
    (list.push_back(std::move(a)), ...);
    return list;
  };
  const auto push = [](const wchar_t* text) { return std::make_unique<ActionPush>(WideString(text)); };
  const auto pushInt = [](int32_t value) { return std::make_unique<ActionPush>(value); };
  const auto frameScript = [&](std::vector<std::unique_ptr<ActionRecord>> a) {
    Tags tags;
    tags.push_back(script(std::move(a)));
    return tags;
  };
  struct Case {
    const char* name;
    std::function<Tags()> tags;
    std::vector<std::string> found;  // empty: no warning
    bool levelZero = false;          // a script names _level0
  };
  const Case cases[] = {
      {"a literal goto", [&] { return frameScript(actions(std::make_unique<ActionGotoFrame>(2))); }, {}},
      {"_level0 sent to a number pushed",
       [&] {
         return frameScript(actions(push(L"_level0"), std::make_unique<ActionSetTarget2>(), pushInt(3),
                                    std::make_unique<ActionGotoFrame2>(1)));
       },
       {"gotos to computed frame numbers"},
       true},
      {"_level0's _currentframe read",
       [&] { return frameScript(actions(push(L"_level0._currentframe"), std::make_unique<ActionGetVariable>())); },
       {"_currentframe"},
       true},
      {"_level0 stopped alone",
       [&] { return frameScript(actions(push(L"_level0"), std::make_unique<ActionPop>())); },
       {}},
      {"a name that only starts like _level0",
       [&] { return frameScript(actions(push(L"_level01.x"), pushInt(3), std::make_unique<ActionGotoFrame2>(1))); },
       {"gotos to computed frame numbers"}},
      {"a goto to a label",
       [&] { return frameScript(actions(push(L"intro"), std::make_unique<ActionGotoFrame2>(1))); },
       {}},
      {"a goto to a variable's frame",
       [&] {
         return frameScript(
             actions(push(L"n"), std::make_unique<ActionGetVariable>(), std::make_unique<ActionGotoFrame2>(0)));
       },
       {"gotos to computed frame numbers"}},
      {"a goto to a number pushed",
       [&] { return frameScript(actions(pushInt(3), std::make_unique<ActionGotoFrame2>(1))); },
       {"gotos to computed frame numbers"}},
      {"a goto to a numeric text",
       [&] { return frameScript(actions(push(L"3"), std::make_unique<ActionGotoFrame2>(1))); },
       {"gotos to computed frame numbers"}},
      {"_currentframe by property number",
       [&] {
         return frameScript(
             actions(push(L""), pushInt(4), std::make_unique<ActionGetProperty>(), std::make_unique<ActionTrace>()));
       },
       {"_currentframe"}},
      {"_totalframes by a path, a method on a clip from the pool",
       [&] {
         auto pool = std::make_unique<ActionConstantPool>();
         pool->AddString(L"gotoAndStop");
         return frameScript(actions(std::move(pool), push(L"/:_TotalFrames"), std::make_unique<ActionGetVariable>(),
                                    std::make_unique<ActionTrace>()));
       },
       {"gotoAndPlay or gotoAndStop called on a clip", "_totalframes"}},
      {"swapDepths in a sprite's frame",
       [&] {
         Tags tags;
         auto sprite = std::make_unique<DefineSpriteTag>(7, 0);
         sprite->AddTag(script(actions(push(L"swapDepths"), std::make_unique<ActionPop>())));
         sprite->AddTag(std::make_unique<ShowFrameTag>());
         tags.push_back(std::move(sprite));
         return tags;
       },
       {"swapDepths"}},
      {"getDepth in a clip event",
       [&] {
         Tags tags;
         auto sprite = std::make_unique<DefineSpriteTag>(7, 0);
         sprite->AddTag(std::make_unique<ShowFrameTag>());
         tags.push_back(std::move(sprite));
         auto place = std::make_unique<PlaceObject2Tag>();
         place->SetCharacterId(7);
         place->depth = 5;
         auto record = std::make_unique<ClipActionRecord>(1);
         record->SetActions(script(actions(push(L"getDepth"), std::make_unique<ActionPop>())));
         place->AddClipAction(std::move(record));
         tags.push_back(std::move(place));
         return tags;
       },
       {"getDepth"}},
      {"_framesloaded and getNextHighestDepth in an init script",
       [&] {
         Tags tags;
         auto sprite = std::make_unique<DefineSpriteTag>(7, 0);
         sprite->AddTag(std::make_unique<ShowFrameTag>());
         tags.push_back(std::move(sprite));
         auto init = std::make_unique<DoInitActionTag>(7);
         init->AddAction(push(L"_framesloaded"));
         init->AddAction(push(L"getNextHighestDepth"));
         tags.push_back(std::move(init));
         return tags;
       },
       {"_framesloaded", "getNextHighestDepth"}},
  };
  for (const Case& c : cases) {
    WriteTarget(dir.Native("target.swf"), 2, c.tags());
    ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << c.name << ": " << builder.GetError();
    const std::vector<std::string>& warnings = builder.GetWarnings();
    if (c.found.empty()) {
      EXPECT_EQ(warnings, std::vector<std::string>{}) << c.name;
      continue;
    }
    ASSERT_EQ(warnings.size(), 1u) << c.name;
    std::string list;
    for (const std::string& f : c.found) list += (list.empty() ? "" : ", ") + f;
    EXPECT_NE(
        warnings[0].find("The scripts of the target movie \"" + dir.Native("target.swf") + "\" use " + list + ":"),
        std::string::npos)
        << c.name << ": " << warnings[0];
    // What each finding comes to, with the loader's frame and the frame "Remove" stands in
    // before the target's first.
    for (const std::string& f : c.found) {
      const std::string says =
          f.find("goto") != std::string::npos
              ? "Their gotos to frame numbers they compute will land on other frames than in the target alone: a "
                "goto to frame n lands on the target's frame n - 2."
          : f[0] == '_' ? "The frame numbers they read will be 2 more than in the target alone."
                        : "The depths they use will be other depths than in the target alone.";
      EXPECT_NE(warnings[0].find(says), std::string::npos) << c.name << ": " << warnings[0];
    }
    ExpectLoadAtRunTimeAdvice(warnings[0], c.levelZero);
  }
}

// A merged target below the movie's version runs its scripts as the movie's version runs them:
// the build names both versions and points to loading the target at run time, where a script
// that names _level0 is told what keeps it the target's. (The loader's scripts need version 5: a
// target of version 4 cannot keep its own.)
TEST_F(MergeTargetTest, ABuildWarnsWhenTheMovieRaisesItsTargetsVersion) {
  for (const uint8_t version : {3, 4, 5, 6})
    for (const bool levelZero : {false, true}) {
      std::vector<std::unique_ptr<SwfTag>> tags;
      if (levelZero) {
        auto script = std::make_unique<DoActionTag>();
        script->AddAction(std::make_unique<ActionPush>(WideString(L"_level0")));
        script->AddAction(std::make_unique<ActionGetVariable>());
        script->AddAction(std::make_unique<ActionPop>());
        tags.push_back(std::move(script));
      }
      WriteTarget(dir.Native("target.swf"), 2, std::move(tags), false, version);
      const movieinspect::Movie m = Build();
      ASSERT_EQ(m.error, "");
      EXPECT_EQ(m.version, std::max<int>(version, 5));
      const std::vector<std::string>& warnings = builder.GetWarnings();
      if (version >= 5) {
        EXPECT_EQ(warnings, std::vector<std::string>{}) << int{version};
        continue;
      }
      ASSERT_EQ(warnings.size(), 1u) << int{version};
      EXPECT_NE(warnings[0].find("is a version " + std::to_string(version) +
                                 " movie, and the merged movie is version 5: the loader's scripts need version 5"),
                std::string::npos)
          << warnings[0];
      ExpectLoadAtRunTimeAdvice(warnings[0], levelZero);
    }
}

TEST_F(MergeTargetTest, TheMergedMovieHoldsAtMost65535Frames) {
  // The preloader's frame and the one "Remove" leaves it standing in come first: 65533 target
  // frames make 65535 (with no loop; a target that loops as it says needs a frame more).
  project.SetTargetLoopType(kLoopNoLoop);
  for (int frames : {65533, 65534}) {
    WriteTarget(dir.Native("target.swf"), frames);
    const bool built = builder.Build(dir.Path("out.swf"), project, true);
    if (frames == 65533) {
      ASSERT_TRUE(built) << builder.GetError();
      EXPECT_EQ(movieinspect::ReadFile(dir.Native("out.swf")).frameCount, 65535);
    } else {
      EXPECT_FALSE(built);
      EXPECT_NE(builder.GetError().find("the movie would have 65536 frames"), std::string::npos) << builder.GetError();
    }
  }
}

TEST_F(MergeTargetTest, CorpusMoviesMergeIntoMoviesThatReadBack) {
  PLENWICK_NEED_CORPUS("ruffle-avm1");
  const std::filesystem::path corpus = corpustest::Root() / "ruffle-avm1";
  int merged = 0, refused = 0, warned = 0;
  std::map<std::string, int> reasons;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::filesystem::path swf = entry.path() / "test.swf";
    if (!std::filesystem::is_regular_file(swf)) continue;
    const std::string name = entry.path().filename().string();
    project.SetTargetUrl(Utf8ToWide(swf.string()));
    if (!builder.Build(dir.Path("out.swf"), project, true)) {
      // Only an expected refusal, with its listed reason, may stop a merge.
      const std::string& error = builder.GetError();
      const std::string wrong = corpusmerge::CheckRefusal(name, error);
      if (!wrong.empty()) ADD_FAILURE() << wrong;
      ++refused;
      // The reason without the movie's path, up to the tag's code.
      const size_t named = error.find(swf.string());
      std::string reason = named == std::string::npos ? error : error.substr(named + swf.string().size());
      reason = reason.substr(0, reason.find(" ("));
      ++reasons[reason];
      continue;
    }
    corpusmerge::NoteIfListed(name);
    ++merged;
    warned += builder.GetWarnings().empty() ? 0 : 1;
    const movieinspect::Movie m = movieinspect::ReadFile(dir.Native("out.swf"));
    ASSERT_EQ(m.error, "") << swf;
    EXPECT_EQ(m.frameCount, movieinspect::ShowFrames(m.tags)) << swf;
    EXPECT_EQ(m.length, m.fileSize) << swf;
  }
  std::printf("corpus merge: %d merged (%d with a warning), %d refused as listed\n", merged, warned, refused);
  for (const auto& [reason, count] : reasons) std::printf("  %d:%s\n", count, reason.c_str());
  EXPECT_GT(merged, 0);
}

}  // namespace
