// Where the tests find the corpora of movies made by other tools, which live outside the
// checkout: the folder named by $PLENWICK_CORPUS, or else the build's PLENWICK_CORPUS_DIR
// (../shared/corpus beside the checkout unless configured otherwise).
//
// A test that needs a corpus starts with PLENWICK_NEED_CORPUS("folder"): where the folder is
// missing the test is skipped with one line saying what is missing and where to put it; with
// PLENWICK_REQUIRE_CORPUS=1 in the environment (as CI sets it) it fails instead.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef PLENWICK_CORPUS_DIR
#error "a test that reads the corpus is built with PLENWICK_CORPUS_DIR"
#endif

namespace corpustest {

// The folder of the corpora.
inline std::filesystem::path Root() {
  const char* chosen = std::getenv("PLENWICK_CORPUS");
  if (chosen != nullptr && *chosen != '\0') return std::filesystem::path(chosen);
  return std::filesystem::path(PLENWICK_CORPUS_DIR);
}

// A folder of the corpora, e.g. "ruffle-avm1" (the corpora's own folder when empty).
inline std::filesystem::path Folder(const std::string& name) { return name.empty() ? Root() : Root() / name; }

// Whether a missing corpus fails the tests that need it instead of skipping them.
inline bool Required() {
  const char* required = std::getenv("PLENWICK_REQUIRE_CORPUS");
  return required != nullptr && *required != '\0' && std::string(required) != "0";
}

// Every movie (".swf" file) of the corpora, in the order of their paths; none where the corpora
// are missing.
inline std::vector<std::filesystem::path> Movies() {
  std::vector<std::filesystem::path> movies;
  std::error_code ec;
  if (!std::filesystem::is_directory(Root(), ec)) return movies;
  for (auto it = std::filesystem::recursive_directory_iterator(Root(), ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == ".swf") movies.push_back(it->path());
  }
  std::sort(movies.begin(), movies.end());
  return movies;
}

// The folders of the corpora.
inline const char* const kFolders[] = {"ruffle-avm1", "ruffle-swf-tags", "swf-tags"};

// Empty when `name` is a folder of the corpora (for "", when the corpora's own folder holds at
// least one of them); otherwise the line that says what is missing.
inline std::string Missing(const std::string& name) {
  std::error_code error;
  if (name.empty()) {
    for (const char* folder : kFolders) {
      if (std::filesystem::is_directory(Folder(folder), error)) return "";
    }
  } else if (std::filesystem::is_directory(Folder(name), error)) {
    return "";
  }
  return "the corpus folder " + Folder(name).string() + (name.empty() ? " holds no corpus" : " is missing") +
         ": put the corpora (ruffle-avm1, ruffle-swf-tags, swf-tags) in ../shared/corpus beside the "
         "checkout or name their folder in PLENWICK_CORPUS";
}

}  // namespace corpustest

// Skips the running test (or, with PLENWICK_REQUIRE_CORPUS=1, fails it) where the corpus folder
// `name` is missing. Use it in a test's body or its fixture's SetUp.
#define PLENWICK_NEED_CORPUS(name)                                         \
  do {                                                                     \
    const std::string plenwickCorpusMissing = ::corpustest::Missing(name); \
    if (!plenwickCorpusMissing.empty()) {                                  \
      if (::corpustest::Required()) GTEST_FAIL() << plenwickCorpusMissing; \
      GTEST_SKIP() << plenwickCorpusMissing;                               \
    }                                                                      \
  } while (0)
