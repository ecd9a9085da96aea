// The temporaries a process removes when SIGTERM, SIGINT or SIGHUP ends it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/TemporaryFiles.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;

// Runs `body` in a child process and returns its wait status.
template <typename Body>
int InChild(Body body) {
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return status;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TemporaryFiles, ASignalRemovesWhatIsListedAndEndsTheProcessAsItWould) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    testutil::ScratchFolder scratch("plenwick-temporaries");
    const fs::path dir(scratch.Path());
    const std::string listed = (dir / "listed.dat").string();
    const std::string dropped = (dir / "dropped.dat").string();
    const std::string kept = (dir / "kept.dat").string();
    const fs::path folder = dir / "extracted";
    fs::create_directories(folder / "a" / "b");
    for (const fs::path& file : {folder / "one", folder / "a" / "two", folder / "a" / "b" / "three"})
      ASSERT_TRUE(testutil::WriteFile(file.string(), "x"));
    fs::create_symlink(dir / "kept.dat", folder / "a" / "link");
    for (const std::string& file : {listed, dropped, kept}) ASSERT_TRUE(testutil::WriteFile(file, "x"));
    const std::string destination = (dir / "out.swf").string();
    ASSERT_TRUE(testutil::WriteFile(destination, "old movie"));

    const int status = InChild([&] {
      if (!RemoveTemporariesOnTermination()) ::_exit(3);
      ListTemporary(listed);
      UnlistTemporary(ListTemporary(dropped));
      const ListedTemporary tree(folder.string(), true);
      // A replacement half written.
      AtomicFileWriter out;
      if (!out.Open(Utf8ToWide(destination)) || !out.Write(std::string("new movie, half of it"))) ::_exit(4);
      ::raise(signal);
      ::_exit(5);  // not reached: the signal ends the process
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    // The listed file, the folder with all it held (not what a link in it points at) and the
    // writer's temporary are gone; the rest is as it was.
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"dropped.dat", "kept.dat", "out.swf"}));
    EXPECT_EQ(testutil::ReadFile(destination), "old movie");
  }
}

// A signal that comes after a temporary is made but before it is listed waits while the
// signals are held, and then removes it.
TEST(TemporaryFiles, ASignalBetweenMakingAndListingWaitsForTheList) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    testutil::ScratchFolder scratch("plenwick-temporaries");
    const std::string made = (fs::path(scratch.Path()) / "made.dat").string();
    const int status = InChild([&] {
      if (!RemoveTemporariesOnTermination()) ::_exit(3);
      {
        const TerminationSignalsHeld held;
        if (!testutil::WriteFile(made, "x")) ::_exit(4);
        ::raise(signal);
        ListTemporary(made);
      }
      ::_exit(5);  // not reached: the signal ends the process once it is let through
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(fs::exists(made));
  }
}

// A program started with SIGINT ignored (a shell's background job) keeps ignoring it.
TEST(TemporaryFiles, AnIgnoredSignalStaysIgnored) {
  testutil::ScratchFolder scratch("plenwick-temporaries");
  const std::string listed = (fs::path(scratch.Path()) / "listed.dat").string();
  ASSERT_TRUE(testutil::WriteFile(listed, "x"));
  const int status = InChild([&] {
    std::signal(SIGINT, SIG_IGN);
    if (!RemoveTemporariesOnTermination()) ::_exit(3);
    ListTemporary(listed);
    ::raise(SIGINT);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(fs::exists(listed));
}

}  // namespace
