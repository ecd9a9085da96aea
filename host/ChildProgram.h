// A program run as our child while we go on: its standard output and error come back through
// pipes that are read without waiting, whatever it writes (a bounded amount is kept); it is
// asked how it is doing without waiting, and ended by a signal.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host::process {

class ChildProgram {
 public:
  enum class State { kNotStarted, kRunning, kExited, kSignalled };

  ChildProgram() = default;
  // A child still running is killed and reaped: none outlives its watcher.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Starts the executable (arguments after argv[0]) in a session of its own (a Ctrl-C meant
  // for us does not reach it), its standard input on /dev/null. False with errno when it
  // could not be started (one started already counts as that, EBUSY).
  bool Start(const std::string& executable, const std::vector<std::string>& arguments);

  // Reads what the child wrote since the last call and whether it has ended (it is reaped
  // then, and what it wrote last is read to the end). Never waits.
  State Poll();
  // After kExited: its exit status; after kSignalled: the signal that ended it.
  int ExitStatus() const { return exitStatus_; }
  int TermSignal() const { return signal_; }
  pid_t Pid() const { return pid_; }

  // The complete lines of its standard output read so far, taken away (a line longer than the
  // limit is cut there).
  std::vector<std::string> TakeLines();
  // The last bytes (up to the limit) of its standard error.
  const std::string& ErrorTail() const { return errorTail_; }

  // The bytes it has read and written so far, its files and pipes together (Linux counts
  // them); false when they can't be read (it has ended, or the system says nothing).
  bool InputOutputBytes(uint64_t& read, uint64_t& written) const;

  // Asks it to end (SIGTERM); kill: ends it outright (SIGKILL). Nothing once it has ended.
  void Terminate();
  void Kill();

  // The longest line and the most of its standard error that are kept.
  static constexpr size_t kLineLimit = 64 * 1024;
  static constexpr size_t kErrorLimit = 4 * 1024;

 private:
  void Drain();
  void CloseFds();

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  State state_ = State::kNotStarted;
  int exitStatus_ = 0;
  int signal_ = 0;
  std::string partial_;   // the output's last line, not ended yet
  bool cutting_ = false;  // the rest of an overlong line is dropped
  std::vector<std::string> lines_;
  std::string errorTail_;
};

}  // namespace host::process
