// The engine calls onUpdate and onFixedStep only on behaviours whose class
// has them, in the order the behaviours became live, as for every behaviour.

#include <string>

#include "support/EngineFixture.h"

namespace enginetest::framehookstest {
using namespace testsupport;
namespace {

using platform::Behaviour;
using platform::Scene;
using platform::SceneObject;

// Writes "name.hook" into a trace for the hooks it has.
class Noting : public Behaviour {
 public:
  Noting(Trace& trace, std::string name) : trace_(trace), name_(std::move(name)) {}
  void onStart() override { note("onStart"); }

 protected:
  void note(const char* hook) { trace_.push_back(name_ + "." + hook); }

 private:
  Trace& trace_;
  std::string name_;
};

class StartsOnly : public Noting {
  OFFROAD_CLASS(StartsOnly)

 public:
  using Noting::Noting;
};

class Updates : public Noting {
  OFFROAD_CLASS(Updates)

 public:
  using Noting::Noting;
  void onUpdate() override { note("onUpdate"); }
};

class Steps : public Noting {
  OFFROAD_CLASS(Steps)

 public:
  using Noting::Noting;
  void onFixedStep() override { note("onFixedStep"); }
};

// Its hooks are private: they count as declared.
class HiddenHooks : public Noting {
  OFFROAD_CLASS(HiddenHooks)

 public:
  using Noting::Noting;

 private:
  void onUpdate() override { note("onUpdate"); }
  void onFixedStep() override { note("onFixedStep"); }
};

// Derived from a class without onFixedStep and declaring no class of its
// own: it counts as having both hooks, so its own onFixedStep runs.
class StepsUnnamed : public Updates {
 public:
  using Updates::Updates;
  void onFixedStep() override { note("onFixedStep"); }
};

static_assert(!platform::frameHooksOf<StartsOnly>().update && !platform::frameHooksOf<StartsOnly>().fixedStep);
static_assert(platform::frameHooksOf<Updates>().update && !platform::frameHooksOf<Updates>().fixedStep);
static_assert(!platform::frameHooksOf<Steps>().update && platform::frameHooksOf<Steps>().fixedStep);

class FrameHooksTest : public EngineFixture {
 protected:
  FrameHooksTest() { frameDt = 0.02f; }  // one fixed step a frame
};

TEST_F(FrameHooksTest, OnlyBehavioursWithAHookAreCalledForItInTheOrderTheyBecameLive) {
  Updates* first = nullptr;
  loadNow("Level", [&](Scene& s) {
    SceneObject& a = s.create("A");
    first = &a.add<Updates>(trace, "a");
    a.add<StartsOnly>(trace, "quiet");
    s.create("B").add<Steps>(trace, "b");
    s.create("C").add<HiddenHooks>(trace, "c");
    s.create("D").add<StepsUnnamed>(trace, "d");
  });
  EXPECT_EQ(engine.updatingCount(), 3u);       // a, c, d
  EXPECT_EQ(engine.fixedSteppingCount(), 3u);  // b, c, d
  frame();
  EXPECT_EQ(trace, (Trace{"a.onStart", "quiet.onStart", "b.onStart", "c.onStart", "d.onStart", "b.onFixedStep",
                          "c.onFixedStep", "d.onFixedStep", "a.onUpdate", "c.onUpdate", "d.onUpdate"}));

  // Switched off and on again, the first one is live after the others and
  // runs after them; off, it is out of the list.
  first->setEnabled(false);
  EXPECT_EQ(engine.updatingCount(), 2u);
  first->setEnabled(true);
  trace.clear();
  frame();
  EXPECT_EQ(trace,
            (Trace{"b.onFixedStep", "c.onFixedStep", "d.onFixedStep", "c.onUpdate", "d.onUpdate", "a.onUpdate"}));
  EXPECT_EQ(engine.updatingCount(), 3u);
}

// One that switches off a later one in its update: the later one is skipped
// in that frame; one it switches on waits for the next frame.
TEST_F(FrameHooksTest, ChangesDuringTheUpdatesTakeEffectAsForEveryBehaviour) {
  Recorder* a = nullptr;
  Recorder* b = nullptr;
  Updates* c = nullptr;
  loadNow("Level", [&](Scene& s) {
    a = &record(s.create("A"), "a");
    b = &record(s.create("B"), "b");
    c = &s.create("C").add<Updates>(trace, "c");
    c->setEnabled(false);
  });
  frame();
  a->on("onUpdate", [&](Recorder&) {
    b->setEnabled(false);
    c->setEnabled(true);
  });
  trace.clear();
  frame();
  EXPECT_EQ(without(trace, ".onFixedStep"), (Trace{"a.onUpdate", "b.onDisable"}));
  trace.clear();
  frame();
  EXPECT_EQ(without(trace, ".onFixedStep"), (Trace{"c.onStart", "a.onUpdate", "c.onUpdate"}));
}

}  // namespace
}  // namespace enginetest::framehookstest
