// One build of the project in the builder program of the bundle (bin/build-preloader), a
// process of its own. The project is written as it stands to a private temporary file, which
// the builder reads, so nothing done to the project meanwhile reaches the build. The window
// asks how the build is doing without waiting (the step it is in, the bytes read and written),
// may cancel it at any time (the builder removes its temporaries and ends), and whatever
// becomes of the builder, even a crash, is a failed build for the window: the builder's end
// can't be the window's.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/ChildProgram.h"
#include "platform/WideString.h"

class PreloaderData;

class BuildProcess {
 public:
  struct Request {
    // The file the builder writes (the caller puts it in place of the chosen one).
    WideString output;
    // The file the user chose; messages name it, and no file the project names may be it.
    WideString chosenOutput;
    // The project's document, empty when it has none.
    WideString document;
    // The library folders the project's displays were read from, in order.
    std::vector<WideString> libraryFolders;
    bool preview = false;
  };
  enum class State { kRunning, kSucceeded, kFailed, kCancelled };

  BuildProcess() = default;
  // A build still running is ended first, and what it left removed.
  ~BuildProcess();
  BuildProcess(const BuildProcess&) = delete;
  BuildProcess& operator=(const BuildProcess&) = delete;

  // Copies the project and starts the builder on the copy; false, with the reason in
  // GetError, when either can't be done.
  bool Start(const PreloaderData& project, const Request& request);
  // What the builder has told since the last call, and whether it has ended; never waits. The
  // output is replaced only by a whole movie; a build that ends otherwise leaves it as it was
  // and no temporary of it behind, even when the builder was killed. A movie the builder
  // finished is only the build's when it says so: a cancelled build's caller removes it.
  State Poll();
  // Asks the builder to stop; a builder that has not ended within a moment is killed. Poll
  // then says kCancelled, whatever the builder got to.
  void Cancel();
  bool IsCancelling() const { return cancelled_; }
  // Cancels and waits (bounded) until the builder has gone.
  void CancelAndWait();

  // The step the builder is in ("Reading the target movie"); empty before its first.
  const std::string& GetStep() const { return step_; }
  // How far the step has got, as the builder tells it within a long step: `done` of `total`
  // bytes; false before it tells anything in this step.
  bool GetStepProgress(uint64_t& done, uint64_t& total) const {
    done = progressDone_;
    total = progressTotal_;
    return hasProgress_;
  }
  // The bytes the builder has read and written so far (its files, all together).
  uint64_t GetBytesRead() const { return bytesRead_; }
  uint64_t GetBytesWritten() const { return bytesWritten_; }
  // After kFailed: why, in a sentence or two.
  const std::string& GetError() const { return error_; }
  // After kFailed: what is wrong in a few words, for a box's heading ("Disk full"); empty when
  // the builder gave none.
  const std::string& GetErrorHeading() const { return errorHeading_; }
  // After kSucceeded: the builder's warnings (but the notes on the project's numbers, which the
  // window showed as it opened the project) and the bytes of the movie's tags.
  const std::vector<std::string>& GetWarnings() const { return warnings_; }
  uint32_t GetWrittenSize() const { return writtenSize_; }

  // The builder the next builds run (tests: one that fails as no build should); empty: the
  // bundle's.
  static void SetBuilderProgramForTesting(const std::string& program);
  // How long a builder asked to stop may take before it is killed.
  static constexpr std::chrono::milliseconds kCancelGrace{2000};

 private:
  // Reads the builder's report lines.
  void TakeReport();
  // The state the ended builder leaves, its files cleaned up after anything but success.
  State Finish(host::process::ChildProgram::State ended);
  // The sentence that tells a failed build's earlier file of the chosen name is untouched;
  // empty where there is none.
  std::string KeptSentence() const;

  std::unique_ptr<host::process::ChildProgram> child_;
  State state_ = State::kFailed;
  WideString projectCopy_;
  WideString output_;
  // The chosen file an earlier build may have left (none for a preview).
  WideString kept_;
  bool cancelled_ = false;
  std::chrono::steady_clock::time_point cancelledAt_;
  std::string step_;
  bool hasProgress_ = false;
  uint64_t progressDone_ = 0, progressTotal_ = 0;
  uint64_t bytesRead_ = 0, bytesWritten_ = 0;
  std::string error_;
  std::string errorHeading_;
  std::vector<std::string> warnings_;
  // The notes on the numbers of the project's document, which its copy holds as written.
  std::vector<std::string> numberNotes_;
  uint32_t writtenSize_ = 0;
  bool sized_ = false;
};
