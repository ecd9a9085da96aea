// Calls of functions by name: script functions, and the built-in functions that become actions
// of their own.
#include <cstring>
#include <limits>
#include <optional>

#include "script/BuiltinCalls.h"
#include "script/CodeGenerator.h"

namespace {

using Kind = SyntaxNodeKind;

// Both accept a null node and answer false, so an argument the call does not have counts as
// neither a string nor a number.
bool IsString(const SyntaxNode* node) { return node && node->GetKind() == Kind::String; }
bool IsNumber(const SyntaxNode* node) { return node && node->GetKind() == Kind::Number; }

// Only these four spellings count: "get" or "GET" gives 1, "post" or "POST" gives 2, and anything
// else, "Get" included, gives 0. The callers then map a 0 the same way as post.
int MethodFlag(const SyntaxNode* option) {
  std::string t = option->GetText();
  return t == "get" || t == "GET" ? 1 : t == "post" || t == "POST" ? 2 : 0;
}

// Callers push the URL first and the target second before this record, and flags carries the load
// and method bits.
void AppendGetUrl2(GenList& list, int64_t flags) { AppendOperandAction(list, kActionGetUrl2, flags); }

// Both strings travel inside the record, so nothing is pushed. Callers take this form only when
// the URL and target are known while generating.
void AppendGetUrl(GenList& list, const std::string& url, const std::string& target) {
  list.push_back(std::make_unique<GenUrlAction>(url, target));
}

}  // namespace

// For example "2" gives "_level2", while "1.5" or "x" gives nothing. The ten-digit limit keeps the
// parse within int64 before the int32 test. "4294967295" passes the digit test but is refused by
// that test, and such levels fall back to AppendLevelTarget's run-time join.
std::optional<std::string> CodeGenerator::LevelName(const SyntaxNode* level) {
  if (!IsNumber(level)) return std::nullopt;
  const std::string text = level->GetText();
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int64_t number = ParseIntegerLiteral(text);
  if (number > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return "_level" + std::to_string(number);
}

// On the fallback path the level must be a real node, since it is generated. A level held in a
// variable n with the value 3 becomes "_level" joined to 3 at run time, which is "_level3".
void CodeGenerator::AppendLevelTarget(SyntaxNode* level, GenList& list) {
  if (std::optional<std::string> name = LevelName(level)) {
    AppendPushString(list, *name);
    return;
  }
  AppendPushString(list, "_level");
  GenerateNode(*level, list);
  AppendAction(list, kActionStringAdd);
}

// The name is looked up exactly, so a script function that shares a built-in's name is never
// called through CallFunction. For f(a, b) the other branch pushes b, a, 2 and "f", then
// CallFunction.
void CodeGenerator::GenerateCall(SyntaxNode& node, GenList& list) {
  const std::string name = node.GetText();
  const BuiltinCall* builtin = FindBuiltinCall(name);
  if (builtin) {
    GenerateBuiltinCall(*builtin, node, list);
  } else {
    GenerateChildren(node, list, true);
    AppendPushNumber(list, static_cast<int32_t>(node.GetChildCount()));
    AppendPushString(list, name);
    AppendAction(list, kActionCallFunction);
  }
  // A statement call pops its result, unless the call leaves none: only a built-in can, since
  // every call of a script function returns a value. A call that leaves none but stands where
  // a value is wanted (an operand, an argument, a branch of a condition) gives undefined, so
  // that whatever takes the value finds one.
  const bool noValue = builtin && !builtin->leavesValue;
  if (node.GetStatementFlag() && !noValue) AppendAction(list, kActionPop);
  if (!node.GetStatementFlag() && noValue) AppendPushValue(list, std::make_unique<PushUndefined>());
}

// A maxArguments of -1 sets no upper limit. With a minimum and maximum of 1, trace(a, b) is
// refused here.
void CodeGenerator::GenerateBuiltinCall(const BuiltinCall& call, SyntaxNode& node, GenList& list) {
  const int count = static_cast<int>(node.GetChildCount());
  if (count < call.minArguments || (call.maxArguments >= 0 && count > call.maxArguments)) {
    throw ScriptGenerateError(std::string("wrong number of arguments for ") + node.GetText());
  }
  // A rule takes over completely: the table's action and argumentsRead are not used for that row.
  if (call.rule) {
    (this->*call.rule)(node, list);
    return;
  }
  // Only the first argumentsRead arguments are generated, so Number(a, b) emits just a then
  // ToNumber, and getTimer(x) emits only GetTime. kAll (-1) reads every argument.
  const int read = call.argumentsRead < 0 ? count : call.argumentsRead;
  for (int i = 0; i < read; ++i) GenerateNode(*node.GetChild(static_cast<uint32_t>(i)), list);
  AppendAction(list, call.action);
}

// The argument is generated before AppendDeleteOfLastRead, which works on the records that
// generation left at the end of the list.
void CodeGenerator::CallDelete(SyntaxNode& node, GenList& list) {
  GenerateNode(*node.GetChild(0), list);
  AppendDeleteOfLastRead(list);
  // The result of a delete is not wanted here.
  AppendAction(list, kActionPop);
}

// The records are: target, new name, depth, then CloneSprite. The depth is offset by 16384.
void CodeGenerator::CallDuplicateMovieClip(SyntaxNode& node, GenList& list) {
  SyntaxNode* depthArgument = node.GetChild(2);
  GenerateNode(*node.GetChild(0), list);
  GenerateNode(*node.GetChild(1), list);
  // -1 marks a depth that is not a literal, so that the range test sends it to the run-time
  // addition. A literal 5 becomes 16389 here.
  int64_t depth = IsNumber(depthArgument) ? ParseIntegerLiteral(depthArgument->GetText()) + 16384 : -1;
  // A literal whose offset depth passes 0x7FFFFFFF does not fit a PushInteger and also goes to the
  // addition at run time.
  if (depth >= 0 && depth <= 0x7FFFFFFF) {
    AppendPushValue(list, std::make_unique<PushInteger>(static_cast<int32_t>(depth)));
  } else {
    AppendPushValue(list, std::make_unique<PushInteger>(16384));
    GenerateNode(*depthArgument, list);
    AppendAction(list, kActionAdd2);
  }
  AppendAction(list, kActionCloneSprite);
}

// Within a Value chain, the name becomes a value only when another element follows and that
// element is not a Method or Function. When eval ends the chain, or a call follows it, only the
// name is left.
void CodeGenerator::CallEval(SyntaxNode& node, GenList& list) {
  GenerateNode(*node.GetChild(0), list);
  const SyntaxNode* parent = node.GetParent();
  if (parent && parent->GetKind() == Kind::Value) {
    int32_t index = parent->IndexOfChild(&node);
    const SyntaxNode* next = parent->GetChild(static_cast<uint32_t>(index + 1));
    if (next && next->GetKind() != Kind::Method && next->GetKind() != Kind::Function) {
      AppendAction(list, kActionGetVariable);
    }
  } else {
    // eval of a literal names a variable too: its value is the result, not the name.
    AppendAction(list, kActionGetVariable);
  }
}

// Pass 1 has already given literal command strings their prefix. That is why a literal command is
// pushed or written as it stands, while a computed one gets "FSCommand:" joined at run time.
void CodeGenerator::CallFscommand(SyntaxNode& node, GenList& list) {
  const uint32_t n = node.GetChildCount();
  SyntaxNode* command = node.GetChild(0);
  SyntaxNode* argument = node.GetChild(1);
  // Two literal strings, or a single literal command, fit one GetURL record. A missing argument
  // becomes the empty target.
  if (IsString(command) && (n == 1 || IsString(argument))) {
    AppendGetUrl(list, command->GetText(), n == 1 ? "" : argument->GetText());
    return;
  }
  if (IsString(command)) {
    AppendPushString(list, command->GetText());
  } else {
    AppendPushString(list, "FSCommand:");
    GenerateNode(*command, list);
    AppendAction(list, kActionStringAdd);
  }
  if (n == 1) {
    AppendPushString(list, "");
  } else {
    GenerateNode(*argument, list);
  }
  AppendGetUrl2(list, 0);
}

// getProperty(mc, _x) pushes mc, then the index of _x, then GetProperty. The property must be a
// bare identifier that names a property, and a string or a variable is refused.
void CodeGenerator::CallGetProperty(SyntaxNode& node, GenList& list) {
  SyntaxNode* property = node.GetChild(1);
  if (property->GetKind() != Kind::Identifier || !names_.IsProperty(property->GetText())) {
    throw ScriptGenerateError("getProperty needs a property name");
  }
  GenerateNode(*node.GetChild(0), list);
  AppendPushValue(list, std::make_unique<PushInteger>(names_.PropertyIndex(property->GetText())));
  AppendAction(list, kActionGetProperty);
}

// A third argument always leads to GetURL2, even when the URL and window are literals, because the
// method flag lives only in GetURL2's operand.
void CodeGenerator::CallGetUrl(SyntaxNode& node, GenList& list) {
  const uint32_t n = node.GetChildCount();
  SyntaxNode* url = node.GetChild(0);
  SyntaxNode* window = node.GetChild(1);
  if (n <= 2 && IsString(url) && (n == 1 || IsString(window))) {
    AppendGetUrl(list, url->GetText(), n == 1 ? "" : window->GetText());
    return;
  }
  GenerateNode(*url, list);
  if (n == 1) {
    AppendPushString(list, "");
  } else {
    GenerateNode(*window, list);
  }
  AppendGetUrl2(list, n == 3 ? MethodFlag(node.GetChild(2)) : 0);
}

// Any arguments are ignored, since the table allows any count. The version is read from the
// variable path "/:$version".
void CodeGenerator::CallGetVersion(SyntaxNode&, GenList& list) {
  AppendPushValue(list, std::make_unique<PushString>("/:$version"));
  AppendAction(list, kActionGetVariable);
}

// Only the last argument is used as the frame, so a leading argument of gotoAndPlay(a, 5) is never
// generated.
void CodeGenerator::CallGoto(SyntaxNode& node, GenList& list) {
  const bool play = std::string(node.GetText()) == "gotoAndPlay";
  SyntaxNode* frame = node.GetChild(node.GetChildCount() - 1);
  // Literal frames count from 1 in the script and from 0 in GotoFrame. gotoAndPlay(5) gives
  // GotoFrame 4 followed by Play.
  if (IsNumber(frame)) {
    AppendOperandAction(list, kActionGotoFrame, ParseIntegerLiteral(frame->GetText()) - 1);
    if (play) AppendAction(list, kActionPlay);
  } else {
    GenerateNode(*frame, list);
    AppendOperandAction(list, kActionGotoFrame2, play ? 1 : 0);
  }
}

// hitTest is called by name like a script function: its arguments go in reverse order, then their
// count, then "hitTest".
void CodeGenerator::CallHitTest(SyntaxNode& node, GenList& list) {
  GenerateChildren(node, list, true);
  AppendPushNumber(list, static_cast<int32_t>(node.GetChildCount()));
  AppendPushString(list, "hitTest");
  AppendAction(list, kActionCallFunction);
}

// With a method given, the flags are 0x41 for GET and 0x42 otherwise. The other paths use 0x40.
void CodeGenerator::CallLoadMovie(SyntaxNode& node, GenList& list) {
  SyntaxNode* url = node.GetChild(0);
  SyntaxNode* target = node.GetChild(1);
  if (node.GetChildCount() == 3) {
    GenerateNode(*url, list);
    GenerateNode(*target, list);
    AppendGetUrl2(list, MethodFlag(node.GetChild(2)) == 1 ? 0x41 : 0x42);
  } else if (IsString(url) && IsNumber(target)) {
    // The level's text is used as written, unlike LevelName: loadMovie("a.swf", 1) targets
    // "_level1".
    AppendGetUrl(list, url->GetText(), std::string("_level") + target->GetText());
  } else if (IsNumber(target)) {
    // A level given by number: the target is its level name.
    GenerateNode(*url, list);
    AppendPushString(list, std::string("_level") + target->GetText());
    AppendGetUrl2(list, 0x40);
  } else {
    GenerateNode(*url, list);
    GenerateNode(*target, list);
    AppendGetUrl2(list, 0x40);
  }
}

// The arguments are pushed as URL then target. The flags are 0xC0 without a method, 0xC1 for GET,
// and 0xC2 otherwise.
void CodeGenerator::CallLoadVariables(SyntaxNode& node, GenList& list) {
  const uint32_t n = node.GetChildCount();
  GenerateNode(*node.GetChild(0), list);
  GenerateNode(*node.GetChild(1), list);
  AppendGetUrl2(list, n == 2 ? 0xC0 : MethodFlag(node.GetChild(2)) == 1 ? 0xC1 : 0xC2);
}

// nextScene and prevScene both emit the same GotoFrame with operand 0.
void CodeGenerator::CallScene(SyntaxNode&, GenList& list) { AppendOperandAction(list, kActionGotoFrame, 0); }

// The second argument's text, prefixed in pass 1, is pushed as the URL whatever its kind. The
// first argument is the target.
void CodeGenerator::CallPrint(SyntaxNode& node, GenList& list) {
  AppendPushString(list, node.GetChild(1)->GetText());
  GenerateNode(*node.GetChild(0), list);
  AppendGetUrl2(list, 0);
}

void CodeGenerator::CallSetProperty(SyntaxNode& node, GenList& list) {
  // The second argument names the property: its index is pushed, never its value.
  SyntaxNode* property = node.GetChild(1);
  if (property->GetKind() != Kind::Identifier || !names_.IsProperty(property->GetText())) {
    throw ScriptGenerateError("setProperty needs a property name");
  }
  // The name stays on context_.nameStack only while the target and value are generated. It is
  // popped before SetProperty, so it covers just the argument code.
  context_.nameStack.push_back("setProperty");
  GenerateNode(*node.GetChild(0), list);
  AppendPushNumber(list, names_.PropertyIndex(property->GetText()));
  GenerateNode(*node.GetChild(2), list);
  context_.nameStack.pop_back();
  AppendAction(list, kActionSetProperty);
}

// The pushes run from the bottom up: the four bounds, a flag that is 1 only when bounds were
// given, the lock flag, and finally the target on top.
void CodeGenerator::CallStartDrag(SyntaxNode& node, GenList& list) {
  // The target alone, with the lock flag, or with the lock flag and all four bounds.
  const uint32_t n = node.GetChildCount();
  // The table already limits the count to 1–6, and this test leaves only 1, 2 or 6.
  if (n >= 3 && n <= 5) throw ScriptGenerateError("wrong number of arguments for startDrag");
  if (n == 1) {
    AppendPushNumber(list, 0);
    AppendPushNumber(list, 0);
  } else if (n == 2) {
    AppendPushNumber(list, 0);
    GenerateNode(*node.GetChild(1), list);
  } else {
    for (uint32_t i = 2; i < 6; ++i) GenerateNode(*node.GetChild(i), list);
    AppendPushValue(list, std::make_unique<PushInteger>(1));
    GenerateNode(*node.GetChild(1), list);
  }
  GenerateNode(*node.GetChild(0), list);
  AppendAction(list, kActionStartDrag);
}

// A literal level number is written into the target as its text, for example "_level2". Anything
// else is pushed after an empty URL with the flags 0x40.
void CodeGenerator::CallUnloadMovie(SyntaxNode& node, GenList& list) {
  SyntaxNode* target = node.GetChild(0);
  if (IsNumber(target)) {
    AppendGetUrl(list, "", std::string("_level") + target->GetText());
  } else {
    AppendPushString(list, "");
    GenerateNode(*target, list);
    AppendGetUrl2(list, 0x40);
  }
}

// The value is dropped and undefined is pushed. Because the table marks void as leaving a value, a
// statement void pops that undefined again.
void CodeGenerator::CallVoid(SyntaxNode& node, GenList& list) {
  GenerateNode(*node.GetChild(0), list);
  AppendAction(list, kActionPop);
  AppendPushValue(list, std::make_unique<PushUndefined>());
}

// One GetURL record is written only for a literal URL, two arguments and a plain level number.
// Otherwise the flags are 0 without a method, 1 for GET and 2 otherwise.
void CodeGenerator::CallLoadMovieNum(SyntaxNode& node, GenList& list) {
  // A level is loaded as the window "_levelN".
  const uint32_t n = node.GetChildCount();
  SyntaxNode* url = node.GetChild(0);
  SyntaxNode* level = node.GetChild(1);
  std::optional<std::string> levelName = LevelName(level);
  if (n == 2 && IsString(url) && levelName) {
    AppendGetUrl(list, url->GetText(), *levelName);
  } else {
    GenerateNode(*url, list);
    AppendLevelTarget(level, list);
    AppendGetUrl2(list, n == 2 ? 0 : MethodFlag(node.GetChild(2)) == 1 ? 1 : 2);
  }
}

// An empty URL unloads. A literal level needs one GetURL record, and any other level is named at
// run time.
void CodeGenerator::CallUnloadMovieNum(SyntaxNode& node, GenList& list) {
  SyntaxNode* level = node.GetChild(0);
  if (std::optional<std::string> levelName = LevelName(level)) {
    AppendGetUrl(list, "", *levelName);
  } else {
    AppendPushString(list, "");
    AppendLevelTarget(level, list);
    AppendGetUrl2(list, 0);
  }
}

// The 0x80 bit is kept for every method; the method adds 1 for GET or 2 otherwise.
void CodeGenerator::CallLoadVariablesNum(SyntaxNode& node, GenList& list) {
  const uint32_t n = node.GetChildCount();
  GenerateNode(*node.GetChild(0), list);
  AppendLevelTarget(node.GetChild(1), list);
  AppendGetUrl2(list, 0x80 | (n == 2 ? 0 : MethodFlag(node.GetChild(2)) == 1 ? 1 : 2));
}

// As with print, the prefixed option text is pushed first, and the level name becomes the target.
void CodeGenerator::CallPrintNum(SyntaxNode& node, GenList& list) {
  AppendPushString(list, node.GetChild(1)->GetText());
  AppendLevelTarget(node.GetChild(0), list);
  AppendGetUrl2(list, 0);
}

// A function-local static array, built once and returned as a span over it. The rules are private
// members, which is why this function is a friend of CodeGenerator.
std::span<const BuiltinCall> BuiltinCalls() {
  using C = CodeGenerator;
  constexpr bool kValue = true;
  constexpr bool kNone = false;
  // kAll as the count of arguments read means every argument, whereas -1 as a maximum means no
  // limit.
  constexpr int kAll = -1;
  // name, arguments (least, most; -1 any), leaves a value, action and arguments it reads, or rule.
  static const BuiltinCall kCalls[] = {
      // A call named "delete" ends in Delete2, which leaves a flag behind.
      {"delete", 1, 1, kValue, 0, 0, &C::CallDelete},
      {"duplicateMovieClip", 3, 3, kNone, 0, 0, &C::CallDuplicateMovieClip},
      {"eval", 1, -1, kValue, 0, 0, &C::CallEval},
      {"fscommand", 1, 2, kNone, 0, 0, &C::CallFscommand},
      {"getProperty", 2, 2, kValue, 0, 0, &C::CallGetProperty},
      {"getTimer", 0, -1, kValue, kActionGetTime, 0, nullptr},
      {"getURL", 1, 3, kNone, 0, 0, &C::CallGetUrl},
      {"getVersion", 0, -1, kValue, 0, 0, &C::CallGetVersion},
      {"gotoAndPlay", 1, -1, kNone, 0, 0, &C::CallGoto},
      {"gotoAndStop", 1, -1, kNone, 0, 0, &C::CallGoto},
      {"hitTest", 0, -1, kValue, 0, 0, &C::CallHitTest},
      {"loadMovie", 2, 3, kNone, 0, 0, &C::CallLoadMovie},
      // Loads with GetURL2, which pushes no result.
      {"loadVariables", 2, 3, kNone, 0, 0, &C::CallLoadVariables},
      {"nextFrame", 0, -1, kNone, kActionNextFrame, 0, nullptr},
      {"nextScene", 0, -1, kNone, 0, 0, &C::CallScene},
      {"Number", 1, -1, kValue, kActionToNumber, 1, nullptr},
      {"play", 0, -1, kNone, kActionPlay, 0, nullptr},
      {"prevFrame", 0, -1, kNone, kActionPreviousFrame, 0, nullptr},
      {"prevScene", 0, -1, kNone, 0, 0, &C::CallScene},
      {"print", 2, 2, kNone, 0, 0, &C::CallPrint},
      {"printAsBitmap", 2, 2, kNone, 0, 0, &C::CallPrint},
      {"removeMovieClip", 1, 1, kNone, kActionRemoveSprite, kAll, nullptr},
      // Stores with SetVariable, which pushes no result.
      {"set", 2, 2, kNone, kActionSetVariable, kAll, nullptr},
      {"setProperty", 3, 3, kNone, 0, 0, &C::CallSetProperty},
      {"startDrag", 1, 6, kNone, 0, 0, &C::CallStartDrag},
      {"stop", 0, -1, kNone, kActionStop, 0, nullptr},
      {"stopAllSounds", 0, -1, kNone, kActionStopSounds, 0, nullptr},
      {"stopDrag", 0, -1, kNone, kActionEndDrag, 0, nullptr},
      {"String", 1, -1, kValue, kActionToString, 1, nullptr},
      {"targetPath", 1, 1, kValue, kActionTargetPath, kAll, nullptr},
      {"toggleHighQuality", 0, -1, kNone, kActionToggleQuality, 0, nullptr},
      {"trace", 1, 1, kNone, kActionTrace, kAll, nullptr},
      {"typeof", 1, 1, kValue, kActionTypeOf, kAll, nullptr},
      {"unloadMovie", 1, 1, kNone, 0, 0, &C::CallUnloadMovie},
      {"void", 1, 1, kValue, 0, 0, &C::CallVoid},
      // The loads, unloads and prints of a level: GetURL2 again, no result.
      {"loadMovieNum", 2, 3, kNone, 0, 0, &C::CallLoadMovieNum},
      {"unloadMovieNum", 1, 1, kNone, 0, 0, &C::CallUnloadMovieNum},
      {"loadVariablesNum", 2, 3, kNone, 0, 0, &C::CallLoadVariablesNum},
      {"printNum", 2, 2, kNone, 0, 0, &C::CallPrintNum},
      {"printAsBitmapNum", 2, 2, kNone, 0, 0, &C::CallPrintNum},
      // The functions the player has only as actions: their arguments in order, then the action.
      {"int", 1, 1, kValue, kActionToInteger, kAll, nullptr},
      {"random", 1, 1, kValue, kActionRandomNumber, kAll, nullptr},
      {"length", 1, 1, kValue, kActionStringLength, kAll, nullptr},
      {"substring", 3, 3, kValue, kActionStringExtract, kAll, nullptr},
      {"chr", 1, 1, kValue, kActionAsciiToChar, kAll, nullptr},
      {"ord", 1, 1, kValue, kActionCharToAscii, kAll, nullptr},
      {"mbchr", 1, 1, kValue, kActionMBAsciiToChar, kAll, nullptr},
      {"mbord", 1, 1, kValue, kActionMBCharToAscii, kAll, nullptr},
      {"mblength", 1, 1, kValue, kActionMBStringLength, kAll, nullptr},
      {"mbsubstring", 3, 3, kValue, kActionMBStringExtract, kAll, nullptr},
  };
  return kCalls;
}

// The search is linear, case-sensitive and exact, so "number" does not match "Number". The pointer
// refers into the static table and stays valid for the whole run.
const BuiltinCall* FindBuiltinCall(std::string_view name) {
  for (const BuiltinCall& call : BuiltinCalls()) {
    if (name == call.name) return &call;
  }
  return nullptr;
}
