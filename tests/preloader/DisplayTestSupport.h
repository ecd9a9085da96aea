// Helpers of the display tests: where the library movies are, a project that shows one, and
// that project built into a movie and read back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/WideString.h"
#include "preloader/DisplayTypes.h"
#include "preloader/PreloaderBuilder.h"
#include "preloader/PreloaderData.h"
#include "swf/SwfReader.h"
#include "swf/SwfTagList.h"
#include "tests/preloader/ProjectTestSupport.h"

namespace displaytest {

// A movie of the shipped library ("Bars/classic-bar.swf").
inline std::string Shipped(const std::string& name) { return std::string(PLENWICK_PRELOADERS_DIR) + "/" + name; }
// A library movie of the tests ("malformed/no-format.swf").
inline std::string Fixture(const std::string& name) {
  return std::string(PLENWICK_PRELOADER_FIXTURES_DIR) + "/" + name;
}

// Puts the display of the movie into the project's library and shows it; null (with the
// reason in `why`) when the movie is refused.
inline PreloaderDisplay* ShowDisplay(PreloaderData& project, const std::string& path, std::string* why = nullptr) {
  std::unique_ptr<PreloaderDisplay> display = LoadPreloaderDisplay(Utf8ToWide(path), why);
  if (!display) return nullptr;
  PreloaderDisplay* raw = display.get();
  if (!project.GetPreloaderLibrary().Insert(display)) return nullptr;
  project.SetDisplay(raw);
  project.SetDisplayEnabled(true);
  return raw;
}

// A project that shows a display, built into a movie in a scratch folder and read back. A
// preloader loads a target: one is named (it need not exist).
class DisplayBuildFixture : public ::testing::Test {
 protected:
  DisplayBuildFixture() { project.SetTargetUrl(L"http://example.com/target.swf"); }

  // Shows the display of the movie at `path`; null with a test failure when it is refused.
  PreloaderDisplay* Show(const std::string& path) {
    std::string why;
    PreloaderDisplay* display = ShowDisplay(project, path, &why);
    EXPECT_NE(display, nullptr) << path << ": " << why;
    return display;
  }
  // Builds the project into the named file of the folder; the movie's tags, or empty with a
  // test failure.
  SwfTagList Build(const char* name = "out.swf") {
    const bool ok = builder.Build(dir.Path(name), project, true);
    EXPECT_TRUE(ok) << builder.GetError();
    if (!ok) return {};
    EXPECT_TRUE(reader.LoadFileWithOptions(dir.Path(name), true, 0, true));
    return reader.TakeTags();
  }

  projecttest::ScratchDir dir;
  PreloaderData project;
  PreloaderBuilder builder;
  SwfReader reader;
};

}  // namespace displaytest
