// The build window's bar: the fraction of the step wherever the builder tells one, busy where
// it tells none.
#include <sys/stat.h>

#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BuildProcess.h"
#include "app/BuildProgressDialog.h"
#include "app/Signatures.h"
#include "platform/TempFolder.h"
#include "preloader/PreloaderData.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Scratch.h"

namespace {
namespace build_progress_bar_test {

// One reading of the builder's step and the bar's range and value, taken on a watcher tick; only
// changed readings are kept.
struct Seen {
  std::string step;
  int minimum, maximum, value;
};

TEST(BuildProgressBar, ShowsTheStepsFractionWhereTheBuilderTellsOne) {
  apptest::AppScratch scratch;
  ASSERT_TRUE(CreateAppTempFolder(L"_plenwick"));
  // A stand-in for the builder: a step with its fraction, then a step without one.
  const std::string builder = scratch.Path("builder.sh");
  // The script prints a step with a "progress" line, then a step with none, pausing two seconds
  // after each, so the 20 ms watcher sees each state many times.
  ASSERT_TRUE(testutil::WriteFile(builder,
                                  "#!/bin/sh\n"
                                  "echo 'step Writing the target movie'\"'\"'s frames'\n"
                                  "echo 'progress 250 1000'\n"
                                  "sleep 2\n"
                                  "echo 'step Finishing the movie file'\n"
                                  "sleep 2\n"));
  ::chmod(builder.c_str(), 0755);
  // Set before Start so the build runs the script; reset to empty after the dialog returns.
  BuildProcess::SetBuilderProgramForTesting(builder);
  PreloaderData project;
  BuildProcess::Request request;
  request.output = Utf8ToWide(scratch.Path("movie.swf"));
  BuildProcess build;
  ASSERT_TRUE(build.Start(project, request)) << build.GetError();
  BuildProgressDialog dialog(build, L"movie.swf");
  std::vector<Seen> seen;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    // Looked up on every tick because the dialog's window may not exist yet; ticks before the
    // first step are skipped.
    auto* bar = qobject_cast<QProgressBar*>(apptest::WidgetOf(dialog.GetWindowRef(), build_progress::kBar, 70));
    if (bar == nullptr || build.GetStep().empty()) return;
    const Seen now{build.GetStep(), bar->minimum(), bar->maximum(), bar->value()};
    // Minimum is not compared: a reading counts as new when the step, maximum or value differs.
    if (seen.empty() || seen.back().step != now.step || seen.back().maximum != now.maximum ||
        seen.back().value != now.value)
      seen.push_back(now);
  });
  watcher.start(20);
  // Runs until the build ends; the timer's ticks fire while it runs.
  dialog.Run(nullptr);
  watcher.stop();
  BuildProcess::SetBuilderProgramForTesting({});
  bool fraction = false, busy = false;
  for (const Seen& s : seen) {
    if (s.step == "Writing the target movie's frames" && s.maximum > 0)
      fraction = fraction || (s.minimum == 0 && s.value * 4 == s.maximum);
    // A 0..0 range makes a QProgressBar show busy, as a step without a fraction should.
    if (s.step == "Finishing the movie file") busy = busy || (s.minimum == 0 && s.maximum == 0);
  }
  EXPECT_TRUE(fraction) << seen.size() << " states";
  EXPECT_TRUE(busy) << seen.size() << " states";
}

}  // namespace build_progress_bar_test
}  // namespace
