// What the steps of a build tell it: the first reason it failed, and the warnings, each a
// sentence, in the order they were found. The builder and its steps share one report, so a
// step says what went wrong without the builder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BuildReport {
 public:
  // Fails the build for the reason; a later failure keeps the first reason. Returns false.
  bool Fail(const std::string& reason);
  // The same, with a heading that says in a few words what is wrong ("Disk full"), for a
  // window's box.
  bool Fail(const std::string& heading, const std::string& reason);
  bool Failed() const { return !error_.empty(); }
  const std::string& GetError() const { return error_; }
  // The first failure's heading; empty when it has none of its own.
  const std::string& GetErrorHeading() const { return heading_; }

  // What the movie leaves out of the project or takes as it found it.
  void Warn(std::string warning) { warnings_.push_back(std::move(warning)); }
  const std::vector<std::string>& GetWarnings() const { return warnings_; }

  // Fails the build: the movie needs more than the character ids it can hold, which ran out at
  // `where`.
  bool RanOutOfCharacterIds(const std::string& where);
  // The id after `lastId`, which it advances to, or 0 when the ids ran out, which fails the
  // build naming `where`.
  uint16_t NextCharacterId(uint16_t& lastId, const std::string& where);

  // Forgets the last build's failure and warnings.
  void Clear();

 private:
  std::string error_;
  std::string heading_;
  std::vector<std::string> warnings_;
};
