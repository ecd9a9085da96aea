// The commands docs/ARCHITECTURE.md gives a newcomer to run one suite and one test are run here,
// so that a renamed suite or test fails a test rather than the first command someone copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "tests/support/Scratch.h"

namespace {

const std::string kSourceDir = std::string(PLENWICK_TEST_DATA_DIR) + "/../..";
const std::string kTestsDir = PLENWICK_TEST_BINARY_DIR;

std::string MapText() { return testutil::ReadFile(kSourceDir + "/docs/ARCHITECTURE.md"); }

// What the command printed on its standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

TEST(MapCommands, TheOneTestCommandRunsATest) {
  const std::string map = MapText();
  ASSERT_FALSE(map.empty());
  std::smatch m;
  const std::regex command(R"(`build/tests/(\w+)/(test_\w+) --gtest_filter='([^']+)'`)");
  ASSERT_TRUE(std::regex_search(map, m, command)) << "the map gives no command for one test";
  const std::string program = kTestsDir + "/" + m[1].str() + "/" + m[2].str();
  const std::string listed = Output("'" + program + "' --gtest_list_tests --gtest_filter='" + m[3].str() + "'");
  // A listing names each suite on a line of its own and its tests indented below it.
  EXPECT_NE(listed.find("\n  "), std::string::npos) << m[0].str() << " runs no test:\n" << listed;
}

TEST(MapCommands, TheOneSuiteCommandFindsATest) {
  const std::string map = MapText();
  ASSERT_FALSE(map.empty());
  std::smatch m;
  const std::regex command(R"(`cd build && ctest -R '([^']+)'`)");
  ASSERT_TRUE(std::regex_search(map, m, command)) << "the map gives no command for one suite";
  const std::string listed = Output("ctest --test-dir '" + kTestsDir + "/..' -N -R '" + m[1].str() + "'");
  std::smatch total;
  ASSERT_TRUE(std::regex_search(listed, total, std::regex(R"(Total Tests: (\d+))"))) << listed;
  EXPECT_GE(std::stoi(total[1].str()), 1) << m[0].str() << " finds no test:\n" << listed;
}

}  // namespace
