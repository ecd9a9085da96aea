// Corpus movies read into the SWF object model and written back by rewrite-movie play as the
// originals do: each rewritten movie must trace exactly what its output.txt recorded.
//
// Which movies: those chosen by the rule of tests/support/CorpusMovies.h, less the ones known
// to trace differently even when played directly (corpusmovies::KnownPlaybackDifferences).
// Each folder is copied to a scratch folder and every movie in it (the movie played and any
// movie it loads) is replaced by its rewritten copy.
//
// kKnownRewriteDifferences lists the rewritten movies that do not play as recorded, each with
// its reason; an entry whose movie plays as recorded fails the test, so the list stays true.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/CorpusMovies.h"
#include "tests/support/PlayerRunner.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;

using corpusmovies::CorpusMovie;

// Rewritten movies that do not trace what the original recorded, and why.
const std::map<std::string, std::string> kKnownRewriteDifferences = {
    {"bad_swf_tag_past_eof", "rewrite-movie refuses it: its last tag's declared length runs past the end of the file"},
};

// The shared scratch folder, its path as a std::filesystem path.
class ScratchFolder : public testutil::ScratchFolder {
 public:
  ScratchFolder() : testutil::ScratchFolder("plenwick-rewrite") {}
  fs::path Path() const { return testutil::ScratchFolder::Path(); }
};

// Runs rewrite-movie; empty when it wrote `out`, else its reason.
std::string Rewrite(const fs::path& in, const fs::path& out, const fs::path& errFile) {
  const std::string command = std::string(PLENWICK_TEST_BINARY_DIR) + "/tools/rewrite-movie '" + in.string() + "' '" +
                              out.string() + "' 2>'" + errFile.string() + "'";
  const int status = std::system(command.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  std::string reason = playertest::ReadTextFile(errFile);
  return reason.empty() ? "rewrite-movie failed without a reason" : reason;
}

TEST(CorpusRewritePlayback, RewrittenMoviesTraceTheirRecordedOutput) {
  PLENWICK_NEED_CORPUS("ruffle-avm1");
  const fs::path corpus = corpustest::Root() / "ruffle-avm1";
  const std::string unavailable = playertest::PlayerUnavailableReason();
  ASSERT_EQ(unavailable, "");

  ScratchFolder scratch;
  ASSERT_FALSE(scratch.Path().empty());
  const auto& directKnown = corpusmovies::KnownPlaybackDifferences();
  std::vector<CorpusMovie> chosen;
  for (const CorpusMovie& c : corpusmovies::ChoosePlayableMovies(corpus)) {
    if (directKnown.count(c.name) == 0) chosen.push_back(c);
  }

  // Each movie's folder is copied and its movies rewritten by workers side by side (a start of
  // rewrite-movie costs more than its work): per movie, the copy's failure, the first reason
  // rewrite-movie gave, and how many files it rewrote.
  struct Copied {
    std::string copyError;
    std::string reason;
    int rewritten = 0;
  };
  std::vector<Copied> copied(chosen.size());
  const int pages = std::clamp(playertest::UsableCores(), 2, 6);
  std::atomic<size_t> next{0};
  auto work = [&](int worker) {
    for (size_t i = next++; i < chosen.size(); i = next++) {
      const CorpusMovie& c = chosen[i];
      const fs::path folder = scratch.Path() / c.name;
      std::error_code ec;
      fs::copy(c.folder, folder, fs::copy_options::recursive, ec);
      if (ec) {
        copied[i].copyError = ec.message();
        continue;
      }
      const fs::path errFile = scratch.Path() / ("stderr-" + std::to_string(worker) + ".txt");
      for (const auto& entry : fs::recursive_directory_iterator(c.folder)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".swf") continue;
        const fs::path copy = folder / fs::relative(entry.path(), c.folder);
        fs::remove(copy, ec);
        const std::string why = Rewrite(entry.path(), copy, errFile);
        if (why.empty()) {
          ++copied[i].rewritten;
        } else if (copied[i].reason.empty()) {
          copied[i].reason = why;
        }
      }
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < pages; ++w) workers.emplace_back(work, w);
  for (std::thread& t : workers) t.join();

  std::vector<CorpusMovie> played;
  std::vector<playertest::Movie> movies;
  std::map<std::string, std::string> refused;  // movie -> reason
  int rewrittenFiles = 0;
  for (size_t i = 0; i < chosen.size(); ++i) {
    const CorpusMovie& c = chosen[i];
    ASSERT_EQ(copied[i].copyError, "") << c.name;
    rewrittenFiles += copied[i].rewritten;
    if (!copied[i].reason.empty()) {
      refused[c.name] = copied[i].reason;
      continue;
    }
    const fs::path folder = scratch.Path() / c.name;
    playertest::Movie m;
    m.name = c.name;
    m.swf = folder / "test.swf";
    m.folder = folder;
    m.frames = c.frames;
    m.timeLimitMs = 30000 + 250 * c.frames;
    movies.push_back(m);
    played.push_back(c);
  }
  ASSERT_FALSE(movies.empty());
  const playertest::PlayRun run = playertest::Play(movies, pages);
  ASSERT_EQ(run.error, "");
  ASSERT_EQ(run.results.size(), movies.size());

  int matched = 0;
  std::set<std::string> differing;
  for (size_t i = 0; i < played.size(); ++i) {
    const playertest::MovieResult& r = run.results[i];
    const std::string expected = playertest::ReadTextFile(played[i].folder / "output.txt");
    const std::string difference = r.error.empty() ? playertest::DescribeTraceDifference(r.trace, expected) : r.error;
    if (difference.empty()) {
      ++matched;
      if (kKnownRewriteDifferences.count(r.name) != 0)
        ADD_FAILURE() << r.name
                      << " is listed as differing once rewritten but plays as recorded: remove it from the list";
    } else {
      differing.insert(r.name);
      if (kKnownRewriteDifferences.count(r.name) == 0) ADD_FAILURE() << r.name << " (rewritten): " << difference;
    }
  }
  for (const auto& [name, reason] : refused) {
    if (kKnownRewriteDifferences.count(name) == 0) ADD_FAILURE() << name << ": " << reason;
  }
  for (const auto& [name, reason] : kKnownRewriteDifferences) {
    if (differing.count(name) == 0 && refused.count(name) == 0)
      ADD_FAILURE() << name << " is listed as differing once rewritten (" << reason
                    << ") but was not refused and played as recorded, or was not chosen";
  }
  std::printf(
      "rewritten corpus movies played: %zu (%d movie files rewritten), traced their output.txt: %d, "
      "differing: %zu, refused by rewrite-movie: %zu\n",
      played.size(), rewrittenFiles, matched, differing.size(), refused.size());
}

}  // namespace
