// Builds run in the builder program: the window learns the steps and bytes as they come, a
// cancelled build leaves the earlier movie and nothing beside it, and whatever the builder
// meets, a crash too, is a failed build for the window, which keeps its project and its edits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/BuildProcess.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"
#include "tests/app/MainWindowTestSupport.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;
using apptest::AppScratch;
using State = BuildProcess::State;

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary folder's files and those of the program's folder in it.
std::vector<std::string> TemporaryFiles() {
  const std::string folder = WideToUtf8(GetTempFolderPath());
  std::vector<std::string> names = NamesIn(folder);
  for (const std::string& name : NamesIn(folder + "_plenwick")) names.push_back("_plenwick/" + name);
  return names;
}

// A stand-in for the builder: a shell script of the lines given (the arguments as the builder
// gets them, the output last).
std::string WriteBuilder(const AppScratch& scratch, const std::string& name, const std::string& body) {
  const std::string path = scratch.Path(name);
  EXPECT_TRUE(testutil::WriteFile(path, "#!/bin/sh\nfor out; do :; done\n" + body + "\n"));
  ::chmod(path.c_str(), 0755);
  return path;
}

class BuildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateAppTempFolder(L"_plenwick"));
    fs::create_directories(scratch_.Path("out"));
    fs::create_directories(scratch_.Path("library"));
    request_.output = Utf8ToWide(scratch_.Path("out/movie.swf"));
    request_.chosenOutput = request_.output;
    // An empty library: the builder starts at once.
    request_.libraryFolders = {Utf8ToWide(scratch_.Path("library"))};
    // This process's own lock in the temporary folder is there before any build.
    WideString name;
    ASSERT_TRUE(GetTempFilePath(name, L"first", true));
  }
  void TearDown() override { BuildProcess::SetBuilderProgramForTesting({}); }
  // Polls the build until it ends (at most a minute), calling `each` on every round.
  template <typename Each>
  State RunToEnd(BuildProcess& build, Each each) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    State state = build.Poll();
    while (state == State::kRunning && std::chrono::steady_clock::now() < deadline) {
      each();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      state = build.Poll();
    }
    return state;
  }
  // A project that merges a large movie into a compressed preloader.
  void MergeLargeTarget(int megabytes) {
    apptest::WriteLargeMovie(scratch_.Path("large.swf"), megabytes);
    project_.SetTargetType(kTargetMerge);
    project_.SetTargetUrl(Utf8ToWide(scratch_.Path("large.swf")));
    project_.SetCompress(true);
  }

  AppScratch scratch_;
  PreloaderData project_;
  BuildProcess::Request request_;
};

// A build that goes as it should: the builder says which step it is in, its bytes grow, and
// the movie with its size comes out.
TEST_F(BuildProcessTest, TheStepsAndBytesComeAsTheBuildGoes) {
  MergeLargeTarget(48);
  BuildProcess build;
  ASSERT_TRUE(build.Start(project_, request_)) << build.GetError();
  std::set<std::string> steps;
  uint64_t written = 0;
  int writtenChanges = 0;
  const State state = RunToEnd(build, [&] {
    if (!build.GetStep().empty()) steps.insert(build.GetStep());
    if (build.GetBytesWritten() != written) ++writtenChanges;
    written = build.GetBytesWritten();
  });
  ASSERT_EQ(state, State::kSucceeded) << build.GetError();
  EXPECT_TRUE(steps.count("Reading the target movie")) << steps.size();
  EXPECT_TRUE(steps.count("Compressing the movie")) << steps.size();
  EXPECT_GE(writtenChanges, 2);
  EXPECT_GT(written, 48u << 20);
  const std::string movie = testutil::ReadFile(scratch_.Path("out/movie.swf"));
  ASSERT_GT(movie.size(), 48u << 20);
  EXPECT_EQ(movie.substr(0, 3), "CWS");
  EXPECT_GT(build.GetWrittenSize(), 48u << 20);
}

// Cancelled while it runs, the build stops within a moment: the earlier movie of that name
// stays as it was, and nothing is left beside it or in the temporary folder.
TEST_F(BuildProcessTest, ACancelledBuildLeavesTheEarlierMovieAndNothingElse) {
  MergeLargeTarget(96);
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("out/movie.swf"), "earlier"));
  const std::vector<std::string> before = TemporaryFiles();
  for (const char* when : {"Reading the target movie", "Compressing the movie"}) {
    SCOPED_TRACE(when);
    BuildProcess build;
    ASSERT_TRUE(build.Start(project_, request_)) << build.GetError();
    std::chrono::steady_clock::time_point asked{};
    const State state = RunToEnd(build, [&] {
      if (!build.IsCancelling() && build.GetStep() == when) {
        build.Cancel();
        asked = std::chrono::steady_clock::now();
      }
    });
    EXPECT_EQ(state, State::kCancelled);
    ASSERT_TRUE(build.IsCancelling()) << "the build ended before " << when;
    EXPECT_LT(std::chrono::steady_clock::now() - asked, BuildProcess::kCancelGrace + std::chrono::seconds(1));
    EXPECT_EQ(testutil::ReadFile(scratch_.Path("out/movie.swf")), "earlier");
    EXPECT_EQ(NamesIn(scratch_.Path("out")), std::vector<std::string>{"movie.swf"});
  }
  EXPECT_EQ(TemporaryFiles(), before);
}

// Whatever way the builder ends without its movie, the build fails with a reason, the earlier
// movie stays as it was, and no temporary is left beside it. Where the builder gave no reason
// of its own, the reason says the earlier movie is kept, and only where there is one.
TEST_F(BuildProcessTest, ABuilderThatEndsBadlyIsAFailedBuild) {
  const struct {
    const char* name;
    const char* body;
    const char* said;
    bool builderSaid;
  } cases[] = {
      {"abort", "echo 'step Writing the messages'\necho 'hb_buffer: out of memory' >&2\nkill -ABRT $$",
       "stopped unexpectedly (Aborted), and no movie was written.", false},
      // A failed assertion is told in words, with the step it ended.
      {"assertion",
       "echo 'step Writing the messages'\n"
       "echo \"build-preloader: hb-ot-layout-gpos-table.hh:1988: void propagate(): Assertion 'j < i' failed.\" >&2\n"
       "kill -ABRT $$",
       "The builder stopped unexpectedly while writing the messages: one of the libraries it uses found something "
       "it could not handle and ended it. No movie was written.",
       false},
      {"segfault", "kill -SEGV $$", "stopped unexpectedly (Segmentation fault)", false},
      {"killed while writing", "printf x > \"$(dirname \"$out\")/.$(basename \"$out\").tmp-abcdef\"\nkill -KILL $$",
       "stopped unexpectedly (Killed)", false},
      {"reason", "echo 'error The disk is full.'\nexit 1", "The disk is full.", true},
      {"silent", "exit 3", "The builder ended (status 3) without finishing the movie.", false},
      {"no size", "echo 'step Writing the loader'\nexit 0", "without finishing the movie", false},
  };
  const std::string kept = "An earlier file of that name is kept as it was.";
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier movie" : "no earlier movie");
    if (earlier) {
      ASSERT_TRUE(testutil::WriteFile(scratch_.Path("out/movie.swf"), "earlier"));
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      BuildProcess::SetBuilderProgramForTesting(WriteBuilder(scratch_, "builder.sh", c.body));
      BuildProcess build;
      ASSERT_TRUE(build.Start(project_, request_)) << build.GetError();
      EXPECT_EQ(RunToEnd(build, [] {}), State::kFailed);
      EXPECT_NE(build.GetError().find(c.said), std::string::npos) << build.GetError();
      EXPECT_EQ(build.GetError().find("Assertion"), std::string::npos) << build.GetError();
      EXPECT_EQ(build.GetError().find(kept) != std::string::npos, earlier && !c.builderSaid) << build.GetError();
      if (earlier) {
        EXPECT_EQ(testutil::ReadFile(scratch_.Path("out/movie.swf")), "earlier");
        EXPECT_EQ(NamesIn(scratch_.Path("out")), std::vector<std::string>{"movie.swf"});
      } else {
        EXPECT_EQ(NamesIn(scratch_.Path("out")), std::vector<std::string>{});
      }
    }
    fs::remove(scratch_.Path("out/movie.swf"));
  }
  // What the builder said last still follows the reason.
  BuildProcess::SetBuilderProgramForTesting(WriteBuilder(
      scratch_, "builder.sh", "echo 'step Writing the messages'\necho 'hb_buffer: out of memory' >&2\nkill -ABRT $$"));
  BuildProcess build;
  ASSERT_TRUE(build.Start(project_, request_)) << build.GetError();
  EXPECT_EQ(RunToEnd(build, [] {}), State::kFailed);
  EXPECT_NE(build.GetError().find("It said: hb_buffer: out of memory"), std::string::npos) << build.GetError();
}

// A number the project's file holds in a text of its own is refused as it is written there, as
// the builder run on that file refuses it: the window hands its builder the numbers as the
// user wrote them, where they still hold the values read.
TEST_F(BuildProcessTest, ANumberOutOfRangeIsRefusedAsItsFileWroteIt) {
  apptest::WriteLargeMovie(scratch_.Path("small.swf"), 1);
  const struct {
    const char* attributes;
    const char* said;
  } cases[] = {
      {"target_width=\"-0\"", "The stage size -0 x 200 is outside"},
      {"target_height=\"99999999999\"", "The stage size 300 x 99999999999 is outside"},
      {"target_fps=\"0.50\"", "The frame rate 0.50 is outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attributes);
    ASSERT_TRUE(testutil::WriteFile(scratch_.Path("numbers.plw"),
                                    std::string("<plenwick version_major=\"1\" version_minor=\"210\">\n"
                                                "<preloader_data target_type=\"merge\" target_url=\"small.swf\" ") +
                                        c.attributes + " />\n</plenwick>\n"));
    PreloaderData project;
    std::string error;
    ASSERT_TRUE(OpenProjectFile(Utf8ToWide(scratch_.Path("numbers.plw")), project, &error)) << error;
    BuildProcess build;
    ASSERT_TRUE(build.Start(project, request_)) << build.GetError();
    EXPECT_EQ(RunToEnd(build, [] {}), State::kFailed);
    EXPECT_NE(build.GetError().find(c.said), std::string::npos) << build.GetError();
  }
}

// The window around a builder that crashes: a failed build said in a message, and the project
// as it was before the build, with its edits and their undo.
class MainWindowBuildTest : public apptest::MainWindowFixture {
 protected:
  void TearDown() override {
    BuildProcess::SetBuilderProgramForTesting({});
    MainWindowFixture::TearDown();
  }
};

TEST_F(MainWindowBuildTest, ABuilderThatCrashesLeavesTheWindowItsProjectAndItsEdits) {
  MakeWindow();
  apptest::WriteMovie(scratch_.Path("target.swf"), 400, 300, 24);
  {
    EditTransaction edit(*window_, window_->GetProject(), L"Target Movie");
    window_->GetProject().SetTargetUrl(WPath("target.swf"));
  }
  EditPercent(37);
  window_->RefreshPages();
  ASSERT_TRUE(window_->IsModified());
  std::string before;
  ASSERT_TRUE(SaveProjectFile(WPath("before.plw"), window_->GetProject()));
  before = testutil::ReadFile(scratch_.Path("before.plw"));
  fs::create_directories(scratch_.Path("out"));
  ASSERT_TRUE(testutil::WriteFile(scratch_.Path("out/movie.swf"), "earlier"));

  // It crashes with its movie written where it was told to write it.
  BuildProcess::SetBuilderProgramForTesting(
      WriteBuilder(scratch_, "builder.sh", "echo 'step Writing the messages'\nprintf FWS > \"$out\"\nkill -ABRT $$"));
  for (const uint32_t command : {commands::kBuild, commands::kPreview}) {
    SCOPED_TRACE(apptest::SignatureText(command));
    scratch_.ClearAlerts();
    scratch_.AnswerChoosers({WPath("out/movie.swf")});
    Command(command);
    ASSERT_EQ(scratch_.Alerts().size(), 1u);
    EXPECT_EQ(scratch_.Alerts()[0].heading, apptest::Numbered(command == commands::kBuild ? 10083 : 10085));
    EXPECT_NE(window_->GetBuildError().find("stopped unexpectedly (Aborted)"), std::string::npos)
        << window_->GetBuildError();
    EXPECT_EQ(scratch_.Alerts()[0].detail,
              apptest::Filled(command == commands::kBuild ? 153 : 193, {Utf8ToWide(window_->GetBuildError())}));
    EXPECT_EQ(testutil::ReadFile(scratch_.Path("out/movie.swf")), "earlier");
    EXPECT_EQ(NamesIn(scratch_.Path("out")), std::vector<std::string>{"movie.swf"});
    // The project, its edits and their history are as they were.
    ASSERT_TRUE(SaveProjectFile(WPath("after.plw"), window_->GetProject()));
    EXPECT_EQ(testutil::ReadFile(scratch_.Path("after.plw")), before);
    EXPECT_TRUE(window_->IsModified());
    EXPECT_EQ(window_->GetProject().GetPercent(), 37);
  }
  ASSERT_TRUE(window_->GetUndoHistory().CanUndo());
  ASSERT_TRUE(Command(commands::kUndo));
  EXPECT_NE(window_->GetProject().GetPercent(), 37);
}

}  // namespace
