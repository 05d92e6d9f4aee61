// The engine's lifecycle, frame order, scene loads, survivors, finds, handles,
// hook failures and the frame clock.

#include <stdexcept>

#include "platform/Routine.h"
#include "support/EngineFixture.h"

namespace enginetest::engine {
using namespace testsupport;
namespace {

using platform::Engine;
using platform::Handle;
using platform::Key;
using platform::Routine;
using platform::Scene;
using platform::SceneObject;

// Writes the physics phase into the trace.
class TracePhysics : public platform::PhysicsStepper {
 public:
  explicit TracePhysics(Trace& trace) : trace_(trace) {}
  // A wrong step length gets its own entry instead of an assertion, so each test that compares
  // whole traces also checks that the engine passes exactly 0.02f.
  void step(float dt) override { trace_.push_back(dt == 0.02f ? "physics.step" : "physics.step(wrong dt)"); }
  void dispatchContacts() override {
    trace_.push_back("physics.contacts");
    // The hook is called directly, so an exception from the target's action leaves through
    // dispatchContacts into the engine. The "trigger boom" failure test depends on that.
    if (contactTarget) contactTarget->onTriggerBegin(platform::ContactInfo{});
  }
  Recorder* contactTarget = nullptr;  // gets a trigger contact every step

 private:
  Trace& trace_;
};

// Both methods write their entry before they throw, so a trace shows that the call was made even
// when it failed. One flag switches both failures, so setting it before a scene load makes
// readying that scene fail as well.
class TraceRenderer : public platform::FrameRenderer {
 public:
  explicit TraceRenderer(Trace& trace) : trace_(trace) {}
  void render() override {
    trace_.push_back("render");
    if (fail) throw std::runtime_error("renderer boom");
  }
  void sceneStarted() override {
    trace_.push_back("renderer.sceneStarted");
    if (fail) throw std::runtime_error("readying boom");
  }
  bool fail = false;

 private:
  Trace& trace_;
};

// Reads the key state at the moment the input phase runs, which shows whether events posted before
// the frame have been applied by then. A press counts for one frame: with no release posted, the
// next frame's entry is plain "input" again.
class TraceInputPhase : public platform::InputPhaseHandler {
 public:
  TraceInputPhase(Trace& trace, Engine& engine) : trace_(trace), engine_(engine) {}
  void process() override {
    // The posted events are already this frame's state.
    trace_.push_back(engine_.input().keyDown(Key::Space) ? "input:space" : "input");
    if (fail) throw std::runtime_error("input boom");
  }
  bool fail = false;

 private:
  Trace& trace_;
  Engine& engine_;
};

// The three tracing backends, installed into the engine for as long as they live.
struct TracedBackends {
  // The engine is given the addresses of the members, so this object has to stay where it is while
  // frames run; a copy or a move would leave the engine calling the old one.
  TracedBackends(Trace& trace, Engine& engine) : physics(trace), renderer(trace), inputPhase(trace, engine) {
    engine.setPhysics(&physics);
    engine.setRenderer(&renderer);
    engine.setInputPhaseHandler(&inputPhase);
  }
  TracePhysics physics;
  TraceRenderer renderer;
  TraceInputPhase inputPhase;
};

// The part before the first co_await runs inside startRoutine, so "next.begin" directly follows
// the hook that started it. The coroutine keeps only the reference, not the Recorder, so the
// Recorder has to live until the last resume.
Routine noteNextFrame(Recorder& r) {
  r.note("next.begin");
  co_await platform::nextFrame();
  r.note("next.resumed");
}

// Started during a frame, the first wait ends in that same frame, after render; the second one
// ends at the same point of the following frame.
Routine noteEndOfFrames(Recorder& r) {
  r.note("end.begin");
  co_await platform::endOfFrame();
  r.note("end.1");
  co_await platform::endOfFrame();
  r.note("end.2");
}

// Waiting first moves the throw out of startRoutine and into the engine's own resume, which is the
// path the failure test needs to reach.
Routine throwAfterAFrame() {
  co_await platform::nextFrame();
  throw std::runtime_error("boom in routine");
}

// Has no end of its own, so the number of "tick" entries tells in how many frames the engine
// resumed it.
Routine noteEveryFrame(Recorder& r) {
  for (;;) {
    co_await platform::nextFrame();
    r.note("tick");
  }
}

// ---------------------------------------------------------------- lifecycle

using LifecycleTest = EngineFixture;

TEST_F(LifecycleTest, SceneStartCreatesAndEnablesInHierarchyOrderThenStartsBeforeTheFirstUpdate) {
  // The builder runs inside loadNow, so pointers it fills in, like this one, can be used as soon
  // as loadNow returns.
  Recorder* a2 = nullptr;
  loadNow("Level", [&](Scene& s) {
    SceneObject& a = s.create("A");
    record(a, "A1");
    a2 = &record(a, "A2");
    a2->setEnabled(false);
    record(a.createChild("C"), "C1");
    SceneObject& b = s.create("B");
    // Switched off before anything is added, and this covers the child E as well: neither B1 nor
    // E1 gets a hook until B is turned on.
    b.setActive(false);
    record(b, "B1");
    record(b.createChild("E"), "E1");
    record(s.create("D"), "D1");
  });
  // A disabled behaviour is created with its object; one under an inactive object is not.
  EXPECT_EQ(trace, (Trace{"A1.onCreate", "A1.onEnable", "A2.onCreate", "C1.onCreate", "C1.onEnable", "D1.onCreate",
                          "D1.onEnable"}));

  trace.clear();
  // A frame of 1/60 s is shorter than the 0.02 s step, so this first one has no onFixedStep. The
  // second brings the total to about 0.033 s and gets one, which is why later comparisons filter
  // that hook out.
  engine.frame(1.0f / 60);
  EXPECT_EQ(trace, (Trace{"A1.onStart", "C1.onStart", "D1.onStart", "A1.onUpdate", "C1.onUpdate", "D1.onUpdate"}));

  trace.clear();
  // Activation delivers create and enable to the whole subtree before setActive returns, with no
  // frame needed. The lookup works because findObjects also returns inactive objects.
  engine.findObjects("B").at(0)->setActive(true);
  EXPECT_EQ(trace, (Trace{"B1.onCreate", "B1.onEnable", "E1.onCreate", "E1.onEnable"}));

  trace.clear();
  engine.frame(1.0f / 60);
  // Updates follow the order in which behaviours were enabled, not the hierarchy: B stands before
  // D in the scene, yet B1 and E1 update after D1 because they joined later.
  EXPECT_EQ(without(trace, ".onFixedStep"), (Trace{"B1.onStart", "E1.onStart", "A1.onUpdate", "C1.onUpdate",
                                                   "D1.onUpdate", "B1.onUpdate", "E1.onUpdate"}));

  // Enabling the disabled one: onEnable now (no second onCreate), onStart next frame.
  trace.clear();
  a2->setEnabled(true);
  EXPECT_EQ(trace, (Trace{"A2.onEnable"}));
  trace.clear();
  engine.frame(1.0f / 60);
  EXPECT_EQ(without(hooksOf(trace, "A2"), ".onFixedStep"), (Trace{"A2.onStart", "A2.onUpdate"}));
  // The late start comes ahead of everything else in the frame, including the fixed steps of
  // behaviours that were already running.
  EXPECT_EQ(trace.front(), "A2.onStart");

  // Added to a running, active object: created and enabled at once, started next frame.
  trace.clear();
  record(*engine.findObjects("D").at(0), "D2");
  EXPECT_EQ(trace, (Trace{"D2.onCreate", "D2.onEnable"}));
  trace.clear();
  engine.frame(1.0f / 60);
  EXPECT_EQ(trace.front(), "D2.onStart");
  EXPECT_EQ(countOf(trace, "D2.onUpdate"), 1);
}

TEST_F(LifecycleTest, BehaviourEnabledMidFrameStartsInTheNextFrameBeforeItsFirstStep) {
  struct Case {
    const char* enabledIn;
    float dt;
    Trace frame1;
    Trace frame2;
  };
  // Both lengths are whole multiples of 0.02 s, so the frames hold exactly one and two fixed
  // steps. Y is created after X and would come later in the same pass, so its absence from frame1
  // shows that a pass does not pick up behaviours enabled while it runs.
  const Case cases[] = {
      {"onUpdate",
       0.02f,
       {"X.onStart", "X.onFixedStep", "X.onUpdate", "Y.onEnable"},
       {"Y.onStart", "X.onFixedStep", "Y.onFixedStep", "X.onUpdate", "Y.onUpdate"}},
      // Two fixed steps in the frame: the one enabled in the first gets neither
      // the second step nor the update of that frame.
      {"onFixedStep",
       0.04f,
       {"X.onStart", "X.onFixedStep", "Y.onEnable", "X.onFixedStep", "X.onUpdate"},
       {"Y.onStart", "X.onFixedStep", "Y.onFixedStep", "X.onFixedStep", "Y.onFixedStep", "X.onUpdate", "Y.onUpdate"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enabledIn);
    trace.clear();
    Recorder* y = nullptr;
    loadNow(std::string("Level-") + c.enabledIn, [&](Scene& s) {
      Recorder& x = record(s.create("X"), "X");
      y = &record(s.create("Y"), "Y");
      y->setEnabled(false);
      // In the onFixedStep case this runs again at each later step. Enabling what is already
      // enabled delivers nothing, so Y.onEnable appears only once.
      x.on(c.enabledIn, [&](Recorder&) { y->setEnabled(true); });
    });
    // Drops the load's own hooks, which from the second case on include the teardown of the
    // previous case's scene.
    trace.clear();
    engine.frame(c.dt);
    EXPECT_EQ(trace, c.frame1);
    trace.clear();
    engine.frame(c.dt);
    EXPECT_EQ(trace, c.frame2);
  }
}

TEST_F(LifecycleTest, TurningOffAndOnDisablesAndReEnablesWithoutASecondCreateOrStart) {
  struct Case {
    const char* how;
    std::function<void(SceneObject& parent, Recorder& r, bool on)> set;
  };
  // Three switches, one expected result: the hooks follow the combined state of behaviour, object
  // and parents, whichever of them changed.
  const Case cases[] = {
      {"object setActive", [](SceneObject&, Recorder& r, bool on) { r.object().setActive(on); }},
      {"parent setActive", [](SceneObject& parent, Recorder&, bool on) { parent.setActive(on); }},
      {"behaviour setEnabled", [](SceneObject&, Recorder& r, bool on) { r.setEnabled(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Recorder* r = nullptr;
    SceneObject* parent = nullptr;
    loadNow(std::string("Level-") + c.how, [&](Scene& s) {
      parent = &s.create("Parent");
      r = &record(parent->createChild("Child"), "R");
    });
    // Uses up onStart before the switching begins, so that a second onStart after turning back on
    // would stand out in the trace.
    engine.frame(1.0f / 60);
    trace.clear();

    c.set(*parent, *r, false);
    EXPECT_EQ(trace, Trace{"R.onDisable"});
    EXPECT_FALSE(r->isActiveAndEnabled());
    simulate(0.1);
    EXPECT_EQ(trace, Trace{"R.onDisable"}) << "no step or update while off";

    trace.clear();
    c.set(*parent, *r, true);
    EXPECT_EQ(trace, Trace{"R.onEnable"});
    EXPECT_TRUE(r->isActiveAndEnabled());
    // The trace is not cleared after the onEnable check, so the comparison below covers the way
    // back as a whole: enable, then update, with no create or start between them.
    engine.frame(1.0f / 60);
    EXPECT_EQ(without(trace, ".onFixedStep"), (Trace{"R.onEnable", "R.onUpdate"}));
  }
}

TEST_F(LifecycleTest, OffBeforeItsFirstFrameStartsOnlyWhenBackOn) {
  Recorder* r = nullptr;
  loadNow("Level", [&](Scene& s) { r = &record(s.create("R"), "R"); });
  // No frame has run yet, so onStart is still owed. It must neither be delivered while the object
  // is off nor be forgotten: once back on, two frames give one onStart and two updates.
  r->object().setActive(false);
  simulate(0.1);
  r->object().setActive(true);
  trace.clear();
  engine.frame(1.0f / 60);
  engine.frame(1.0f / 60);
  EXPECT_EQ(without(trace, ".onFixedStep"), (Trace{"R.onStart", "R.onUpdate", "R.onUpdate"}));
}

// ---------------------------------------------------------------- frame order

TEST_F(EngineFixture, FrameRunsItsPhasesInOrderAndLoadsTheRequestedSceneLast) {
  // Installed before the load so that physics, renderer and input entries fall into the same trace
  // as the hooks, and one comparison fixes the order of all of them.
  TracedBackends backends(trace, engine);
  engine.registerScene("Second", [&](Scene& s) { record(s.create("S"), "S"); });
  loadNow("First", [&](Scene& s) {
    SceneObject& main = s.create("Main");
    record(main, "M")
        .on("onStart",
            [](Recorder& m) {
              m.startRoutine(noteNextFrame(m));
              m.startRoutine(noteEndOfFrames(m));
              // A delay of 0 does not mean at once: the call waits for the delayed-call phase of
              // the same frame, after all updates and before render.
              m.invoke("Ping", 0);
              m.invoke("Pong", 0.01);  // due in frame 2, with the routine
            })
        .on("onUpdate", [](Recorder& m) {
          // Both requests are made in the middle of frame 2's updates. The entries of O and D
          // after "M.asked" show that destroy and loadScene only take note, and that the frame
          // finishes with the old scene intact.
          if (m.time().frameCount != 2) return;
          m.engine().destroy(*m.engine().findObjects("Doomed").at(0));
          m.engine().loadScene("Second");
          m.note("asked");
        });
    record(main.createChild("Other"), "O");
    record(s.create("Doomed"), "D");
  });
  engine.input().postKey(Key::Space, true);
  trace.clear();

  engine.frame(0.04f);  // two fixed steps
  // One fixed step in full: every behaviour's hook first, then the physics step, then its
  // contacts. With two steps in a frame the whole group repeats, rather than each part running
  // twice in a row.
  const Trace fixedStep = {"M.onFixedStep", "O.onFixedStep", "D.onFixedStep", "physics.step", "physics.contacts"};
  Trace frame1 = {"input:space", "M.onStart", "M.next.begin", "M.end.begin", "O.onStart", "D.onStart"};
  frame1.insert(frame1.end(), fixedStep.begin(), fixedStep.end());
  frame1.insert(frame1.end(), fixedStep.begin(), fixedStep.end());
  // The routine waiting for the next frame is absent here, while the one waiting for the end of
  // the frame has already resumed, after render.
  frame1.insert(frame1.end(), {"M.onUpdate", "O.onUpdate", "D.onUpdate", "M.Ping", "render", "M.end.1"});
  EXPECT_EQ(trace, frame1);

  trace.clear();
  engine.frame(0.02f);  // one fixed step
  Trace frame2 = {"input"};
  frame2.insert(frame2.end(), fixedStep.begin(), fixedStep.end());
  // The tail of the frame in order: delayed calls, resumed routines, render, end-of-frame
  // routines, requested destroys, then the old scene's teardown and the new scene's creation. D
  // goes before M because it was destroyed by request, not by the load. S gets no onStart until
  // the next frame.
  frame2.insert(frame2.end(), {"M.onUpdate", "M.asked", "O.onUpdate", "D.onUpdate", "M.Pong", "M.next.resumed",
                               "render", "M.end.2", "D.onDisable", "D.onDestroy", "M.onDisable", "M.onDestroy",
                               "O.onDisable", "O.onDestroy", "S.onCreate", "S.onEnable", "renderer.sceneStarted"});
  EXPECT_EQ(trace, frame2);
  EXPECT_EQ(engine.sceneName(), "Second");

  trace.clear();
  engine.frame(0.01f);  // no fixed step
  EXPECT_EQ(trace, (Trace{"input", "S.onStart", "S.onUpdate", "render"}));
}

// ---------------------------------------------------------------- scene loads

using SceneLoadTest = EngineFixture;

TEST_F(SceneLoadTest, UnknownSceneIsLoggedAndTheCurrentOneStays) {
  loadNow("First", [&](Scene& s) {
    // Asks again in each update, so every frame ends with a failed load. The three updates counted
    // below show that such a failure neither stops the frames nor tears down the running scene.
    record(s.create("R"), "R").on("onUpdate", [](Recorder& r) { r.engine().loadScene("Nowhere"); });
  });
  // Asked for outside a frame, the failure is known at once and comes back as false, and it is the
  // first error logged.
  EXPECT_FALSE(engine.loadSceneNow("Nowhere either"));
  simulate(0.05);
  EXPECT_EQ(engine.sceneName(), "First");
  EXPECT_EQ(countOf(trace, "R.onUpdate"), 3);
  EXPECT_EQ(countOf(trace, "R.onDisable"), 0);
  ASSERT_FALSE(errors().empty());
  EXPECT_NE(errors().front().find("Nowhere either"), std::string::npos);
  EXPECT_NE(errors().back().find("Nowhere"), std::string::npos);
}

TEST_F(SceneLoadTest, OldSceneBehavioursGetDisableThenDestroyBeforeTheNewSceneStarts) {
  engine.registerScene("Next", [&](Scene& s) { record(s.create("N"), "N"); });
  loadNow("Old", [&](Scene& s) {
    SceneObject& a = s.create("A");
    // Spawning from a teardown hook: the spawned object ends with the scene too.
    record(a, "A1").on("onDisable", [this](Recorder& r) { record(r.object().scene().create("Spawned"), "P"); });
    // Disabled only after being added, yet still under an active object, so A2 is created and
    // later owes an onDestroy. It was never enabled, so it gets no onDisable.
    record(a, "A2").setEnabled(false);
    SceneObject& hidden = a.createChild("Hidden");
    hidden.setActive(false);
    record(hidden, "I1");
    record(s.create("B"), "B1");
  });
  engine.frame(1.0f / 60);
  trace.clear();
  // Outside a frame the whole exchange, old teardown and new creation, is finished when this
  // returns, so the trace can be read without running a frame.
  ASSERT_TRUE(engine.loadSceneNow("Next"));

  EXPECT_EQ(hooksOf(trace, "A1"), (Trace{"A1.onDisable", "A1.onDestroy"}));
  EXPECT_EQ(hooksOf(trace, "A2"), Trace{"A2.onDestroy"}) << "created while disabled, never enabled";
  EXPECT_EQ(hooksOf(trace, "I1"), Trace{}) << "never created";
  EXPECT_EQ(hooksOf(trace, "B1"), (Trace{"B1.onDisable", "B1.onDestroy"}));
  // P goes through a short life inside the teardown: created and enabled at once, then ended with
  // the rest of its scene. It has no onStart because no frame began in between.
  EXPECT_EQ(hooksOf(trace, "P"), (Trace{"P.onCreate", "P.onEnable", "P.onDisable", "P.onDestroy"}));
  EXPECT_EQ(hooksOf(trace, "N"), (Trace{"N.onCreate", "N.onEnable"}));
  // N's two entries must be the last two, so the distance from N.onCreate to the end is 2. A late
  // hook from the old scene would make it larger.
  EXPECT_EQ(trace.end() - std::find(trace.begin(), trace.end(), "N.onCreate"), 2) << "the new scene comes last";
  EXPECT_TRUE(engine.findObjects("Spawned").empty());

  trace.clear();
  simulate(0.05);
  EXPECT_EQ(without(trace, ".onFixedStep"), (Trace{"N.onStart", "N.onUpdate", "N.onUpdate", "N.onUpdate"}));
}

// ---------------------------------------------------------------- survivors

using SurvivorTest = EngineFixture;

TEST_F(SurvivorTest, KeptFromItsOwnCreateHookTheRestOfTheSceneStillStarts) {
  int copies = 0;
  // Shared by both scenes. The counter gives each copy its own recorder name, so the trace can
  // tell Music1 and Music2 apart although both objects are called "Music".
  auto buildMusic = [&](Scene& s) {
    record(s.create("Music"), "Music" + std::to_string(++copies)).on("onCreate", [](Recorder& r) {
      // The key decides: the first caller with "music" gets true, and a later object asking with
      // the same key gets false while the first survives. The object moves out of its scene during
      // that scene's own creation pass, which must still reach Hud.
      r.note(r.engine().keepAcrossLoads(r.object(), "music") ? "kept" : "not kept");
    });
  };
  engine.registerScene("Level", [&](Scene& s) {
    buildMusic(s);
    record(s.create("Track"), "T");
  });
  loadNow("Menu", [&](Scene& s) {
    buildMusic(s);
    record(s.create("Hud"), "H");
  });
  EXPECT_EQ(trace, (Trace{"Music1.onCreate", "Music1.kept", "Music1.onEnable", "H.onCreate", "H.onEnable"}));
  EXPECT_TRUE(engine.hasSurvivor("music"));

  simulate(0.05);
  SceneObject& music = *engine.findObjects("Music").at(0);
  // A mark set from outside. A rebuilt object would not have it, so the position check at the end
  // shows that the survivor itself was carried over.
  music.setPosition({1, 2, 3});
  trace.clear();
  engine.loadScene("Level");
  // The load happens at the end of this frame. The old scene therefore still gets one update, and
  // Music2 is created and enabled but must wait for another frame before it is removed.
  engine.frame(1.0f / 60);
  // The copy from the new scene is not kept: it goes at the end of the next frame.
  EXPECT_EQ(hooksOf(trace, "Music2"), (Trace{"Music2.onCreate", "Music2.not kept", "Music2.onEnable"}));
  EXPECT_EQ(hooksOf(trace, "T"), (Trace{"T.onCreate", "T.onEnable"}));
  EXPECT_EQ(without(hooksOf(trace, "H"), ".onFixedStep"), (Trace{"H.onUpdate", "H.onDisable", "H.onDestroy"}));

  trace.clear();
  simulate(0.05);
  EXPECT_EQ(hooksOf(trace, "Music2").back(), "Music2.onDestroy");
  EXPECT_EQ(without(hooksOf(trace, "Music1"), ".onFixedStep"),
            (Trace{"Music1.onUpdate", "Music1.onUpdate", "Music1.onUpdate"}));
  ASSERT_EQ(engine.findObjects("Music").size(), 1u);
  EXPECT_EQ(engine.findObjects("Music").at(0), &music);
  EXPECT_EQ(music.position(), platform::Vec3(1, 2, 3));
  EXPECT_EQ(engine.sceneName(), "Level");
}

TEST_F(SurvivorTest, KeptFromTheBuilderASecondCopyGetsNoHooksAndTheFirstKeepsRunning) {
  int copies = 0;
  std::vector<bool> kept;
  auto build = [&](Scene& s) {
    SceneObject& music = s.create("Music");
    // Called while the scene is still being built, before the object has any behaviour. The second
    // copy is turned down here, but the reference stays usable for the rest of the builder.
    kept.push_back(engine.keepAcrossLoads(music, "music"));
    // The builder goes on setting up the object after asking to keep it.
    Recorder& r = record(music, "Music" + std::to_string(++copies));
    r.on("onStart", [](Recorder& m) {
      m.invokeRepeating("Ping", 0.05, 0.05);
      m.startRoutine(noteEveryFrame(m));
    });
    // Also scheduled on the copy that is dropped. If its delayed call outlived it, a "Music2.Pong"
    // would turn up and break the check that Music2 left no entries.
    r.invoke("Pong", 0.01);
    record(s.create("Hud"), "H" + std::to_string(copies));
  };
  engine.registerScene("Level", build);
  loadNow("Menu", build);
  // The scene's own objects first, then the survivors.
  EXPECT_EQ(trace, (Trace{"H1.onCreate", "H1.onEnable", "Music1.onCreate", "Music1.onEnable"}));

  simulate(0.1);
  trace.clear();
  engine.loadScene("Level");
  engine.frame(1.0f / 60);
  simulate(0.2);

  EXPECT_EQ(kept, (std::vector<bool>{true, false}));
  EXPECT_EQ(hooksOf(trace, "Music2"), Trace{}) << "a copy dropped while its scene is built gets no hook at all";
  ASSERT_EQ(engine.findObjects("Music").size(), 1u);
  const Trace music1 = hooksOf(trace, "Music1");
  // The sum is zero only if both counts are: since the trace was cleared, the survivor was neither
  // created nor started a second time.
  EXPECT_EQ(countOf(music1, "Music1.onCreate") + countOf(music1, "Music1.onStart"), 0);
  // About 0.217 s pass after the clear, enough for four calls at 0.05 s intervals; asking for
  // three leaves room for where the first one falls.
  EXPECT_GE(countOf(music1, "Music1.Ping"), 3) << "its repeating call goes on across the load";
  // One tick per frame: the loading frame plus twelve for 0.2 s at 1/60 make 13, so a routine that
  // paused at the load for more than one frame would fail.
  EXPECT_GE(countOf(music1, "Music1.tick"), 12) << "its routine goes on across the load";
  EXPECT_EQ(hooksOf(trace, "H2").at(0), "H2.onCreate");
  EXPECT_EQ(without(hooksOf(trace, "H1"), ".onFixedStep"), (Trace{"H1.onUpdate", "H1.onDisable", "H1.onDestroy"}));
}

TEST_F(SurvivorTest, OnlyARootObjectCanBeKept) {
  SceneObject* child = nullptr;
  loadNow("Menu", [&](Scene& s) { child = &s.create("Root").createChild("Child"); });
  // A refusal has three visible results: false, one logged error, and no entry under the key or
  // among the survivors.
  EXPECT_FALSE(engine.keepAcrossLoads(*child, "child"));
  EXPECT_FALSE(engine.hasSurvivor("child"));
  EXPECT_EQ(errors().size(), 1u);
  EXPECT_TRUE(engine.survivors().roots().empty());
}

// ---------------------------------------------------------------- finds

class Marker : public platform::Behaviour {
  // Has no hooks; it serves as a second type to search for. Its one instance sits on Lot, so
  // findFirst<Marker> must return null once Lot is inactive, even though Recorders can still be
  // found.
  OFFROAD_CLASS(Marker)
};

TEST_F(EngineFixture, FindsLookInHierarchyOrderCurrentSceneFirstThenSurvivors) {
  SceneObject* lot = nullptr;
  SceneObject* lot2 = nullptr;
  Recorder* slotRecorder = nullptr;
  Recorder* lot2Recorder = nullptr;
  Recorder* keptRecorder = nullptr;
  loadNow("Garage", [&](Scene& s) {
    SceneObject& kept = s.create("Keep");
    keptRecorder = &record(kept.createChild("Inner"), "RS");
    // Keep is created first but moves to the survivors here, so its Recorder must be the last one
    // found. No key is passed, as nothing in this test competes for the place.
    engine.keepAcrossLoads(kept);

    SceneObject& off = s.create("Off");
    off.setActive(false);
    record(off, "R0");
    // Inactive through its parent, this Slot separates the two kinds of search: the lookup by name
    // finds it, the lookup by tag leaves it out.
    off.createChild("Slot").setTag("Coin");
    lot = &s.create("Lot");
    lot->add<Marker>();
    SceneObject& slot = lot->createChild("Slot");
    slotRecorder = &record(slot, "R1");
    slotRecorder->setEnabled(false);
    slot.createChild("CoinA").setTag("Coin");
    lot2 = &s.create("Lot2");
    lot2Recorder = &record(*lot2, "R2");
    lot2->setTag("Coin");
  });

  // A disabled behaviour counts, one on an inactive object does not.
  EXPECT_EQ(engine.findFirst<Recorder>(), slotRecorder);
  // Switching off one root at a time removes the current first match and uncovers the next: R1 on
  // Lot, then R2 on Lot2, then RS among the survivors.
  lot->setActive(false);
  EXPECT_EQ(engine.findFirst<Recorder>(), lot2Recorder);
  EXPECT_EQ(engine.findFirst<Marker>(), nullptr);
  lot2->setActive(false);
  EXPECT_EQ(engine.findFirst<Recorder>(), keptRecorder);
  // The tag lookups below see active objects only, so both roots have to be back on first.
  lot->setActive(true);
  lot2->setActive(true);

  const auto names = [](const std::vector<SceneObject*>& objects) {
    std::vector<std::string> out;
    for (auto* o : objects) out.push_back(o->path());
    return out;
  };
  EXPECT_EQ(names(engine.findActiveByTag("Coin")), (std::vector<std::string>{"Lot/Slot/CoinA", "Lot2"}));
  EXPECT_EQ(engine.findActiveWithTag("Coin"), engine.findObjects("Lot/Slot/CoinA").at(0));
  EXPECT_EQ(engine.findActiveWithTag("Nothing"), nullptr);

  struct Case {
    const char* query;
    std::vector<std::string> paths;
  };
  // A query with a slash is followed from a root, so "Lot/Slot" does not match Off/Slot. A bare
  // name matches at any depth and returns every hit in hierarchy order.
  const Case cases[] = {
      {"Lot/Slot", {"Lot/Slot"}},
      {"Slot", {"Off/Slot", "Lot/Slot"}},  // by name: inactive ones too
      {"Keep/Inner", {"Keep/Inner"}},      // a path into the survivors
      {"Inner", {"Keep/Inner"}},
      {"Lot/Missing", {}},
      {"Missing", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(names(engine.findObjects(c.query)), c.paths) << c.query;
}

// ---------------------------------------------------------------- destroy and handles

using DestroyTest = EngineFixture;

TEST_F(DestroyTest, DestroyTakesEffectAtTheEndOfTheFrameAndHandlesReadNullAfter) {
  SceneObject* car = nullptr;
  SceneObject* trailer = nullptr;
  loadNow("Level", [&](Scene& s) {
    car = &s.create("Car");
    record(*car, "Car");
    record(car->createChild("Wheel"), "Wheel");
    trailer = &s.create("Trailer");
    record(*trailer, "Trailer");
    record(s.create("Watcher"), "W");
  });
  // The raw pointers point at nothing once the objects are gone, so everything checked after the
  // destroying frame goes through handles taken now.
  Handle<SceneObject> carHandle(car);
  Handle<SceneObject> wheelHandle(car->child(0));
  Handle<Recorder> wheelRecorder(car->child(0)->get<Recorder>());
  Handle<SceneObject> trailerHandle(trailer);
  engine.frame(1.0f / 60);

  // Destroying the car takes its trailer along from the car's onDestroy.
  car->get<Recorder>()->on("onDestroy",
                           [](Recorder& r) { r.engine().destroy(*r.engine().findObjects("Trailer").at(0)); });
  // Set from the Watcher's update in the frame that ends with the destruction, to show that a
  // doomed object still counts as alive until then.
  bool carAliveInUpdate = false;
  engine.findObjects("Watcher").at(0)->get<Recorder>()->on("onUpdate",
                                                           [&](Recorder&) { carAliveInUpdate = carHandle.alive(); });
  trace.clear();
  engine.destroy(*car);
  engine.destroy(*car);  // twice is once
  engine.frame(1.0f / 60);

  EXPECT_TRUE(carAliveInUpdate);
  EXPECT_FALSE(carHandle);
  EXPECT_FALSE(wheelHandle);
  EXPECT_EQ(wheelRecorder.get(), nullptr);
  // The trailer's destroy is requested from inside the pass that is removing the car. The pass has
  // to pick up requests added while it runs instead of leaving them for the next frame.
  EXPECT_FALSE(trailerHandle) << "destroyed in the same end-of-frame pass";
  EXPECT_EQ(without(trace, ".onFixedStep"),
            (Trace{"Car.onUpdate", "Wheel.onUpdate", "Trailer.onUpdate", "W.onUpdate", "Car.onDisable", "Car.onDestroy",
                   "Wheel.onDisable", "Wheel.onDestroy", "Trailer.onDisable", "Trailer.onDestroy"}));

  // The second way for a handle to die: the object is never destroyed by request but goes with its
  // scene when another is loaded.
  Handle<SceneObject> watcher(engine.findObjects("Watcher").at(0));
  EXPECT_TRUE(watcher.alive());
  engine.registerScene("Other", [](Scene&) {});
  engine.loadScene("Other");
  engine.frame(1.0f / 60);
  EXPECT_FALSE(watcher.alive());
  EXPECT_EQ(Handle<SceneObject>(), watcher) << "a dead handle equals an empty one";
}

// ---------------------------------------------------------------- failures

using FailureTest = EngineFixture;

// Every hook in turn throws; the frame goes on and the error is logged.
TEST_F(FailureTest, ThrowingHooksAreLoggedAndNeverEscapeTheFrame) {
  // The last two names are not hooks: "Act" throws from a handler called by invoke, and "routine"
  // from a coroutine after it has been resumed.
  const char* hooks[] = {"onCreate",  "onEnable",  "onStart", "onUpdate", "onFixedStep",
                         "onDisable", "onDestroy", "Act",     "routine"};
  for (const char* hook : hooks) {
    SCOPED_TRACE(hook);
    trace.clear();
    // One log serves all rounds, so without this errors().front() would still be the first round's
    // error.
    log.clearCapture();
    const std::string what = hook;
    engine.registerScene("Empty", [](Scene&) {});
    Recorder* r = nullptr;
    ASSERT_NO_THROW(loadNow(std::string("Level-") + hook, [&](Scene& s) {
      r = &record(s.create("R"), "R");
      // In the "routine" round no hook of that name is delivered, so this action stays idle and
      // the throw comes from the coroutine started in onStart. The lambda takes its own copy of
      // the name because it runs long after the builder has returned.
      r->on(what, [what](Recorder&) {
        if (what == "onDestroy") throw 7;  // not a std::exception
        throw std::runtime_error("boom in " + what);
      });
      record(s.create("After"), "After");
    }));
    r->invoke("Act", 0.01);
    if (what == "routine") r->on("onStart", [](Recorder& self) { self.startRoutine(throwAfterAFrame()); });
    // Five frames of 0.02 s, each with room for one fixed step. That covers start, step, update,
    // the call due after 0.01 s and the routine's resume, and gives the five updates counted
    // below.
    EXPECT_NO_THROW(simulate(0.1, 0.02f));
    // Turning the object off and on delivers onDisable and onEnable outside a frame, where a throw
    // would otherwise land directly in the caller of setActive.
    EXPECT_NO_THROW(r->object().setActive(false));
    EXPECT_NO_THROW(r->object().setActive(true));
    EXPECT_NO_THROW(engine.frame(0.02f));
    // Ending the scene delivers onDestroy within the next frame. After that frame r points to a
    // destroyed object, so the remaining checks use only the log and the trace.
    engine.loadScene("Empty");
    EXPECT_NO_THROW(engine.frame(0.02f));

    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors().front().find(what == "onDestroy" ? "onDestroy failed" : "boom in " + what), std::string::npos)
        << errors().front();
    // The behaviour and the rest of the scene went on.
    EXPECT_GE(countOf(trace, "After.onUpdate"), 5);
    EXPECT_GE(countOf(trace, "R.onUpdate"), 5);
    // Recorder notes a hook before its action throws, so exactly one entry means that no failure
    // skipped the teardown and none made the engine try it again.
    EXPECT_EQ(countOf(trace, "R.onDestroy"), 1);
  }
}

// The app going to the background and back reaches every live behaviour once
// per change, between frames; a hook that throws is logged and the rest still hear it.
TEST_F(FailureTest, BackgroundAndForegroundReachEveryLiveBehaviourOncePerChange) {
  loadNow("Level", [&](Scene& s) {
    record(s.create("A"), "A").on("onAppBackground(in)", [](Recorder&) { throw std::runtime_error("boom away"); });
    record(s.create("B"), "B");
    SceneObject& off = s.create("Off");
    record(off, "Off");
    off.setActive(false);
  });
  engine.frame(0.02f);
  trace.clear();
  log.clearCapture();
  // The second call with the same value changes nothing and must deliver nothing. No frame runs
  // here, so the hooks have to arrive within the call itself.
  engine.setInBackground(true);
  engine.setInBackground(true);
  EXPECT_TRUE(engine.inBackground());
  engine.setInBackground(false);
  engine.setInBackground(false);
  EXPECT_FALSE(engine.inBackground());
  EXPECT_EQ(trace, (Trace{"A.onAppBackground(in)", "B.onAppBackground(in)", "A.onAppBackground(out)",
                          "B.onAppBackground(out)"}));
  // A throws on the way in only, and B's entry right behind it shows that the delivery went on.
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors().front().find("boom away"), std::string::npos) << errors().front();
  EXPECT_EQ(log.texts(platform::LogLevel::Platform), (std::vector<std::string>{"background", "foreground"}));
}

TEST_F(FailureTest, ThrowingBackendsAndBuildersAreLoggedAndTheFrameGoesOn) {
  TracedBackends backends(trace, engine);
  engine.registerScene("Broken", [](Scene& s) {
    s.create("Half");
    // An int rather than a std::exception, so the engine has no message to quote; the error is
    // recognised by the scene's name.
    throw 42;
  });
  EXPECT_NO_THROW(engine.loadSceneNow("Broken"));
  EXPECT_EQ(engine.findObjects("Half").size(), 1u) << "what was built before the failure stays";

  Recorder* r = nullptr;
  loadNow("Level", [&](Scene& s) {
    r = &record(s.create("R"), "R");
    r->on("onTriggerBegin", [](Recorder&) { throw std::runtime_error("trigger boom"); });
    // Notes the clock's state one phase after the contact hook threw inside the fixed step. "R.in
    // update" shows that the fixed-step flag was taken back in spite of the exception.
    r->on("onUpdate", [](Recorder& self) { self.note(self.time().inFixedStep ? "in fixed step" : "in update"); });
    r->startRoutine(noteEndOfFrames(*r));
  });
  // The failures are switched on only after the load. Set earlier, the renderer flag would already
  // have failed in sceneStarted for this scene.
  backends.physics.contactTarget = r;
  backends.renderer.fail = true;
  backends.inputPhase.fail = true;
  trace.clear();
  EXPECT_NO_THROW(engine.frame(0.02f));
  // Every backend fails in this one frame and the order is still complete: "R.end.1" after
  // "render" shows that end-of-frame routines resume even when rendering threw.
  EXPECT_EQ(trace, (Trace{"input", "R.onStart", "R.onFixedStep", "physics.step", "physics.contacts", "R.onTriggerBegin",
                          "R.onUpdate", "R.in update", "render", "R.end.1"}));
  const auto errs = errors();
  for (const char* needle : {"Broken", "input boom", "trigger boom", "renderer boom"})
    EXPECT_TRUE(std::any_of(errs.begin(), errs.end(), [&](const std::string& e) {
      return e.find(needle) != std::string::npos;
    })) << needle;

  // A renderer that fails readying a loaded scene leaves the scene loaded and started.
  trace.clear();
  // The renderer is still set to fail, so this load reaches sceneStarted and throws there, after
  // the new scene's objects have been created.
  EXPECT_NO_THROW(engine.loadSceneNow("Level"));
  EXPECT_EQ(engine.sceneName(), "Level");
  EXPECT_EQ(trace.back(), "renderer.sceneStarted");
  EXPECT_EQ(errors().back(), "readying the scene failed: readying boom");
}

// ---------------------------------------------------------------- time

using TimeTest = EngineFixture;

TEST_F(TimeTest, DeltaTimeIsScaledAndCapped) {
  struct Case {
    float dt;
    float scale;
    float delta;
  };
  // The cap of a third of a second applies after scaling: 2.0 x 0.1 gives 0.2 and stays, whereas
  // capping first would give 0.033. Only 1.0 at scale 1 goes over and is cut to 1/3.
  const Case cases[] = {
      {0.1f, 1, 0.1f},        {0.1f, 0.5f, 0.05f}, {1.0f, 1, 1.0f / 3},
      {1.0f, 0.001f, 0.001f}, {2.0f, 0.1f, 0.2f},  {0.05f, 0, 0},
  };
  for (const Case& c : cases) {
    engine.setTimeScale(c.scale);
    // One engine serves all rows and its clock keeps running, so each row compares the difference,
    // not the total.
    const double before = engine.time().time;
    const double unscaledBefore = engine.time().unscaledTime;
    engine.frame(c.dt);
    EXPECT_FLOAT_EQ(engine.time().deltaTime, c.delta) << c.dt << " x " << c.scale;
    // The unscaled delta is neither scaled nor capped: a frame of 2.0 s reports 2.0 here while
    // deltaTime shows 0.2.
    EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime, c.dt);
    EXPECT_NEAR(engine.time().time - before, c.delta, 1e-6);
    EXPECT_NEAR(engine.time().unscaledTime - unscaledBefore, c.dt, 1e-6);
  }
}

TEST_F(TimeTest, FixedStepsFollowAccumulatedScaledTime) {
  struct Case {
    float dt;
    float scale;
    int frames;
    long steps;
  };
  // Steps are the scaled total divided by 0.02: twelve frames of 1/60 at half speed make 0.1 s, so
  // 5. Two frames of 0.05 give 2 and then 3, because the 0.01 left over is carried on. The capped
  // frame holds 16 whole steps of 0.02 in 0.333 s.
  const Case cases[] = {
      {1.0f / 60, 1, 6, 5},  {1.0f / 60, 1, 600, 500}, {1.0f / 30, 1, 3, 5},
      {0.05f, 1, 2, 5},      {1.0f / 60, 0.5f, 12, 5}, {1.0f, 1, 1, 16},  // capped at a third of a second
      {1.0f / 60, 0, 60, 0},
  };
  for (const Case& c : cases) {
    Trace t;  // outlives the engine, whose destructor still delivers hooks
    // A new engine for each row, so that no remainder of accumulated time from one row adds a step
    // to the next.
    Engine fresh(log, settings);
    fresh.registerScene("S", [&](Scene& s) { s.create("R").add<Recorder>(t, "R"); });
    fresh.loadSceneNow("S");
    fresh.setTimeScale(c.scale);
    runFrames(fresh, c.frames, c.dt);
    EXPECT_EQ(countOf(t, "R.onFixedStep"), c.steps) << c.dt << " x " << c.scale << ", " << c.frames << " frames";
  }
}

TEST_F(TimeTest, DeltaIsTheFixedStepInsideFixedStepsAndTheFrameElsewhere) {
  // The actions write into these locals, while the fixture's engine lives on past the test body
  // and still delivers hooks as it is destroyed. Steps and updates need a running frame, so
  // neither action is called then.
  std::vector<float> fixedDeltas, updateDeltas;
  loadNow("S", [&](Scene& s) {
    record(s.create("R"), "R")
        .on("onFixedStep", [&](Recorder& r) { fixedDeltas.push_back(r.time().delta()); })
        .on("onUpdate", [&](Recorder& r) { updateDeltas.push_back(r.time().delta()); });
  });
  engine.setTimeScale(0.5f);
  // 0.1 s at half speed is 0.05 s: two steps of 0.02 with 0.01 left over, then one update that
  // sees the whole 0.05.
  engine.frame(0.1f);
  EXPECT_EQ(fixedDeltas, (std::vector<float>{0.02f, 0.02f}));
  EXPECT_EQ(updateDeltas, (std::vector<float>{0.05f}));
  EXPECT_FALSE(engine.time().inFixedStep);
}

}  // namespace
}  // namespace enginetest::engine
