#include "platform/TemporaryFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace {

// A place in the list: free, being filled by ListTemporary, listed, or taken by the handler
// (which then owns it to the end of the process).
enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2, kRemoving = 3 };

struct Slot {
  std::atomic<int> state{kFree};
  bool folder = false;
  char path[PATH_MAX] = {};
};

constexpr int kSlots = 64;
Slot g_slots[kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");

// Folders are emptied at most this deep below a listed folder.
constexpr int kMaxDepth = 16;

// One entry of getdents64 (the kernel's layout; glibc's readdir allocates, which a signal
// handler may not).
struct KernelDirent {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

// Removes the entry `name` of the open folder `parent` and, for a folder, everything in it.
// Async-signal-safe: system calls only, the buffer on the stack. Links are removed, never
// followed.
void RemoveEntry(int parent, const char* name, int depth) {
  if (::unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM) || depth > kMaxDepth) return;
  const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  alignas(8) char buffer[4096];
  // A second pass finds what the listing skipped while entries were being removed.
  for (int pass = 0; pass < 2; ++pass) {
    ::lseek(folder, 0, SEEK_SET);
    for (;;) {
      const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const KernelDirent*>(buffer + at);
        at += entry->reclen;
        if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0) continue;
        RemoveEntry(folder, entry->name, depth + 1);
      }
    }
  }
  ::close(folder);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

void OnTerminationSignal(int signal) {
  const int saved = errno;
  for (Slot& slot : g_slots) {
    int listed = kListed;
    if (!slot.state.compare_exchange_strong(listed, kRemoving)) continue;
    if (slot.folder) {
      RemoveEntry(AT_FDCWD, slot.path, 0);
    } else {
      ::unlink(slot.path);
    }
  }
  // The signal's own action ends the process once the handler returns (the signal is blocked
  // while it runs, so the one raised here waits until then).
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ::sigaction(signal, &defaults, nullptr);
  ::raise(signal);
  errno = saved;
}

}  // namespace

TerminationSignalsHeld::TerminationSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

TerminationSignalsHeld::~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

int ListTemporary(const std::string& path, bool folder) {
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!g_slots[i].state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
    g_slots[i].folder = folder;
    g_slots[i].state.store(kListed);
    return i;
  }
  return -1;
}

void UnlistTemporary(int ticket) {
  if (ticket < 0 || ticket >= kSlots) return;
  int listed = kListed;
  g_slots[ticket].state.compare_exchange_strong(listed, kFree);
}

bool RemoveTemporariesOnTermination() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time, whichever of the signals comes.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, signal);
  bool ok = true;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) {
      ok = false;
      continue;
    }
    if (current.sa_handler == SIG_IGN) continue;
    if (::sigaction(signal, &action, nullptr) != 0) ok = false;
  }
  return ok;
}
