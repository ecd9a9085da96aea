// The main of every test executable: runs the tests GoogleTest was asked for, and ends with
// status 77 when every test it ran was skipped, so that ctest (SKIP_RETURN_CODE) reports a skip
// rather than a pass. When PLENWICK_SKIPPED_LOG names a file, the full name of each skipped test
// is added to it, one a line, so that a run can count its skipped tests however ctest grouped
// them.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

class SkipLog : public testing::EmptyTestEventListener {
 public:
  explicit SkipLog(const char* path) : path_(path) {}

  void OnTestEnd(const testing::TestInfo& info) override {
    if (!info.result()->Skipped()) return;
    if (FILE* f = std::fopen(path_.c_str(), "a")) {
      std::fprintf(f, "%s.%s\n", info.test_suite_name(), info.name());
      std::fclose(f);
    }
  }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (const char* log = std::getenv("PLENWICK_SKIPPED_LOG"); log && *log)
    testing::UnitTest::GetInstance()->listeners().Append(new SkipLog(log));
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (status == 0 && run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count()) return 77;
  return status;
}
