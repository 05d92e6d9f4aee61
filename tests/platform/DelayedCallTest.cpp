// Delayed and repeating calls of named handlers: scaled timing, cancelling,
// unknown handlers, and how long they live.

#include "support/EngineFixture.h"

namespace enginetest::delayedcalltest {
using namespace testsupport;
namespace {

using platform::Scene;
using platform::SceneObject;

class DelayedCallTest : public EngineFixture {
 protected:
  // Recorders "A" and "B" (under "Parent/A" and "Parent/B"), loaded at once.
  void loadTwo(const std::string& sceneName = "Level") {
    // Every call builds new recorders and overwrites both pointers. Handlers set with on() belong
    // to the recorder they were set on, so tests add them after loading.
    loadNow(sceneName, [&](Scene& s) {
      SceneObject& parent = s.create("Parent");
      a = &record(parent.createChild("A"), "A");
      b = &record(parent.createChild("B"), "B");
    });
  }
  Recorder* a = nullptr;
  Recorder* b = nullptr;
};

TEST_F(DelayedCallTest, DelaysCountScaledGameTime) {
  // The due time is the delay divided by the time scale: 0.5 s at half speed takes 1 s of unscaled
  // time. A zero delay still waits for the next frame, one dt later.
  struct Case {
    float timeScale;
    float dt;
    double delay;
    double unscaledSeconds;  // when the call is due, in unscaled time
  };
  const Case cases[] = {
      {1, 1.0f / 60, 0.5, 0.5},    {1, 1.0f / 60, 0, 1.0 / 60},  // the first frame's delayed-call phase
      {0.5f, 1.0f / 60, 0.5, 1.0}, {2, 1.0f / 60, 1, 0.5},
      {0.001f, 1.0f, 1, 1000},  // the pause speed: a second takes a thousand
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.delay << " s at x" << c.timeScale);
    loadTwo("Level" + std::to_string(c.timeScale) + std::to_string(c.delay));
    engine.setTimeScale(c.timeScale);
    // The clock runs on from case to case, so each measures from its own start.
    const double start = engine.time().unscaledTime;
    double ranAt = -1;
    a->on("Act", [&](Recorder& r) { ranAt = r.time().unscaledTime - start; });
    a->invoke("Act", c.delay);
    EXPECT_TRUE(a->isInvoking("Act"));
    // The pause-speed case needs 1000 frames of 1 s; the limit leaves some slack, yet ends the
    // loop if the call never comes. A negative ranAt means it has not run.
    for (int i = 0; i < 1100 && ranAt < 0; ++i) engine.frame(c.dt);
    // Together the two bounds allow exactly one frame, the first to reach the due time. Both are
    // shifted by 1e-6 so that rounding in the summed frame times cannot move the call over an
    // edge.
    EXPECT_GE(ranAt, c.unscaledSeconds - 1e-6);
    EXPECT_LT(ranAt, c.unscaledSeconds + c.dt - 1e-6) << "in the frame it fell due";
    EXPECT_FALSE(a->isInvoking("Act"));
    engine.setTimeScale(1);
  }
}

TEST_F(DelayedCallTest, RepeatingCallsComeFirstAfterTheDelayThenEveryInterval) {
  loadTwo();
  std::vector<std::uint64_t> frames;
  a->on("Act", [&](Recorder& r) { frames.push_back(r.time().frameCount); });
  a->invokeRepeating("Act", 0.5, 0.25);
  // The delay of 0.5 s is 10 frames and the interval of 0.25 s another 5 each time. Stopping at 27
  // leaves out the call due in frame 30.
  for (int i = 0; i < 27; ++i) engine.frame(0.05f);  // 20 frames a second
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{10, 15, 20, 25}));
  EXPECT_TRUE(a->isInvoking("Act"));
}

TEST_F(DelayedCallTest, CancelByNameEndsEveryPendingCallOfThatNameOnThatBehaviourOnly) {
  loadTwo();
  a->invoke("Ping", 0.1);
  a->invoke("Ping", 0.2);
  a->invokeRepeating("Ping", 0.05, 0.05);
  a->invoke("Pong", 0.1);
  b->invoke("Ping", 0.1);
  // One frame of about 0.017 s ends before the earliest call at 0.05 s, so all five are still
  // pending when the cancel comes.
  engine.frame(1.0f / 60);
  a->cancelInvoke("Ping");
  EXPECT_FALSE(a->isInvoking("Ping"));
  EXPECT_TRUE(a->isInvoking("Pong"));
  EXPECT_TRUE(b->isInvoking("Ping"));
  // Five were scheduled and the three named "Ping" on the first recorder are gone.
  EXPECT_EQ(engine.delayedCallCount(), 2u);
  simulate(0.5);
  EXPECT_EQ(countOf(trace, "A.Ping"), 0);
  EXPECT_EQ(countOf(trace, "A.Pong"), 1);
  EXPECT_EQ(countOf(trace, "B.Ping"), 1);

  // Without a name: every call of that behaviour.
  trace.clear();
  // The trace was cleared just before, as the counts are totals and "A.Pong" already ran once
  // above.
  a->invoke("Ping", 0.1);
  a->invokeRepeating("Pong", 0.1, 0.1);
  b->invoke("Pong", 0.1);
  a->cancelInvoke();
  simulate(0.5);
  EXPECT_EQ(countOf(trace, "A.Ping") + countOf(trace, "A.Pong"), 0);
  EXPECT_EQ(countOf(trace, "B.Pong"), 1);
}

TEST_F(DelayedCallTest, AHandlerCanCancelItselfOrACallDueInTheSameFrame) {
  loadTwo();
  int calls = 0;
  a->on("Act", [&](Recorder& r) {
    // Cancelled from within its own third run, at 0.3 s. The repeat must not be scheduled again
    // once the handler returns, or the rest of the second would bring more calls.
    if (++calls == 3) r.cancelInvoke("Act");
  });
  a->invokeRepeating("Act", 0.1, 0.1);
  // Due together; the earlier one cancels the later.
  b->on("Act", [&](Recorder&) { b->cancelInvoke("Ping"); });
  // The order of these two lines matters: calls due at the same time run in the order they were
  // scheduled, so "Act" gets to cancel "Ping" before its turn.
  b->invoke("Act", 0.2);
  b->invoke("Ping", 0.2);
  simulate(1);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(countOf(trace, "B.Act"), 1);
  EXPECT_EQ(countOf(trace, "B.Ping"), 0);
  EXPECT_EQ(engine.delayedCallCount(), 0u);
}

TEST_F(DelayedCallTest, AnUnknownHandlerOrABadIntervalIsLoggedAndSchedulesNothing) {
  loadTwo();
  a->invoke("NoSuchHandler", 0.1);
  a->invokeRepeating("AlsoMissing", 0.1, 0.1);
  // The handler exists, so here the interval alone is the reason for refusal.
  a->invokeRepeating("Ping", 0.1, 0);
  EXPECT_FALSE(a->isInvoking("NoSuchHandler"));
  EXPECT_FALSE(a->isInvoking("Ping"));
  EXPECT_EQ(engine.delayedCallCount(), 0u);
  const auto errs = errors();
  // Fatal on a mismatch, because the lines below index into the list.
  ASSERT_EQ(errs.size(), 3u);
  EXPECT_NE(errs[0].find("NoSuchHandler"), std::string::npos);
  EXPECT_NE(errs[1].find("AlsoMissing"), std::string::npos);
  EXPECT_NE(errs[2].find("Ping"), std::string::npos);
  simulate(0.5);
  EXPECT_EQ(countOf(trace, "A.Ping"), 0);
  EXPECT_EQ(errors().size(), 3u) << "nothing more when they would have been due";
}

TEST_F(DelayedCallTest, CallsGoOnWhileTheBehaviourIsOffButEndWithItsObjectOrScene) {
  struct Case {
    const char* what;
    // Captures the fixture rather than the recorder: the table is built while the pointers are
    // still null, and each action reads them only after its case has loaded a scene.
    std::function<void()> act;
    long pings;  // of "A.Ping", due every 0.1 s
  };
  const Case cases[] = {
      {"disabled", [this] { a->setEnabled(false); }, 5},
      {"object inactive", [this] { a->object().setActive(false); }, 5},
      {"parent inactive", [this] { a->object().parent()->setActive(false); }, 5},
      {"object destroyed", [this] { engine.destroy(a->object()); }, 0},
      {"scene replaced", [this] { engine.loadScene("Empty"); }, 0},
  };
  // Has to be known before the last case asks for it by name.
  engine.registerScene("Empty", [](Scene&) {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A scene name of its own for each case, with fresh recorders, so nothing switched off or
    // destroyed earlier carries over.
    loadTwo(std::string("Level-") + c.what);
    a->invokeRepeating("Ping", 0.1, 0.1);
    a->invoke("Pong", 0.3);
    c.act();
    trace.clear();
    // The time ends midway between two due times: calls at 0.1 to 0.5 s make five, and rounding
    // cannot add or drop one.
    simulate(0.55, 0.01f);
    EXPECT_EQ(countOf(trace, "A.Ping"), c.pings);
    EXPECT_EQ(countOf(trace, "A.Pong"), c.pings ? 1 : 0);
    if (!c.pings) {
      // The ended calls are really removed, not just kept from running.
      EXPECT_EQ(engine.delayedCallCount(), 0u);
    }
  }
}

TEST_F(DelayedCallTest, ASurvivorsCallsGoOnAcrossSceneLoads) {
  engine.registerScene("Next", [](Scene&) {});
  loadTwo();
  // The parent is what is kept; the recorder beneath it survives along with it.
  engine.keepAcrossLoads(*a->object().parent());
  a->invokeRepeating("Ping", 0.1, 0.1);
  simulate(0.25, 0.01f);
  engine.loadScene("Next");
  simulate(0.3, 0.01f);
  EXPECT_EQ(engine.sceneName(), "Next");
  // Two calls, at 0.1 and 0.2 s, come before the load, and three, at 0.3 to 0.5 s, after it.
  EXPECT_EQ(countOf(trace, "A.Ping"), 5);
}

TEST_F(DelayedCallTest, ARepeatingCallKeepsItsScheduleWhenTheFramesDoNotDivideItsInterval) {
  loadTwo();
  const std::uint64_t start = engine.frameCount();
  std::vector<std::uint64_t> frames;  // the first frame after invokeRepeating is frame 1
  std::vector<double> lag;            // how long after its schedule (0.1 s, 0.2 s, ...) each call ran
  a->on("Act", [&](Recorder& r) {
    frames.push_back(r.time().frameCount - start);
    // The push above comes first, so the size is already this call's number: 1 for the call due at
    // 0.1 s. No start time is subtracted, which relies on game time being zero when the repeat is
    // set up.
    lag.push_back(r.time().time - 0.1 * static_cast<double>(frames.size()));
  });
  a->invokeRepeating("Act", 0.1, 0.1);
  constexpr float kDt = 0.03f;
  for (int i = 0; i < 100; ++i) engine.frame(kDt);
  // Frames 4 (0.12 s), 7 (0.21 s) and 10 (0.3 s: ten frames of 0.03f add up
  // to 0.29999999 s, within the due tolerance). Re-timed from the frame that
  // ran it, it would come in frames 4, 8, 12 and fall further behind.
  ASSERT_GE(frames.size(), 3u);
  // The check before this one guards the range, as begin() + 3 is invalid on a shorter list.
  EXPECT_EQ(std::vector<std::uint64_t>(frames.begin(), frames.begin() + 3), (std::vector<std::uint64_t>{4, 7, 10}));
  // Checks the whole run, since a drift too small for the first three calls would add up over the
  // later ones.
  for (std::size_t i = 0; i < lag.size(); ++i) {
    EXPECT_GE(lag[i], -1e-6) << "call " << i + 1 << " before its schedule";
    EXPECT_LT(lag[i], kDt) << "call " << i + 1 << " a frame or more behind its schedule";
  }
  // A hundred frames of 0.03f also add up to slightly under 3 s, so the thirtieth call depends on
  // the due tolerance too.
  EXPECT_EQ(frames.size(), 30u) << "due every 0.1 s over the 3 s of 100 frames, the last in frame 100";
}

}  // namespace
}  // namespace enginetest::delayedcalltest
