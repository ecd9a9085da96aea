// The commands docs/ARCHITECTURE.md gives a newcomer to run one suite and one test are run here,
// so that a renamed suite or test fails a test rather than the first command someone copies.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/Scratch.h"

namespace {

const std::string kSourceDir = std::string(PLENWICK_TEST_DATA_DIR) + "/../..";
const std::string kTestsDir = PLENWICK_TEST_BINARY_DIR;

std::string MapText() { return testutil::ReadFile(kSourceDir + "/docs/ARCHITECTURE.md"); }

// The text between `open` and the next `close` after the first `open` in `text`; "" when none.
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t* end = nullptr) {
  const size_t from = text.find(open);
  if (from == std::string::npos) return "";
  const size_t to = text.find(close, from + open.size());
  if (to == std::string::npos) return "";
  if (end != nullptr) *end = to;
  return text.substr(from + open.size(), to - from - open.size());
}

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
  // `build/tests/<folder>/<program> --gtest_filter='<filter>'`
  const std::string command = Between(map, "`build/tests/", "`");
  const size_t space = command.find(' ');
  ASSERT_NE(space, std::string::npos) << "the map gives no command for one test";
  const std::string filter = Between(command, "--gtest_filter='", "'");
  ASSERT_FALSE(filter.empty()) << command;
  const std::string program = kTestsDir + "/" + command.substr(0, space);
  const std::string listed = Output("'" + program + "' --gtest_list_tests --gtest_filter='" + filter + "'");
  // A listing names each suite on a line of its own and its tests indented below it.
  EXPECT_NE(listed.find("\n  "), std::string::npos) << command << " runs no test:\n" << listed;
}

TEST(MapCommands, TheOneSuiteCommandFindsATest) {
  const std::string map = MapText();
  ASSERT_FALSE(map.empty());
  const std::string regex = Between(map, "`cd build && ctest -R '", "'`");
  ASSERT_FALSE(regex.empty()) << "the map gives no command for one suite";
  const std::string listed = Output("ctest --test-dir '" + kTestsDir + "/..' -N -R '" + regex + "'");
  const std::string total = Between(listed, "Total Tests: ", "\n");
  ASSERT_FALSE(total.empty()) << listed;
  EXPECT_GE(std::stoi(total), 1) << regex << " finds no test:\n" << listed;
}

}  // namespace
