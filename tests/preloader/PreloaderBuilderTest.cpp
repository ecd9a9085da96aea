// The generator's movies read back from their files: frames, tags, ids, depths and names per
// mode, the compressed form, and what a failed build leaves behind.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/TempFolder.h"
#include "preloader/ImportItem.h"
#include "preloader/Messages.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderDisplay.h"
#include "preloader/ProjectDocument.h"
#include "preloader/RemovalEffect.h"
#include "preloader/SkipButton.h"
#include "preloader/TextEffect.h"
#include "script/ScriptCompiler.h"
#include "swf/ControlTags.h"
#include "swf/DefineSpriteTag.h"
#include "swf/DoActionTag.h"
#include "swf/PlaceObject2Tag.h"
#include "swf/SimpleActions.h"
#include "swf/SoundTags.h"
#include "swf/SwfFileWriter.h"
#include "swf/SwfReader.h"
#include "swf/SwfRecord.h"
#include "swf/SwfTagList.h"
#include "tests/preloader/DisplayTestSupport.h"
#include "tests/preloader/MovieInspector.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/preloader/ScriptNotation.h"
#include "tests/preloader/TargetFiles.h"
#include "tests/support/ActionChecker.h"
#include "tests/support/ActionDecoder.h"
#include "tests/support/AvmVerifier.h"
#include "tests/support/MovieInflater.h"
#include "tests/support/Scratch.h"

namespace {
namespace preloader_builder_test {

using movieinspect::Codes;
using movieinspect::Movie;
using movieinspect::ReadPlacement;

// Every action list of the movie passes the checker.
void ExpectSoundScripts(const std::string& path) {
  std::vector<actioncheck::MovieActionList> lists;
  std::string error;
  ASSERT_TRUE(actioncheck::CollectMovieActionLists(path, lists, error)) << error;
  EXPECT_FALSE(lists.empty());
  for (const auto& list : lists) {
    const actioncheck::CheckResult check = actioncheck::CheckActionList(list.bytes);
    EXPECT_TRUE(check.Ok()) << list.where << "\n" << check.Report();
  }
}

std::string Script(const movieinspect::Tag& tag) {
  std::vector<scriptnotation::Action> actions;
  std::string error;
  if (!scriptnotation::Decoder(tag.body).Run(actions, error)) return "undecodable: " + error;
  return scriptnotation::Join(actions);
}

// Points the program's private temporary folder at a fresh folder of its own through the XDG
// variables, so that what a build leaves there is not mixed up with what other test processes
// running at the same moment do in the shared one. Puts the environment back afterwards.
class OwnTemporaryFolder {
 public:
  OwnTemporaryFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    // The scratch folder is made with mode 0700, as a runtime folder must be.
    ::setenv("XDG_RUNTIME_DIR", base_.Native("run").c_str(), 1);
    ::mkdir(base_.Native("run").c_str(), 0700);
    ::setenv("XDG_CACHE_HOME", base_.Native("cache").c_str(), 1);
  }
  ~OwnTemporaryFolder() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  OwnTemporaryFolder(const OwnTemporaryFolder&) = delete;
  OwnTemporaryFolder& operator=(const OwnTemporaryFolder&) = delete;

  // The folder temporary files go to (created when missing).
  static std::filesystem::path Folder() {
    WideString probe;
    if (!GetTempFilePath(probe, L"probe", true)) return {};
    return std::filesystem::path(WideToUtf8(probe)).parent_path();
  }

  // Every file name in that folder but the lock that marks this process's names in use.
  static std::set<std::string> Names() {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name != ".owner-" + std::to_string(::getpid())) names.insert(name);
    }
    return names;
  }

 private:
  projecttest::ScratchDir base_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class PreloaderBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { project.SetTargetUrl(Utf8ToWide(dir.Native("target.swf"))); }

  Movie Build(const char* name = "out.swf") {
    const bool ok = builder.Build(dir.Path(name), project, true);
    EXPECT_TRUE(ok) << builder.GetError();
    return movieinspect::ReadFile(dir.Native(name));
  }

  OwnTemporaryFolder temp;
  projecttest::ScratchDir dir;
  PreloaderData project;
  PreloaderBuilder builder;
};

TEST_F(PreloaderBuilderTest, ExternalTargetMovie) {
  for (int32_t type : {kTargetExternal7, kTargetExternal}) {
    project.SetTargetType(static_cast<TargetType>(type));
    project.SetBackgroundColor(0x332211);
    const Movie m = Build();
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.signature, "FWS");
    EXPECT_EQ(m.version, type == kTargetExternal7 ? 7 : 5);
    EXPECT_EQ(m.width, 300 * 20);
    EXPECT_EQ(m.height, 200 * 20);
    EXPECT_DOUBLE_EQ(m.frameRate, 12.0);
    // Frame 1: colour, loader, "ldr", the empty clip placed as the loader's watcher and as the
    // target's clip, the load script. Then the frame "Remove" leaves the loader standing in,
    // "loaderdone", which removes the loader and its watcher and shows the target, and a frame
    // that stops.
    EXPECT_EQ(Codes(m.tags), (std::vector<int>{9, 39, 26, 39, 26, 26, 12, 1, 1, 28, 28, 43, 12, 1, 12, 1, 0}));
    EXPECT_EQ(m.frameCount, 4);
    EXPECT_EQ(m.length, m.fileSize);
    EXPECT_EQ(builder.GetWrittenSize(), m.fileSize - m.headerSize);
    EXPECT_EQ(m.tags[0].body, (std::vector<uint8_t>{0x11, 0x22, 0x33}));

    const auto& loader = m.tags[1];
    EXPECT_EQ(movieinspect::U16(loader.body, 0), 1);  // ids start at 1
    EXPECT_EQ(movieinspect::U16(loader.body, 2), 5);
    EXPECT_EQ(Codes(loader.children), (std::vector<int>{12, 1, 12, 1, 12, 1, 12, 1, 12, 1, 0}));
    EXPECT_EQ(Script(loader.children[6]), "PreviousFrame; Play");
    // The loader ends stopped; its frame event takes the main timeline on from there.
    EXPECT_EQ(Script(loader.children[8]), "Stop");

    const auto ldr = ReadPlacement(m.tags[2]);
    EXPECT_EQ(ldr.name, "ldr");
    EXPECT_EQ(ldr.id, 1);
    EXPECT_EQ(ldr.depth, 1);
    EXPECT_FALSE(ldr.hasMatrix);
    EXPECT_EQ(movieinspect::U16(m.tags[3].body, 0), 2);
    EXPECT_EQ(Codes(m.tags[3].children), (std::vector<int>{1, 0}));
    const auto watcher = ReadPlacement(m.tags[4]);
    EXPECT_EQ(watcher.name, "");
    EXPECT_EQ(watcher.id, 2);
    EXPECT_EQ(watcher.depth, 2);
    const auto ptgt = ReadPlacement(m.tags[5]);
    EXPECT_EQ(ptgt.name, "ptgt");
    EXPECT_EQ(ptgt.id, 2);
    EXPECT_EQ(ptgt.depth, 3);
    EXPECT_FALSE(ptgt.hasMatrix);
    EXPECT_EQ(Script(m.tags[6]).rfind(type == kTargetExternal7 ? "ConstantPool [\"mcLoader\"" : "Push [inline \"", 0),
              0u);

    EXPECT_EQ(movieinspect::U16(m.tags[9].body, 0), 1);   // the loader's depth
    EXPECT_EQ(movieinspect::U16(m.tags[10].body, 0), 2);  // the watcher's
    EXPECT_EQ(movieinspect::Text(m.tags[11]), "loaderdone");
    // The target, unseen until here, shows; one the build has not read (a web address) is not
    // held, and nothing plays it; the main timeline rests there.
    // The handover runs once, sets the flag that tells it has and takes the loader away.
    const std::string once = "Push [inline \"ldrdone\"]; GetVariable; If +";
    std::string handover = Script(m.tags[12]);
    ASSERT_EQ(handover.rfind(once, 0), 0u) << handover;
    handover = handover.substr(handover.find("removeMovieClip\"]; CallMethod; Pop; ") + 36);
    EXPECT_EQ(handover.rfind(type == kTargetExternal7
                                 ? "Push [inline \"loadListener\"]; GetVariable; Push [int 1, inline \"mcLoader\"]"
                                 : "Push [inline \"ptgt\"]; GetVariable; Push [inline \"_visible\", bool true]",
                             0),
              0u);
    EXPECT_EQ(handover.find("\"play\""), std::string::npos) << handover;
    EXPECT_EQ(handover.find("Play"), std::string::npos) << handover;
    // The last frame hands over as "loaderdone" does, for a target's script that sends the main
    // timeline there past it, and stops.
    EXPECT_EQ(Script(m.tags[14]), Script(m.tags[12]) + "; Stop");
    ExpectSoundScripts(dir.Native("out.swf"));
  }
}

TEST_F(PreloaderBuilderTest, PreviewStopsAtLoaderDoneWithoutTargetClip) {
  for (int32_t type : {kTargetExternal7, kTargetExternal, kTargetMerge}) {
    project.SetTargetType(static_cast<TargetType>(type));
    project.SetPreviewMode(true, false);
    project.SetCompress(true);  // no compression in preview
    const Movie m = Build();
    ASSERT_EQ(m.error, "");
    EXPECT_EQ(m.signature, "FWS");
    // An empty target script is not written. "Remove" leaves the loader standing a frame.
    EXPECT_EQ(Codes(m.tags), (std::vector<int>{9, 39, 26, 1, 1, 28, 43, 12, 1, 0})) << type;
    EXPECT_EQ(m.frameCount, 3);
    EXPECT_EQ(Script(m.tags[7]), "Stop");
    EXPECT_EQ(Script(m.tags[1].children[8]), "Stop; SetTarget \"_parent\"; Play; SetTarget \"\"");
    ExpectSoundScripts(dir.Native("out.swf"));
  }
}

TEST_F(PreloaderBuilderTest, DisplayPreviewStageAndLoaderEnd) {
  PreloaderDisplay display;
  ASSERT_TRUE(display.SetWidth(100));
  ASSERT_TRUE(display.SetHeight(50));
  project.SetDisplay(&display);
  project.SetPreviewMode(true, true);
  const Movie m = Build();
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.width, 120 * 20);
  EXPECT_EQ(m.height, 70 * 20);
  // The loader stops at its end instead of playing the movie on.
  EXPECT_EQ(Script(m.tags[1].children[8]), "Stop");
  project.SetDisplay(nullptr);
}

TEST_F(PreloaderBuilderTest, ProtectAndPlacementOffsets) {
  const std::string file = dir.Native("p.plw");
  projecttest::WriteText(
      file,
      projecttest::FileWith("<preloader_data target_xpos=\"5\" target_ypos=\"-3\" "
                            "protect=\"true\" target_type=\"external\" target_url=\"http://example.com/t.swf\" >\n"
                            "</preloader_data>\n"));
  std::string error;
  ASSERT_TRUE(OpenProjectFile(Utf8ToWide(file), project, &error)) << error;
  ASSERT_TRUE(project.SetTargetOriginX(-7));
  const Movie m = Build();
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(Codes(m.tags), (std::vector<int>{9, 24, 39, 26, 39, 26, 26, 12, 1, 1, 28, 28, 43, 12, 1, 12, 1, 0}));
  EXPECT_TRUE(m.tags[1].body.empty());
  const auto ldr = ReadPlacement(m.tags[3]);
  EXPECT_TRUE(ldr.hasMatrix);
  EXPECT_EQ(ldr.translateX, 100);
  EXPECT_EQ(ldr.translateY, -60);
  EXPECT_EQ(ldr.name, "ldr");
  const auto ptgt = ReadPlacement(m.tags[6]);
  EXPECT_TRUE(ptgt.hasMatrix);
  EXPECT_EQ(ptgt.translateX, -140);
  EXPECT_EQ(ptgt.translateY, 0);
  EXPECT_EQ(ptgt.name, "ptgt");
}

TEST_F(PreloaderBuilderTest, CompressedMovieInflatesToTheUncompressedBuild) {
  // Both of version 6, the least a compressed movie has.
  projecttest::WriteText(dir.Native("target.swf"), projecttest::MovieWithVersion(6));
  project.SetTargetType(kTargetExternal);
  const Movie plain = Build("plain.swf");
  EXPECT_EQ(plain.version, 6);
  // A file at the old fixed temporary name is somebody else's: the build leaves it alone.
  const std::filesystem::path folder = OwnTemporaryFolder::Folder();
  ASSERT_FALSE(folder.empty());
  const std::string fixed = (folder / "_rrw_t0plw.dat").string();
  projecttest::WriteText(fixed, "not ours");
  const std::set<std::string> before = OwnTemporaryFolder::Names();
  EXPECT_EQ(before, std::set<std::string>{"_rrw_t0plw.dat"});

  project.SetCompress(true);
  const Movie packed = Build("packed.swf");
  ASSERT_EQ(packed.error, "");
  EXPECT_EQ(packed.signature, "CWS");
  EXPECT_EQ(packed.length, plain.length);
  EXPECT_EQ(packed.tags.size(), plain.tags.size());
  const std::string a = projecttest::ReadText(dir.Native("plain.swf"));
  const std::string b = projecttest::ReadText(dir.Native("packed.swf"));
  const movieinflate::Inflated inflated = movieinflate::InflateMovie(std::vector<uint8_t>(b.begin(), b.end()));
  ASSERT_EQ(inflated.status, movieinflate::InflateStatus::kComplete);
  EXPECT_EQ(std::string(inflated.movie.begin() + 8, inflated.movie.end()), a.substr(8));
  EXPECT_EQ(builder.GetWrittenSize(), plain.fileSize - plain.headerSize);

  EXPECT_EQ(OwnTemporaryFolder::Names(), before);  // the temporary file is gone
  EXPECT_EQ(projecttest::ReadText(fixed), "not ours");
}

TEST_F(PreloaderBuilderTest, MoviesUseOnlyActionsAndFormsOfTheirVersion) {
  struct Case {
    const char* name;
    TargetType type;
    int targetVersion;  // 0: no target file
    bool compress;
    bool preview;
    PreloadMode mode;
    const char* signature;
    int version;
  } cases[] = {
      {"external", kTargetExternal, 0, false, false, kPreloadSimple, "FWS", 5},
      {"external smart", kTargetExternal, 4, false, false, kPreloadSmart, "FWS", 5},
      {"merge", kTargetMerge, 5, false, false, kPreloadSimple, "FWS", 5},
      {"merge preview", kTargetMerge, 5, true, true, kPreloadSimple, "FWS", 5},
      // Players of version 5 read no compressed movies.
      {"external compressed", kTargetExternal, 0, true, false, kPreloadSimple, "CWS", 6},
      // A merged version 5 target keeps its version, uncompressed.
      {"merge compressed", kTargetMerge, 5, true, false, kPreloadSmart, "FWS", 5},
      {"external_7", kTargetExternal7, 0, true, false, kPreloadSimple, "CWS", 7},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.Native("target.swf"));
    if (c.targetVersion != 0)
      projecttest::WriteText(dir.Native("target.swf"),
                             projecttest::MovieWithVersion(static_cast<uint8_t>(c.targetVersion)));
    project.SetTargetType(c.type);
    project.SetCompress(c.compress);
    project.SetPreviewMode(c.preview, false);
    project.SetPreloadMode(c.mode);
    const Movie m = Build();
    ASSERT_EQ(m.error, "") << c.name;
    EXPECT_EQ(m.signature, c.signature) << c.name;
    EXPECT_EQ(m.version, c.version) << c.name;
    std::vector<actioncheck::MovieActionList> lists;
    std::string error;
    ASSERT_TRUE(actioncheck::CollectMovieActionLists(dir.Native("out.swf"), lists, error)) << error;
    int actions = 0;
    for (const auto& list : lists) {
      for (const actioncheck::DecodedAction& action : actioncheck::CheckActionList(list.bytes).actions) {
        EXPECT_LE(projecttest::ActionVersion(action.code), m.version)
            << c.name << ": action 0x" << std::hex << int{action.code} << " in " << list.where;
        ++actions;
      }
    }
    EXPECT_GT(actions, 50) << c.name;
  }
}

TEST_F(PreloaderBuilderTest, AnAddressLongerThanItsScriptActionCarriesIsRefused) {
  const std::string out = dir.Native("out.swf");
  const std::string prefix = "http://example.com/";
  // The longest address each carries: a Push of the address and "ptgt" (two type bytes, two
  // zeros, "ptgt"), or the movie-clip loader's pool (count, twelve zeros, eleven names of 107
  // bytes).
  struct Case {
    TargetType type;
    size_t longest;
  } cases[] = {{kTargetExternal, 65535 - 8}, {kTargetExternal7, 65535 - 2 - 12 - 107}};
  for (const Case& c : cases) {
    project.SetTargetType(c.type);
    for (size_t length : {c.longest, c.longest + 1}) {
      projecttest::WriteText(out, "old movie");
      const std::string url = prefix + std::string(length - prefix.size(), 'a');
      project.SetTargetUrl(Utf8ToWide(url));
      const bool built = builder.Build(dir.Path("out.swf"), project, true);
      if (length == c.longest) {
        ASSERT_TRUE(built) << c.type << ": " << builder.GetError();
        // The address arrives whole, in a sound script.
        EXPECT_NE(projecttest::ReadText(out).find(url + std::string(1, '\0')), std::string::npos) << c.type;
        ExpectSoundScripts(out);
      } else {
        EXPECT_FALSE(built) << c.type;
        EXPECT_NE(builder.GetError().find("address is " + std::to_string(length) + " bytes long"), std::string::npos)
            << builder.GetError();
        EXPECT_EQ(projecttest::ReadText(out), "old movie");
      }
    }
  }
}

// The texts a script leaves on the stack as it runs straight through: every string a Push
// gives (a pool reference as its string) and every join of two by StringAdd or Add2. Other
// actions are passed over; the loader joins the pieces of a long text right after their Pushes.
std::set<std::string> TextsOnTheStack(const std::vector<uint8_t>& bytes) {
  std::set<std::string> texts;
  std::vector<std::optional<std::string>> stack;
  std::vector<std::string> pool;
  size_t at = 0;
  actiondecode::Record record;
  while (at < bytes.size() &&
         actiondecode::ReadRecord(bytes.data(), bytes.size(), at, record) == actiondecode::RecordStatus::kOk) {
    actiondecode::Cursor cursor{bytes.data() + record.payload, record.length};
    if (record.code == 0x88) {
      pool.clear();
      for (uint16_t n = cursor.U16(); n > 0 && !cursor.bad; --n) pool.push_back(cursor.Text());
    } else if (record.code == 0x96) {
      actiondecode::PushValue value;
      while (cursor.pos < cursor.n && actiondecode::ReadPushValue(cursor, value)) {
        std::optional<std::string> text;
        if (value.type == actiondecode::kPushString) text = value.text;
        if ((value.type == actiondecode::kPushConstant8 || value.type == actiondecode::kPushConstant16) &&
            value.index < pool.size())
          text = pool[value.index];
        if (text) texts.insert(*text);
        stack.push_back(text);
      }
    } else if ((record.code == 0x21 || record.code == 0x47) && stack.size() >= 2) {
      std::optional<std::string> b = stack.back();
      stack.pop_back();
      std::optional<std::string> a = stack.back();
      stack.pop_back();
      stack.push_back(a && b ? std::optional<std::string>(*a + *b) : std::nullopt);
      if (stack.back()) texts.insert(*stack.back());
    }
    at += record.size;
  }
  return texts;
}

// Texts and counts past what one script action holds (a Push or the constant pool, whose
// lengths are 16-bit fields, an If whose offset is a signed 16-bit field): the movie carries
// each whole, in scripts whose every action finds its values on the stack, or the build is
// refused with a message naming the item. Never a movie that lacks what the project says.
TEST_F(PreloaderBuilderTest, LongTextsAndLargeCountsAreCarriedWholeOrRefused) {
  const auto progress = [](const std::wstring& text) {
    return [text](PreloaderData& p) {
      auto message = std::make_unique<ProgressMessage>();
      message->SetText(text);
      p.InsertProgressMessage(std::move(message), 0);
    };
  };
  const auto imports = [](int count, const std::wstring& tail) {
    return [count, tail](PreloaderData& p) {
      for (int i = 0; i < count; ++i) {
        auto item = std::make_unique<ImportItem>();
        item->SetPath(L"http://example.com/" + std::to_wstring(i) + tail);
        p.InsertImport(std::move(item), i);
      }
    };
  };
  const auto loadMessages = [](int count) {
    return [count](PreloaderData& p) {
      for (int i = 0; i < count; ++i) {
        auto message = std::make_unique<LoadMessage>();
        message->SetText(L"m");
        message->SetStartType(kStartPercent);
        message->SetStartPercent(i % 100);
        message->SetEndType(kEndPercent);
        message->SetEndPercent(1);
        p.InsertLoadMessage(std::move(message), i);
      }
    };
  };
  const std::string longText = "<" + std::string(65533, 'p') + ">";  // 65,535 characters
  const std::string unicodeText = std::string(30000, 'a') + "\xC3\xA9\xE2\x82\xAC" + std::string(30000, 'z');
  const std::string mediumText = std::string(10000, 'a') + "\xC3\xA9\xE2\x82\xAC" + std::string(10000, 'z');
  struct Case {
    const char* name;
    std::function<void(PreloaderData&)> fill;
    std::vector<std::string> carried;  // texts the loader's frame 3 builds; empty when refused
    std::string refusal;               // what the error says when the build is refused
  };
  const Case cases[] = {
      // More than one Push holds: no branch of the loader's script spans the progress texts.
      {"a progress text of 20,002 characters, two of them beyond ASCII",
       progress(Utf8ToWide(mediumText)),
       {mediumText},
       ""},
      {"a progress text of 65,535 characters", progress(Utf8ToWide(longText)), {longText}, ""},
      {"a progress text of 60,002 characters, two of them beyond ASCII",
       progress(Utf8ToWide(unicodeText)),
       {unicodeText},
       ""},
      {"4,000 imports", imports(4000, L".swf"), {"imp0", "imp3999", "bimp3999", "http://example.com/3999.swf"}, ""},
      {"4,000 load messages", loadMessages(4000), {"msg0", "msg3999", "bmsg3999"}, ""},
      {"an import address of 30,000 bytes",
       imports(1, std::wstring(30000 - 20, L'a')),
       {"http://example.com/0" + std::string(30000 - 20, 'a')},
       ""},
      {"an import address of 70,000 bytes",
       imports(1, std::wstring(70000 - 20, L'a')),
       {},
       "Import 1's address is 70000 bytes long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreloaderData filled;
    filled.SetTargetUrl(Utf8ToWide(dir.Native("target.swf")));
    c.fill(filled);
    const std::string out = dir.Native("out.swf");
    projecttest::WriteText(out, "old movie");
    // A preview carries what the export carries, and refuses the rest with the same words.
    filled.SetPreviewMode(true, false);
    const bool previewed = builder.Build(dir.Path("out.swf"), filled, true);
    const std::string previewError = builder.GetError();
    filled.SetPreviewMode(false, false);
    projecttest::WriteText(out, "old movie");
    const bool built = builder.Build(dir.Path("out.swf"), filled, true);
    EXPECT_EQ(previewed, built) << previewError;
    if (!c.refusal.empty()) {
      EXPECT_FALSE(built);
      EXPECT_NE(builder.GetError().find(c.refusal), std::string::npos) << builder.GetError();
      EXPECT_EQ(previewError, builder.GetError());
      EXPECT_EQ(projecttest::ReadText(out), "old movie");
      continue;
    }
    ASSERT_TRUE(built) << builder.GetError();
    std::vector<actioncheck::MovieActionList> lists;
    std::string error;
    ASSERT_TRUE(actioncheck::CollectMovieActionLists(out, lists, error)) << error;
    std::set<std::string> texts;
    for (const actioncheck::MovieActionList& list : lists) {
      const avmverify::VerifyResult verified = avmverify::VerifyActionBlock(list.bytes);
      EXPECT_TRUE(verified.Ok()) << list.where << "\n" << verified.Report().substr(0, 2000);
      for (const std::string& text : TextsOnTheStack(list.bytes)) texts.insert(text);
    }
    for (const std::string& text : c.carried)
      EXPECT_TRUE(texts.count(text)) << text.substr(0, 40) << "... (" << text.size() << " bytes) is not in the movie";
  }
}

// Character ids are 16-bit. A project whose parts need more than 65535 is refused, saying how
// many, before anything is written: never a movie whose later definitions take the ids of
// earlier ones. What the parts take only as they are made refuses the build when the ids run out.
TEST_F(PreloaderBuilderTest, AMovieThatNeedsMoreThan65535CharacterIdsIsRefused) {
  const std::string out = dir.Native("out.swf");
  const auto expectRefused = [&](PreloaderData& p, const std::string& reason) {
    projecttest::WriteText(out, "old movie");
    EXPECT_FALSE(builder.Build(dir.Path("out.swf"), p, true));
    EXPECT_NE(builder.GetError().find(reason), std::string::npos) << builder.GetError();
    EXPECT_EQ(projecttest::ReadText(out), "old movie");
    EXPECT_EQ(OwnTemporaryFolder::Names(), std::set<std::string>{});
  };
  const auto withLoadMessages = [this](PreloaderData& p, int count, const wchar_t* effect) {
    p.SetTargetUrl(Utf8ToWide(dir.Native("target.swf")));
    for (int i = 0; i < count; ++i) {
      auto message = std::make_unique<LoadMessage>();
      message->SetText(L"m");
      if (effect != nullptr) message->SetTextEffect(p.GetTextEffectLibrary().FindByName(effect));
      p.InsertLoadMessage(std::move(message), i);
    }
  };

  // 32,800 load messages take two ids each, more than a movie holds: refused before the build
  // begins.
  {
    PreloaderData p;
    withLoadMessages(p, 32800, nullptr);
    expectRefused(p,
                  "The movie needs at least 65602 character ids, more than the 65535 a movie can hold, of which "
                  "its 32800 load messages take 65600.");
  }
  // Trail Dots takes four letter sprites a message, which only the build finds out: the ids run
  // out as the messages are made.
  {
    PreloaderData p;
    withLoadMessages(p, 13200, L"Trail Dots");
    expectRefused(p,
                  "The movie needs more than the 65535 character ids a movie can hold: they ran out at load "
                  "message 131");
  }

  // A skip button movie whose button has a high id takes the ids up to it. Below the top the
  // loader sprite and the clip the target loads into take the last two, and every definition
  // has an id of its own; one higher, the last of them finds none.
  for (const uint16_t buttonId : {uint16_t{65532}, uint16_t{65533}}) {
    SCOPED_TRACE(buttonId);
    const std::string skip = dir.Native("skip.swf");
    {
      SwfFileWriter writer;
      writer.SetMovieParameters(2000, 2000, 12.0f, 6);
      ASSERT_TRUE(writer.Open(Utf8ToWide(skip), true));
      auto sprite = std::make_unique<DefineSpriteTag>(buttonId, 0);
      sprite->AddTag(std::make_unique<ShowFrameTag>());
      writer.AddTag(std::move(sprite));
      auto place = std::make_unique<PlaceObject2Tag>();
      place->SetCharacterId(buttonId);
      place->depth = 1;
      place->SetName(L"skip_btn");
      writer.AddTag(std::move(place));
      writer.AddTag(std::make_unique<ShowFrameTag>());
      writer.AddTag(std::make_unique<EndTag>());
      ASSERT_NE(writer.Close(), 0u);
    }
    PreloaderData p;
    p.SetTargetUrl(Utf8ToWide(dir.Native("target.swf")));
    p.GetSkipButtonList().Add(std::make_unique<SkipButton>(Utf8ToWide(skip)));
    p.SetSkipButton(p.GetSkipButtonList().Get(0));
    p.SetSkipButtonEnabled(true);
    if (buttonId == 65533) {
      expectRefused(p,
                    "The movie needs more than the 65535 character ids a movie can hold: they ran out at the clip "
                    "the target loads into.");
      continue;
    }
    ASSERT_TRUE(builder.Build(dir.Path("out.swf"), p, true)) << builder.GetError();
    SwfReader reader;
    ASSERT_TRUE(reader.LoadFileWithOptions(dir.Path("out.swf"), true, 0, true));
    std::set<uint16_t> defined;
    for (const auto& tag : reader.GetTags()) {
      const auto* definition = dynamic_cast<const SwfCharacterTag*>(tag.get());
      if (definition == nullptr) continue;
      EXPECT_NE(definition->GetCharacterId(), 0);
      EXPECT_TRUE(defined.insert(definition->GetCharacterId()).second) << "id " << definition->GetCharacterId();
    }
    EXPECT_EQ(defined, (std::set<uint16_t>{65533, 65534, 65535}));
  }
}

// A project that names no target is refused whatever its target type: there is nothing to load
// or to merge. A preview loads no target, and builds.
TEST_F(PreloaderBuilderTest, AProjectThatNamesNoTargetIsRefusedForEveryTargetType) {
  struct Case {
    TargetType type;
    bool preview;
    const char* refusal;  // "" when it builds
  } cases[] = {
      {kTargetExternal7, false, "No target movie is named to load."},
      {kTargetExternal, false, "No target movie is named to load."},
      {kTargetMerge, false, "No target movie is named for the merge."},
      {kTargetExternal7, true, ""},
      {kTargetExternal, true, ""},
      {kTargetMerge, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.preview ? " preview" : ""));
    project.SetTargetType(c.type);
    project.SetTargetUrl(L"");
    project.SetPreviewMode(c.preview, false);
    const std::string out = dir.Native("out.swf");
    projecttest::WriteText(out, "old movie");
    const bool built = builder.Build(dir.Path("out.swf"), project, true);
    if (*c.refusal == 0) {
      EXPECT_TRUE(built) << builder.GetError();
      continue;
    }
    EXPECT_FALSE(built);
    EXPECT_EQ(builder.GetError(), c.refusal);
    EXPECT_EQ(projecttest::ReadText(out), "old movie");
  }
}

TEST_F(PreloaderBuilderTest, AnOutputThatIsTheTargetItselfIsRefused) {
  namespace fs = std::filesystem;
  const std::string movie = projecttest::MovieWithVersion(6);
  projecttest::WriteText(dir.Native("target.swf"), movie);
  fs::create_directories(dir.Native("sub"));
  fs::create_symlink(dir.Native("target.swf"), dir.Native("link.swf"));
  fs::create_hard_link(dir.Native("target.swf"), dir.Native("hard.swf"));
  fs::create_directory_symlink(dir.Native(""), dir.Native("sub/up"));
  const std::string names[] = {"target.swf",        "link.swf",          "hard.swf",
                               "sub/../target.swf", "sub/up/target.swf", "./sub/up//link.swf"};
  struct Mode {
    TargetType type;
    bool compress;
  } modes[] = {{kTargetMerge, false}, {kTargetExternal, true}, {kTargetExternal7, false}};
  for (const Mode& mode : modes) {
    project.SetTargetType(mode.type);
    project.SetCompress(mode.compress);
    for (const std::string& name : names) {
      // The target named either way, the output the other way.
      for (bool swap : {false, true}) {
        project.SetTargetUrl(dir.Path(swap ? name : "target.swf"));
        EXPECT_FALSE(builder.Build(dir.Path(swap ? "target.swf" : name), project, true)) << name;
        EXPECT_NE(builder.GetError().find("is the target movie itself"), std::string::npos)
            << name << ": " << builder.GetError();
        EXPECT_EQ(projecttest::ReadText(dir.Native("target.swf")), movie) << name;
        EXPECT_TRUE(fs::is_symlink(dir.Native("link.swf")));
      }
    }
    // Another file of the same name is no reason, where the movie finds its target by its path
    // from its own folder (by its name alone it would find itself).
    project.SetTargetUrl(dir.Path("target.swf"));
    project.SetUseRelativeSwfPath(true);
    EXPECT_TRUE(builder.Build(dir.Path("sub/target.swf"), project, true)) << builder.GetError();
    project.SetUseRelativeSwfPath(false);
  }
}

// An output is refused where it would replace a file the project names, read either way its
// ".." segments are read (the system's way, or by name, as an address drops "nosuch/.."), and
// where the built movie would look for its target or a run-time import when it plays: named after
// the movie it loads by its name alone, in another folder, the movie would load itself. A refusal
// leaves the file there as it was; a movie that finds what it loads elsewhere is built.
TEST_F(PreloaderBuilderTest, AnOutputTheMovieWouldLoadOrThatATargetNamesByNameIsRefused) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.Native("in"));
  fs::create_directories(dir.Native("other"));
  const std::string movie = projecttest::MovieWithVersion(6);
  for (const char* file : {"in/tgt.swf", "in/clip.swf", "tgt.swf", "clip.swf"})
    projecttest::WriteText(dir.Native(file), movie);
  const std::string kItself = "is the target movie itself";
  const std::string kImportItself = "is the file of import 1 itself";
  const std::string kLoadsItself = "The built movie would load itself in place of its target movie";
  const std::string kLoadsImport = "The built movie would load itself in place of import 1";
  struct Case {
    const char* what;
    TargetType type;
    std::string target;  // the target's path or address
    std::string import;  // a run-time import's, "" for none
    bool atOnce;         // the import starts at once
    bool relative;       // the preference to refer to the target relative to the built movie
    const char* output;
    std::string refusal;  // "" when the movie is built
  };
  const std::string web = "http://example.com/t.swf";
  const Case cases[] = {
      {"same name, another folder", kTargetExternal7, dir.Native("in/tgt.swf"), "", true, false, "other/tgt.swf",
       kLoadsItself +
           ": it looks for it as \"tgt.swf\" in its own folder (its file name alone: the preference to "
           "refer to the target relative to the built movie is off), and that is the output file " +
           dir.Native("other/tgt.swf") + ". Choose another name or folder for the output."},
      {"same name, loadMovie", kTargetExternal, dir.Native("in/tgt.swf"), "", true, false, "other/tgt.swf",
       kLoadsItself},
      {"same name, by its path", kTargetExternal7, dir.Native("in/tgt.swf"), "", true, true, "other/tgt.swf", ""},
      {"same name, merged", kTargetMerge, dir.Native("in/tgt.swf"), "", true, false, "other/tgt.swf", ""},
      {"another name", kTargetExternal7, dir.Native("in/tgt.swf"), "", true, false, "other/main.swf", ""},
      {"a missing target's name", kTargetExternal7, dir.Native("gone/tgt.swf"), "", true, true, "other/tgt.swf",
       kLoadsItself},
      {"web address", kTargetExternal7, "http://example.com/tgt.swf", "", true, false, "other/tgt.swf", ""},
      {"nosuch/..", kTargetExternal7, dir.Native("nosuch/../tgt.swf"), "", true, true, "tgt.swf", kItself},
      {"nosuch/.., merged", kTargetMerge, dir.Native("nosuch/../tgt.swf"), "", true, false, "tgt.swf", kItself},
      {"file: and nosuch/..", kTargetExternal, "file://" + dir.Native("nosuch/../tgt.swf"), "", true, true, "tgt.swf",
       kItself},
      {"file: and in/nosuch/../..", kTargetExternal7, "file://" + dir.Native("in/nosuch/../../tgt.swf"), "", true,
       false, "tgt.swf", kItself},
      {"output through nosuch/..", kTargetExternal7, dir.Native("tgt.swf"), "", true, false, "nosuch/../tgt.swf",
       kItself},
      {"import, same name", kTargetExternal7, web, dir.Native("in/clip.swf"), true, false, "other/clip.swf",
       kLoadsImport + " \"" + dir.Native("in/clip.swf") + "\": it looks for it as \"clip.swf\" in its own folder"},
      {"import, same name, by its path", kTargetExternal7, web, dir.Native("in/clip.swf"), true, true, "other/clip.swf",
       ""},
      {"import waiting for its start", kTargetExternal7, web, dir.Native("in/clip.swf"), false, false, "other/clip.swf",
       ""},
      {"import, nosuch/..", kTargetExternal7, web, dir.Native("nosuch/../clip.swf"), true, true, "clip.swf",
       kImportItself},
      {"import, file: and nosuch/..", kTargetExternal7, web, "file://" + dir.Native("nosuch/../clip.swf"), false, true,
       "clip.swf", kImportItself},
  };
  for (const Case& c : cases) {
    for (bool chosen : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (chosen ? ", through a temporary" : ""));
      project.Reset();
      project.SetTargetType(c.type);
      project.SetTargetUrl(Utf8ToWide(c.target));
      project.SetUseRelativeSwfPath(c.relative);
      if (!c.import.empty()) {
        auto item = std::make_unique<ImportItem>();
        item->SetPath(Utf8ToWide(c.import));
        if (!c.atOnce) {
          ASSERT_TRUE(item->SetStartTime(500));
        }
        project.InsertImport(std::move(item), 0);
      }
      // What stands at the output: the user's copy of the movie, or nothing.
      const std::string output = dir.Native(c.output);
      const std::string written = fs::path(output).lexically_normal();
      const bool there = fs::exists(written);
      const std::string before = there ? projecttest::ReadText(written) : "";
      // The window writes beside the chosen file and puts the movie in its place afterwards.
      const std::string temporary = dir.Native("other/.part.swf");
      builder.SetChosenOutputPath(chosen ? Utf8ToWide(output) : WideString());
      const bool built = builder.Build(Utf8ToWide(chosen ? temporary : output), project, true);
      builder.SetChosenOutputPath(L"");
      if (c.refusal.empty()) {
        EXPECT_TRUE(built) << builder.GetError();
        fs::remove(chosen ? temporary : written);
        if (there) projecttest::WriteText(written, before);
        continue;
      }
      EXPECT_FALSE(built);
      EXPECT_NE(builder.GetError().find(c.refusal), std::string::npos) << builder.GetError();
      if (there) {
        EXPECT_EQ(projecttest::ReadText(written), before);
      }
      EXPECT_FALSE(fs::exists(temporary));
      for (const char* file : {"in/tgt.swf", "in/clip.swf", "tgt.swf", "clip.swf"})
        EXPECT_EQ(projecttest::ReadText(dir.Native(file)), movie) << file;
    }
  }
}

// An external target is loaded by an address percent-encoded in the movie, which the player
// decodes and looks for from the movie's folder: a file there whose name the encoding changes
// (a space, a letter outside ASCII, '#', '%') is found, and draws no warning; one that is not
// there is named as a path on disk, as is the place to copy it to.
TEST_F(PreloaderBuilderTest, TheWarningOfATargetNotFoundLooksForItsDecodedAddress) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.Native("sub dir"));
  fs::create_directories(dir.Native("elsewhere"));
  const std::string kByName =
      " (its file name alone: the preference to refer to the target relative to the built movie is off)";
  struct Case {
    const char* target;  // in the scratch folder, written unless it is "gone"
    TargetType type;
    bool relative;
    std::string warning;  // "" for none
  };
  const Case cases[] = {
      {"plain.swf", kTargetExternal7, false, ""},
      {"my movie.swf", kTargetExternal7, false, ""},
      {"caf\u00e9.swf", kTargetExternal, false, ""},
      {"a#b 100%.swf", kTargetExternal7, false, ""},
      {"sub dir/my movie.swf", kTargetExternal7, true, ""},
      {"sub dir/caf\u00e9 #2.swf", kTargetExternal, true, ""},
      {"elsewhere/my movie.swf", kTargetExternal7, false,
       "The built movie looks for its target movie as \"my movie.swf\" in its own folder" + kByName + ", and " +
           dir.Native("my movie.swf") + " is not there: copy the target movie \"" +
           dir.Native("elsewhere/my movie.swf") + "\"" + " to " + dir.Native("my movie.swf") +
           " before the movie is played."},
      {"elsewhere/caf\u00e9.swf", kTargetExternal, false,
       "The built movie looks for its target movie as \"caf\u00e9.swf\" in its own folder" + kByName + ", and " +
           dir.Native("caf\u00e9.swf") + " is not there: copy the target movie \"" +
           dir.Native("elsewhere/caf\u00e9.swf") + "\" to " + dir.Native("caf\u00e9.swf") +
           " before the movie is played."},
      {"gone movie.swf", kTargetExternal7, false,
       "The target movie \"" + dir.Native("gone movie.swf") +
           "\" does not exist: the built movie will find no movie to load."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    if (std::string(c.target) != "gone movie.swf")
      projecttest::WriteText(dir.Native(c.target), projecttest::MovieWithVersion(6));
    project.SetTargetUrl(dir.Path(c.target));
    project.SetTargetType(c.type);
    project.SetUseRelativeSwfPath(c.relative);
    ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
    const std::vector<std::string> expected =
        c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
    EXPECT_EQ(builder.GetWarnings(), expected);
  }
}

// Every file the project names and the project document itself are kept from the output, under
// any name, also where the build writes a temporary file that then replaces the chosen one.
TEST_F(PreloaderBuilderTest, AnOutputThatIsAFileTheProjectNamesIsRefused) {
  namespace fs = std::filesystem;
  const std::string original = "the user's own file";
  fs::create_directories(dir.Native("sub"));
  PreloaderDisplay display;
  SkipButton button(dir.Path("skip.swf"));
  struct Case {
    const char* file;
    const char* says;
    std::function<void()> name;  // makes the project name the file
  } cases[] = {
      {"bg.jpg", "is the background image itself",
       [&] {
         project.GetBackgroundImage().SetPath(dir.Path("bg.jpg"));
         project.GetBackgroundImage().SetEnabled(true);
       }},
      {"picture.png", "is the file of import 2 itself",
       [&] {
         project.InsertImport(std::make_unique<ImportItem>(), 0);
         auto item = std::make_unique<ImportItem>();
         item->SetPath(dir.Path("picture.png"));
         item->SetEmbedImage(true);
         project.InsertImport(std::move(item), 1);
       }},
      {"intro.swf", "is the file of import 1 itself",
       [&] {
         auto item = std::make_unique<ImportItem>();
         item->SetPath(dir.Path("intro.swf"));
         project.InsertImport(std::move(item), 0);
       }},
      {"display.swf", "is the display's library movie itself",
       [&] {
         display.SetPath(dir.Path("display.swf"));
         project.SetDisplay(&display);
         project.SetDisplayEnabled(true);
       }},
      {"skip.swf", "is the skip button movie itself",
       [&] {
         project.SetSkipButton(&button);
         project.SetSkipButtonEnabled(true);
       }},
      {"p.plw", "is the project file itself", [&] { builder.SetProjectPath(dir.Path("p.plw")); }},
  };
  for (const Case& c : cases) {
    project.Reset();
    project.SetTargetType(kTargetExternal);
    project.SetTargetUrl(L"http://example.com/target.swf");
    builder.SetProjectPath(L"");
    c.name();
    projecttest::WriteText(dir.Native(c.file), original);
    fs::remove(dir.Native("link"));
    fs::remove(dir.Native("hard"));
    fs::create_symlink(dir.Native(c.file), dir.Native("link"));
    fs::create_hard_link(dir.Native(c.file), dir.Native("hard"));
    for (const std::string& name :
         {std::string(c.file), std::string("link"), std::string("hard"), "sub/../" + std::string(c.file)}) {
      for (bool compress : {false, true}) {
        for (bool chosen : {false, true}) {
          SCOPED_TRACE(std::string(c.file) + " as " + name + (compress ? " compressed" : "") +
                       (chosen ? " through a temporary" : ""));
          project.SetCompress(compress);
          // The window writes beside the chosen file and puts the movie in its place afterwards.
          builder.SetChosenOutputPath(chosen ? dir.Path(name) : WideString());
          EXPECT_FALSE(builder.Build(dir.Path(chosen ? ".out.part" : name), project, true));
          EXPECT_NE(builder.GetError().find(c.says), std::string::npos) << builder.GetError();
          EXPECT_EQ(projecttest::ReadText(dir.Native(c.file)), original);
          EXPECT_FALSE(fs::exists(dir.Native(".out.part")));
        }
      }
    }
    builder.SetChosenOutputPath(L"");
    // Another file beside it is no reason (a file that is no picture or movie may fail the build
    // for what it holds).
    const bool built = builder.Build(dir.Path("out.swf"), project, true);
    EXPECT_EQ(builder.GetError().find("itself"), std::string::npos) << c.file << ": " << builder.GetError();
    EXPECT_EQ(built, builder.GetError().empty());
  }
  project.SetDisplay(nullptr);
  project.SetSkipButton(nullptr);
}

// A file the project names by an address is that file all the same: a "file:" address (with
// this machine's name or none) and a name written with escapes, as an address is written, are
// kept from the output as a plain path is.
TEST_F(PreloaderBuilderTest, AnOutputOverAFileTheProjectNamesByAnAddressIsRefused) {
  struct Kind {
    const char* file;
    const char* escaped;  // its name with its third letter escaped
    const char* says;
    std::function<void(const WideString& written)> name;  // makes the project name the file
  };
  const Kind kinds[] = {
      {"tgt.swf", "tg%74.swf", "is the target movie itself",
       [&](const WideString& written) {
         project.SetTargetType(kTargetExternal7);
         project.SetTargetUrl(written);
       }},
      // A movie the built movie loads when it plays.
      {"clip.swf", "cl%69p.swf", "is the file of import 1 itself",
       [&](const WideString& written) {
         project.SetTargetType(kTargetExternal);
         project.SetTargetUrl(L"http://example.com/target.swf");
         auto item = std::make_unique<ImportItem>();
         item->SetPath(written);
         project.InsertImport(std::move(item), 0);
       }},
  };
  // The file as the project writes it.
  struct Form {
    const char* name;
    std::function<std::string(const Kind& kind)> written;
  };
  const Form forms[] = {
      {"plain", [&](const Kind& kind) { return dir.Native(kind.file); }},
      {"file://", [&](const Kind& kind) { return "file://" + dir.Native(kind.file); }},
      {"file://localhost", [&](const Kind& kind) { return "file://localhost" + dir.Native(kind.file); }},
      {"file:/", [&](const Kind& kind) { return "file:" + dir.Native(kind.file); }},
      {"%xx", [&](const Kind& kind) { return dir.Native(kind.escaped); }},
  };
  const std::string original = projecttest::MovieWithVersion(6);
  for (const Kind& kind : kinds) {
    for (const Form& form : forms) {
      SCOPED_TRACE(std::string(kind.file) + " named " + form.name);
      project.Reset();
      projecttest::WriteText(dir.Native(kind.file), original);
      kind.name(Utf8ToWide(form.written(kind)));
      for (bool compress : {false, true}) {
        project.SetCompress(compress);
        EXPECT_FALSE(builder.Build(dir.Path(kind.file), project, true));
        EXPECT_NE(builder.GetError().find(kind.says), std::string::npos) << builder.GetError();
        EXPECT_EQ(projecttest::ReadText(dir.Native(kind.file)), original);
      }
    }
  }
}

TEST_F(PreloaderBuilderTest, PartsNotBuiltYetAreLeftOutWithAWarningEach) {
  PreloaderDisplay display;
  display.SetName(L"Bar");
  struct Case {
    const char* name;
    std::function<void(PreloaderData&)> add;
    std::vector<std::string> warnings;
  } cases[] = {
      {"nothing", [](PreloaderData&) {}, {}},
      // A display that is not switched on is not shown anyway.
      {"display off", [&](PreloaderData& p) { p.SetDisplay(&display); }, {}},
      // The messages are built.
      {"messages",
       [](PreloaderData& p) {
         p.InsertProgressMessage(std::make_unique<ProgressMessage>(), 0);
         p.InsertLoadMessage(std::make_unique<LoadMessage>(), 0);
         p.InsertLoadMessage(std::make_unique<LoadMessage>(), 0);
       },
       {}},
      // Every removal effect is built.
      {"removal effect",
       [](PreloaderData& p) { p.SetRemovalEffect(p.GetRemovalEffectLibrary().FindByName(L"Fade Out")); },
       {}},
  };
  for (const Case& c : cases) {
    project.Reset();
    project.SetTargetType(kTargetExternal);
    project.SetTargetUrl(L"http://example.com/target.swf");
    c.add(project);
    Build();
    std::vector<std::string> expected;
    for (const std::string& part : c.warnings)
      expected.push_back("Not built yet, left out of the movie: " + part + ".");
    EXPECT_EQ(projecttest::PastWebTargetWarning(builder.GetWarnings()), expected) << c.name;
  }
  project.SetDisplay(nullptr);
}

// A build killed outright leaves its temporaries in the private folder; the next build, of
// whatever project, removes them however recent they are.
TEST_F(PreloaderBuilderTest, ABuildRemovesWhatKilledBuildsLeftInTheTemporaryFolder) {
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended);
  const std::filesystem::path folder = OwnTemporaryFolder::Folder();
  for (const std::string& name : {"_rrw_t0plw-" + gone + "-1.dat", "._rrw_t0plw-" + gone + "-2.dat.tmp-aB3dE5"})
    projecttest::WriteText((folder / name).string(), std::string(1000, 'x'));
  ASSERT_EQ(OwnTemporaryFolder::Names().size(), 2u);
  project.SetTargetType(kTargetExternal);
  for (bool compress : {false, true}) {
    project.SetCompress(compress);
    ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << builder.GetError();
    EXPECT_EQ(OwnTemporaryFolder::Names(), std::set<std::string>{});
  }
}

TEST_F(PreloaderBuilderTest, FailedBuildLeavesTheOldFile) {
  const std::string out = dir.Native("out.swf");
  projecttest::WriteText(out, "old movie");
  ASSERT_EQ(OwnTemporaryFolder::Names(), std::set<std::string>{});

  // Not allowed to replace.
  EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, false));
  EXPECT_NE(builder.GetError(), "");
  EXPECT_EQ(builder.GetWrittenSize(), 0u);

  // A merge target that can't be read, compressed or not.
  project.SetTargetType(kTargetMerge);
  for (bool compress : {false, true}) {
    project.SetCompress(compress);
    EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, true));
    EXPECT_NE(builder.GetError(), "");
    EXPECT_EQ(builder.GetWrittenSize(), 0u);
  }
  EXPECT_EQ(projecttest::ReadText(out), "old movie");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Native("")))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"out.swf"});
  EXPECT_EQ(OwnTemporaryFolder::Names(), std::set<std::string>{});  // no temporary file left

  // A folder that does not exist.
  project.SetTargetType(kTargetExternal);
  EXPECT_FALSE(builder.Build(dir.Path("missing/out.swf"), project, true));
  EXPECT_NE(builder.GetError(), "");
}

// In a mount's run, after a build that failed to write over the file `out`, which held "old
// movie" (with `earlier`; else there was none): 0 when it failed with the reason (and the
// heading, when one is given) and left the file as it was; 13 when it gave another (printed on
// stderr), 14 when the file changed or was made.
int RefusedWrite(const PreloaderBuilder& builder, const std::string* heading, const std::string& reason,
                 const std::string& out, bool earlier = true) {
  if ((heading != nullptr && builder.GetErrorHeading() != *heading) || builder.GetError() != reason) {
    std::fprintf(stderr, "heading: %s\nerror: %s\nexpected: %s\n", builder.GetErrorHeading().c_str(),
                 builder.GetError().c_str(), reason.c_str());
    return 13;
  }
  if (earlier ? projecttest::ReadText(out) != "old movie" : std::filesystem::exists(out)) return 14;
  return 0;
}

// An output on a full disk or in a folder that may not be written to is refused with a heading
// that says what is wrong, and a reason that names the chosen file and the folder, says what to
// do and ends with a full stop; an earlier file stays as it was, and the reason says so only
// where there is one.
TEST_F(PreloaderBuilderTest, AWriteThatFailsSaysWhatIsWrongAndWhatToDo) {
  projecttest::WriteText(dir.Native("target.swf"), projecttest::MovieWithVersion(6));
  project.SetTargetType(kTargetExternal);
  const struct {
    const char* name;
    bool compress;
    bool full;                    // else read-only
    std::string heading, reason;  // "@" stands for the mounted folder
    bool earlier = true;          // an earlier file of the output's name
  } cases[] = {
      {"full, no earlier file", true, true, "Disk full",
       "The movie could not be written to @/out.swf: the disk that holds the folder @ is full (" +
           std::string(std::strerror(ENOSPC)) + "). Free some space on it, or choose a folder on another disk.",
       false},
      {"read-only, no earlier file", false, false, "Folder not writable",
       "The movie could not be written to @/out.swf: the folder @ may not be written to (" +
           std::string(std::strerror(EROFS)) + "). Choose another folder, or allow writing in this one.",
       false},
      {"full", false, true, "Disk full",
       "The movie could not be written to @/out.swf: the disk that holds the folder @ is full (" +
           std::string(std::strerror(ENOSPC)) +
           "). Free some space on it, or choose a folder on another disk. An earlier file of that name is kept as "
           "it was."},
      {"full, compressed", true, true, "Disk full",
       "The movie could not be written to @/out.swf: the disk that holds the folder @ is full (" +
           std::string(std::strerror(ENOSPC)) +
           "). Free some space on it, or choose a folder on another disk. An earlier file of that name is kept as "
           "it was."},
      {"read-only", false, false, "Folder not writable",
       "The movie could not be written to @/out.swf: the folder @ may not be written to (" +
           std::string(std::strerror(EROFS)) +
           "). Choose another folder, or allow writing in this one. An earlier file of that name is kept as it was."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    project.SetCompress(c.compress);
    std::string why;
    const int result = testutil::RunOnFreshMount(
        "tmpfs", "size=64k",
        [&](const std::string& mnt) {
          const std::string out = mnt + "/out.swf";
          if (c.earlier) projecttest::WriteText(out, "old movie");
          if (c.full) {
            // The disk is filled to its last byte.
            FILE* filler = std::fopen((mnt + "/filler").c_str(), "wb");
            if (filler == nullptr) return 10;
            const std::string block(4096, 'x');
            while (std::fwrite(block.data(), 1, block.size(), filler) == block.size()) {
            }
            std::fclose(filler);
            while (FILE* more = std::fopen((mnt + "/filler").c_str(), "ab")) {
              const bool wrote = std::fputc('x', more) != EOF;
              const bool closed = std::fclose(more) == 0;
              if (!wrote || !closed) break;
            }
          } else if (::mount(mnt.c_str(), mnt.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                     ::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            return 11;
          }
          if (builder.Build(Utf8ToWide(out), project, true)) return 12;
          std::string reason = c.reason;
          for (size_t at = reason.find('@'); at != std::string::npos; at = reason.find('@', at + mnt.size()))
            reason.replace(at, 1, mnt);
          return RefusedWrite(builder, &c.heading, reason, out, c.earlier);
        },
        why);
    if (result == 11 || result < 0) GTEST_SKIP() << (result < 0 ? why : "cannot mount a folder read-only here");
    EXPECT_EQ(result, 0) << "12: built all the same; 13: another message (on stderr); 14: the old movie changed";
  }
}

// A compressed movie goes to a temporary file first: when none can be made there, the message
// says so and names the folder, not the temporary's own name, which the user never chose.
TEST_F(PreloaderBuilderTest, ATemporaryFolderThatCannotBeWrittenIsNamedAsSuch) {
  projecttest::WriteText(dir.Native("target.swf"), projecttest::MovieWithVersion(6));
  project.SetTargetType(kTargetExternal);
  project.SetCompress(true);
  const std::string out = dir.Native("out.swf");
  projecttest::WriteText(out, "old movie");
  std::string why;
  const int result = testutil::RunOnFreshMount(
      "tmpfs", "size=1m,mode=0700",
      [&](const std::string& mnt) {
        ::setenv("XDG_RUNTIME_DIR", mnt.c_str(), 1);
        const std::filesystem::path folder = OwnTemporaryFolder::Folder();  // made while it can be
        if (folder.empty()) return 10;
        if (::mount(mnt.c_str(), mnt.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, mnt.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
          return 11;
        if (builder.Build(dir.Path("out.swf"), project, true)) return 12;
        return RefusedWrite(builder, nullptr,
                            "The movie could not be written to " + out + ": the temporary folder " + folder.string() +
                                " may not be written to (" + std::strerror(EROFS) +
                                "). Allow writing in it. An earlier file of that name is kept as it was.",
                            out);
      },
      why);
  if (result == 11 || result < 0) GTEST_SKIP() << (result < 0 ? why : "cannot mount a folder read-only here");
  EXPECT_EQ(result, 0) << "12: built all the same; 13: another message (on stderr); 14: the old movie changed";
}

TEST_F(PreloaderBuilderTest, AMessageShowsALongAddressCutAroundItsEnd) {
  // A project may hold an address of any length; the message keeps its start and its file name,
  // cut between characters (both cuts here fall inside a two-byte character).
  std::string url = "/no/such/folder/x";
  for (int i = 0; i < 300000; ++i) url += "\u00e9";
  url += "/target-name1.swf";
  project.SetTargetUrl(Utf8ToWide(url));
  project.SetTargetType(kTargetMerge);
  ASSERT_FALSE(builder.Build(dir.Path("out.swf"), project, true));
  const std::string& error = builder.GetError();
  EXPECT_LT(error.size(), 400u) << error.substr(0, 400);
  EXPECT_EQ(error.find("The target movie \"/no/such/folder/x\u00e9"), 0u) << error;
  EXPECT_NE(error.find("\u00e9\u2026\u00e9"), std::string::npos) << error;
  EXPECT_NE(error.find("\u00e9/target-name1.swf\" cannot be read"), std::string::npos) << error;
  EXPECT_EQ(WideToUtf8(Utf8ToWide(error)), error);  // whole characters only
}

TEST_F(PreloaderBuilderTest, ValuesADocumentHoldsUncheckedAreRefused) {
  const std::string file = dir.Native("p.plw");
  struct Case {
    const char* attributes;
    const char* reason;  // "" when the value builds
    const char* children = "";
  } cases[] = {
      {"target_fps=\"0\"", "The frame rate 0 is outside 1 to 120 frames per second."},
      {"target_fps=\"500\"", "The frame rate 500 is outside 1 to 120 frames per second."},
      {"target_fps=\"0.5\"", "The frame rate 0.5 is outside"},
      {"target_fps=\"120\"", ""},
      {"target_width=\"9000\"", "The stage size 9000 x 200 is outside 1 to 5000 pixels."},
      {"target_height=\"0\"", "outside 1 to 5000 pixels"},
      // The stage limits are those the message names, without the margin of a display preview.
      {"target_width=\"5000\" target_height=\"5000\"", ""},
      {"target_width=\"5001\"", "outside 1 to 5000 pixels"},
      {"target_height=\"5020\"", "outside 1 to 5000 pixels"},
      // Positions are checked before they become twips (x 20 would overflow or be cut).
      {"target_xpos=\"-53687091\" target_ypos=\"53687091\"", ""},
      {"target_xpos=\"53687092\"", "The loader's position (53687092, 0) is outside -53687091 to 53687091 pixels"},
      {"target_ypos=\"-2147483648\"", "The loader's position (0, -2147483648) is outside"},
      {"target_xpos=\"107374183\"", "The loader's position (107374183, 0) is outside"},
      // The background image's position and a progress message's font size likewise.
      {"", "", "<bg_image enable=\"true\" src=\"\" x=\"-53687091\" y=\"53687091\" />\n"},
      {"", "The background image's position (2147483647, 0) is outside -53687091 to 53687091 pixels",
       "<bg_image enable=\"true\" src=\"\" x=\"2147483647\" y=\"0\" />\n"},
      {"", "The background image's position (0, -2147483600) is outside",
       "<bg_image enable=\"true\" src=\"\" x=\"0\" y=\"-2147483600\" />\n"},
      {"", "The background image's position (53687092, 0) is outside",
       "<bg_image enable=\"true\" src=\"\" x=\"53687092\" y=\"0\" />\n"},
      {"", "", "<bg_image enable=\"false\" src=\"\" x=\"2147483647\" y=\"0\" />\n"},
      {"", "", "<progress_messages >\n<progress_message txt=\"p\" font_size=\"32767\" />\n</progress_messages>\n"},
      {"", "Progress message 1: the font size 2147483647 is outside 0 to 32767 points",
       "<progress_messages >\n<progress_message txt=\"p\" font_size=\"2147483647\" />\n</progress_messages>\n"},
      {"", "Progress message 2: the font size -2147483648 is outside",
       "<progress_messages >\n<progress_message txt=\"p\" />\n"
       "<progress_message txt=\"q\" font_size=\"-2147483648\" />\n</progress_messages>\n"},
      {"", "Progress message 1: the font size 32768 is outside",
       "<progress_messages >\n<progress_message txt=\"p\" font_size=\"32768\" />\n</progress_messages>\n"},
      // A load message's font size within the same limits, its own size or its style record's.
      {"", "", "<load_messages >\n<load_message txt=\"m\" font_size=\"32767\" >\n</load_message>\n</load_messages>\n"},
      {"", "", "<load_messages >\n<load_message txt=\"m\" font_size=\"0\" >\n</load_message>\n</load_messages>\n"},
      {"", "Load message 1: the font size 65536 is outside 0 to 32767 points",
       "<load_messages >\n<load_message txt=\"m\" font_size=\"65536\" >\n</load_message>\n</load_messages>\n"},
      {"", "Load message 2: the font size -2147483648 is outside 0 to 32767 points",
       "<load_messages >\n<load_message txt=\"m\" >\n</load_message>\n"
       "<load_message txt=\"n\" font_size=\"-2147483648\" >\n</load_message>\n</load_messages>\n"},
      {"", "Load message 1: the font size -2 is outside",
       "<load_messages >\n<load_message txt=\"m\" font_size=\"-2\" >\n</load_message>\n</load_messages>\n"},
      {"", "Load message 1: the font size 2147483647 is outside",
       "<load_messages >\n<load_message txt=\"m\" font=\"////fwAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA==\" "
       ">\n</load_message>\n</load_messages>\n"},
      // A number beyond the 32 bits of its value, or not written plainly, is named as written.
      {"target_xpos=\"99999999999\"", "The loader's position (99999999999, 0) is outside -53687091 to 53687091"},
      {"", "The background image's position (5, -3000000000) is outside",
       "<bg_image enable=\"true\" src=\"\" x=\"5\" y=\"-3000000000\" />\n"},
      {"", "Load message 1: the font size 4294967296 is outside 0 to 32767 points",
       "<load_messages >\n<load_message txt=\"m\" font_size=\"4294967296\" >\n</load_message>\n</load_messages>\n"},
      {"", "Progress message 2: the font size 40000pt is outside 0 to 32767 points",
       "<progress_messages >\n<progress_message txt=\"p\" font_size=\"12pt\" />\n"
       "<progress_message txt=\"q\" font_size=\"40000pt\" />\n</progress_messages>\n"},
      {"target_width=\"99999999999999999999\" target_height=\"-1e308\"",
       "The stage size 99999999999999999999 x -1e308 is outside 1 to 5000 pixels."},
      // A frame rate that names no number, or lies beyond what a project holds, is refused as
      // written, not as the value it was taken at.
      {"target_fps=\"nan\"", "The frame rate nan is outside 1 to 120 frames per second."},
      {"target_fps=\"inf\"", "The frame rate inf is outside 1 to 120 frames per second."},
      {"target_fps=\"-inf\"", "The frame rate -inf is outside"},
      {"target_fps=\"1e308\"", "The frame rate 1e308 is outside"},
      {"target_fps=\"-1e308\"", "The frame rate -1e308 is outside"},
      {"target_fps=\"99999999999999999999\"", "The frame rate 99999999999999999999 is outside"},
      {"target_fps=\"500fps\"", "The frame rate 500fps is outside"},
      // A number of a message or an import outside what its field takes, kept as the file holds
      // it; only the numbers the element uses count.
      {"", "Load message 1: the alpha 300 is outside 0 to 255.",
       "<load_messages >\n<load_message txt=\"m\" alpha=\"300\" >\n</load_message>\n</load_messages>\n"},
      {"", "Progress message 1: the alpha -1 is outside 0 to 255.",
       "<progress_messages >\n<progress_message txt=\"p\" alpha=\"-1\" />\n</progress_messages>\n"},
      {"", "Load message 1: the x position 9999 is outside -5000 to 5000.",
       "<load_messages >\n<load_message txt=\"m\" align_to_doc=\"false\" x=\"9999\" >\n</load_message>\n"
       "</load_messages>\n"},
      {"", "", "<load_messages >\n<load_message txt=\"m\" x=\"9999\" >\n</load_message>\n</load_messages>\n"},
      {"", "Load message 1: the tracking -6000 is outside -5000 to 5000.",
       "<load_messages >\n<load_message txt=\"m\" tracking=\"-6000\" >\n</load_message>\n</load_messages>\n"},
      {"", "", "<progress_messages >\n<progress_message txt=\"p\" tracking=\"-6000\" />\n</progress_messages>\n"},
      {"", "Load message 1: the start percentage 150 is outside 0 to 100.",
       "<load_messages >\n<load_message txt=\"m\" start_type=\"percent\" start_percent=\"150\" >\n</load_message>\n"
       "</load_messages>\n"},
      {"", "",
       "<load_messages >\n<load_message txt=\"m\" start_percent=\"150\" >\n</load_message>\n</load_messages>\n"},
      {"", "Load message 1: the start time 400 seconds is outside 0 to 360 seconds.",
       "<load_messages >\n<load_message txt=\"m\" start_time=\"400000\" >\n</load_message>\n</load_messages>\n"},
      {"", "Load message 1: the effect speed 99.999 seconds is outside 0 to 60 seconds.",
       "<load_messages >\n<load_message txt=\"m\" >\n<text_fx name=\"Fade In\" speed=\"99999\" />\n"
       "</load_message>\n</load_messages>\n"},
      {"", "Import 1: the end time -0.5 seconds is outside 0 to 360 seconds.",
       "<imports >\n<imports end_type=\"time\" end_time=\"-500\" />\n</imports>\n"},
      {"", "Import 1: the y position 6000 is outside -5000 to 5000.",
       "<imports >\n<imports y=\"6000\" />\n</imports>\n"},
      // A removal effect longer than a movie's frames, by its length as written.
      {"",
       "The removal effect \"Exit Left\" lasts 2147483.647 seconds (the project file gives 99999999999999999999 "
       "ms), 25769803 frames at the movie's frame rate",
       "<preloader_fx_remove enable=\"true\" name=\"Exit Left\" duration=\"99999999999999999999\" />\n"},
      {"",
       "The removal effect \"Exit Left\" lasts 6000 seconds, 72000 frames at the movie's frame rate, more than the "
       "65532 a movie holds before the target. Set the removal effect's length on the Document page to at most 60 "
       "seconds.",
       "<preloader_fx_remove enable=\"true\" name=\"Exit Left\" duration=\"6000000\" />\n"},
      {"", "The removal effect \"Exit Left\" lasts 5461.335 seconds, 65536 frames",
       "<preloader_fx_remove enable=\"true\" name=\"Exit Left\" duration=\"5461335\" />\n"},
  };
  for (const Case& c : cases) {
    projecttest::WriteText(
        file, projecttest::FileWith(std::string("<preloader_data target_url=\"http://example.com/t.swf\" ") +
                                    c.attributes + " >\n" + c.children + "</preloader_data>\n"));
    std::string error;
    ASSERT_TRUE(OpenProjectFile(Utf8ToWide(file), project, &error)) << error;
    std::filesystem::remove(dir.Native("out.swf"));
    const bool built = builder.Build(dir.Path("out.swf"), project, true);
    if (*c.reason == 0) {
      EXPECT_TRUE(built) << c.attributes << c.children << ": " << builder.GetError();
      continue;
    }
    EXPECT_FALSE(built) << c.attributes << c.children;
    EXPECT_NE(builder.GetError().find(c.reason), std::string::npos)
        << c.attributes << c.children << ": " << builder.GetError();
    EXPECT_FALSE(std::filesystem::exists(dir.Native("out.swf"))) << c.attributes << c.children;
  }

  // The target's origin (set by the document page from the target's frame) likewise.
  project.Reset();
  ASSERT_TRUE(project.SetTargetOriginY(-60000000));
  EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, true));
  EXPECT_NE(builder.GetError().find("The target's origin (0, -60000000) is outside"), std::string::npos)
      << builder.GetError();
}

// Every value that stops the build is named, each once, in the order the project holds them, and
// the same sentences are the builder's list of them, which the window says before it asks for a
// name.
TEST_F(PreloaderBuilderTest, EveryValueThatStopsTheBuildIsNamed) {
  const std::string file = dir.Native("p.plw");
  projecttest::WriteText(
      file, projecttest::FileWith("<preloader_data target_url=\"http://example.com/t.swf\" target_width=\"0\" "
                                  "target_height=\"99999\" target_fps=\"500\" >\n<load_messages >\n"
                                  "<load_message txt=\"m\" alpha=\"300\" font_size=\"100000\" start_type=\"percent\" "
                                  "start_percent=\"150\" >\n</load_message>\n</load_messages>\n</preloader_data>\n"));
  ASSERT_TRUE(OpenProjectFile(Utf8ToWide(file), project));
  const std::vector<std::string> expected = {
      "The stage size 0 x 99999 is outside 1 to 5000 pixels.",
      "The frame rate 500 is outside 1 to 120 frames per second.",
      "Load message 1: the font size 100000 is outside 0 to 32767 points.",
      "Load message 1: the alpha 300 is outside 0 to 255.",
      "Load message 1: the start percentage 150 is outside 0 to 100.",
  };
  EXPECT_EQ(PreloaderBuilder::RefusedValues(project), expected);
  EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, true));
  std::string all;
  for (const std::string& sentence : expected) all += (all.empty() ? "" : "\n") + sentence;
  EXPECT_EQ(builder.GetError(), all);
  EXPECT_FALSE(std::filesystem::exists(dir.Native("out.swf")));
}

// The display's size, and its place where no alignment puts it, outside what their fields take
// stop the build, each named as the project file writes it; a display switched off, aligned to the
// stage or previewed alone (centred on its own stage) is built with what it does not use.
TEST_F(PreloaderBuilderTest, ADisplayOutOfRangeIsRefusedByNameWhereTheMovieUsesIt) {
  ASSERT_NE(displaytest::ShowDisplay(project, displaytest::Shipped("Bars/classic-bar.swf")), nullptr);
  const std::string file = dir.Native("p.plw");
  const struct {
    const char* attributes;  // every one the display's geometry has, so that no row inherits one
    bool previewAlone;
    std::vector<std::string> refused;  // none: built
  } cases[] = {
      {"enable=\"true\" width=\"0\" height=\"99999\" x=\"0\" y=\"0\" align_to_doc=\"true\"",
       false,
       {"The display: the width 0 is outside 1 to 5000 pixels.",
        "The display: the height 99999 is outside 1 to 5000 pixels."}},
      {"enable=\"true\" width=\"99999999999\" height=\"20\" x=\"0\" y=\"0\" align_to_doc=\"true\"",
       false,
       {"The display: the width 99999999999 is outside 1 to 5000 pixels."}},
      {"enable=\"true\" width=\"100\" height=\"-1\" x=\"0\" y=\"0\" align_to_doc=\"true\"",
       true,
       {"The display: the height -1 is outside 1 to 5000 pixels."}},
      {"enable=\"true\" width=\"100\" height=\"20\" x=\"-9000\" y=\"6000\" align_to_doc=\"false\"",
       false,
       {"The display: the x position -9000 is outside -5000 to 5000.",
        "The display: the y position 6000 is outside -5000 to 5000."}},
      {"enable=\"true\" width=\"100\" height=\"20\" x=\"-9000\" y=\"6000\" align_to_doc=\"true\"", false, {}},
      {"enable=\"true\" width=\"100\" height=\"20\" x=\"-9000\" y=\"6000\" align_to_doc=\"false\"", true, {}},
      {"enable=\"false\" width=\"0\" height=\"99999\" x=\"-9000\" y=\"0\" align_to_doc=\"false\"", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.attributes) + (c.previewAlone ? " previewed alone" : ""));
    projecttest::WriteText(file, projecttest::FileWith("<preloader_data target_url=\"http://example.com/t.swf\" >\n"
                                                       "<display name=\"Classic Bar\" " +
                                                       std::string(c.attributes) + " />\n</preloader_data>\n"));
    ASSERT_TRUE(OpenProjectFile(Utf8ToWide(file), project));
    ASSERT_NE(project.GetDisplay(), nullptr);
    project.SetPreviewMode(c.previewAlone, c.previewAlone);
    EXPECT_EQ(PreloaderBuilder::RefusedValues(project), c.refused);
    std::filesystem::remove(dir.Native("out.swf"));
    const bool built = builder.Build(dir.Path("out.swf"), project, true);
    project.SetPreviewMode(false, false);
    EXPECT_EQ(built, c.refused.empty()) << builder.GetError();
    EXPECT_EQ(std::filesystem::exists(dir.Native("out.swf")), c.refused.empty());
    std::string all;
    for (const std::string& sentence : c.refused) all += (all.empty() ? "" : "\n") + sentence;
    if (!built) {
      EXPECT_EQ(builder.GetError(), all);
    }
  }
}

// A refusal names the value exactly as the project file has it, whatever the value held: a
// sign on zero, leading zeros, a fraction without its zero, a frame rate that a float holds
// only rounded (to another number, or to 0).
TEST_F(PreloaderBuilderTest, RefusalsShowTheValueExactlyAsWritten) {
  const std::string file = dir.Native("p.plw");
  const struct {
    std::string attributes;
    std::string children;
    std::string reason;
  } cases[] = {
      {"target_fps=\"2147483647\"", "", "The frame rate 2147483647 is outside 1 to 120 frames per second."},
      {"target_fps=\"2147483646\"", "", "The frame rate 2147483646 is outside 1 to 120 frames per second."},
      {"target_fps=\"16777217\"", "", "The frame rate 16777217 is outside"},
      {"target_fps=\"2147483648\"", "", "The frame rate 2147483648 is outside"},
      {"target_fps=\"4.9e-324\"", "", "The frame rate 4.9e-324 is outside 1 to 120 frames per second."},
      {"target_fps=\"-4.9e-324\"", "", "The frame rate -4.9e-324 is outside"},
      {"target_fps=\"1e-50\"", "", "The frame rate 1e-50 is outside"},
      {"target_fps=\"1e-45\"", "", "The frame rate 1e-45 is outside"},
      {"target_fps=\".5\"", "", "The frame rate .5 is outside 1 to 120 frames per second."},
      {"target_fps=\"-.5\"", "", "The frame rate -.5 is outside"},
      {"target_fps=\"0.50\"", "", "The frame rate 0.50 is outside"},
      {"target_fps=\"5e-1\"", "", "The frame rate 5e-1 is outside"},
      {"target_fps=\"0.5\"", "", "The frame rate 0.5 is outside"},
      {"target_fps=\"-0\"", "", "The frame rate -0 is outside"},
      {"target_fps=\"0.0\"", "", "The frame rate 0.0 is outside"},
      {"target_fps=\"120.5\"", "", "The frame rate 120.5 is outside"},
      {"target_width=\"-0\"", "", "The stage size -0 x 200 is outside 1 to 5000 pixels."},
      {"target_width=\"300\" target_height=\"-0\"", "", "The stage size 300 x -0 is outside"},
      {"target_width=\"00\"", "", "The stage size 00 x 200 is outside"},
      {"target_width=\"+0\"", "", "The stage size +0 x 200 is outside"},
      {"target_width=\"05001\"", "", "The stage size 05001 x 200 is outside"},
      {"target_width=\"0\"", "", "The stage size 0 x 200 is outside"},
      {"target_xpos=\"-053687092\"", "", "The loader's position (-053687092, 0) is outside"},
      {"", "<load_messages >\n<load_message txt=\"m\" font_size=\"-01\" >\n</load_message>\n</load_messages>\n",
       "Load message 1: the font size -01 is outside 0 to 32767 points"},
      {"", "<preloader_fx_remove enable=\"true\" name=\"Exit Left\" duration=\"06000000\" />\n",
       "The removal effect \"Exit Left\" lasts 6000 seconds (the project file gives 06000000 ms)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes + c.children);
    projecttest::WriteText(file, projecttest::FileWith("<preloader_data target_url=\"http://example.com/t.swf\" " +
                                                       c.attributes + " >\n" + c.children + "</preloader_data>\n"));
    std::string error;
    ASSERT_TRUE(OpenProjectFile(Utf8ToWide(file), project, &error)) << error;
    EXPECT_FALSE(builder.Build(dir.Path("out.swf"), project, true));
    EXPECT_EQ(builder.GetError().substr(0, c.reason.size()), c.reason) << builder.GetError();
  }
}

TEST_F(PreloaderBuilderTest, DisplayPreviewStageTakesTheDisplaysSizeWithItsMargin) {
  PreloaderDisplay display;
  ASSERT_TRUE(display.SetWidth(5000));
  ASSERT_TRUE(display.SetHeight(1));
  project.SetDisplay(&display);
  project.SetPreviewMode(true, true);
  const Movie m = Build();
  ASSERT_EQ(m.error, "");
  EXPECT_EQ(m.width, 5020 * 20);
  EXPECT_EQ(m.height, 21 * 20);
  project.SetDisplay(nullptr);
}

// A target of three frames at 25 frames a second: its first frame starts an event sound (on the
// main timeline, or from a sprite placed inside a sprite placed there) and its stream sound
// starts on the frame given (0: none), unless its first frame stops it.
struct TwoSoundsTarget {
  enum EventAt { kNoEvent, kOnMainTimeline, kInNestedSprite } event = kOnMainTimeline;
  int streamFrom = 1;
  bool stops = false;
};

void WriteTwoSoundsTarget(const std::string& path, const TwoSoundsTarget& t) {
  SwfFileWriter writer;
  writer.SetMovieParameters(6400, 4800, 25.0f, 6);
  ASSERT_TRUE(writer.Open(Utf8ToWide(path), true));
  if (t.event != TwoSoundsTarget::kNoEvent) {
    auto sound = std::make_unique<DefineSoundTag>();
    sound->SetCharacterId(1);
    sound->flags = 0x36;
    sound->sampleCount = 2;
    sound->data = SwfBytes(std::vector<uint8_t>(4, 0));
    writer.AddTag(std::move(sound));
  }
  if (t.streamFrom != 0) {
    auto head = std::make_unique<SoundStreamHead2Tag>();
    head->playbackByte = 0x06;
    head->streamByte = 0x36;
    head->sampleCount = 882;
    writer.AddTag(std::move(head));
  }
  if (t.event == TwoSoundsTarget::kOnMainTimeline) {
    auto start = std::make_unique<StartSoundTag>();
    start->soundId = 1;
    writer.AddTag(std::move(start));
  } else if (t.event == TwoSoundsTarget::kInNestedSprite) {
    const auto place = [](uint16_t id) {
      auto p = std::make_unique<PlaceObject2Tag>();
      p->SetCharacterId(id);
      p->depth = 1;
      return p;
    };
    auto inner = std::make_unique<DefineSpriteTag>(2, 1);
    auto start = std::make_unique<StartSoundTag>();
    start->soundId = 1;
    inner->AddTag(std::move(start));
    inner->AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::move(inner));
    auto outer = std::make_unique<DefineSpriteTag>(3, 1);
    outer->AddTag(place(2));
    outer->AddTag(std::make_unique<ShowFrameTag>());
    writer.AddTag(std::move(outer));
    writer.AddTag(place(3));
  }
  if (t.stops) {
    auto stop = std::make_unique<DoActionTag>();
    stop->AddAction(std::make_unique<ActionStop>());
    writer.AddTag(std::move(stop));
  }
  for (int f = 1; f <= 3; ++f) {
    if (t.streamFrom != 0 && f >= t.streamFrom) {
      auto block = std::make_unique<SoundStreamBlockTag>();
      block->data = SwfBytes(std::vector<uint8_t>(1764, 0));
      writer.AddTag(std::move(block));
    }
    writer.AddTag(std::make_unique<ShowFrameTag>());
  }
  writer.AddTag(std::make_unique<EndTag>());
  ASSERT_NE(writer.Close(), 0u);
}

// A target held on its first frame, which starts an event sound and the stream sound together:
// the event sound plays from the arrival, the stream from the frame after the handover, less its
// first block. When the frames the loader stands and leaves in, and the handover's, at the
// movie's frame rate come to more than 0.1 s, the build says they may be heard apart, by as long
// as the loader takes to leave: no figure, which the player does not bear out, and no remedy.
TEST_F(PreloaderBuilderTest, ATargetStartingAnEventSoundAndItsStreamSoundTogetherIsWarnedOfTheirGap) {
  // The target as the project names it.
  const std::string shown = "\"" + dir.Native("target.swf") + "\"";
  const std::string warned =
      "The first frame of the target movie " + shown +
      " starts an event sound and the target's stream sound together, which may be heard apart: the target waits "
      "on its first frame until the loader has gone, and the player starts the event sound as the target arrives "
      "but the stream sound only as the target plays on, once the loader's removal effect is over, so the event "
      "sound may run ahead of the stream sound for the whole movie, by as long as the loader takes to leave.";
  using T = TwoSoundsTarget;
  struct Case {
    const char* name;
    T target;
    TargetType type;
    const wchar_t* effect;
    int32_t durationMs;
    float fps;
    std::string expected;  // empty: no warning
  };
  const Case cases[] = {
      {"fade out of 2 s", {}, kTargetExternal7, L"Fade Out", 2000, 25, warned},
      {"loadMovie, exit of 1 s", {}, kTargetExternal, L"Exit Left", 1000, 25, warned},
      {"in a nested sprite", {T::kInNestedSprite}, kTargetExternal, L"Fade Out", 2000, 25, warned},
      {"Remove", {}, kTargetExternal7, L"Remove", 0, 25, ""},
      {"Remove at 10 frames a second", {}, kTargetExternal, L"Remove", 0, 10, warned},
      {"a fade shorter than a frame", {}, kTargetExternal, L"Fade Out", 30, 25, ""},
      {"no event sound", {T::kNoEvent}, kTargetExternal7, L"Fade Out", 2000, 25, ""},
      {"no stream sound", {T::kOnMainTimeline, 0}, kTargetExternal7, L"Fade Out", 2000, 25, ""},
      {"a stream from frame 2", {T::kOnMainTimeline, 2}, kTargetExternal7, L"Fade Out", 2000, 25, ""},
      {"stopped by its first frame", {T::kOnMainTimeline, 1, true}, kTargetExternal7, L"Fade Out", 2000, 25, ""},
      {"merged", {}, kTargetMerge, L"Fade Out", 2000, 25, ""},
  };
  for (const Case& c : cases) {
    ASSERT_NO_FATAL_FAILURE(WriteTwoSoundsTarget(dir.Native("target.swf"), c.target));
    PreloaderData p;
    p.SetTargetUrl(dir.Path("target.swf"));
    p.SetTargetType(c.type);
    p.SetTargetFps(c.fps);
    RemovalEffect* effect = p.GetRemovalEffectLibrary().FindByName(c.effect);
    ASSERT_NE(effect, nullptr);
    effect->SetDuration(c.durationMs);
    p.SetRemovalEffect(effect);
    PreloaderBuilder b;
    ASSERT_TRUE(b.Build(dir.Path("out.swf"), p, true)) << c.name << ": " << b.GetError();
    if (c.expected.empty())
      EXPECT_EQ(b.GetWarnings(), std::vector<std::string>{}) << c.name;
    else
      EXPECT_EQ(b.GetWarnings(), std::vector<std::string>{c.expected}) << c.name;
  }
}

// A build reads of a target loaded at run time only its head, up to the end of its first frame:
// what follows (bytes that are no tags, a cut, a damaged zlib stream, a length no movie of the
// program's bounds has) changes nothing of what the build makes of that frame.
TEST(RunTimeTargetReading, WhatFollowsTheFirstFrameChangesNothing) {
  projecttest::ScratchDir dir;
  std::mt19937 random(7);
  targetfiles::Bytes noise(256 * 1024);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  // A second frame of bytes that do not compress, so that a place in the compressed file is as
  // far into the movie.
  targetfiles::Bytes rest = targetfiles::LongTag(kSwfTagDefineBinaryData, noise);
  rest.insert(rest.end(), {0x40, 0x00, 0x00, 0x00});  // ShowFrame, End
  using Bytes = targetfiles::Bytes;
  const auto cut = [](Bytes bytes) {
    bytes.resize(bytes.size() * 3 / 4);
    return bytes;
  };
  const struct {
    const char* name;
    std::function<Bytes(const Bytes& head, const Bytes& movie)> file;
  } forms[] = {
      {"uncompressed", [](const Bytes&, const Bytes& movie) { return movie; }},
      {"uncompressed, cut in its second frame", [&](const Bytes&, const Bytes& movie) { return cut(movie); }},
      {"uncompressed, no tags after its first frame",
       [&](const Bytes& head, const Bytes& movie) {
         Bytes file(head);
         file.insert(file.end(), noise.begin(), noise.end());
         targetfiles::SetLength(file, static_cast<uint32_t>(movie.size()));
         return file;
       }},
      {"compressed", [](const Bytes&, const Bytes& movie) { return targetfiles::Compressed(movie); }},
      {"compressed, cut in its second frame",
       [&](const Bytes&, const Bytes& movie) { return cut(targetfiles::Compressed(movie)); }},
      {"compressed, damaged in its second frame",
       [](const Bytes&, const Bytes& movie) {
         Bytes file = targetfiles::Compressed(movie);
         for (size_t at = file.size() / 2; at < file.size() / 2 + 64; ++at) file[at] ^= 0x5A;
         return file;
       }},
      {"compressed, declaring 4 GiB",
       [](const Bytes&, const Bytes& movie) {
         Bytes file = targetfiles::Compressed(movie);
         targetfiles::SetLength(file, 0xFFFFFFFFu);
         return file;
       }},
  };
  for (const bool stops : {false, true}) {
    movietest::TagList firstFrame;
    firstFrame.push_back(CompileScriptToDoAction(stops ? L"stop();" : L"trace('a');", 7));
    firstFrame.push_back(std::make_unique<ShowFrameTag>());
    const Bytes head = targetfiles::Movie(firstFrame, {});
    const Bytes movie = targetfiles::Movie(firstFrame, rest);
    for (const auto& form : forms) {
      const std::string name = std::string(form.name) + (stops ? ", stops" : ", plays on");
      ASSERT_TRUE(testutil::WriteFile(dir.Native("target.swf"), form.file(head, movie))) << name;
      PreloaderData project;
      project.SetTargetUrl(dir.Path("target.swf"));
      project.SetTargetType(kTargetExternal7);
      PreloaderBuilder builder;
      ASSERT_TRUE(builder.Build(dir.Path("out.swf"), project, true)) << name << ": " << builder.GetError();
      EXPECT_TRUE(builder.GetWarnings().empty()) << name << ": " << builder.GetWarnings()[0];
      // Only a held target is played on at the handover: ptgt (read), Push "play", CallMethod.
      const std::string out = projecttest::ReadText(dir.Native("out.swf"));
      EXPECT_EQ(out.find(std::string("\x1C\x96\x06\x00\x00play\x00\x52", 11)) != std::string::npos, !stops) << name;
    }
  }
}

}  // namespace preloader_builder_test
}  // namespace
