// The global functions that the code generator translates into actions of their own, one row
// each: the argument counts a call may have, whether its code leaves a value on the stack, and
// how it is generated. The name tables (BuiltinNames) and the code generator both read this
// one table.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "script/GenAction.h"

class CodeGenerator;
class SyntaxNode;

struct BuiltinCall {
  // A rule of the code generator for a call that is more than its arguments and one action.
  using Rule = void (CodeGenerator::*)(SyntaxNode& call, GenList& list);

  const char* name;
  // The argument counts a call accepts (maxArguments -1: any number from the minimum on).
  // Calls outside them are refused: a missing argument would leave the action short of its
  // operands, a surplus one would stay on the stack. A rule may refuse further counts.
  int minArguments;
  int maxArguments;
  // Whether the generated code leaves a value on the stack; a call used as a statement pops
  // it, and a call that leaves none but stands where a value is wanted pushes undefined.
  bool leavesValue;
  // A call that is its first `argumentsRead` arguments in order (-1: all of them), then this
  // action; 0 where a rule generates the call.
  int32_t action;
  int argumentsRead;
  Rule rule;
};

// Every row, in the order of the table.
std::span<const BuiltinCall> BuiltinCalls();

// The row of a name (compared exactly), or null.
const BuiltinCall* FindBuiltinCall(std::string_view name);
