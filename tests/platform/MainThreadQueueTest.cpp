// Work handed to the main thread: posted from another thread, it runs in the
// next frame's service phase on the main thread, in order; work whose guard
// is gone is dropped; frame services are told the time first.

#include <atomic>
#include <thread>

#include "support/EngineFixture.h"

namespace enginetest::mainthreadqueuetest {
using namespace testsupport;
namespace {

using platform::Scene;
using platform::SceneObject;

// Steps an engine frame by frame to pin down when work posted to its main-thread queue runs.
// Posting only queues; the next frame runs the work after the frame services' beginFrame and
// before first-frame hooks, and before that frame's destructions and scene loads. The closures
// report through captured locals, which must outlive the frame that runs them. The last test
// covers a separate matter, the engine's lookup of services by type.
class MainThreadQueueTest : public EngineFixture {};

TEST_F(MainThreadQueueTest, WorkPostedFromAnotherThreadRunsOnTheMainThreadInTheNextFrame) {
  loadNow("Level", [&](Scene& s) { record(s.create("A"), "A"); });
  const auto mainId = std::this_thread::get_id();
  std::vector<int> ran;
  std::thread::id ranOn;
  std::uint64_t ranInFrame = 0;
  std::thread worker([&] {
    // The index is captured by value because the loop variable is gone when the work runs; the
    // results are captured by reference. Only the main thread should touch them, so they have no
    // lock.
    for (int i = 0; i < 3; ++i)
      engine.mainThread().post([&, i] {
        ran.push_back(i);
        ranOn = std::this_thread::get_id();
        ranInFrame = engine.frameCount();
      });
  });
  // Joining first guarantees that all three posts are queued before the frame, so the expected
  // order does not depend on thread timing.
  worker.join();
  EXPECT_TRUE(ran.empty()) << "nothing runs outside a frame";
  const std::uint64_t before = engine.frameCount();
  frame();
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ranOn, mainId);
  // The frame counter has already advanced when posted work runs, so the work sees the new frame's
  // number.
  EXPECT_EQ(ranInFrame, before + 1);
  EXPECT_EQ(engine.mainThread().pending(), 0u);
}

TEST_F(MainThreadQueueTest, WorkRunsBeforeTheFirstFrameHooksAndWorkPostedMeanwhileWaitsAFrame) {
  Recorder* a = nullptr;
  loadNow("Level", [&](Scene& s) { a = &record(s.create("A"), "A"); });
  engine.mainThread().post([&] {
    a->note("posted");
    // Posted while the queue is being run, this waits for the next frame, so work that posts
    // itself again cannot hold up a frame forever.
    engine.mainThread().post([&] { a->note("posted again"); });
  });
  trace.clear();
  frame();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[0], "A.posted");
  EXPECT_EQ(trace[1], "A.onStart") << "the service phase comes before the first-frame hooks";
  trace.clear();
  frame();
  EXPECT_EQ(trace.front(), "A.posted again");
}

TEST_F(MainThreadQueueTest, GuardedWorkIsDroppedOnceItsOwnerIsGone) {
  Recorder* a = nullptr;
  Recorder* b = nullptr;
  loadNow("Level", [&](Scene& s) {
    a = &record(s.create("A"), "A");
    b = &record(s.create("B"), "B");
  });
  frame();
  int ranA = 0, ranB = 0;
  // The guards are made here on the main thread, as the captures are initialised, so the worker
  // never touches the recorders themselves.
  std::thread worker([&, ga = platform::guardOf(*a), gb = platform::guardOf(*b)] {
    engine.mainThread().post(ga, [&] { ++ranA; });
    engine.mainThread().post(gb, [&] { ++ranB; });
  });
  worker.join();
  engine.destroy(b->object());  // goes at the end of the next frame, after the service phase
  frame();
  EXPECT_EQ(ranA, 1);
  EXPECT_EQ(ranB, 1) << "still alive in the service phase";

  engine.mainThread().post(platform::guardOf(*a), [&] { ++ranA; });
  engine.registerScene("Other", [](Scene&) {});
  engine.loadScene("Other");
  frame();  // a scene load at its end destroys A
  frame();
  // ranA goes from 1 to 2: loadScene only requests the load, and the service phase runs the work
  // before the load destroys A. The second frame adds nothing, since work runs once.
  EXPECT_EQ(ranA, 2) << "posted before the load, it ran in the frame that loaded";
  EXPECT_EQ(engine.mainThread().pending(), 0u);
}

TEST_F(MainThreadQueueTest, WorkForAnOwnerDestroyedBeforeTheServicePhaseNeverRuns) {
  Recorder* a = nullptr;
  loadNow("Level", [&](Scene& s) { a = &record(s.create("A"), "A"); });
  frame();
  int ran = 0;
  // The guard has to be taken while A still exists, because the pointer a is dangling after the
  // next frame.
  const auto guard = platform::guardOf(*a);
  engine.destroy(a->object());
  frame();  // A is gone at the end of this frame
  engine.mainThread().post(guard, [&] { ++ran; });
  std::weak_ptr<const void> gone;
  {
    auto owner = std::make_shared<int>(1);
    // A guard can watch any shared owner, not just a component. Leaving this scope drops the only
    // shared_ptr, so gone has expired before the post.
    gone = owner;
  }
  engine.mainThread().post(gone, [&] { ++ran; });
  engine.mainThread().post([&] { ran += 10; });  // unguarded work runs
  frame();
  // Adding 10 for the unguarded work tells the cases apart: 11 or 12 would mean that guarded work
  // had run as well.
  EXPECT_EQ(ran, 10);
}

TEST_F(MainThreadQueueTest, AThrowIsAnErrorLineAndTheRestStillRuns) {
  loadNow("Level", [](Scene&) {});
  bool second = false;
  engine.mainThread().post([] { throw std::runtime_error("bad completion"); });
  engine.mainThread().post([&] { second = true; });
  frame();
  EXPECT_TRUE(second);
  EXPECT_EQ(errors(), (std::vector<std::string>{"posted work failed: bad completion"}));
}

TEST_F(MainThreadQueueTest, FrameServicesAreToldTheTimeBeforeThePostedWorkRuns) {
  struct Clocked : platform::FrameService {
    explicit Clocked(platform::Engine& e) : engine(e) {}
    void beginFrame(const platform::Time& t) override {
      seen.push_back(t.unscaledTime);
      // Posted from beginFrame, this still runs in the same frame, because the services are called
      // before the queue is run.
      engine.mainThread().post([this] { order.push_back("work"); });
      order.push_back("service");
    }
    platform::Engine& engine;
    std::vector<double> seen;
    std::vector<std::string> order;
  } service(engine);
  loadNow("Level", [](Scene&) {});
  engine.addFrameService(service);
  engine.addFrameService(service);  // once only
  frame(0.25f);
  frame(0.25f);
  // If the second addFrameService had registered the service again, each time would appear twice.
  EXPECT_EQ(service.seen, (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(service.order, (std::vector<std::string>{"service", "work", "service", "work"}));
  // The service is a local of this test while the engine belongs to the fixture and outlives it,
  // so it must be taken out before the test returns.
  engine.removeFrameService(service);
  frame();
  EXPECT_EQ(service.seen.size(), 2u);
}

TEST_F(MainThreadQueueTest, ServicesAreFoundByTheirInterface) {
  struct Thing {
    int n = 7;
  } thing;
  EXPECT_EQ(engine.service<Thing>(), nullptr);
  engine.provide(&thing);
  ASSERT_EQ(engine.service<Thing>(), &thing);
  EXPECT_EQ(engine.service<int>(), nullptr);
  // The type is spelled out because it cannot be deduced from nullptr. Providing null withdraws
  // the service.
  engine.provide<Thing>(nullptr);
  EXPECT_EQ(engine.service<Thing>(), nullptr);
}

}  // namespace
}  // namespace enginetest::mainthreadqueuetest
