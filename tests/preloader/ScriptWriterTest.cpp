// The script writer's labels: branches bound forward and backward, across writers over one
// list, and the offsets they give as the written bytes carry them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preloader/ScriptWriter.h"
#include "swf/DoActionTag.h"
#include "tests/preloader/ScriptNotation.h"

namespace {

using V = ScriptValue;

std::string Text(DoActionTag& list) {
  std::vector<scriptnotation::Action> actions;
  std::string error;
  EXPECT_TRUE(scriptnotation::Decoder(scriptnotation::Bytes(list)).Run(actions, error)) << error;
  return scriptnotation::Join(actions);
}

TEST(ScriptWriterTest, LabelsGiveTheBytesBetweenBranchAndLanding) {
  DoActionTag list;
  ScriptWriter s(list, nullptr);
  ScriptWriter::Label loop, done, other;
  s.Push({V::Int(1)}).Land(loop);  // the loop's head, bound before its Jump
  s.Add<ActionPlay>().If(done).Add<ActionStop>();
  s.If(other).Jump(loop);  // back over Jump, If, Stop, If and Play
  s.Land(done).Land(other).Add<ActionNextFrame>();
  EXPECT_EQ(Text(list), "Push [int 1]; Play; If +11; Stop; If +5; Jump -17; NextFrame");
  EXPECT_TRUE(done.Fits());
}

TEST(ScriptWriterTest, UnnamedBranchesLandInnermostFirst) {
  DoActionTag list;
  ScriptWriter s(list, nullptr);
  s.If().Add<ActionPlay>().If().Add<ActionStop>().End().Add<ActionNextFrame>().End();
  // An End with nothing open does nothing.
  s.End().Add<ActionPlay>();
  EXPECT_EQ(Text(list), "If +8; Play; If +1; Stop; NextFrame; Play");
}

TEST(ScriptWriterTest, ALabelPassesFromOneWriterToAnother) {
  DoActionTag list;
  ScriptWriter::Label past;
  {
    ScriptWriter first(list, nullptr);
    first.Jump(past);
  }
  ScriptWriter second(list, nullptr);
  second.Add<ActionStop>().Land(past).Add<ActionPlay>();
  EXPECT_EQ(Text(list), "Jump +1; Stop; Play");
}

TEST(ScriptWriterTest, ALabelTooFarForTheFieldIsTold) {
  DoActionTag list;
  ScriptWriter s(list, nullptr);
  ScriptWriter::Label far;
  s.If(far);
  for (int i = 0; i < 7000; ++i) s.Push({V::Int(i)});  // 8 bytes each
  s.Land(far);
  EXPECT_FALSE(far.Fits());
}

TEST(ScriptWriterTest, PoolReferencesFollowThePoolTheScriptOpensWith) {
  DoActionTag list;
  ScriptWriter s(list, nullptr);
  s.Pool({L"", L"maxw"}).Push({V::Ref(L"maxw"), V::Ref(L""), V::Flt(7.0f)}).Push({V::Ref(L"new")});
  // A text the pool lacks is added to it.
  EXPECT_EQ(Text(list), "ConstantPool [\"\", \"maxw\", \"new\"]; Push [\"maxw\", \"\", flt 7]; Push [\"new\"]");
}

}  // namespace
