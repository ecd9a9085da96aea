// Plenwick's entry point: the documents named on the command line are opened in the window.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/Application.h"
#include "host/web/WebEngineChecks.h"

// The Display page's preview brings Qt WebEngine into the program.
PLENWICK_WEB_ENGINE_CHECKS()

int main(int argc, char** argv) {
  // A write past the file-size limit fails with EFBIG and is reported like any other write
  // error, instead of ending the program on the spot with its temporary files left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  const int status = RunPlenwick(argc, argv);
  // Everything is written and closed, and the web engine has stopped its threads; only its
  // idle worker threads, which it never ends, are left. The process ends without taking the
  // libraries down under them (the handlers registered with at_quick_exit still run).
  std::fflush(nullptr);
  std::quick_exit(status);
}
