/*
 * Byte-level file helpers for the publishing tests: reading and writing files through the shared
 * test utilities, listing this process's files still in the temporary folder, and assembling a
 * small uncompressed movie with its header length filled in.
 */
#include "tests/publish/Scratch.h"

#include <unistd.h>

#include "platform/TempFolder.h"

namespace publishtest {

std::string ReadBytes(const std::filesystem::path& path) { return testutil::ReadFile(path); }

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  return testutil::WriteFile(path, bytes);
}

std::vector<std::string> TempFilesLeft(const std::string& stem) {
  WideString probe;
  // A one-entry list rather than an empty one, so a check that nothing was left fails when no
  // temporary folder can be found.
  if (!GetTempFilePath(probe, L"probe.tmp", true)) return {"<no temporary folder>"};
  const std::filesystem::path folder = std::filesystem::path(WideToUtf8(probe)).parent_path();
  const std::string prefix = stem + "-" + std::to_string(::getpid()) + "-";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename().string());
  return names;
}

std::string EmptyMovie(uint16_t frameRate256, uint16_t frames) {
  std::string body("\x68\x00\x1f\x40\x00\x03\xe8\x00", 8);  // the stage: 0..4000 x 0..2000 twips
  auto u16 = [&](uint16_t v) {
    body += static_cast<char>(v & 0xFF);
    body += static_cast<char>(v >> 8);
  };
  u16(frameRate256);
  u16(frames);
  body += std::string("\x43\x02\x33\x66\x99", 5);     // background colour
  for (uint16_t i = 0; i < frames; ++i) u16(0x0040);  // show frame
  u16(0);                                             // end
  // The length counts the 8 header bytes too; with one frame the body is 8+2+2+5+2+2 = 21 bytes,
  // so 29 is written, low byte first.
  const uint32_t length = static_cast<uint32_t>(body.size() + 8);
  std::string movie("FWS\x06", 4);
  for (int i = 0; i < 4; ++i) movie += static_cast<char>((length >> (8 * i)) & 0xFF);
  return movie + body;
}

}  // namespace publishtest
