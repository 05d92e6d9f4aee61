// Routines: when each wait resumes, how they stop, where they may not start,
// and what a failing one does.

#include <memory>
#include <stdexcept>

#include "platform/Routine.h"
#include "support/EngineFixture.h"

namespace enginetest::routinetest {
using namespace testsupport;
namespace {

using platform::AsyncOperation;
using platform::Routine;
using platform::RoutineHandle;
using platform::Scene;
using platform::SceneObject;
using platform::Wait;

// Knows whether the current frame has been rendered yet.
class FrameMarker : public platform::FrameRenderer {
 public:
  explicit FrameMarker(platform::Engine& engine) : engine_(engine) {}
  // Stamps the frame number at render time. Work done earlier in the same frame still sees the
  // previous stamp, so comparing the stamp with frameCount() tells the part of a frame before
  // rendering from the part after it.
  void render() override { renderedFrame = engine_.frameCount(); }
  bool renderedThisFrame() const { return renderedFrame == engine_.frameCount(); }
  std::uint64_t renderedFrame = 0;

 private:
  platform::Engine& engine_;
};

// Filled in when a wait comes back. A routine that is not resumed leaves frame at 0, which matches
// none of the expected frames once the starting frame is subtracted.
struct Resumed {
  std::uint64_t frame = 0;
  bool afterRender = false;
};

// The Wait is copied into the coroutine's frame, but the other parameters are kept as references,
// so out, engine and marker must live until the routine has ended.
Routine awaitWait(Wait w, Resumed& out, const platform::Engine& engine, const FrameMarker& marker) {
  co_await w;
  out = {engine.frameCount(), marker.renderedThisFrame()};
}

// Taking the shared_ptr by value lets the suspended routine hold its own share of the operation,
// whatever the caller does with its pointer.
Routine awaitOperation(std::shared_ptr<AsyncOperation> op, Resumed& out, const platform::Engine& engine,
                       const FrameMarker& marker) {
  co_await op;
  out = {engine.frameCount(), marker.renderedThisFrame()};
}

// Notes "gone" when the routine's frame is released, ended or not.
struct Farewell {
  Recorder& r;
  // Runs when the throw unwinds the routine and also when a suspended frame is destroyed. It
  // writes through r, so the recorder must still exist at that moment.
  ~Farewell() { r.note("gone"); }
};

// Ticks once a frame; with `stopAt`, stops itself (by `how`) on that tick.
Routine tickEveryFrame(Recorder& r, int stopAt = 0, const char* how = "", RoutineHandle* self = nullptr) {
  Farewell farewell{r};
  // Counting starts at 1, so the default stopAt of 0 matches no tick and the loop has no end of
  // its own.
  for (int tick = 1;; ++tick) {
    r.note("tick");
    if (tick == stopAt) {
      // The handle is read through a pointer at this tick because it does not exist yet when the
      // routine is created. The first step runs before startRoutine returns, so stopAt must be
      // above 1 for this choice.
      if (std::string(how) == "stopRoutine") r.stopRoutine(*self);
      if (std::string(how) == "stopAllRoutines") r.stopAllRoutines();
      // Noted after the stop call, to show that a routine stopping itself still finishes the step
      // it is in; it is then suspended below and not resumed.
      r.note("rest of the step");
    }
    co_await platform::nextFrame();
  }
}

Routine noteOnce(Recorder& r) {
  r.note("only step");
  // The co_return is what makes this function a coroutine, as it has no wait in it.
  co_return;
}

Routine failAfter(Recorder& r, int steps) {
  Farewell farewell{r};
  // With 0 steps the throw happens inside startRoutine; with 3 it happens on the fourth step,
  // while the engine is running a frame.
  for (int i = 0; i < steps; ++i) co_await platform::nextFrame();
  throw std::runtime_error("routine boom");
}

class RoutineTest : public EngineFixture {
 protected:
  // A scene with one recorder "R" under "Parent/Child", loaded at once.
  Recorder& loadRecorder(const std::string& sceneName = "Level") {
    Recorder* r = nullptr;
    // The two levels let a test switch off the object or just its parent. The pointer is set
    // inside the callback, so loadNow has to run it before returning.
    loadNow(sceneName, [&](Scene& s) { r = &record(s.create("Parent").createChild("Child"), "R"); });
    return *r;
  }
};

TEST_F(RoutineTest, EachWaitResumesOnALaterFrameExceptTheEndOfTheFrame) {
  FrameMarker marker(engine);
  engine.setRenderer(&marker);
  auto doneOp = std::make_shared<AsyncOperation>();
  doneOp->markDone();
  std::shared_ptr<AsyncOperation> laterOp;  // done after frame 3; a fresh one per case

  struct Case {
    const char* name;
    float timeScale;
    // A function rather than a ready routine, so that the routine is made inside the update of
    // frame 1 and picks up the laterOp of its own case.
    std::function<Routine(Recorder&, Resumed&)> start;
    Resumed expected;
  };
  const platform::Engine& eng = engine;
  // At 60 frames a second half a second is 30 frames, so a wait begun in frame 1 ends in frame 31.
  // At half speed a frame brings half the game time, which makes it 60 frames and frame 61.
  const Case cases[] = {
      {"nextFrame",
       1,
       [&](Recorder&, Resumed& out) { return awaitWait(platform::nextFrame(), out, eng, marker); },
       {2, false}},
      {"endOfFrame",
       1,
       [&](Recorder&, Resumed& out) { return awaitWait(platform::endOfFrame(), out, eng, marker); },
       {1, true}},
      {"no seconds",
       1,
       [&](Recorder&, Resumed& out) { return awaitWait(platform::waitSeconds(0), out, eng, marker); },
       {2, false}},
      {"half a second",
       1,
       [&](Recorder&, Resumed& out) { return awaitWait(platform::waitSeconds(0.5), out, eng, marker); },
       {31, false}},
      {"half a game second at half speed",
       0.5f,
       [&](Recorder&, Resumed& out) { return awaitWait(platform::waitSeconds(0.5), out, eng, marker); },
       {61, false}},
      {"operation already done",
       1,
       [&](Recorder&, Resumed& out) { return awaitOperation(doneOp, out, eng, marker); },
       {2, false}},
      {"operation done after frame 3",
       1,
       [&](Recorder&, Resumed& out) { return awaitOperation(laterOp, out, eng, marker); },
       {4, false}},
      {"routine that ends in frame 4",
       1,
       [&](Recorder& r, Resumed& out) {
         // Static because the inner routine keeps a reference to it after this lambda has
         // returned.
         static Resumed ignored;
         // 0.05 seconds are 3 frames, so this routine ends in frame 4, and the one waiting for it
         // is expected to resume in that same frame.
         const RoutineHandle other = r.startRoutine(awaitWait(platform::waitSeconds(0.05), ignored, eng, marker));
         return awaitWait(platform::waitFor(other), out, eng, marker);
       },
       {4, false}},
      {"routine already over",
       1,
       [&](Recorder&, Resumed& out) { return awaitWait(platform::waitFor(RoutineHandle{}), out, eng, marker); },
       {2, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder& r = loadRecorder(c.name);
    laterOp = std::make_shared<AsyncOperation>();
    engine.setTimeScale(c.timeScale);
    Resumed resumed;
    // Frames count from 1 in each case; the routine starts in frame 1's update.
    const std::uint64_t frame0 = engine.frameCount();
    r.on("onUpdate", [&](Recorder& self) {
      // The test for one exact frame starts the routine once, though onUpdate runs on the later
      // frames too.
      if (self.time().frameCount == frame0 + 1) self.startRoutine(c.start(self, resumed));
    });
    // 80 frames leave room for the longest case, which resumes in frame 61.
    for (int i = 0; i < 80; ++i) {
      engine.frame(1.0f / 60);
      // Marked after frame 3 has run completely, so frame 4 is the earliest in which the routine
      // can notice it.
      if (engine.frameCount() == frame0 + 3) laterOp->markDone();
    }
    EXPECT_EQ(resumed.frame - frame0, c.expected.frame);
    EXPECT_EQ(resumed.afterRender, c.expected.afterRender);
    EXPECT_EQ(engine.routineCount(), 0u);
  }
}

// No frame is run here, so whatever the trace holds was done inside startRoutine itself.
TEST_F(RoutineTest, StartingRunsTheFirstStepBeforeStartRoutineReturns) {
  Recorder& r = loadRecorder();
  trace.clear();
  const RoutineHandle ticking = r.startRoutine(tickEveryFrame(r));
  r.note("returned");
  const RoutineHandle finished = r.startRoutine(noteOnce(r));
  EXPECT_EQ(trace, (Trace{"R.tick", "R.returned", "R.only step"}));
  EXPECT_TRUE(ticking);
  EXPECT_TRUE(engine.routineRunning(ticking));
  // A routine that ends in its first step still gives a non-empty handle: the handle tells that it
  // was started, and routineRunning whether it is still going.
  EXPECT_TRUE(finished);
  EXPECT_NE(ticking, finished);
  EXPECT_FALSE(engine.routineRunning(finished));
  EXPECT_EQ(engine.routineCount(), 1u);
}

// Starting gives tick 1 and two frames give ticks 2 and 3. The 0.1 seconds simulated after the
// stop are six more frames, so a routine left alone reaches 9.
TEST_F(RoutineTest, RoutinesEndWhenStoppedDeactivatedOrTheirSceneEndsButNotWhenDisabled) {
  using platform::Engine;
  struct Case {
    const char* how;
    int stopAt;  // the routine stops itself on that tick (0: stopped from outside after tick 3)
    std::function<void(Engine&, Recorder&, RoutineHandle)> stop;
    long ticks;  // ticks in all; 9 when it never ends
  };
  const Case cases[] = {
      {"stopRoutine", 0, [](Engine&, Recorder& r, RoutineHandle h) { r.stopRoutine(h); }, 3},
      {"stopAllRoutines", 0, [](Engine&, Recorder& r, RoutineHandle) { r.stopAllRoutines(); }, 3},
      {"stopRoutine", 3, nullptr, 3},
      {"stopAllRoutines", 3, nullptr, 3},
      {"object deactivated", 0, [](Engine&, Recorder& r, RoutineHandle) { r.object().setActive(false); }, 3},
      {"parent deactivated", 0, [](Engine&, Recorder& r, RoutineHandle) { r.object().parent()->setActive(false); }, 3},
      // Destruction waits for the end of the next frame, whose routine pass still ticks.
      {"object destroyed", 0, [](Engine& e, Recorder& r, RoutineHandle) { e.destroy(r.object()); }, 4},
      {"scene replaced", 0, [](Engine& e, Recorder&, RoutineHandle) { e.loadSceneNow("Empty"); }, 3},
      {"behaviour disabled", 0, [](Engine&, Recorder& r, RoutineHandle) { r.setEnabled(false); }, 9},
  };
  engine.registerScene("Empty", [](Scene&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.how) + (c.stopAt ? " from inside" : " from outside"));
    Recorder& r = loadRecorder(std::string("Level-") + c.how + std::to_string(c.stopAt));
    Trace otherTrace;
    // A separate root object with its own trace, so switching off the other object or its parent
    // does not reach it and its ticks stay apart.
    Recorder& bystander = r.object().scene().create("Bystander").add<Recorder>(otherTrace, "B");
    bystander.startRoutine(tickEveryFrame(bystander));
    trace.clear();

    RoutineHandle handle;
    // The address of handle goes in before the handle has a value; the assignment is done by the
    // time tick 3 reads it.
    handle = r.startRoutine(tickEveryFrame(r, c.stopAt, c.how, &handle));
    engine.frame(1.0f / 60);
    engine.frame(1.0f / 60);  // tick 3
    if (c.stop) c.stop(engine, r, handle);
    simulate(0.1);

    Trace routineOnly;
    for (const auto& e : trace)
      if (e == "R.tick" || e == "R.rest of the step" || e == "R.gone") routineOnly.push_back(e);
    if (c.ticks < 9) {
      Trace expected(static_cast<std::size_t>(c.ticks), "R.tick");
      // Stopped from inside, the step goes on to its next wait and no further.
      if (c.stopAt) expected.push_back("R.rest of the step");
      expected.push_back("R.gone");  // the routine's frame is released
      EXPECT_EQ(routineOnly, expected);
      EXPECT_FALSE(engine.routineRunning(handle));
    } else {
      EXPECT_EQ(routineOnly, Trace(9, "R.tick"));
      EXPECT_TRUE(engine.routineRunning(handle));
    }
    if (std::string(c.how) != "scene replaced") {
      EXPECT_EQ(countOf(otherTrace, "B.tick"), 9) << "another behaviour's routine goes on";
    }
    // Ends what still runs while otherTrace exists, because the bystander's farewell is written
    // there.
    engine.loadSceneNow("Empty");
    EXPECT_EQ(engine.routineCount(), 0u);
  }
}

TEST_F(RoutineTest, ARoutineDoesNotStartOnAnInactiveObject) {
  Recorder& r = loadRecorder();
  // The second round has the object itself switched on and the parent off, so the check must look
  // up the hierarchy.
  for (SceneObject* off : {&r.object(), r.object().parent()}) {
    SCOPED_TRACE(off->path());
    off->setActive(false);
    log.clearCapture();
    trace.clear();
    const RoutineHandle handle = r.startRoutine(tickEveryFrame(r));
    EXPECT_FALSE(handle);
    EXPECT_EQ(trace, Trace{}) << "not a single step runs";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find("Parent/Child"), std::string::npos) << errors().front();
    EXPECT_EQ(engine.routineCount(), 0u);
    off->setActive(true);
  }
  // Back on, it starts.
  EXPECT_TRUE(r.startRoutine(tickEveryFrame(r)));
}

TEST_F(RoutineTest, AThrowingRoutineIsLoggedAndEndsAndNothingEscapes) {
  Recorder& r = loadRecorder();
  // 0 fails inside startRoutine and 3 fails during a later frame; both must end in one error line
  // and no exception for the caller.
  for (int steps : {0, 3}) {
    SCOPED_TRACE(steps);
    log.clearCapture();
    trace.clear();
    RoutineHandle handle;
    EXPECT_NO_THROW(handle = r.startRoutine(failAfter(r, steps)));
    const RoutineHandle ticking = r.startRoutine(tickEveryFrame(r));
    EXPECT_NO_THROW(simulate(0.1));
    EXPECT_FALSE(engine.routineRunning(handle));
    EXPECT_EQ(countOf(trace, "R.gone"), 1) << "the failed routine's frame is released";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors().front().find("routine boom"), std::string::npos);
    EXPECT_TRUE(engine.routineRunning(ticking)) << "the other routines go on";
    // Six frames bring six updates: a failed routine does not disable the behaviour that started
    // it.
    EXPECT_EQ(countOf(trace, "R.onUpdate"), 6);
    r.stopRoutine(ticking);
  }
}

}  // namespace
}  // namespace enginetest::routinetest
