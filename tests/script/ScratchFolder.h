// The shared scratch folder, with the files a script test writes into it.
#pragma once

#include <filesystem>
#include <string>

#include "tests/support/Scratch.h"

namespace scripttest {

class ScratchFolder : public testutil::ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) : testutil::ScratchFolder(prefix) {}

  using testutil::ScratchFolder::Path;
  std::string Path(const std::string& name) const { return *this / name; }
  // Writes text to the named file, making the folders on its way, and gives its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = Path(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    (void)testutil::WriteFile(path, text);
    return path;
  }
};

}  // namespace scripttest
