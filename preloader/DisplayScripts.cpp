/*
 * Builds the shared clip scripts by pushing values and operators through ScriptWriter, whose
 * labels mark the loop's head, its exit and the hidden branch. The segment row computes vis once,
 * then loops i from 1 while i <= maxw, running the caller's shown or hidden writer for each i;
 * AddNextSegment closes that loop and must come after it.
 */
#include "preloader/DisplayScripts.h"

#include "preloader/ScriptWriter.h"

namespace {

using V = ScriptValue;

// The _visible property of a clip, as SetProperty numbers it.
constexpr float kVisibleProperty = 7.0f;

}  // namespace

void AddSegmentRowScript(ScriptWriter& s, const std::function<void()>& shown, const std::function<void()>& hidden) {
  // With prcnt 0.5 and maxw 10: 0.5 * 100 = 50, 100 / 10 = 10, 50 / 10 = 5, so vis is 5 and
  // segments 1 to 5 are shown, 6 to 10 hidden.
  s.Push({V::Ref(L"vis"), V::Ref(L"_parent._parent")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"prcnt")})
      .Add<ActionGetMember>()
      .Push({V::Int(100)})
      .Add<ActionMultiply>()
      .Push({V::Int(100), V::Ref(L"maxw")})
      .Add<ActionGetVariable>()
      .Add<ActionDivide>()
      .Add<ActionDivide>()
      .Add<ActionToInteger>()
      .Add<ActionSetVariable>()
      .Push({V::Ref(L"i"), V::Int(1)})
      .Add<ActionSetVariable>();
  // Leave the loop when maxw < i; the hidden part unless i < vis + 1.
  ScriptWriter::Label loop, done, hide, next;
  s.Land(loop)
      .Push({V::Ref(L"maxw")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"i")})
      .Add<ActionGetVariable>()
      .Add<ActionLess2>()
      .Add<ActionNot>()
      .Add<ActionNot>()
      .If(done)
      .Push({V::Ref(L"i")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"vis")})
      .Add<ActionGetVariable>()
      .Push({V::Int(1)})
      .Add<ActionAdd2>()
      .Add<ActionLess2>()
      .Add<ActionNot>()
      .If(hide);
  // The shown actions fall through to the Jump past the hidden ones, which are reached only by
  // If(hide).
  shown();
  s.Jump(next).Land(hide);
  hidden();
  s.Land(next);
  AddNextSegment(s, loop, done);
}

void AddSegmentRowScript(ScriptWriter& s, const wchar_t* segment) {
  AddSegmentRowScript(
      s, [&] { AddSegmentVisible(s, segment, true); }, [&] { AddSegmentVisible(s, segment, false); });
}

void AddBarFillScript(ScriptWriter& s) {
  // Values are written inline here, not as pool references; with maxw 200 and prcnt 0.25 the width
  // becomes 50.
  s.Push({V::Inline(L"progress.ldrfg")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"_width"), V::Inline(L"maxw")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"_parent._parent")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"prcnt")})
      .Add<ActionGetMember>()
      .Add<ActionMultiply>()
      .Add<ActionSetMember>();
}

void AddEmptyBarScript(ScriptWriter& s) {
  s.Push({V::Ref(L"progress")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"ldrfg")})
      .Add<ActionGetMember>()
      .Push({V::Ref(L"_width"), V::Dbl(0.0)})
      .Add<ActionSetMember>();
}

void AddSegmentVisible(ScriptWriter& s, const wchar_t* segment, bool visible) {
  // Add2 joins the name and i, so segment "seg" and i 3 address the clip "seg3".
  s.Push({V::Ref(segment), V::Ref(L"i")})
      .Add<ActionGetVariable>()
      .Add<ActionAdd2>()
      .Push({V::Flt(kVisibleProperty), V::Bool(visible)})
      .Add<ActionSetProperty>();
}

void AddNextSegment(ScriptWriter& s, ScriptWriter::Label& loop, ScriptWriter::Label& done) {
  // i is pushed twice: once as the name SetVariable writes, once to be read and incremented.
  s.Push({V::Ref(L"i"), V::Ref(L"i")})
      .Add<ActionGetVariable>()
      .Add<ActionIncrement>()
      .Add<ActionSetVariable>()
      .Jump(loop)
      .Land(done);
}
