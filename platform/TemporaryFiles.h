// The temporary files and folders a process removes when a termination signal (SIGTERM,
// SIGINT, SIGHUP) ends it, so that a Ctrl-C or a time-out leaves none of them behind.
//
// A writer lists its temporary for as long as it exists and takes it off the list once the
// file is renamed into place or removed (AtomicFileWriter does so for every temporary it
// makes). A program that simply ends on those signals calls RemoveTemporariesOnTermination
// once at its start: the handler removes what is listed, with async-signal-safe calls only,
// and then lets the signal end the process as it would have. A program that handles the
// signals itself (the window program ends through its event loop) removes its temporaries on
// its own way out instead.
#pragma once

#include <signal.h>

#include <string>

// Lists a file, or with `folder` a folder and everything in it. Returns a ticket for
// UnlistTemporary; -1 when the list is full or the path too long (the file is then only not
// removed on a signal).
int ListTemporary(const std::string& path, bool folder = false);
// Takes a listed temporary off the list (a ticket of -1 is ignored).
void UnlistTemporary(int ticket);

// A listed temporary for the lifetime of the object.
class ListedTemporary {
 public:
  ListedTemporary() = default;
  explicit ListedTemporary(const std::string& path, bool folder = false) : ticket_(ListTemporary(path, folder)) {}
  ~ListedTemporary() { UnlistTemporary(ticket_); }
  ListedTemporary(const ListedTemporary&) = delete;
  ListedTemporary& operator=(const ListedTemporary&) = delete;

 private:
  int ticket_ = -1;
};

// Holds SIGTERM, SIGINT and SIGHUP back in the calling thread for its lifetime. A temporary is
// made and listed within one: a signal that came between the two would find the file made but
// not listed and leave it behind; held, it takes effect once the object goes, with the file
// listed.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
  sigset_t saved_{};
};

// Installs the handler for SIGTERM, SIGINT and SIGHUP, except for a signal the process was
// started ignoring (as a shell's background jobs ignore SIGINT). After removing the listed
// temporaries the handler ends the process by the signal's default action, so its status
// still says which signal ended it. False when a handler can't be installed.
bool RemoveTemporariesOnTermination();
