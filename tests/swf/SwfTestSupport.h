// Helpers shared by the SWF tests: a private scratch folder, whole-file reads and writes,
// and tags built from raw bytes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/WideString.h"
#include "swf/SwfRecord.h"
#include "tests/support/Scratch.h"

namespace swftest {

using Bytes = std::vector<uint8_t>;

// The shared scratch folder, naming its entries as the program's wide paths too.
class ScratchDir : public testutil::ScratchFolder {
 public:
  ScratchDir() : ScratchFolder("plenwick-swf") {}
  WideString Path(const std::string& name) const { return Utf8ToWide(Native(name)); }
  // Names of the entries in the folder.
  std::vector<std::string> Entries() const { return testutil::ListNames(ScratchFolder::Path()); }
};

// The shared file reader and writer, in bytes.
inline Bytes ReadFile(const std::string& path) {
  const std::string text = testutil::ReadFile(path);
  return Bytes(text.begin(), text.end());
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  (void)testutil::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::unique_ptr<SwfTag> Tag(int code, Bytes body = {}) {
  return std::make_unique<RawTag>(code, std::move(body));
}

inline std::unique_ptr<SwfTag> Label(const std::string& text) {
  Bytes body(text.begin(), text.end());
  body.push_back(0);
  return Tag(43, body);
}

}  // namespace swftest
