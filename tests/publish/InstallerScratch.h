// A scratch folder removed after the test, small file helpers and the build options that
// replace an old output, for the installer tests.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "publish/ScreenSaverSettings.h"
#include "tests/support/Scratch.h"

namespace installertest {

// The shared scratch folder.
class Scratch : public testutil::ScratchFolder {
 public:
  Scratch() : ScratchFolder("plenwick-inst") {}
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  if (!testutil::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

inline SaverBuildOptions Overwriting() {
  SaverBuildOptions options;
  options.overwrite = true;
  return options;
}

inline std::string ReadBytes(const std::string& path) { return testutil::ReadFile(path); }

// Every path under the folder, relative to it, sorted ("a/", "a/b" ...; folders end with '/').
inline std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string rel = std::filesystem::relative(it->path(), folder).string();
    if (it->is_directory() && !it->is_symlink()) rel += "/";
    out.push_back(rel);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace installertest
