// The actions that consist of their code byte alone, and Call (code 0x9E with
// an empty length field). Each is a class of its own without data.
#pragma once

#include "swf/ActionCodes.h"
#include "swf/ActionRecord.h"

// X(class name, code, listing name): every one-code action, in code order.
#define PLENWICK_SIMPLE_ACTIONS(X)                                    \
  X(ActionNextFrame, kActionNextFrame, "NextFrame")                   \
  X(ActionPreviousFrame, kActionPreviousFrame, "PreviousFrame")       \
  X(ActionPlay, kActionPlay, "Play")                                  \
  X(ActionStop, kActionStop, "Stop")                                  \
  X(ActionToggleQuality, kActionToggleQuality, "ToggleQuality")       \
  X(ActionStopSounds, kActionStopSounds, "StopSounds")                \
  X(ActionAdd, kActionAdd, "Add")                                     \
  X(ActionSubtract, kActionSubtract, "Subtract")                      \
  X(ActionMultiply, kActionMultiply, "Multiply")                      \
  X(ActionDivide, kActionDivide, "Divide")                            \
  X(ActionEquals, kActionEquals, "Equals")                            \
  X(ActionLess, kActionLess, "LessThan")                              \
  X(ActionAnd, kActionAnd, "AND")                                     \
  X(ActionOr, kActionOr, "OR")                                        \
  X(ActionNot, kActionNot, "NOT")                                     \
  X(ActionStringEquals, kActionStringEquals, "StringEquals")          \
  X(ActionStringLength, kActionStringLength, "StringLength")          \
  X(ActionStringExtract, kActionStringExtract, "StringExtract")       \
  X(ActionPop, kActionPop, "Pop")                                     \
  X(ActionToInteger, kActionToInteger, "ToInteger")                   \
  X(ActionGetVariable, kActionGetVariable, "GetVariable")             \
  X(ActionSetVariable, kActionSetVariable, "SetVariable")             \
  X(ActionSetTarget2, kActionSetTarget2, "SetTarget2")                \
  X(ActionStringAdd, kActionStringAdd, "StringAdd")                   \
  X(ActionGetProperty, kActionGetProperty, "GetProperty")             \
  X(ActionSetProperty, kActionSetProperty, "SetProperty")             \
  X(ActionCloneSprite, kActionCloneSprite, "CloneSprite")             \
  X(ActionRemoveSprite, kActionRemoveSprite, "RemoveSprite")          \
  X(ActionTrace, kActionTrace, "Trace")                               \
  X(ActionStartDrag, kActionStartDrag, "StartDrag")                   \
  X(ActionEndDrag, kActionEndDrag, "EndDrag")                         \
  X(ActionStringLess, kActionStringLess, "StringLess")                \
  X(ActionRandomNumber, kActionRandomNumber, "RandomNumber")          \
  X(ActionMBStringLength, kActionMBStringLength, "MBStringLength")    \
  X(ActionCharToAscii, kActionCharToAscii, "CharToASCII")             \
  X(ActionAsciiToChar, kActionAsciiToChar, "ASCIIToChar")             \
  X(ActionGetTime, kActionGetTime, "GetTime")                         \
  X(ActionMBStringExtract, kActionMBStringExtract, "MBStringExtract") \
  X(ActionMBCharToAscii, kActionMBCharToAscii, "MBCharToASCII")       \
  X(ActionMBAsciiToChar, kActionMBAsciiToChar, "MBASCIIToChar")       \
  X(ActionDelete, kActionDelete, "Delete")                            \
  X(ActionDelete2, kActionDelete2, "Delete2")                         \
  X(ActionDefineLocal, kActionDefineLocal, "DefineLocal")             \
  X(ActionCallFunction, kActionCallFunction, "CallFunction")          \
  X(ActionReturn, kActionReturn, "Return")                            \
  X(ActionModulo, kActionModulo, "Modulo")                            \
  X(ActionNewObject, kActionNewObject, "NewObject")                   \
  X(ActionDefineLocal2, kActionDefineLocal2, "DefineLocal2")          \
  X(ActionInitArray, kActionInitArray, "InitArray")                   \
  X(ActionInitObject, kActionInitObject, "InitObject")                \
  X(ActionTypeOf, kActionTypeOf, "TypeOf")                            \
  X(ActionTargetPath, kActionTargetPath, "TargetPath")                \
  X(ActionEnumerate, kActionEnumerate, "Enumerate")                   \
  X(ActionAdd2, kActionAdd2, "Add2")                                  \
  X(ActionLess2, kActionLess2, "Less2")                               \
  X(ActionEquals2, kActionEquals2, "Equals2")                         \
  X(ActionToNumber, kActionToNumber, "ToNumber")                      \
  X(ActionToString, kActionToString, "ToString")                      \
  X(ActionPushDuplicate, kActionPushDuplicate, "PushDuplicate")       \
  X(ActionStackSwap, kActionStackSwap, "StackSwap")                   \
  X(ActionGetMember, kActionGetMember, "GetMember")                   \
  X(ActionSetMember, kActionSetMember, "SetMember")                   \
  X(ActionIncrement, kActionIncrement, "Increment")                   \
  X(ActionDecrement, kActionDecrement, "Decrement")                   \
  X(ActionCallMethod, kActionCallMethod, "CallMethod")                \
  X(ActionNewMethod, kActionNewMethod, "NewMethod")                   \
  X(ActionInstanceOf, kActionInstanceOf, "InstanceOf")                \
  X(ActionEnumerate2, kActionEnumerate2, "Enumerate2")                \
  X(ActionBitAnd, kActionBitAnd, "BitAND")                            \
  X(ActionBitOr, kActionBitOr, "BitOR")                               \
  X(ActionBitXor, kActionBitXor, "BitXOR")                            \
  X(ActionBitLShift, kActionBitLShift, "BitLShift")                   \
  X(ActionBitRShift, kActionBitRShift, "BitRShift")                   \
  X(ActionBitURShift, kActionBitURShift, "BitURShift")                \
  X(ActionStrictEquals, kActionStrictEquals, "StrictEquals")          \
  X(ActionGreater, kActionGreater, "GreaterThan")

// Expanded once for each entry of PLENWICK_SIMPLE_ACTIONS, this declares a data-free ActionRecord
// subclass. Its only overrides are its code and a Clone that copies it, so Write, Size and every
// other virtual come from ActionRecord unchanged. All one-code classes therefore share one
// encoding, and a change to that encoding belongs in ActionRecord rather than here.
#define PLENWICK_DECLARE_SIMPLE_ACTION(Name, Code, Listing)                                        \
  class Name : public ActionRecord {                                                               \
   public:                                                                                         \
    Name() = default;                                                                              \
    ~Name() override = default;                                                                    \
    uint8_t ActionCode() const override { return Code; }                                           \
    std::unique_ptr<ActionRecord> Clone() const override { return std::make_unique<Name>(*this); } \
  };
// Declares every class of the list. Adding an X entry to PLENWICK_SIMPLE_ACTIONS is enough for a
// new one-code action to get its class, its listing name and its MakeSimpleAction case. Its code
// must differ from every other code in the list and from kActionCall, because each code becomes a
// case label in the same switch and a repeated label does not compile. Entries are kept in code
// order, which the switches do not depend on.
PLENWICK_SIMPLE_ACTIONS(PLENWICK_DECLARE_SIMPLE_ACTION)
#undef PLENWICK_DECLARE_SIMPLE_ACTION

// Call: the one code-only action at 0x80 or above, so it carries an empty length field.
class ActionCall : public ActionRecord {
 public:
  ActionCall() = default;
  ~ActionCall() override = default;
  // Writes kActionCall followed by a 16-bit length of 0 and returns 3. This override is what
  // separates Call from the macro-built classes, which have no Write of their own.
  size_t Write(SwfBitWriter& writer) override;
  // kActionCall is kept out of PLENWICK_SIMPLE_ACTIONS because the classes that list declares
  // cannot carry the Write and Size overrides this action needs for its length field.
  // SimpleActionName and MakeSimpleAction list its case separately for the same reason.
  uint8_t ActionCode() const override { return kActionCall; }
  // Code byte plus the two-byte length field. It must stay equal to the count Write returns, so if
  // the encoding ever changes, both need to change together.
  uint32_t Size() const override { return 3; }
  // The class has no fields, so the copy carries only its type and its code.
  std::unique_ptr<ActionRecord> Clone() const override { return std::make_unique<ActionCall>(*this); }
};

// The listing name of a one-code action ("Stop", "LessThan", "Call"), or null
// for a code that is not one of them.
const char* SimpleActionName(uint8_t code);

// A new object of the one-code class for the code, or null for any other code.
std::unique_ptr<ActionRecord> MakeSimpleAction(uint8_t code);
