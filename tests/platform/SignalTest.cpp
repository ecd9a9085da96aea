/*
 * Exercises Signal<int> and BoundCallback: slots are called once each in connection order, and
 * Emit reports whether any slot ran. The tests also cover what Emit does when a slot re-emits,
 * disconnects all slots, connects another slot or destroys the signal mid-emit. Plain-function
 * slots record through the global g_log, which the fixture points at its own log for the length of
 * each test. Member slots record through the log pointer they carry.
 */
#include "platform/Signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A plain function cannot carry state, so PlainSlot writes here; the pointer is set only between
// SetUp and TearDown.
std::vector<std::string>* g_log = nullptr;

void PlainSlot(int value) { g_log->push_back("plain " + std::to_string(value)); }

struct Recorder {
  std::string name;
  std::vector<std::string>* log;
  void OnValue(int value) { log->push_back(name + " " + std::to_string(value)); }
  // The const member lets a test bind a slot through a const object pointer.
  void OnValueConst(int value) const { log->push_back(name + " const " + std::to_string(value)); }
};

class SignalTest : public testing::Test {
 protected:
  void SetUp() override { g_log = &log; }
  void TearDown() override { g_log = nullptr; }
  std::vector<std::string> log;
};

TEST_F(SignalTest, EmitWithoutSlotsCallsNothing) {
  Signal<int> s;
  EXPECT_FALSE(s.Emit(1));
  // A null function pointer is not stored, so the count stays zero and Emit still reports that
  // nothing ran.
  s.Connect(static_cast<void (*)(int)>(nullptr));  // ignored
  EXPECT_EQ(s.ConnectedCount(), 0u);
  EXPECT_FALSE(s.Emit(1));
}

TEST_F(SignalTest, SlotsAreCalledOnceEachInConnectionOrder) {
  Signal<int> s;
  Recorder a{"a", &log};
  Recorder b{"b", &log};
  s.Connect(&b, &Recorder::OnValue);
  s.Connect(&PlainSlot);
  s.Connect(&a, &Recorder::OnValue);
  // The callback built from a const pointer is passed in whole, and it joins the same ordered list
  // as the other slots.
  s.Connect(MakeMemberCallback(static_cast<const Recorder*>(&a), &Recorder::OnValueConst));
  EXPECT_TRUE(s.Emit(7));
  // The order follows the Connect calls, not whether a slot is a member or a plain function.
  EXPECT_EQ(log, (std::vector<std::string>{"b 7", "plain 7", "a 7", "a const 7"}));
  log.clear();
  EXPECT_TRUE(s.Emit(8));
  EXPECT_EQ(log, (std::vector<std::string>{"b 8", "plain 8", "a 8", "a const 8"}));
}

TEST_F(SignalTest, DisabledAndDisconnectedSignalsCallNothing) {
  Signal<int> s;
  s.Connect(&PlainSlot);
  s.SetEnabled(false);
  EXPECT_FALSE(s.Emit(1));
  s.SetEnabled(true);
  EXPECT_TRUE(s.Emit(2));
  s.DisconnectAll();
  EXPECT_FALSE(s.Emit(3));
  // Only the emit made while enabled and connected reached the slot.
  EXPECT_EQ(log, (std::vector<std::string>{"plain 2"}));
}

// A slot object that does something to its own signal while the signal is emitting.
struct Meddler {
  enum class Action { kEmitAgain, kDisconnectAll, kDestroySignal, kConnectAnother };
  Action action;
  Signal<int>* signal;
  // Used only by kDestroySignal, whose reset destroys the signal from inside its own Emit.
  std::unique_ptr<Signal<int>>* owner = nullptr;  // for kDestroySignal
  std::vector<std::string>* log;
  // Starts true so that the later EXPECT_FALSE proves the nested Emit ran and returned false.
  bool nestedResult = true;
  void OnValue(int value) {
    log->push_back("meddler " + std::to_string(value));
    switch (action) {
      // The +100 makes any nested call show up in the log as 101; the expected log has no such
      // entry.
      case Action::kEmitAgain: nestedResult = signal->Emit(value + 100); break;
      case Action::kDisconnectAll: signal->DisconnectAll(); break;
      case Action::kDestroySignal: owner->reset(); break;
      case Action::kConnectAnother: signal->Connect(&PlainSlot); break;
    }
  }
};

TEST_F(SignalTest, NestedEmitCallsNothingAndTheOuterEmitGoesOn) {
  Signal<int> s;
  Meddler m{Meddler::Action::kEmitAgain, &s, nullptr, &log};
  s.Connect(&m, &Meddler::OnValue);
  s.Connect(&PlainSlot);
  EXPECT_TRUE(s.Emit(1));
  // The nested Emit called no slot, yet the outer Emit still went on to PlainSlot and returned
  // true.
  EXPECT_FALSE(m.nestedResult);
  EXPECT_EQ(log, (std::vector<std::string>{"meddler 1", "plain 1"}));
  EXPECT_FALSE(s.IsEmitting());
}

TEST_F(SignalTest, DisconnectAllDuringEmitStopsTheRestSafely) {
  Signal<int> s;
  Recorder before{"before", &log};
  Recorder after{"after", &log};
  Meddler m{Meddler::Action::kDisconnectAll, &s, nullptr, &log};
  s.Connect(&before, &Recorder::OnValue);
  s.Connect(&m, &Meddler::OnValue);
  s.Connect(&after, &Recorder::OnValue);
  EXPECT_TRUE(s.Emit(1));
  // The slot after the meddler is never reached, but Emit returns true because earlier slots ran.
  EXPECT_EQ(log, (std::vector<std::string>{"before 1", "meddler 1"}));
  EXPECT_EQ(s.ConnectedCount(), 0u);
  EXPECT_FALSE(s.Emit(2));
  s.Connect(&after, &Recorder::OnValue);  // the signal stays usable
  EXPECT_TRUE(s.Emit(3));
  EXPECT_EQ(log.back(), "after 3");
}

TEST_F(SignalTest, DestroyingTheSignalDuringEmitIsSafe) {
  // The sanitizer build turns any use of the freed signal or slot into a failure.
  auto owner = std::make_unique<Signal<int>>();
  Recorder after{"after", &log};
  // The meddler gets both the raw signal and the owning pointer, so it can destroy the signal it
  // is being called from.
  Meddler m{Meddler::Action::kDestroySignal, owner.get(), &owner, &log};
  owner->Connect(&PlainSlot);
  owner->Connect(&m, &Meddler::OnValue);
  owner->Connect(&after, &Recorder::OnValue);
  EXPECT_TRUE(owner->Emit(5));
  EXPECT_EQ(owner, nullptr);
  // The slot after the meddler is not called once the signal is gone.
  EXPECT_EQ(log, (std::vector<std::string>{"plain 5", "meddler 5"}));
}

TEST_F(SignalTest, SlotsConnectedDuringEmitWaitForTheNextEmit) {
  Signal<int> s;
  Meddler m{Meddler::Action::kConnectAnother, &s, nullptr, &log};
  s.Connect(&m, &Meddler::OnValue);
  EXPECT_TRUE(s.Emit(1));
  // PlainSlot, connected during the first emit, joins only from the second.
  EXPECT_EQ(log, (std::vector<std::string>{"meddler 1"}));
  log.clear();
  EXPECT_TRUE(s.Emit(2));
  EXPECT_EQ(log, (std::vector<std::string>{"meddler 2", "plain 2"}));
}

TEST(BoundCallback, InvokesAPlainFunctionOrAMember) {
  std::vector<std::string> log;
  Recorder r{"r", &log};
  auto member = MakeMemberCallback(&r, &Recorder::OnValue);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->GetObject(), &r);
  member->Invoke(4);
  EXPECT_EQ(log, (std::vector<std::string>{"r 4"}));
  // A null object yields no callback at all.
  EXPECT_EQ(MakeMemberCallback(static_cast<Recorder*>(nullptr), &Recorder::OnValue), nullptr);

  BoundCallback<int> tooBig;
  // One byte more than kMaxMemberBytes, so Set must refuse it and leave the callback empty.
  unsigned char bytes[BoundCallback<int>::kMaxMemberBytes + 1] = {};
  EXPECT_FALSE(tooBig.Set(nullptr, bytes, sizeof bytes));
  tooBig.Invoke(1);  // an empty slot does nothing
}

}  // namespace
