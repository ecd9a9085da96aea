// build-preloader [OPTIONS] PROJECT.plw OUTPUT.swf
//
// Reads the preloader library (the installed one, then the user's), then a project document,
// builds its preloader movie and prints the bytes written for the movie's tags. With --preview
// the movie is built in preview mode (loading simulated). What the build leaves out or takes as
// it found it goes to stderr as warnings, after those on the numbers of the project that are not
// written as plain numbers. On failure the reason goes to stderr and the exit
// status is 1 (2 for a wrong command line).
//
// The window runs every build in this program, with options of its own:
//   --library FOLDER   reads the library from the folders given (in order) instead
//   --chosen PATH      the file the user chose, when OUTPUT is a temporary file that the caller
//                      puts in its place: the messages name it, and it may be no file the
//                      project names either
//   --document PATH    the project's own document, when PROJECT is a copy of it
//   --origin X Y       the target's origin (pixels), which the document does not keep: the
//                      window reads it from the target's header when the target is chosen
//   --report           tells the caller on stdout, a line each as it goes: "step NAME" as each
//                      step starts, "progress DONE TOTAL" within a long step (its bytes done of
//                      its total, a few times a second), then "warning TEXT" lines and "size
//                      BYTES", or "error TEXT", after "heading TEXT" when the failure has a
//                      heading of its own that says in a few words what is wrong (a backslash
//                      and a line feed in a text are written as "\\" and "\n"); a caller passes
//                      over a word it does not know
// Ended by a termination signal, by its caller going or by a closed pipe, it leaves no
// temporary file behind.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/TemporaryFiles.h"
#include "platform/WideString.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "preloader/PreloaderFolders.h"
#include "preloader/ProjectDocument.h"

namespace {

constexpr char kUsage[] =
    "usage: build-preloader [--preview] [--report] [--library FOLDER]... [--chosen PATH] [--document PATH] "
    "[--origin X Y] PROJECT.plw OUTPUT.swf\n";

// One line of the report: the word, a space and the text with backslashes and line feeds
// escaped. A caller that is gone ends the build as its termination would.
void Report(const char* word, const std::string& text = {}) {
  std::string line = word;
  if (!text.empty()) line += ' ';
  for (const char c : text) {
    if (c == '\\')
      line += "\\\\";
    else if (c == '\n')
      line += "\\n";
    else
      line += c;
  }
  line += '\n';
  if (std::fputs(line.c_str(), stdout) < 0 || std::fflush(stdout) != 0) std::raise(SIGTERM);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit is reported, not fatal
  // Ended by Ctrl-C, a time-out or a closed terminal, it leaves no temporary file behind.
  RemoveTemporariesOnTermination();
  bool preview = false, report = false;
  std::vector<std::string> libraries;
  std::string chosen, document;
  bool origin = false;
  long originX = 0, originY = 0;
  std::vector<const char*> files;
  const auto whole = [](const char* text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= INT32_MIN && value <= INT32_MAX;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const int values =
        option == "--origin" ? 2 : option == "--library" || option == "--chosen" || option == "--document";
    if (i + values >= argc || (values == 2 && !(whole(argv[i + 1], originX) && whole(argv[i + 2], originY)))) {
      std::fputs(kUsage, stderr);
      return 2;
    }
    if (option == "--preview")
      preview = true;
    else if (option == "--report")
      report = true;
    else if (option == "--library")
      libraries.emplace_back(argv[++i]);
    else if (option == "--chosen")
      chosen = argv[++i];
    else if (option == "--document")
      document = argv[++i];
    else if (option == "--origin") {
      origin = true;
      i += 2;
    } else
      files.push_back(argv[i]);
  }
  if (files.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (report) {
    // The caller reads the report: its end ends the build (a write then fails instead of
    // ending the process before it removed its temporaries), and so does the caller's own.
    std::signal(SIGPIPE, SIG_IGN);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() == 1) return 1;
  }
  const auto fail = [&](const std::string& reason, const std::string& heading = {}) {
    if (report && !heading.empty()) Report("heading", heading);
    if (report)
      Report("error", reason);
    else
      std::fprintf(stderr, "build-preloader: %s\n", reason.c_str());
    return 1;
  };

  PreloaderData project;
  if (libraries.empty()) {
    LoadPreloaderLibrary(project.GetPreloaderLibrary());
  } else {
    PreloaderScan scan;
    for (const std::string& folder : libraries)
      ScanPreloaderFolder(Utf8ToWide(folder), project.GetPreloaderLibrary(), scan);
  }
  std::string error;
  errno = 0;
  if (!OpenProjectFile(Utf8ToWide(files[0]), project, &error)) {
    if (error.empty()) error = std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO);
    return fail(std::string(files[0]) + ": " + error);
  }
  for (const projectxml::NumberNote& note : project.GetNumberNotes()) {
    if (report)
      Report("warning", note.Sentence());
    else
      std::fprintf(stderr, "build-preloader: warning: %s\n", note.Sentence().c_str());
  }
  project.SetPreviewMode(preview, false);
  if (origin) {
    project.SetTargetOriginX(static_cast<int32_t>(originX));
    project.SetTargetOriginY(static_cast<int32_t>(originY));
  }
  PreloaderBuilder builder;
  // The output must replace neither the project it is built from nor a file the project names.
  builder.SetProjectPath(Utf8ToWide(document.empty() ? files[0] : document));
  if (!chosen.empty()) builder.SetChosenOutputPath(Utf8ToWide(chosen));
  if (report) {
    builder.SetStepObserver([](const std::string& step) { Report("step", step); });
    builder.SetProgressObserver(
        [](uint64_t done, uint64_t total) { Report("progress", std::to_string(done) + " " + std::to_string(total)); });
  }
  if (!builder.Build(Utf8ToWide(files[1]), project, true)) return fail(builder.GetError(), builder.GetErrorHeading());
  for (const std::string& warning : builder.GetWarnings()) {
    if (report)
      Report("warning", warning);
    else
      std::fprintf(stderr, "build-preloader: warning: %s\n", warning.c_str());
  }
  if (report) {
    Report("size", std::to_string(builder.GetWrittenSize()));
    return 0;
  }
  errno = 0;
  if (std::printf("%u\n", builder.GetWrittenSize()) < 0 || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "build-preloader: the movie is built, but its size could not be written: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    return 1;
  }
  return 0;
}
