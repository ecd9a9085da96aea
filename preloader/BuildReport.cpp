/*
 * Keeps only a build's first failure and that failure's heading, and hands out character ids until
 * 0xFFFF is used.
 */
#include "preloader/BuildReport.h"

bool BuildReport::Fail(const std::string& reason) {
  if (error_.empty()) error_ = reason;
  return false;
}

bool BuildReport::Fail(const std::string& heading, const std::string& reason) {
  // Set only while no failure is recorded, so a later failure never swaps in its heading.
  if (error_.empty()) heading_ = heading;
  return Fail(reason);
}

bool BuildReport::RanOutOfCharacterIds(const std::string& where) {
  return Fail("The movie needs more than the 65535 character ids a movie can hold: they ran out at " + where + ".");
}

uint16_t BuildReport::NextCharacterId(uint16_t& lastId, const std::string& where) {
  if (lastId == 0xFFFF) {
    RanOutOfCharacterIds(where);
    return 0;
  }
  return ++lastId;
}

void BuildReport::Clear() {
  error_.clear();
  heading_.clear();
  warnings_.clear();
}
