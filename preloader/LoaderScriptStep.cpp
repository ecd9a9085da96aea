// Branches are written with their targets, not their offsets: a Jump or If goes to a label
// that the script binds where it lands, and the writer counts the bytes in between (see
// ScriptWriter). A function's body size is counted the same way.
#include "preloader/LoaderScriptStep.h"

#include <algorithm>

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "preloader/BuildPaths.h"
#include "preloader/ImportStep.h"
#include "preloader/MessageStep.h"
#include "preloader/PreloaderData.h"
#include "preloader/ScriptWriter.h"
#include "swf/OperandActions.h"
#include "swf/SimpleActions.h"

namespace {

using V = ScriptValue;

// The loader ends: its frame 5 (0-based 4) plays the main timeline on.
void AddGoToLoaderEnd(ScriptWriter& s) { s.Add<ActionGotoFrame>(4).Add<ActionPlay>(); }

// The clamp of `prcnt` into 0..1, after the test whether it is below 1 (on the stack).
void AddClampTail(ScriptWriter& s) {
  ScriptWriter::Label below, clamped, notNegative;
  s.If(below)
      .Push({V::Ref(L"prcnt"), V::Int(1)})
      .Add<ActionSetVariable>()
      .Jump(clamped)
      .Land(below)
      .Push({V::Ref(L"prcnt")})
      .Add<ActionGetVariable>()
      .Push({V::Dbl(0)})
      .Add<ActionLess2>()
      .Add<ActionNot>()
      .If(notNegative)
      .Push({V::Ref(L"prcnt"), V::Dbl(0)})
      .Add<ActionSetVariable>()
      .Land(notNegative)
      .Land(clamped);
}

// prcnt = btl / btt
void AddFractionLoaded(ScriptWriter& s) {
  s.Push({V::Ref(L"prcnt"), V::Ref(L"btl")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"btt")})
      .Add<ActionGetVariable>()
      .Add<ActionDivide>()
      .Add<ActionSetVariable>();
}

// The smart end condition: rldtime * bufa < ptime ends the loader.
void AddSmartTimeTest(ScriptWriter& s) {
  ScriptWriter::Label stay;
  s.Push({V::Ref(L"rldtime")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"bufa")})
      .Add<ActionGetVariable>()
      .Add<ActionMultiply>()
      .Push({V::Ref(L"ptime")})
      .Add<ActionGetVariable>()
      .Add<ActionLess2>()
      .Add<ActionNot>()
      .If(stay);
  AddGoToLoaderEnd(s);
  s.Land(stay);
}

// After a test (on the stack) that ends the loader when true: a true test also waits for an
// animating display to be done (`anm` not above 0). A false test stays as it is.
void AddDisplayDoneTest(ScriptWriter& s) {
  ScriptWriter::Label ending;
  s.Add<ActionPushDuplicate>().Add<ActionNot>().If(ending).Add<ActionPop>();
  s.Push({V::Dbl(0), V::Ref(L"anm")}).Add<ActionGetVariable>().Add<ActionLess2>().Add<ActionNot>().Land(ending);
}

// name = true, kept out of enumerations of the timeline the script runs in:
// ASSetPropFlags(this, name, 1).
void AddHiddenFlag(ScriptWriter& s, const wchar_t* name) {
  s.Push({V::Inline(name), V::Bool(true)}).Add<ActionSetVariable>();
  s.Push({V::Int(1), V::Inline(name), V::Inline(L"this")}).Add<ActionGetVariable>();
  s.Push({V::Int(3), V::Inline(L"ASSetPropFlags")}).Add<ActionCallFunction>().Add<ActionPop>();
}

// The pool that opens the script, or null.
ActionConstantPool* PoolOf(DoActionTag& actions) {
  if (actions.ActionCount() == 0 || actions.ActionAt(0)->Kind() != ActionKind::ConstantPool) return nullptr;
  return static_cast<ActionConstantPool*>(actions.ActionAt(0));
}

}  // namespace

bool LoaderScriptStep::IsExternalTarget(const PreloaderData& project) {
  const int32_t type = project.GetTargetType();
  return type == kTargetExternal7 || type == kTargetExternal;
}

LoaderScriptStep::LoaderScriptStep(const PreloaderData& project, const BuildContext& build,
                                   const WideString& finalOutputPath, const MessageStep& messages, ImportStep& imports)
    : project_(project), build_(build), finalOutputPath_(finalOutputPath), messages_(messages), imports_(imports) {}

bool LoaderScriptStep::HasMergedFrames() const {
  return project_.GetTargetType() == kTargetMerge && !project_.IsPreview();
}

bool LoaderScriptStep::LoadsAtRunTime() const { return IsExternalTarget() && !project_.IsPreview(); }

int32_t LoaderScriptStep::GetMergedFrameDelta() const {
  const int32_t leaving = RemovalEffect::LeavingFrameCount(project_.GetRemovalEffect(), project_.GetTargetFps());
  return 1 + std::clamp(leaving, 0, 0xFFFF);
}

void LoaderScriptStep::AddMeasuredTargetPool(ActionConstantPool& pool) const {
  pool.AddString(L"btl");
  pool.AddString(L"_parent");
  if (IsExternalTarget()) pool.AddString(L"ptgt");
  for (const wchar_t* text :
       {L"getBytesLoaded", L"btt", L"getBytesTotal", L"frl", L"_framesloaded", L"frt", L"_totalframes"})
    pool.AddString(text);
}

// variable = T.name() (method) or T.name (property), T being _parent.ptgt for an external
// target and _parent for a merged one.
void LoaderScriptStep::AddTargetRead(DoActionTag& actions, const wchar_t* variable, const wchar_t* name,
                                     bool method) const {
  ScriptWriter s(actions, PoolOf(actions));
  if (method)
    s.Push({V::Ref(variable), V::Dbl(0), V::Ref(L"_parent")});
  else
    s.Push({V::Ref(variable), V::Ref(L"_parent")});
  s.Add<ActionGetVariable>();
  if (IsExternalTarget()) s.Push({V::Ref(L"ptgt")}).Add<ActionGetMember>();
  s.Push({V::Ref(name)});
  if (method)
    s.Add<ActionCallMethod>();
  else
    s.Add<ActionGetMember>();
  s.Add<ActionSetVariable>();
}

std::unique_ptr<DoActionTag> LoaderScriptStep::BuildInitActions() const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  s.Add<ActionSetTarget>(L"_parent").Add<ActionStop>().Add<ActionSetTarget>(L"");
  s.Push({V::Inline(L"stm")}).Add<ActionGetTime>().Add<ActionSetVariable>();
  s.Push({V::Inline(L"prcnt"), V::Dbl(0)}).Add<ActionSetVariable>();
  if (project_.GetPreloadMode() == kPreloadSmart) {
    s.Push({V::Inline(L"tfps"), V::Dbl(static_cast<double>(project_.GetTargetFps()))}).Add<ActionSetVariable>();
    s.Push({V::Inline(L"bufa"), V::Dbl(project_.GetBufferFactor())}).Add<ActionSetVariable>();
  }
  // Every load message waits (0) until its start.
  for (int i = 0; i < project_.GetLoadMessageCount(); ++i)
    s.Push({V::Inline(L"bmsg" + WideString(std::to_wstring(i))), V::Int(0)}).Add<ActionSetVariable>();
  imports_.AddInitImportActions(*actions);
  if (HasMergedFrames() || LoadsAtRunTime()) {
    // The loader met again once the target has started (merged) or been handed over (loaded at
    // run time), placed anew by a target's script that sent the main timeline back onto the
    // loader's frames, does not load.
    ScriptWriter::Label loading;
    s.Push({V::Inline(L"_parent")})
        .Add<ActionGetVariable>()
        .Push({V::Inline(kMergedTargetStarted)})
        .Add<ActionGetMember>()
        .Add<ActionNot>()
        .If(loading);
    if (HasMergedFrames()) {
      // A merged target's script that computes a frame number of its own: the loader takes the
      // main timeline on to the target's frame of that number, stopped as the script above left
      // it, and is gone there.
      s.Push({V::Inline(L"_parent")})
          .Add<ActionGetVariable>()
          .Push({V::Inline(L"_currentframe")})
          .Add<ActionGetMember>()
          .Push({V::Int(GetMergedFrameDelta())})
          .Add<ActionAdd2>()
          .Add<ActionSetTarget>(L"_parent")
          .Add<ActionGotoFrame2>(0)
          .Add<ActionSetTarget>(L"");
    } else {
      // A target loaded at run time: the loader stays on this frame, which shows nothing, and
      // takes the main timeline to its last frame, where it is gone.
      s.Add<ActionStop>()
          .Add<ActionSetTarget>(L"_parent")
          .Add<ActionGotoFrame>(static_cast<uint16_t>(GetLastFrame() - 1))
          .Add<ActionStop>()
          .Add<ActionSetTarget>(L"");
    }
    s.Land(loading);
  }
  return actions;
}

std::unique_ptr<DoActionTag> LoaderScriptStep::BuildLoadedCheckActions() const {
  auto actions = std::make_unique<DoActionTag>();
  auto pool = std::make_unique<ActionConstantPool>();
  AddMeasuredTargetPool(*pool);
  pool->AddString(L"prcnt");
  ActionConstantPool* poolPtr = pool.get();
  actions->AddAction(std::move(pool));
  ScriptWriter s(*actions, poolPtr);
  ScriptWriter::Label pastScript, small, notComplete;

  if (project_.IsPreview()) {
    s.Push({V::Ref(L"btl"), V::Int(0)}).Add<ActionSetVariable>();
    s.Push({V::Ref(L"btt"), V::Int(10000)}).Add<ActionSetVariable>();
    s.Push({V::Ref(L"frl"), V::Dbl(0)}).Add<ActionSetVariable>();
    s.Push({V::Ref(L"frt"), V::Int(100)}).Add<ActionSetVariable>();
  } else {
    AddTargetRead(*actions, L"btl", L"getBytesLoaded", true);
    AddTargetRead(*actions, L"btt", L"getBytesTotal", true);
    AddTargetRead(*actions, L"frl", L"_framesloaded", false);
    AddTargetRead(*actions, L"frt", L"_totalframes", false);
    pastScript = AddSmallTargetCheck(*actions);
  }

  // While the total is 1024 bytes or less it is not known yet (a player may report none until
  // the whole target has arrived): the loader goes on to show itself at zero, and its progress
  // frame watches for the total. Greater came with version 6; before it the same test is
  // 1024 < btt, in as many bytes.
  if (build_.GetVersion() >= 6)
    s.Push({V::Ref(L"btt")}).Add<ActionGetVariable>().Push({V::Int(1024)}).Add<ActionGreater>();
  else
    s.Push({V::Int(1024)}).Push({V::Ref(L"btt")}).Add<ActionGetVariable>().Add<ActionLess2>();
  s.Add<ActionNot>().If(small);
  AddFractionLoaded(s);
  // Complete already: straight to "loaderdone".
  s.Push({V::Ref(L"prcnt")})
      .Add<ActionGetVariable>()
      .Push({V::Int(1)})
      .Add<ActionLess2>()
      .Add<ActionNot>()
      .Add<ActionNot>()
      .If(notComplete);
  s.Add<ActionStop>()
      .Add<ActionSetTarget>(L"_parent")
      .Add<ActionGoToLabel>(L"loaderdone")
      .Add<ActionPlay>()
      .Add<ActionSetTarget>(L"")
      .Land(notComplete);
  s.Land(small).Land(pastScript);
  return actions;
}

// Frame 2's look at a target of 1024 bytes or less, which never passes the size test after
// it (that test exists to wait until the size is known): a target complete on the loader's
// first look goes to "loaderdone" here, before the loader shows. All its bytes are loaded,
// and for an external target the clip "ptgt" holds it (its address is no longer the
// preloader's own). Everything after this block is skipped: the label returned is for the
// caller to bind at the script's end. Once the loader shows, the progress frame takes a
// complete target the normal way, through its end test and the exit frames.
ScriptLabel LoaderScriptStep::AddSmallTargetCheck(DoActionTag& actions) const {
  ScriptWriter s(actions, PoolOf(actions));
  ScriptWriter::Label notYet;
  AddWholeTargetTest(s, notYet);
  s.Add<ActionStop>()
      .Add<ActionSetTarget>(L"_parent")
      .Add<ActionGoToLabel>(L"loaderdone")
      .Add<ActionPlay>()
      .Add<ActionSetTarget>(L"");
  // Over the rest of the script.
  ScriptWriter::Label pastScript;
  s.Jump(pastScript);
  s.Land(notYet);
  return pastScript;
}

// Goes to `notYet` unless the whole target is in: its total known (above 0) and all of it
// loaded, and for an external target the clip "ptgt" holding it (its address is no longer the
// preloader's own). Runs on when it is.
void LoaderScriptStep::AddWholeTargetTest(ScriptWriter& s, ScriptLabel& notYet) const {
  if (IsExternalTarget()) {
    s.Push({V::Ref(L"_parent")})
        .Add<ActionGetVariable>()
        .Push({V::Ref(L"ptgt")})
        .Add<ActionGetMember>()
        .Push({V::Inline(L"_url")})
        .Add<ActionGetMember>()
        .Push({V::Ref(L"_parent")})
        .Add<ActionGetVariable>()
        .Push({V::Inline(L"_url")})
        .Add<ActionGetMember>()
        .Add<ActionEquals2>()
        .If(notYet);
  }
  s.Push({V::Int(0), V::Ref(L"btt")}).Add<ActionGetVariable>().Add<ActionLess2>().Add<ActionNot>().If(notYet);
  s.Push({V::Ref(L"btl")})
      .Add<ActionGetVariable>()
      .Push({V::Ref(L"btt")})
      .Add<ActionGetVariable>()
      .Add<ActionEquals2>()
      .Add<ActionNot>()
      .If(notYet);
}

// Whether the size of the target is known, for the progress frame: above 1024 bytes it is; at
// 1024 bytes or less it is only once the whole target is in (a player may report no total, or
// the placeholder's own, until then): all its bytes loaded and, for an external target, the
// clip "ptgt" holding it (its address is no longer the preloader's own). Goes to `unknown`
// when it is not; runs on when it is.
void LoaderScriptStep::AddSizeKnownTest(DoActionTag& actions, ScriptLabel& unknown) const {
  ScriptWriter s(actions, PoolOf(actions));
  ScriptWriter::Label known;
  s.Push({V::Int(1024), V::Ref(L"btt")}).Add<ActionGetVariable>().Add<ActionLess2>().If(known);
  AddWholeTargetTest(s, unknown);
  s.Land(known);
}

ActionConstantPool& LoaderScriptStep::AddSimpleProgressActions(DoActionTag& actions) const {
  auto pool = std::make_unique<ActionConstantPool>();
  AddMeasuredTargetPool(*pool);
  pool->AddString(L"prcnt");
  if (anmDisplay_) pool->AddString(L"anm");
  ActionConstantPool& shared = *pool;
  actions.AddAction(std::move(pool));
  ScriptWriter s(actions, &shared);

  const bool preview = project_.IsPreview();
  if (preview) {
    s.Push({V::Ref(L"btl"), V::Ref(L"btl")}).Add<ActionGetVariable>().Push({V::Int(100)}).Add<ActionAdd2>();
    s.Add<ActionSetVariable>();
    s.Push({V::Ref(L"btt"), V::Int(10000)}).Add<ActionSetVariable>();
    s.Push({V::Ref(L"frl"), V::Ref(L"frl")}).Add<ActionGetVariable>().Push({V::Dbl(1)}).Add<ActionAdd2>();
    s.Add<ActionSetVariable>();
    s.Push({V::Ref(L"frt"), V::Int(100)}).Add<ActionSetVariable>();
    // The share is counted in whole bytes, a hundredth a pass: adding 0.01 a pass would drift
    // (eleven passes give 0.10999...).
    AddFractionLoaded(s);
  } else {
    AddTargetRead(actions, L"btl", L"getBytesLoaded", true);
    AddTargetRead(actions, L"btt", L"getBytesTotal", true);
    AddTargetRead(actions, L"frl", L"_framesloaded", false);
    AddTargetRead(actions, L"frt", L"_totalframes", false);
    // While the size is not known nothing is loaded as far as the loader can tell.
    ScriptWriter::Label sizeUnknown, measured;
    AddSizeKnownTest(actions, sizeUnknown);
    AddFractionLoaded(s);
    s.Jump(measured).Land(sizeUnknown).Push({V::Ref(L"prcnt"), V::Dbl(0)}).Add<ActionSetVariable>().Land(measured);
  }

  s.Push({V::Ref(L"prcnt")}).Add<ActionGetVariable>().Push({V::Int(1)}).Add<ActionLess2>();
  s.Add<ActionNot>().Add<ActionNot>();
  AddClampTail(s);

  messages_.AddProgressTextActions(actions, shared);

  const double end = project_.GetPercent() / 100.0;
  s.Push({V::Ref(L"prcnt")}).Add<ActionGetVariable>().Push({V::Dbl(end)}).Add<ActionLess2>().Add<ActionNot>();
  if (anmDisplay_ && project_.GetPercent() > 99) AddDisplayDoneTest(s);
  ScriptWriter::Label stay;
  s.Add<ActionNot>().If(stay);
  AddGoToLoaderEnd(s);
  s.Land(stay);
  return shared;
}

ActionConstantPool& LoaderScriptStep::AddSmartProgressActions(DoActionTag& actions) const {
  auto pool = std::make_unique<ActionConstantPool>();
  AddMeasuredTargetPool(*pool);
  for (const wchar_t* text : {L"frc", L"_currentframe", L"btr", L"ldtime", L"stm", L"spd", L"totime", L"tfps", L"ptime",
                              L"rldtime", L"s", L"waittime", L"bufa", L"prcnt"})
    pool->AddString(text);
  if (anmDisplay_) pool->AddString(L"anm");
  ActionConstantPool& shared = *pool;
  actions.AddAction(std::move(pool));
  ScriptWriter s(actions, &shared);

  AddTargetRead(actions, L"btl", L"getBytesLoaded", true);
  AddTargetRead(actions, L"btt", L"getBytesTotal", true);
  AddTargetRead(actions, L"frl", L"_framesloaded", false);
  AddTargetRead(actions, L"frt", L"_totalframes", false);
  AddTargetRead(actions, L"frc", L"_currentframe", false);

  // btr = btt - btl
  s.Push({V::Ref(L"btr"), V::Ref(L"btt")}).Add<ActionGetVariable>().Push({V::Ref(L"btl")}).Add<ActionGetVariable>();
  s.Add<ActionSubtract>().Add<ActionSetVariable>();
  // ldtime = getTimer() - stm
  s.Push({V::Ref(L"ldtime")}).Add<ActionGetTime>().Push({V::Ref(L"stm")}).Add<ActionGetVariable>();
  s.Add<ActionSubtract>().Add<ActionSetVariable>();
  // spd = btl / ldtime
  s.Push({V::Ref(L"spd"), V::Ref(L"btl")}).Add<ActionGetVariable>().Push({V::Ref(L"ldtime")}).Add<ActionGetVariable>();
  s.Add<ActionDivide>().Add<ActionSetVariable>();
  // totime = frt / tfps
  s.Push({V::Ref(L"totime"), V::Ref(L"frt")}).Add<ActionGetVariable>().Push({V::Ref(L"tfps")}).Add<ActionGetVariable>();
  s.Add<ActionDivide>().Add<ActionSetVariable>();
  // ptime = frl / tfps
  s.Push({V::Ref(L"ptime"), V::Ref(L"frl")}).Add<ActionGetVariable>().Push({V::Ref(L"tfps")}).Add<ActionGetVariable>();
  s.Add<ActionDivide>().Add<ActionSetVariable>();
  // rldtime = btr / 1024 / spd
  s.Push({V::Ref(L"rldtime"), V::Ref(L"btr")}).Add<ActionGetVariable>().Push({V::Int(1024)}).Add<ActionDivide>();
  s.Push({V::Ref(L"spd")}).Add<ActionGetVariable>().Add<ActionDivide>().Add<ActionSetVariable>();
  // s = frt / frc
  s.Push({V::Ref(L"s"), V::Ref(L"frt")}).Add<ActionGetVariable>().Push({V::Ref(L"frc")}).Add<ActionGetVariable>();
  s.Add<ActionDivide>().Add<ActionSetVariable>();
  // waittime = rldtime * bufa - ptime
  s.Push({V::Ref(L"waittime"), V::Ref(L"rldtime")}).Add<ActionGetVariable>().Push({V::Ref(L"bufa")});
  s.Add<ActionGetVariable>().Add<ActionMultiply>().Push({V::Ref(L"ptime")}).Add<ActionGetVariable>();
  s.Add<ActionSubtract>().Add<ActionSetVariable>();

  // Until the size is known nothing is loaded as far as the loader can tell, and nothing tells
  // how long the rest takes: no end test.
  ScriptWriter::Label sizeUnknown, measured;
  AddSizeKnownTest(actions, sizeUnknown);
  AddFractionLoaded(s);
  s.Push({V::Int(1), V::Ref(L"prcnt")}).Add<ActionGetVariable>().Add<ActionLess2>().Add<ActionNot>();
  AddClampTail(s);

  // The end test: the target has frames ahead, the display is done, and what is loaded
  // plays longer than the rest takes to load.
  s.Push({V::Int(1), V::Ref(L"s")}).Add<ActionGetVariable>().Add<ActionLess2>();
  if (anmDisplay_) AddDisplayDoneTest(s);
  ScriptWriter::Label notEnding;
  s.Add<ActionNot>().If(notEnding);
  AddSmartTimeTest(s);
  s.Land(notEnding);

  // A target that has loaded completely ends the loader too (with a display that animates,
  // once it is done): otherwise a target that has no frame ahead of its current one (a
  // one-frame movie) would keep the loader forever.
  s.Push({V::Ref(L"prcnt")}).Add<ActionGetVariable>().Push({V::Int(1)}).Add<ActionLess2>().If();
  int open = 1;
  if (anmDisplay_) {
    s.Push({V::Dbl(0), V::Ref(L"anm")}).Add<ActionGetVariable>().Add<ActionLess2>().If();
    ++open;
  }
  AddGoToLoaderEnd(s);
  for (int i = 0; i < open; ++i) s.End();
  s.Jump(measured).Land(sizeUnknown).Push({V::Ref(L"prcnt"), V::Dbl(0)}).Add<ActionSetVariable>().Land(measured);

  messages_.AddProgressTextActions(actions, shared);
  return shared;
}

std::unique_ptr<DoActionTag> LoaderScriptStep::BuildProgressActions() {
  auto actions = std::make_unique<DoActionTag>();
  ActionConstantPool& pool = project_.IsPreview() || project_.GetPreloadMode() == kPreloadSimple
                                 ? AddSimpleProgressActions(*actions)
                                 : AddSmartProgressActions(*actions);
  messages_.AddLoadMessageActions(*actions, pool);
  imports_.AddImportActions(*actions, pool);
  return actions;
}

WideString LoaderScriptStep::GetTargetUrl() const { return TargetAddress(project_, finalOutputPath_); }

// The variable the clip "ptgt" carries until a movie arrives in it, which brings variables of
// its own; the loader's variable that the arrival has been seen.
constexpr const wchar_t* kWaitingMark = L"ldrwait";
constexpr const wchar_t* kTargetArrived = L"tgtin";

// The target arrives into "ptgt". Until the handover it is hidden, and held on its first frame
// when it is held. Its sound is left alone: its first frame runs on its arrival, and an event
// sound that frame starts plays from then on whatever the loader does later (the player neither
// holds it nor starts it again), so silenced it would be heard from its middle at the handover;
// heard, it starts as the loader leaves. A stream sound goes with its timeline: a held target's
// stops with it at once and goes on from the handover.
// loadMovie has no events, and a player may show the arriving movie whatever the clip's
// visibility was (Ruffle does): the watcher's frame event (BuildArrivalWatch) hides it again
// once it has arrived. The frame runs this script once: met again (a target's script sent the
// main timeline back), it loads nothing.
bool LoaderScriptStep::AddLoadMovieActions(DoActionTag& actions) const {
  const WideString url = GetTargetUrl();
  // The address and the clip's name travel in one Push, whose length is a 16-bit field.
  ActionPush probe;
  if (probe.AddString(url) == 0 || probe.AddString(L"ptgt") == 0) return false;
  ScriptWriter s(actions, nullptr);
  // The address goes first, so that no branch passes over it (a long one takes most of the room
  // a branch can pass over): a return to the frame drops it.
  ScriptWriter::Label again, end;
  s.Push({V::Inline(url)}).Push({V::Inline(kLoadStarted)}).Add<ActionGetVariable>().If(again);
  AddHiddenFlag(s, kLoadStarted);
  // ptgt.ldrwait = true;
  s.Push({V::Inline(L"ptgt")}).Add<ActionGetVariable>().Push({V::Inline(kWaitingMark), V::Bool(true)});
  s.Add<ActionSetMember>();
  s.Push({V::Inline(L"ptgt")}).Add<ActionGetUrl2>(0x40);
  if (project_.GetLockRoot()) {
    s.Push({V::Inline(L"ptgt")}).Add<ActionGetVariable>();
    s.Push({V::Inline(L"_lockroot"), V::Bool(true)}).Add<ActionSetMember>();
  }
  // ptgt._visible = false;
  s.Push({V::Inline(L"ptgt")}).Add<ActionGetVariable>();
  s.Push({V::Inline(L"_visible"), V::Bool(false)}).Add<ActionSetMember>();
  s.Jump(end).Land(again).Add<ActionPop>();
  AddBackToLastFrame(s);
  s.Land(end);
  return true;
}

//   if (ldrdone) gotoAndStop(<last frame>);
void LoaderScriptStep::AddBackToLastFrame(ScriptWriter& s) const {
  ScriptWriter::Label stay;
  s.Push({V::Inline(kMergedTargetStarted)}).Add<ActionGetVariable>().Add<ActionNot>().If(stay);
  s.Add<ActionGotoFrame>(static_cast<uint16_t>(GetLastFrame() - 1)).Add<ActionStop>().Land(stay);
}

// A script names the depth at which a timeline placed a clip as that depth less this.
constexpr int32_t kTimelineDepthOffset = 16384;

// The frame the watcher steps to moves or removes what stands at the loader's and the watcher's
// placed depths, whatever it is: a target's script may have swapped the loader with the
// target's clip, or moved it away and the target's clip into its depth. The loader and the
// watcher go back there (a swap moves a clip a timeline placed, where removeMovieClip does not
// take it), and the target's clip, if the loader is gone, back to its own depth:
//   _parent.ldr.swapDepths(<loader> - 16384);
//   this.swapDepths(<watcher> - 16384);
//   if (!_parent.ldr) _parent.ptgt.swapDepths(<target> - 16384);
void LoaderScriptStep::AddBackToPlacedDepths(ScriptWriter& s, const PlacedDepths& depths) {
  const auto swap = [&s](const wchar_t* clip, const wchar_t* member, uint16_t depth) {
    s.Push({V::Int(depth - kTimelineDepthOffset), V::Int(1), V::Inline(clip)}).Add<ActionGetVariable>();
    if (member != nullptr) s.Push({V::Inline(member)}).Add<ActionGetMember>();
    s.Push({V::Inline(L"swapDepths")}).Add<ActionCallMethod>().Add<ActionPop>();
  };
  swap(L"_parent", L"ldr", depths.loader);
  swap(L"this", nullptr, depths.watcher);
  ScriptWriter::Label there;
  s.Push({V::Inline(L"_parent")}).Add<ActionGetVariable>().Push({V::Inline(L"ldr")}).Add<ActionGetMember>().If(there);
  swap(L"_parent", L"ptgt", depths.target);
  s.Land(there);
}

// The watcher, which stays until the handover, looks at every frame for loadMovie's target (the
// clip's mark gone and a frame of the target in) and hides it again once it has arrived, holding
// a target that is held. The watcher is placed before "ptgt", so a player runs its frame event
// after the target's first frame has run its scripts. A clip event rather than an onEnterFrame
// method, which movies before version 6 do not call:
//   if (!tgtin && !_parent.ptgt.ldrwait && 0 < _parent.ptgt._framesloaded) {
//     tgtin = true; _parent.ptgt._visible = false;
//     _parent.ptgt.stop(); (a held target only)
//   }
std::unique_ptr<DoActionTag> LoaderScriptStep::BuildArrivalWatch() const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  AddArrivalWatch(s);
  return actions;
}

void LoaderScriptStep::AddArrivalWatch(ScriptWriter& s) const {
  const auto target = [&s] {
    s.Push({V::Inline(L"_parent")}).Add<ActionGetVariable>().Push({V::Inline(L"ptgt")}).Add<ActionGetMember>();
  };
  ScriptWriter::Label waiting;
  s.Push({V::Inline(kTargetArrived)}).Add<ActionGetVariable>().If(waiting);
  target();
  s.Push({V::Inline(kWaitingMark)}).Add<ActionGetMember>().If(waiting);
  // 0 < _framesloaded, in the actions of version 5.
  s.Push({V::Int(0)});
  target();
  s.Push({V::Inline(L"_framesloaded")}).Add<ActionGetMember>().Add<ActionLess2>().Add<ActionNot>().If(waiting);
  s.Push({V::Inline(kTargetArrived), V::Bool(true)}).Add<ActionSetVariable>();
  target();
  s.Push({V::Inline(L"_visible"), V::Bool(false)}).Add<ActionSetMember>();
  if (targetHeld_) {
    s.Push({V::Int(0)});
    target();
    s.Push({V::Inline(L"stop")}).Add<ActionCallMethod>().Add<ActionPop>();
  }
  s.Land(waiting);
}

// The loader's frames, and the one it ends on (0-based 4), where the skip button sends it too.
constexpr int kLoaderFrames = 5;
constexpr int kLoaderEndFrame = 5;
// The watcher's count of the main timeline's frames taken so far.
constexpr const wchar_t* kStepsTaken = L"ldrstep";

std::unique_ptr<DoActionTag> LoaderScriptStep::BuildEndActions() const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  s.Add<ActionStop>();
  if (project_.IsDisplayOnlyPreview() || (IsExternalTarget() && !project_.IsPreview())) return actions;
  s.Add<ActionSetTarget>(L"_parent").Add<ActionPlay>().Add<ActionSetTarget>(L"");
  return actions;
}

// The main timeline, stopped since the loader's first frame, steps on from the frame after the
// loader has ended, as it would play: one frame a frame, the removal effect's and then
// "loaderdone", which removes the loader and the watcher and with it this event: the main
// timeline rests there, stopped, as it would on the frame after, which stops it. Each step goes
// to the frame the count has reached, so a target's script that sends the main timeline back
// delays nothing. The loader is the built movie's own: no script of a target names it, but one
// that unloads or removes it (`_level0.ldr.unloadMovie()`) leaves nothing to wait for, and the
// steps start at once.
//   if (!_parent.ldrdone) {
//     [arrival watch]
//     if (_parent.ldr._currentframe == 5 || _parent.ldr._totalframes != 5) {
//       if (!(0 < ldrstep)) ldrstep = 1;
//       ldrstep = ldrstep + 1;
//       [back to the placed depths]
//       tellTarget ("_parent") gotoAndStop(ldrstep);
//     }
//   }
std::unique_ptr<DoActionTag> LoaderScriptStep::BuildLoaderFrameEvent(const PlacedDepths& depths) const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  ScriptWriter::Label handedOver, step, counted, waiting;
  s.Push({V::Inline(L"_parent")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(kMergedTargetStarted)})
      .Add<ActionGetMember>()
      .If(handedOver);
  if (project_.GetTargetType() == kTargetExternal) AddArrivalWatch(s);
  const auto loader = [&s](const wchar_t* property) {
    s.Push({V::Inline(L"_parent")})
        .Add<ActionGetVariable>()
        .Push({V::Inline(L"ldr")})
        .Add<ActionGetMember>()
        .Push({V::Inline(property)})
        .Add<ActionGetMember>();
  };
  loader(L"_currentframe");
  s.Push({V::Int(kLoaderEndFrame)}).Add<ActionEquals2>().If(step);
  loader(L"_totalframes");
  s.Push({V::Int(kLoaderFrames)}).Add<ActionEquals2>().If(waiting);
  s.Land(step);
  s.Push({V::Int(0), V::Inline(kStepsTaken)}).Add<ActionGetVariable>().Add<ActionLess2>().If(counted);
  s.Push({V::Inline(kStepsTaken), V::Int(1)}).Add<ActionSetVariable>().Land(counted);
  s.Push({V::Inline(kStepsTaken), V::Inline(kStepsTaken)})
      .Add<ActionGetVariable>()
      .Push({V::Int(1)})
      .Add<ActionAdd2>()
      .Add<ActionSetVariable>();
  AddBackToPlacedDepths(s, depths);
  s.Push({V::Inline(kStepsTaken)})
      .Add<ActionGetVariable>()
      .Add<ActionSetTarget>(L"_parent")
      .Add<ActionGotoFrame2>(0)
      .Add<ActionSetTarget>(L"");
  s.Land(waiting).Land(handedOver);
  return actions;
}

// The watcher's unload clip event. "loaderdone" removes the watcher, as does a goto past it; a
// target's script that takes it away before (a walk over the built movie's clips that removes each,
// `for (k in _level0) { _level0[k].swapDepths(5000); _level0[k].removeMovieClip(); }`, reaches the
// watcher, an unnamed clip) leaves nothing to step the main timeline through the exit frames: the
// main timeline goes on to "loaderdone" at once, which hands over.
//   if (!_parent.ldrdone && _parent._currentframe < <"loaderdone">)
//     tellTarget ("_parent") gotoAndStop(<"loaderdone">);
std::unique_ptr<DoActionTag> LoaderScriptStep::BuildWatcherUnloadEvent() const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  ScriptWriter::Label handedOver;
  const int32_t loaderDone = GetLastFrame() - 1;
  s.Push({V::Inline(L"_parent")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(kMergedTargetStarted)})
      .Add<ActionGetMember>()
      .If(handedOver);
  s.Push({V::Inline(L"_parent")})
      .Add<ActionGetVariable>()
      .Push({V::Inline(L"_currentframe")})
      .Add<ActionGetMember>()
      .Push({V::Int(loaderDone)})
      .Add<ActionLess2>()
      .Add<ActionNot>()
      .If(handedOver);
  s.Add<ActionSetTarget>(L"_parent")
      .Add<ActionGotoFrame>(static_cast<uint16_t>(loaderDone - 1))
      .Add<ActionSetTarget>(L"")
      .Land(handedOver);
  return actions;
}

namespace mcl {

// The slots of the movie-clip loader script's constant pool, in the pool's order.
enum Slot : int {
  kLoader,          // "mcLoader"
  kLoaderClass,     // "MovieClipLoader"
  kListener,        // "loadListener"
  kObject,          // "Object"
  kAddListener,     // "addListener"
  kTarget,          // "ptgt"
  kUrl,             // the target's address
  kLoadClip,        // "loadClip"
  kOnLoadStart,     // "onLoadStart"
  kVisible,         // "_visible"
  kOnLoadComplete,  // "onLoadComplete"
  kOnLoadInit,      // "onLoadInit"
};

}  // namespace mcl

// The target arrives into "ptgt". Until the handover it is hidden (its sound left alone, as with
// loadMovie), set again at each of the loader's events, since a player may put the arriving movie
// in the clip's place with its display reset; a held target is stopped at the last of them, once
// its first frame has run its scripts (the handover plays it on). A target whose first frame
// stops it is left where its script put it.
bool LoaderScriptStep::AddMovieClipLoaderActions(DoActionTag& actions) const {
  // The pool's order is fixed (mcl::Slot): the target's address always has its own slot, even
  // when it equals one of the other names.
  auto pool = std::make_unique<ActionConstantPool>();
  const WideString url = GetTargetUrl();
  pool->SetStrings({L"mcLoader", L"MovieClipLoader", L"loadListener", L"Object", L"addListener", L"ptgt", url,
                    L"loadClip", L"onLoadStart", L"_visible", L"onLoadComplete", L"onLoadInit"});
  // Its length (the header's 3 bytes not counted) is a 16-bit field.
  if (pool->Size() - 3 > 0xFFFF) return false;
  actions.AddAction(std::move(pool));
  ScriptWriter s(actions, nullptr);
  ScriptWriter::Label first, end;
  s.Push({V::Inline(kLoadStarted)}).Add<ActionGetVariable>().Add<ActionNot>().If(first);
  AddBackToLastFrame(s);
  s.Jump(end).Land(first);
  AddHiddenFlag(s, kLoadStarted);
  // mcLoader = new MovieClipLoader();
  s.Push({V::Index(mcl::kLoader), V::Dbl(0), V::Index(mcl::kLoaderClass)})
      .Add<ActionNewObject>()
      .Add<ActionSetVariable>();
  // loadListener = new Object();
  s.Push({V::Index(mcl::kListener), V::Dbl(0), V::Index(mcl::kObject)}).Add<ActionNewObject>().Add<ActionSetVariable>();
  // mcLoader.addListener(loadListener);
  s.Push({V::Index(mcl::kListener)})
      .Add<ActionGetVariable>()
      .Push({V::Int(1), V::Index(mcl::kLoader)})
      .Add<ActionGetVariable>();
  s.Push({V::Index(mcl::kAddListener)}).Add<ActionCallMethod>().Add<ActionPop>();
  // function () { ptgt._visible = false; [ptgt.stop();] }
  const auto hide = [&s](bool stop) {
    ActionDefineFunction* function = nullptr;
    s.Function(function);
    s.Push({V::Index(mcl::kTarget)})
        .Add<ActionGetVariable>()
        .Push({V::Index(mcl::kVisible), V::Bool(false)})
        .Add<ActionSetMember>();
    if (stop) {
      s.Push({V::Int(0), V::Index(mcl::kTarget)}).Add<ActionGetVariable>();
      s.Push({V::Inline(L"stop")}).Add<ActionCallMethod>().Add<ActionPop>();
    }
    s.EndFunction(function);
  };
  // loadListener.onLoadStart = function () { ... };
  s.Push({V::Index(mcl::kListener)}).Add<ActionGetVariable>().Push({V::Index(mcl::kOnLoadStart)});
  hide(false);
  s.Add<ActionSetMember>();
  // loadListener.onLoadComplete = loadListener.onLoadInit = loadListener.onLoadStart;
  for (const int event : {mcl::kOnLoadComplete, mcl::kOnLoadInit}) {
    s.Push({V::Index(mcl::kListener)})
        .Add<ActionGetVariable>()
        .Push({V::Index(event), V::Index(mcl::kListener)})
        .Add<ActionGetVariable>();
    s.Push({V::Index(mcl::kOnLoadStart)}).Add<ActionGetMember>().Add<ActionSetMember>();
  }
  // A held target stops once its first frame has run its scripts, which onLoadInit follows: a
  // clip stopped before that frame has run never runs it.
  // loadListener.onLoadInit = function () { ...; ptgt.stop(); };
  if (targetHeld_) {
    s.Push({V::Index(mcl::kListener)}).Add<ActionGetVariable>().Push({V::Index(mcl::kOnLoadInit)});
    hide(true);
    s.Add<ActionSetMember>();
  }
  // mcLoader.loadClip(url, ptgt);
  s.Push({V::Index(mcl::kTarget)})
      .Add<ActionGetVariable>()
      .Push({V::Index(mcl::kUrl), V::Int(2), V::Index(mcl::kLoader)})
      .Add<ActionGetVariable>();
  s.Push({V::Index(mcl::kLoadClip)}).Add<ActionCallMethod>().Add<ActionPop>();
  if (project_.GetLockRoot()) {
    s.Push({V::Index(mcl::kTarget)}).Add<ActionGetVariable>();
    s.Push({V::Inline(L"_lockroot"), V::Bool(true)}).Add<ActionSetMember>();
  }
  s.Land(end);
  return true;
}

// At "loaderdone" the target shows, and a held target plays on: the movie-clip loader's events
// no longer reach it, the loader's frame event has gone with the loader.
// Met again (the target's script sent the main timeline back), it leaves the target as it is.
std::unique_ptr<DoActionTag> LoaderScriptStep::BuildHandOverActions() const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  AddHandOver(s);
  return actions;
}

// The main timeline's last frame, after "loaderdone", which stops it. A target's script may send
// the main timeline there, or past "loaderdone" to the frame after, before the watcher has taken
// it through "loaderdone" (`_level0.gotoAndStop(_level0._totalframes)`, `_level0.nextFrame()`
// on every frame): a goto runs the script of the frame it lands on only, and the loader and the
// watcher are gone with the frames it passed over, so the target is handed over there.
std::unique_ptr<DoActionTag> LoaderScriptStep::BuildLastFrameActions() const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  AddHandOver(s);
  s.Add<ActionStop>();
  return actions;
}

void LoaderScriptStep::AddHandOver(ScriptWriter& s) const {
  ScriptWriter::Label handedOver;
  s.Push({V::Inline(kMergedTargetStarted)}).Add<ActionGetVariable>().If(handedOver);
  AddHiddenFlag(s, kMergedTargetStarted);
  // A loader that a target's script moved out of the depth this frame removes it from goes too,
  // hidden, and removed where a script may remove it: ldr._visible = false; ldr.removeMovieClip();
  s.Push({V::Inline(L"ldr")}).Add<ActionGetVariable>();
  s.Push({V::Inline(L"_visible"), V::Bool(false)}).Add<ActionSetMember>();
  s.Push({V::Int(0), V::Inline(L"ldr")}).Add<ActionGetVariable>();
  s.Push({V::Inline(L"removeMovieClip")}).Add<ActionCallMethod>().Add<ActionPop>();
  if (project_.GetTargetType() == kTargetExternal7) {
    // mcLoader.removeListener(loadListener);
    s.Push({V::Inline(L"loadListener")}).Add<ActionGetVariable>();
    s.Push({V::Int(1), V::Inline(L"mcLoader")}).Add<ActionGetVariable>();
    s.Push({V::Inline(L"removeListener")}).Add<ActionCallMethod>().Add<ActionPop>();
  }
  // ptgt._visible = true;
  s.Push({V::Inline(L"ptgt")}).Add<ActionGetVariable>();
  s.Push({V::Inline(L"_visible"), V::Bool(true)}).Add<ActionSetMember>();
  // ptgt.play();
  if (targetHeld_) {
    s.Push({V::Int(0), V::Inline(L"ptgt")}).Add<ActionGetVariable>();
    s.Push({V::Inline(L"play")}).Add<ActionCallMethod>().Add<ActionPop>();
  }
  s.Land(handedOver);
}

std::unique_ptr<DoActionTag> LoaderScriptStep::BuildMergedStartActions() const {
  auto actions = std::make_unique<DoActionTag>();
  ScriptWriter s(*actions, nullptr);
  AddHiddenFlag(s, kMergedTargetStarted);
  return actions;
}
