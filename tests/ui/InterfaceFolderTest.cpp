// Interface files that cannot be opened are reported with the reason.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "UiTestSupport.h"
#include "host/ui/Interface.h"
#include "tests/support/Scratch.h"

namespace {

TEST(InterfaceFolderTest, AFormThatCannotBeOpenedIsReportedWithTheReason) {
  testutil::ScratchFolder scratch("plenwick-forms");
  const std::string root = scratch.Path();
  // A directory named like a form, which exists but can't be opened as a file.
  ASSERT_EQ(::mkdir((root + "/folder.ui").c_str(), 0700), 0);
  // A symbolic link that points at itself, so opening it fails with a loop error.
  ASSERT_EQ(::symlink((root + "/loop.ui").c_str(), (root + "/loop.ui").c_str()), 0);
  host::ui::InterfaceFolder forms;
  ASSERT_TRUE(forms.Open(root));
  struct Case {
    const char* name;
    std::string says;
  } cases[] = {
      {"missing", "can't open " + root + "/missing.ui: "},
      {"folder", "can't open " + root + "/folder.ui: "},
      {"loop", "can't open " + root + "/loop.ui: "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms.CreateWindow(c.name), nullptr) << c.name;
    const std::string& error = forms.LastError();
    // The expected text is only a prefix, since the reason after it comes from the system.
    EXPECT_EQ(error.substr(0, c.says.size()), c.says) << error;
    // Text past the prefix is required, so a message with no reason fails.
    EXPECT_GT(error.size(), c.says.size()) << c.name << ": no reason given";
  }
}

}  // namespace
