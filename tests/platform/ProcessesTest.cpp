#include "platform/Processes.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "host/Process.h"
#include "tests/support/Scratch.h"

namespace {
namespace processes_test {

WideString W(const std::string& utf8) { return Utf8ToWide(utf8); }

bool CopyExecutable(const std::string& from, const std::string& to) {
  return testutil::WriteFile(to, testutil::ReadFile(from)) && ::chmod(to.c_str(), 0755) == 0;
}

TEST(Processes, LaunchSeeRunningQuitSeeGone) {
  const std::string helper = PLENWICK_TEST_SLEEPER;
  ProcessSerialNumber process;
  ASSERT_TRUE(LaunchApplicationAtPath(W(helper), process));
  ASSERT_FALSE(process.IsNull());
  EXPECT_TRUE(IsApplicationRunning(process));
  EXPECT_EQ(::kill(static_cast<pid_t>(process.pid), 0), 0);
  EXPECT_NE(::getsid(static_cast<pid_t>(process.pid)), ::getsid(0)) << "it runs in a session of its own";

  // A quit addressed with another application's path leaves it running.
  testutil::ScratchFolder dir;
  ASSERT_TRUE(CopyExecutable(helper, dir / "other"));
  EXPECT_FALSE(QuitApplicationAtPath(W(dir / "other"), process));
  EXPECT_TRUE(IsApplicationRunning(process));

  ASSERT_TRUE(QuitApplicationAtPath(W(helper), process));
  EXPECT_FALSE(IsApplicationRunning(process));
  EXPECT_NE(::kill(static_cast<pid_t>(process.pid), 0), 0) << "ended and reaped";
  EXPECT_FALSE(QuitApplicationAtPath(W(helper), process)) << "nothing left to quit";
}

TEST(Processes, ABundleFolderLaunchesItsExecutable) {
  testutil::ScratchFolder dir;
  const std::string bundle = dir / "Preview Player.app";
  ASSERT_EQ(::mkdir(bundle.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((bundle + "/bin").c_str(), 0755), 0);
  ASSERT_TRUE(CopyExecutable(PLENWICK_TEST_SLEEPER, bundle + "/bin/preview player"));
  EXPECT_EQ(GetApplicationExecutable(W(bundle + "/")), W(bundle + "/bin/preview player"));
  ProcessSerialNumber process;
  ASSERT_TRUE(LaunchApplicationAtPath(W(bundle), process));
  EXPECT_TRUE(IsApplicationRunning(process));
  ASSERT_TRUE(QuitApplicationAtPath(W(bundle), process));
  EXPECT_FALSE(IsApplicationRunning(process));
}

TEST(Processes, WhatCannotBeLaunched) {
  testutil::ScratchFolder dir;
  ASSERT_TRUE(testutil::WriteFile(dir / "text.txt", "not a program"));
  ASSERT_EQ(::mkdir((dir / "Empty.app").c_str(), 0755), 0);
  for (const std::string& path : {dir / "text.txt", dir / "Empty.app", dir / "missing", std::string()}) {
    ProcessSerialNumber process{1234};
    EXPECT_FALSE(LaunchApplicationAtPath(W(path), process)) << path;
    EXPECT_TRUE(process.IsNull());
  }
  EXPECT_FALSE(QuitApplicationAtPath(W(PLENWICK_TEST_SLEEPER), ProcessSerialNumber{}));
}

TEST(Processes, OpenInFinderHandsThePathOver) {
  testutil::ScratchFolder dir;
  std::string opened;
  SetOpenInFinderHandlerForTesting([&](const std::string& path) {
    opened = path;
    return true;
  });
  EXPECT_TRUE(OpenInFinder(W(dir.Path() + "/")));
  EXPECT_EQ(opened, dir.Path() + "/");
  opened.clear();
  EXPECT_FALSE(OpenInFinder(W(dir / "missing")));
  EXPECT_TRUE(opened.empty());
  SetOpenInFinderHandlerForTesting(nullptr);
}

using host::process::DetachedProgram;
using State = DetachedProgram::State;

// Polls the program until it has ended, for at most half a minute.
State AwaitEnd(DetachedProgram& program) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  State state = program.Poll();
  while (state == State::kRunning && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    state = program.Poll();
  }
  return state;
}

// This process's children, running or ended and not yet reaped.
std::set<pid_t> OurChildren() {
  std::set<pid_t> children;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::istringstream list(testutil::ReadFile(task.path() / "children"));
    for (pid_t pid = 0; list >> pid;) children.insert(pid);
  }
  return children;
}

// A desktop helper that is not installed fails at once. One that is there is started without
// waiting for it, and however it ends, at once or seconds later, its end is told.
TEST(Processes, ADetachedProgramTellsHowItEnded) {
  DetachedProgram missing = host::process::SpawnDetached("plenwick-no-such-helper", {"x"});
  EXPECT_FALSE(missing.Started());
  EXPECT_EQ(missing.Poll(), State::kFailed);

  const struct {
    std::vector<std::string> command;
    State end;
  } cases[] = {
      {{"true"}, State::kSucceeded},
      {{"sh", "-c", "exit 3"}, State::kFailed},
      {{"sh", "-c", "sleep 1"}, State::kSucceeded},
      {{"sh", "-c", "sleep 3; exit 4"}, State::kFailed},
      {{"sh", "-c", "kill -TERM $$"}, State::kFailed},
      // The status pipe is not handed on: a browser left running doesn't hold it.
      {{"sh", "-c", "[ ! -e /proc/$$/fd/3 ]"}, State::kSucceeded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.back());
    DetachedProgram program = host::process::SpawnDetached(c.command[0], {c.command.begin() + 1, c.command.end()});
    ASSERT_TRUE(program.Started());
    if (c.command.back().starts_with("sleep")) {
      EXPECT_EQ(program.Poll(), State::kRunning);
    }
    EXPECT_EQ(AwaitEnd(program), c.end);
    EXPECT_EQ(program.Poll(), c.end) << "the end stays known";
  }
}

// The program is never a child of ours, so nothing of it waits for us as a zombie: not while
// it runs, not after it ended, not when nobody watches it any more. (Its watcher and it are
// orphans, which init reaps.)
TEST(Processes, ADetachedProgramIsNotOurChild) {
  testutil::ScratchFolder dir;
  const std::string pidFile = dir / "pid";
  const std::set<pid_t> before = OurChildren();
  DetachedProgram program =
      host::process::SpawnDetached("sh", {"-c", "echo $$ > \"$1\"; exec sleep 30", "sh", pidFile});
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(OurChildren(), before);
  pid_t pid = 0;
  for (int tries = 0; tries < 600 && pid <= 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pid = static_cast<pid_t>(std::atol(testutil::ReadFile(pidFile).c_str()));
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(program.Poll(), State::kRunning);
  const pid_t watcher = testutil::ParentOf(pid);
  EXPECT_NE(watcher, 0);
  EXPECT_NE(watcher, ::getpid());
  EXPECT_NE(testutil::ParentOf(watcher), ::getpid()) << "its watcher is not our child either";
  // No longer watched, it runs on; then it ends, and nothing of it is left to us.
  program = DetachedProgram();
  EXPECT_EQ(::kill(pid, 0), 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  for (int tries = 0; tries < 100 && testutil::ParentOf(watcher) != 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(testutil::ParentOf(pid), ::getpid());
  EXPECT_EQ(OurChildren(), before);
}

}  // namespace processes_test
}  // namespace
