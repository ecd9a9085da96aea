#include "host/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

extern char** environ;

namespace host::process {

namespace {

bool IsZombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// The longest exit status text the watching shell writes ("255\n"), with room to spare.
constexpr size_t kMaxStatusText = 8;

void SleepMilliseconds(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace

std::vector<char*> SpawnArgv(std::vector<std::string>& storage) {
  std::vector<char*> argv;
  for (std::string& item : storage) argv.push_back(item.data());
  argv.push_back(nullptr);
  return argv;
}

void SetDetachedAttributes(posix_spawnattr_t& attr, std::initializer_list<int> defaulted) {
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : defaulted) sigaddset(&defaults, signal);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
}

pid_t Spawn(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> storage{executable};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = SpawnArgv(storage);
  posix_spawnattr_t attr;
  if (::posix_spawnattr_init(&attr) != 0) return -1;
  SetDetachedAttributes(attr, {SIGTERM, SIGINT, SIGPIPE});
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, executable.c_str(), nullptr, &attr, argv.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

DetachedProgram::~DetachedProgram() { Close(); }

DetachedProgram::DetachedProgram(DetachedProgram&& other) noexcept
    : started_(other.started_), state_(other.state_), statusFd_(other.statusFd_), status_(std::move(other.status_)) {
  other.started_ = false;
  other.state_ = State::kFailed;
  other.statusFd_ = -1;
}

DetachedProgram& DetachedProgram::operator=(DetachedProgram&& other) noexcept {
  if (this != &other) {
    Close();
    started_ = other.started_;
    state_ = other.state_;
    statusFd_ = other.statusFd_;
    status_ = std::move(other.status_);
    other.started_ = false;
    other.state_ = State::kFailed;
    other.statusFd_ = -1;
  }
  return *this;
}

DetachedProgram DetachedProgram::Ended(bool succeeded) {
  DetachedProgram ended;
  ended.started_ = true;
  ended.state_ = succeeded ? State::kSucceeded : State::kFailed;
  return ended;
}

void DetachedProgram::Close() {
  if (statusFd_ >= 0) ::close(statusFd_);
  statusFd_ = -1;
}

DetachedProgram::State DetachedProgram::Poll() {
  if (statusFd_ < 0) return state_;
  char buffer[16];
  for (;;) {
    const ssize_t got = ::read(statusFd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return State::kRunning;
    if (got > 0 && status_.size() + static_cast<size_t>(got) <= kMaxStatusText) {
      status_.append(buffer, static_cast<size_t>(got));
      continue;
    }
    // The end of the pipe: the watching shell wrote the status and ended. A read error, an
    // overlong answer or none at all (the shell was killed) is a failure too.
    const bool ok = got == 0 && status_ == "0\n";
    state_ = ok ? State::kSucceeded : State::kFailed;
    Close();
    return state_;
  }
}

DetachedProgram SpawnDetached(const std::string& program, const std::vector<std::string>& arguments) {
  // sh -c '...' program args...: the shell checks that the program is there (a missing one
  // fails at once, status 127), starts a subshell in the background and ends. The subshell
  // runs the program, waits for it and writes its status to descriptor 3, our pipe; the
  // program itself gets no copy of the pipe, so a browser it leaves running doesn't hold it.
  // Once the shell has ended the subshell is an orphan, which init reaps.
  DetachedProgram result;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  // Descriptor 3 in the shell is the pipe's writing end; one already numbered 3 would keep its
  // close-on-exec flag through the dup2, so it moves.
  if (fds[1] == 3) {
    const int moved = ::fcntl(fds[1], F_DUPFD_CLOEXEC, 4);
    ::close(fds[1]);
    if (moved < 0) {
      ::close(fds[0]);
      return result;
    }
    fds[1] = moved;
  }
  std::vector<std::string> storage{"/bin/sh", "-c",
                                   "command -v \"$0\" >/dev/null 2>&1 || exit 127; "
                                   "( \"$0\" \"$@\" 3>&-; echo $? >&3 ) & exit 0",
                                   program};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = SpawnArgv(storage);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  pid_t pid = -1;
  int rc = ::posix_spawn_file_actions_init(&actions);
  if (rc == 0) {
    for (int fd : {0, 1, 2})
      ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    rc = ::posix_spawnattr_init(&attr);
    if (rc == 0) {
      SetDetachedAttributes(attr, {SIGTERM, SIGINT, SIGPIPE});
      rc = ::posix_spawn(&pid, "/bin/sh", &actions, &attr, argv.data(), environ);
      ::posix_spawnattr_destroy(&attr);
    }
    ::posix_spawn_file_actions_destroy(&actions);
  }
  ::close(fds[1]);
  // The shell ends as soon as the subshell is started: this wait is short.
  int status = 0;
  pid_t waited = -1;
  if (rc == 0) {
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
  }
  if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(fds[0]);
    return result;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  result.started_ = true;
  result.state_ = DetachedProgram::State::kRunning;
  result.statusFd_ = fds[0];
  return result;
}

bool IsRunning(pid_t pid) {
  if (pid <= 0) return false;
  int status = 0;
  const pid_t waited = ::waitpid(pid, &status, WNOHANG);
  if (waited == pid) return false;  // it ended and is reaped now
  if (waited == 0) return true;     // our child, still running
  // Not our child: ask the kernel.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
  return !IsZombie(pid);
}

bool RunsExecutable(pid_t pid, const std::string& executable) {
  struct stat running {};
  struct stat wanted {};
  if (pid <= 0 || ::stat(("/proc/" + std::to_string(pid) + "/exe").c_str(), &running) != 0) return false;
  if (::stat(executable.c_str(), &wanted) != 0) return false;
  return running.st_dev == wanted.st_dev && running.st_ino == wanted.st_ino;
}

bool Terminate(pid_t pid, int waitMilliseconds) {
  if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return false;
  for (int waited = 0; waited <= waitMilliseconds; waited += 10) {
    if (!IsRunning(pid)) break;
    SleepMilliseconds(10);
  }
  return true;
}

}  // namespace host::process
