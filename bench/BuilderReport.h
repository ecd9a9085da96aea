// Runs the builder program as the window runs it (`--report`), handing each line of its report
// to the caller as the line arrives; shared by the benchmarks that time a build as a whole.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

struct BuilderRun {
  bool built = false;  // the builder ended with 0
  double seconds = 0;  // from its start to its end
  double peakMiB = 0;  // its peak resident memory
};

// `onLine` gets each line of the report without its line end, with the time it arrived.
inline BuilderRun RunBuilderReport(
    const std::string& program, const std::string& bundle, const std::string& project, const std::string& output,
    const std::function<void(const std::string&, std::chrono::steady_clock::time_point)>& onLine) {
  BuilderRun run;
  int fds[2];
  if (::pipe(fds) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return run;
  }
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    std::FILE* null = std::freopen("/dev/null", "w", stderr);
    (void)null;
    ::setenv("PLENWICK_BUNDLE", bundle.c_str(), 1);
    ::execl(program.c_str(), program.c_str(), "--report", project.c_str(), output.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t end = 0;
    while ((end = pending.find('\n')) != std::string::npos) {
      onLine(pending.substr(0, end), std::chrono::steady_clock::now());
      pending.erase(0, end + 1);
    }
  }
  ::close(fds[0]);
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.built = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}
