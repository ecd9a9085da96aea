#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "host/ui/Application.h"
#include "platform/Paths.h"
#include "platform/WideString.h"
#include "publish/PreviewProjector.h"
#include "publish/ProjectorReader.h"
#include "tests/preloader/ProjectTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace {

namespace fs = std::filesystem;

using testutil::ReadFile;

// Waits until the file holds `text` (the player stand-in writes as it goes).
bool WaitFor(const fs::path& path, const std::string& text) {
  return testutil::WaitUntil([&] { return ReadFile(path) == text; }, std::chrono::seconds(5));
}

class PreviewProjectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A player stand-in that notes the projector it was started on, the title it was given
    // and its SIGTERM.
    player_ = dir_.Native("player");
    log_ = dir_.Native("log");
    titles_ = dir_.Native("titles");
    std::ofstream(player_) << "#!/bin/sh\n"
                           << "trap 'echo term >> \"" << log_ << "\"; exit 0' TERM\n"
                           << "echo \"$1 $2\" >> \"" << titles_ << "\"\n"
                           << "echo \"start $3 $4\" >> \"" << log_ << "\"\n"
                           << "while :; do sleep 0.02; done\n";
    ::chmod(player_.c_str(), 0700);
    ASSERT_TRUE(testutil::WriteFile(dir_.Native("one.swf"), "FWS\x06 first movie"));
    ASSERT_TRUE(testutil::WriteFile(dir_.Native("two.swf"), "FWS\x06 second movie"));
  }
  projecttest::ScratchDir dir_;
  std::string player_;
  std::string log_;
  std::string titles_;
};

TEST_F(PreviewProjectorTest, EachPreviewQuitsTheOneBeforeAndTheLastGoesWithTheObject) {
  std::string projector;
  {
    PreviewProjector preview(player_);
    int pumped = 0;
    ASSERT_TRUE(preview.Start(dir_.Path("one.swf"), [&] { ++pumped; }));
    projector = WideToUtf8(preview.ProjectorPath());
    EXPECT_NE(projector.find("Plenwick Preview"), std::string::npos);
    ASSERT_TRUE(WaitFor(log_, "start --preview " + projector + "\n"));
    std::string movie, error;
    ASSERT_TRUE(ReadProjectorMovie(projector, movie, error)) << error;
    EXPECT_EQ(movie, "FWS\x06 first movie");
    const pid_t first = preview.Process();

    ASSERT_TRUE(preview.Start(dir_.Path("two.swf"), [&] { ++pumped; }));
    EXPECT_NE(preview.Process(), first);
    EXPECT_GT(pumped, 0) << "events were not pumped while the first preview quit";
    // The first had gone before the projector was replaced and the second started.
    ASSERT_TRUE(WaitFor(log_, "start --preview " + projector + "\nterm\nstart --preview " + projector + "\n"));
    ASSERT_TRUE(ReadProjectorMovie(projector, movie, error)) << error;
    EXPECT_EQ(movie, "FWS\x06 second movie");
    EXPECT_TRUE(preview.IsRunning());
  }
  EXPECT_TRUE(WaitFor(log_, "start --preview " + projector + "\nterm\nstart --preview " + projector + "\nterm\n"));
  EXPECT_FALSE(fs::exists(projector));
  // Each preview window is called "Plenwick Preview", without the temporary file's numbers.
  EXPECT_EQ(ReadFile(titles_), "--title Plenwick Preview\n--title Plenwick Preview\n");
}

// A preview the user closes ends by itself: the program reaps it while its events run, so no
// zombie is left until the next preview.
TEST_F(PreviewProjectorTest, APreviewThatEndsByItselfIsReaped) {
  const std::string quick = dir_.Native("quick-player");
  ASSERT_TRUE(testutil::WriteFile(quick, "#!/bin/sh\nexit 0\n"));
  ::chmod(quick.c_str(), 0700);
  PreviewProjector preview(quick);
  ASSERT_TRUE(preview.Start(dir_.Path("one.swf")));
  const pid_t pid = preview.Process();
  ASSERT_GT(pid, 0);
  const fs::path entry = "/proc/" + std::to_string(pid);
  const bool reaped = testutil::WaitUntil([&] { return !fs::exists(entry); }, std::chrono::seconds(5),
                                          [] {
                                            host::ui::ProcessPendingEvents();
                                            std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                          });
  EXPECT_TRUE(reaped) << "the ended preview " << pid << " was not reaped";
}

TEST_F(PreviewProjectorTest, AMissingMovieOrPlayerStartsNothing) {
  PreviewProjector noMovie(player_);
  EXPECT_FALSE(noMovie.Start(dir_.Path("missing.swf")));
  EXPECT_FALSE(noMovie.IsRunning());
  PreviewProjector noPlayer(dir_.Native("no-such-player"));
  EXPECT_FALSE(noPlayer.Start(dir_.Path("one.swf")));
  EXPECT_FALSE(noPlayer.IsRunning());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(log_), "");
}

}  // namespace
