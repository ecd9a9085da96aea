// Starting and stopping other programs: posix_spawn, SIGTERM and waitpid.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace host::process {

// What the starters of programs share. The argument vector posix_spawn takes: pointers into
// `storage` (the executable, then its arguments), ended by a null.
std::vector<char*> SpawnArgv(std::vector<std::string>& storage);
// A session of its own (a Ctrl-C meant for us doesn't reach the child), no blocked signals,
// and the default actions for the `defaulted` signals, which this program may catch or ignore.
void SetDetachedAttributes(posix_spawnattr_t& attr, std::initializer_list<int> defaulted);

// Starts the executable (arguments after argv[0]) in a session of its own, so that a
// signal meant for this program (Ctrl-C) doesn't reach it. Returns its pid, or -1 with
// errno set.
pid_t Spawn(const std::string& executable, const std::vector<std::string>& arguments = {});

// A program started to run on its own, away from this process (a desktop helper such as
// xdg-open, which may run as long as the browser it starts). A short-lived shell starts it in
// the background and ends at once, so the program is never our child: init reaps it, and no
// zombie waits for us however long it runs or whether anyone still watches it. Its exit
// status comes back through a pipe that Poll reads without waiting. Dropping the object
// stops the watching; the program runs on.
class DetachedProgram {
 public:
  enum class State { kRunning, kSucceeded, kFailed };

  // Nothing started: Started() is false and Poll() says kFailed.
  DetachedProgram() = default;
  ~DetachedProgram();
  DetachedProgram(DetachedProgram&& other) noexcept;
  DetachedProgram& operator=(DetachedProgram&& other) noexcept;
  DetachedProgram(const DetachedProgram&) = delete;
  DetachedProgram& operator=(const DetachedProgram&) = delete;

  // One that has ended already with the given result, without a program (stand-ins).
  static DetachedProgram Ended(bool succeeded);

  // False when the program was not there or could not be started (known at once).
  bool Started() const { return started_; }
  // kRunning while the program runs; then kSucceeded (status 0) or kFailed (any other end),
  // from then on at every call.
  State Poll();

 private:
  friend DetachedProgram SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);
  void Close();

  bool started_ = false;
  State state_ = State::kFailed;
  int statusFd_ = -1;
  std::string status_;
};

// Starts the program (found in the PATH, arguments after argv[0]) as a DetachedProgram, in a
// session of its own with its standard streams on /dev/null. Returns at once: a program that
// is not there gives one not Started; whatever else becomes of it, Poll tells.
DetachedProgram SpawnDetached(const std::string& program, const std::vector<std::string>& arguments);

// True while the process runs. A child of ours that has ended is reaped here.
bool IsRunning(pid_t pid);

// True when the process runs the given executable file (the same file-system object).
bool RunsExecutable(pid_t pid, const std::string& executable);

// Sends SIGTERM and waits up to `waitMilliseconds` for the process to end, reaping it when
// it is our child. True when the signal was delivered.
bool Terminate(pid_t pid, int waitMilliseconds);

}  // namespace host::process
