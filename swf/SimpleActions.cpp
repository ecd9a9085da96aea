/*
 * Maps an action code to its listing name or to a new action object by expanding
 * PLENWICK_SIMPLE_ACTIONS into switch cases, with Call added by hand because that list omits it.
 */
#include "swf/SimpleActions.h"

#include "swf/ActionCodes.h"
#include "swf/SwfBitWriter.h"

size_t ActionCall::Write(SwfBitWriter& writer) {
  writer.WriteU8(kActionCall);
  // The length field is empty, so the code byte plus two length bytes gives 3.
  writer.WriteU16(0);
  return 3;
}

const char* SimpleActionName(uint8_t code) {
  switch (code) {
#define PLENWICK_SIMPLE_NAME(Name, Code, Listing) \
  case Code: return Listing;
    PLENWICK_SIMPLE_ACTIONS(PLENWICK_SIMPLE_NAME)
#undef PLENWICK_SIMPLE_NAME
    case kActionCall: return "Call";
    default: return nullptr;
  }
}

std::unique_ptr<ActionRecord> MakeSimpleAction(uint8_t code) {
  switch (code) {
#define PLENWICK_SIMPLE_MAKE(Name, Code, Listing) \
  case Code: return std::make_unique<Name>();
    PLENWICK_SIMPLE_ACTIONS(PLENWICK_SIMPLE_MAKE)
#undef PLENWICK_SIMPLE_MAKE
    case kActionCall: return std::make_unique<ActionCall>();
    default: return nullptr;
  }
}
