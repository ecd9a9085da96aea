// Loaded into the program by the tests (LD_PRELOAD): when the process ends, by returning from
// main, exit() or quick_exit(), it writes the names of the threads other than the main one that
// still run, one a line, to the file $PLENWICK_EXIT_THREADS. It runs after the program's own
// exit work, just before the libraries are taken down.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void WriteRunningThreads() {
  const char* out = std::getenv("PLENWICK_EXIT_THREADS");
  if (out == nullptr || *out == '\0') return;
  std::string names;
  const std::string self = std::to_string(::getpid());
  if (DIR* tasks = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(tasks)) {
      if (entry->d_name[0] == '.' || self == entry->d_name) continue;
      const std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      char comm[64] = {};
      const ssize_t n = ::read(fd, comm, sizeof comm - 1);
      ::close(fd);
      if (n > 0) names.append(comm, static_cast<size_t>(n));
    }
    ::closedir(tasks);
  }
  if (FILE* file = std::fopen(out, "we")) {
    std::fputs(names.c_str(), file);
    std::fclose(file);
  }
}

// Registered before the program's own static objects exist, so it runs after their teardown.
__attribute__((constructor)) void Register() {
  std::atexit(WriteRunningThreads);
  std::at_quick_exit(WriteRunningThreads);
}

}  // namespace
