/*
 * Runs a program as a child through posix_spawn, with its standard output and error on
 * non-blocking pipes. Poll drains both pipes without waiting, cuts the output into lines of at
 * most kLineLimit bytes, keeps only the last kErrorLimit bytes of the error, and reaps the child
 * with WNOHANG. Start must come first and succeeds at most once; the state then goes from kRunning
 * to kExited or kSignalled, and the descriptors are closed as it ends. The destructor kills and
 * reaps a child still running.
 */
#include "host/ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/Process.h"

// Passed to posix_spawn so that the child gets this process's environment.
extern char** environ;

namespace host::process {

namespace {

// Reads what a non-blocking descriptor holds now; false once it is at its end (or broken).
template <typename Take>
bool ReadAvailable(int fd, Take&& take) {
  char buffer[16 * 1024];
  // Reads until the pipe holds nothing more; a signal interrupting the read just retries it.
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      take(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // True only for "nothing there yet" (EAGAIN); end of file (0) or another error gives false,
    // and the caller then closes the descriptor.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

ChildProgram::~ChildProgram() {
  if (state_ == State::kRunning) {
    ::kill(pid_, SIGKILL);
    // Retried on EINTR so that the killed child is always reaped.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  CloseFds();
}

bool ChildProgram::Start(const std::string& executable, const std::vector<std::string>& arguments) {
  if (state_ != State::kNotStarted) {
    errno = EBUSY;
    return false;
  }
  int out[2] = {-1, -1}, err[2] = {-1, -1};
  // Close-on-exec keeps these ends out of other programs; the child's copies made by dup2 onto 1
  // and 2 do not carry the flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    const int saved = errno;
    ::close(out[0]);
    ::close(out[1]);
    errno = saved;
    return false;
  }
  std::vector<std::string> storage{executable};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  // argv points into storage, which must outlive the posix_spawn call.
  std::vector<char*> argv = SpawnArgv(storage);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  ::posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  ::posix_spawnattr_init(&attr);
  SetDetachedAttributes(attr, {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGXFSZ});
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, executable.c_str(), &actions, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ::close(out[0]);
    ::close(err[0]);
    // posix_spawn returns its error rather than setting errno.
    errno = rc;
    return false;
  }
  ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
  ::fcntl(err[0], F_SETFL, ::fcntl(err[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  outFd_ = out[0];
  errFd_ = err[0];
  state_ = State::kRunning;
  return true;
}

void ChildProgram::Drain() {
  if (outFd_ >= 0 && !ReadAvailable(outFd_, [this](const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
          if (data[i] == '\n') {
            // A newline ends the line, or, while cutting, only ends the dropping: a 70,000-byte
            // line gives one line of 65,536 bytes and loses the rest.
            if (!cutting_) lines_.push_back(std::move(partial_));
            partial_.clear();
            cutting_ = false;
          } else if (!cutting_) {
            partial_ += data[i];
            // An overlong line is kept up to the limit and ends there.
            if (partial_.size() >= kLineLimit) {
              lines_.push_back(std::move(partial_));
              partial_.clear();
              cutting_ = true;
            }
          }
        }
      })) {
    ::close(outFd_);
    outFd_ = -1;
  }
  if (errFd_ >= 0 && !ReadAvailable(errFd_, [this](const char* data, size_t size) {
        errorTail_.append(data, size);
        // For example, 5,000 bytes kept gives up the first 904.
        if (errorTail_.size() > kErrorLimit) errorTail_.erase(0, errorTail_.size() - kErrorLimit);
      })) {
    ::close(errFd_);
    errFd_ = -1;
  }
}

ChildProgram::State ChildProgram::Poll() {
  if (state_ != State::kRunning) return state_;
  Drain();
  int status = 0;
  pid_t reaped = -1;
  while ((reaped = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  // 0 means the child is still running.
  if (reaped == 0) return state_;
  if (reaped == pid_ && WIFSIGNALED(status)) {
    state_ = State::kSignalled;
    signal_ = WTERMSIG(status);
  } else {
    state_ = State::kExited;
    // -1 when waitpid itself failed rather than returning the child.
    exitStatus_ = reaped == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // What it wrote before it ended is all there now, unless a program it started holds the pipes
  // open: that one is not waited for.
  Drain();
  // The output's last line is kept even without a closing newline.
  if (!partial_.empty() && !cutting_) lines_.push_back(std::move(partial_));
  partial_.clear();
  CloseFds();
  return state_;
}

std::vector<std::string> ChildProgram::TakeLines() {
  std::vector<std::string> taken;
  taken.swap(lines_);
  return taken;
}

bool ChildProgram::InputOutputBytes(uint64_t& read, uint64_t& written) const {
  if (state_ != State::kRunning) return false;
  const std::string path = "/proc/" + std::to_string(pid_) + "/io";
  FILE* io = std::fopen(path.c_str(), "re");
  if (io == nullptr) return false;
  bool haveRead = false, haveWritten = false;
  char line[128];
  while (std::fgets(line, sizeof line, io) != nullptr) {
    uint64_t value = 0;
    // rchar and wchar count the bytes of every read and write call, files and pipes alike.
    if (std::sscanf(line, "rchar: %" SCNu64, &value) == 1) {
      read = value;
      haveRead = true;
    } else if (std::sscanf(line, "wchar: %" SCNu64, &value) == 1) {
      written = value;
      haveWritten = true;
    }
  }
  std::fclose(io);
  return haveRead && haveWritten;
}

void ChildProgram::Terminate() {
  if (state_ == State::kRunning) ::kill(pid_, SIGTERM);
}

void ChildProgram::Kill() {
  if (state_ == State::kRunning) ::kill(pid_, SIGKILL);
}

void ChildProgram::CloseFds() {
  if (outFd_ >= 0) ::close(outFd_);
  if (errFd_ >= 0) ::close(errFd_);
  outFd_ = errFd_ = -1;
}

}  // namespace host::process
