// Shared by the benchmarks that write files: a unique path in the user's private temporary
// folder, removed when the object goes.
#pragma once

#include <cstdio>
#include <string>

#include "platform/TempFolder.h"
#include "platform/WideString.h"

class TempPath {
 public:
  explicit TempPath(const wchar_t* name) {
    WideString wide;
    if (GetTempFilePath(wide, name, false)) path_ = WideToUtf8(wide);
  }
  ~TempPath() {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  TempPath(const TempPath&) = delete;
  TempPath& operator=(const TempPath&) = delete;
  const std::string& Native() const { return path_; }
  WideString Wide() const { return Utf8ToWide(path_); }
  bool Made() const { return !path_.empty(); }

 private:
  std::string path_;
};
