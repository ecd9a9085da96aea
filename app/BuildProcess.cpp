#include "app/BuildProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include "host/Bundle.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/TempFolder.h"
#include "preloader/PreloaderData.h"
#include "preloader/ProjectDocument.h"

namespace {

std::string& BuilderOverride() {
  static std::string program;
  return program;
}

std::string BuilderProgram() {
  if (!BuilderOverride().empty()) return BuilderOverride();
  const std::string& bundle = host::bundle::BundlePath();
  return bundle.empty() ? std::string() : bundle + "/bin/build-preloader";
}

// A report text as the builder escaped it, back to its bytes.
std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The last line the builder wrote to its standard error, for the message of its failure.
std::string LastLine(const std::string& text) {
  size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// Whether a line is the C library's report of a failed assertion ("prog: file:line: function:
// Assertion 'x' failed."): a check inside the builder or a library it uses, which says nothing
// to a person.
bool IsFailedAssertion(const std::string& line) {
  const size_t at = line.find(": Assertion ");
  return at != std::string::npos && line.find(" failed", at) != std::string::npos;
}

}  // namespace

void BuildProcess::SetBuilderProgramForTesting(const std::string& program) { BuilderOverride() = program; }

BuildProcess::~BuildProcess() {
  if (state_ == State::kRunning) CancelAndWait();
  if (!projectCopy_.empty()) DeleteFileAtPath(projectCopy_, false);
}

bool BuildProcess::Start(const PreloaderData& project, const Request& request) {
  output_ = request.output;
  // A preview's movie is the program's own: no earlier file of the user's is at stake.
  kept_ = request.preview ? WideString() : request.chosenOutput;
  state_ = State::kFailed;
  const std::string program = BuilderProgram();
  if (program.empty()) {
    error_ = "The program's bundle, which holds its builder, was not found.";
    return false;
  }
  // The copy the builder reads: the project as it is now, whatever is done to it meanwhile.
  std::string why;
  errno = 0;
  if (!GetTempFilePath(projectCopy_, L"build.plw", true)) {
    error_ = std::string("The project could not be handed to the builder: the temporary folder can't be used (") +
             std::strerror(errno != 0 ? errno : EIO) + ").";
    return false;
  }
  // Its numbers as the user wrote them, so that the builder shows them so ("-0", "1e3"); the
  // notes it then reads again the window has shown already.
  numberNotes_.clear();
  for (const projectxml::NumberNote& note : project.GetNumberNotes()) numberNotes_.push_back(note.Sentence());
  if (!SaveProjectFileAsWritten(projectCopy_, project, &why)) {
    error_ = "The project could not be handed to the builder: " + why;
    return false;
  }
  std::vector<std::string> arguments = {"--report"};
  if (request.preview) arguments.emplace_back("--preview");
  for (const WideString& folder : request.libraryFolders) {
    arguments.emplace_back("--library");
    arguments.push_back(WideToUtf8(folder));
  }
  if (!request.chosenOutput.empty()) {
    arguments.emplace_back("--chosen");
    arguments.push_back(WideToUtf8(request.chosenOutput));
  }
  if (!request.document.empty()) {
    arguments.emplace_back("--document");
    arguments.push_back(WideToUtf8(request.document));
  }
  // The target's origin is the window's, read from the target's header; no document keeps it.
  if (project.GetTargetOriginX() != 0 || project.GetTargetOriginY() != 0) {
    arguments.emplace_back("--origin");
    arguments.push_back(std::to_string(project.GetTargetOriginX()));
    arguments.push_back(std::to_string(project.GetTargetOriginY()));
  }
  arguments.push_back(WideToUtf8(projectCopy_));
  arguments.push_back(WideToUtf8(request.output));
  child_ = std::make_unique<host::process::ChildProgram>();
  if (!child_->Start(program, arguments)) {
    error_ = "The builder " + program + " could not be started: " + std::strerror(errno) + ".";
    child_.reset();
    return false;
  }
  state_ = State::kRunning;
  return true;
}

void BuildProcess::TakeReport() {
  for (const std::string& line : child_->TakeLines()) {
    const size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string text = space == std::string::npos ? std::string() : Unescaped(line.substr(space + 1));
    if (word == "step") {
      step_ = text;
      hasProgress_ = false;
    } else if (word == "progress") {
      // "DONE TOTAL", decimal; a line that is not that is passed over.
      char* end = nullptr;
      errno = 0;
      const unsigned long long done = std::strtoull(text.c_str(), &end, 10);
      char* last = nullptr;
      const unsigned long long total = *end == ' ' ? std::strtoull(end + 1, &last, 10) : 0;
      if (errno == 0 && end != text.c_str() && last != nullptr && last != end + 1 && *last == '\0' && done <= total) {
        progressDone_ = done;
        progressTotal_ = total;
        hasProgress_ = true;
      }
    } else if (word == "warning") {
      if (std::find(numberNotes_.begin(), numberNotes_.end(), text) == numberNotes_.end()) warnings_.push_back(text);
    } else if (word == "heading") {
      errorHeading_ = text;
    } else if (word == "error") {
      error_ = text;
    } else if (word == "size") {
      char* end = nullptr;
      errno = 0;
      const unsigned long long size = std::strtoull(text.c_str(), &end, 10);
      if (errno == 0 && end != text.c_str() && *end == '\0' && size <= UINT32_MAX) {
        writtenSize_ = static_cast<uint32_t>(size);
        sized_ = true;
      }
    }
  }
}

BuildProcess::State BuildProcess::Poll() {
  if (state_ != State::kRunning) return state_;
  const host::process::ChildProgram::State ended = child_->Poll();
  TakeReport();
  if (ended == host::process::ChildProgram::State::kRunning) {
    child_->InputOutputBytes(bytesRead_, bytesWritten_);
    if (cancelled_ && std::chrono::steady_clock::now() - cancelledAt_ >= kCancelGrace) child_->Kill();
    return state_;
  }
  state_ = Finish(ended);
  return state_;
}

BuildProcess::State BuildProcess::Finish(host::process::ChildProgram::State ended) {
  using Child = host::process::ChildProgram;
  State result = State::kSucceeded;
  if (cancelled_) {
    result = State::kCancelled;
  } else if (ended == Child::State::kSignalled) {
    const std::string said = LastLine(child_->ErrorTail());
    if (IsFailedAssertion(said)) {
      std::string step = step_;
      if (!step.empty() && step[0] >= 'A' && step[0] <= 'Z') step[0] = static_cast<char>(step[0] - 'A' + 'a');
      error_ = "The builder stopped unexpectedly" + (step.empty() ? std::string() : " while " + step) +
               ": one of the libraries it uses found something it could not handle and ended it. No movie was "
               "written." +
               KeptSentence();
    } else {
      error_ = std::string("The builder stopped unexpectedly (") + ::strsignal(child_->TermSignal()) +
               "), and no movie was written." + KeptSentence() + (said.empty() ? std::string() : " It said: " + said);
    }
    result = State::kFailed;
  } else if (child_->ExitStatus() != 0 || !sized_) {
    if (error_.empty()) {
      const std::string said = LastLine(child_->ErrorTail());
      error_ = "The builder ended (status " + std::to_string(child_->ExitStatus()) + ") without finishing the movie." +
               KeptSentence() + (said.empty() ? std::string() : " It said: " + said);
    }
    result = State::kFailed;
  }
  if (result != State::kSucceeded) {
    // The builder replaces its output only with a whole movie; what a builder that was killed
    // left beside it and in the temporary folder goes.
    RemoveAbandonedTemporaries(output_);
    if (ended == Child::State::kSignalled) RemoveOrphanedTempFiles();
    warnings_.clear();
    writtenSize_ = 0;
  }
  child_.reset();
  return result;
}

std::string BuildProcess::KeptSentence() const {
  // Only a file that is there is kept: a first build of a name leaves nothing to speak of.
  if (kept_.empty() || !PathExists(kept_)) return {};
  return " An earlier file of that name is kept as it was.";
}

void BuildProcess::Cancel() {
  if (state_ != State::kRunning || cancelled_) return;
  cancelled_ = true;
  cancelledAt_ = std::chrono::steady_clock::now();
  child_->Terminate();
}

void BuildProcess::CancelAndWait() {
  Cancel();
  while (Poll() == State::kRunning) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
