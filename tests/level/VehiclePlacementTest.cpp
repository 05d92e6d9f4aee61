// Vehicle placement and the self-hiding object.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "level/CloseObts.h"
#include "level/SpawnTruck.h"
#include "platform/Math.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"
#include "support/Geometry.h"

namespace vehicleplacementtest {

namespace {

using platform::Quat;
using platform::SceneObject;
using platform::Vec3;
using testsupport::expectNear;

// One thirty-second of a second is exact in binary floating point, so 32 steps add up to exactly 1
// s. The tests that count frames up to the one that hides the panel rely on this; a step such as
// 0.02 would bring rounding error.
constexpr float kDt = 1.0f / 32;

// Notes where its object stands when it is created and when it starts.
class PoseProbe : public platform::Behaviour {
  OFFROAD_CLASS(PoseProbe)

 public:
  // Both start at a position that no vehicle or spawner in these scenes has, so a hook that never
  // ran fails the position check instead of passing by chance.
  Vec3 atCreate{-1}, atStart{-1};
  void onCreate() override { atCreate = object().position(); }
  void onStart() override { atStart = object().position(); }
};

// A quaternion and its negative describe the same rotation, hence the absolute value. For unit
// quaternions the dot product is the cosine of half the angle between them, so the limit accepts a
// difference of about half a degree.
bool sameRotation(const Quat& a, const Quat& b) {
  return std::abs(glm::dot(a, b)) > 1 - 1e-5f;
}

// An engine with five inactive vehicles at (k*10, 0, 0), each with a probe,
// and a spawner whose start pose comes partly from its parent.
struct Level : testsupport::EngineRig {
  std::vector<SceneObject*> trucks;
  std::vector<PoseProbe*> probes;
  SceneObject* spawn = nullptr;

  // `player` < 0 leaves the key unwritten; `spawnerFirst` lists the spawner
  // before the vehicles in the hierarchy.
  explicit Level(int player, bool spawnerFirst = true, int vehicles = 5) {
    if (player >= 0) settings.setInt(keys::player, player);
    // The parameters are captured by value because the engine keeps the builder beyond this
    // statement; the members are filled through `this` once the scene loads.
    engine.registerScene("extra", [=, this](platform::Scene& s) {
      SpawnTruck* spawner = nullptr;
      auto makeSpawner = [&] {
        SceneObject& start = s.create("Start");
        start.setPosition({100, 5, -20});
        start.setEulerAngles({0, 90, 0});
        spawn = &start.createChild("Spawn");
        // The parent's quarter turn about Y carries local +Z onto world +X, so (0, 1, 2) becomes
        // (2, 1, 0) and is added to (100, 5, -20).
        spawn->setLocalPosition({0, 1, 2});  // world (102, 6, -20)
        spawn->setLocalEulerAngles({10, 0, 0});
        spawner = &spawn->add<SpawnTruck>();
      };
      if (spawnerFirst) makeSpawner();
      for (int k = 0; k < vehicles; ++k) {
        SceneObject& t = s.create("Truck" + std::to_string(k));
        t.setPosition({k * 10.0f, 0, 0});
        // Deactivated before the probe is added, so that the probe's onCreate waits until the
        // vehicle is activated.
        t.setActive(false);
        probes.push_back(&t.add<PoseProbe>());
        trucks.push_back(&t);
      }
      if (!spawnerFirst) makeSpawner();
      // Assigned last, because with the spawner listed first the vehicles do not exist yet when it
      // is made.
      spawner->Truck = trucks;
    });
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed load
    // is reported and the test goes on.
    EXPECT_TRUE(engine.loadSceneNow("extra"));
  }
};

TEST(VehiclePlacementTest, StoredChoiceIsActivatedAndPlacedAtTheStartPose) {
  struct Case {
    const char* name;
    int player;  // -1: never written
    bool spawnerFirst;
    int placed;
  };
  const std::vector<Case> cases = {
      {"player absent: the first vehicle", -1, true, 0},
      {"player 3", 3, true, 3},
      {"player 4, spawner listed after the vehicles", 4, false, 4},
      {"player 0 written, spawner after the vehicles", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level level(c.player, c.spawnerFirst);
    level.engine.frame(kDt);
    const Vec3 startPos = level.spawn->position();
    // Pins the start pose to known numbers first, so that comparing a vehicle with startPos below
    // proves more than that the two agree.
    expectNear(startPos, {102, 6, -20}, 1e-4f, "the spawner's world position");
    for (int k = 0; k < 5; ++k) {
      SCOPED_TRACE("vehicle " + std::to_string(k));
      SceneObject& t = *level.trucks[k];
      if (k == c.placed) {
        EXPECT_TRUE(t.activeSelf());
        expectNear(t.position(), startPos, 1e-4f, "placed at the start position");
        EXPECT_TRUE(sameRotation(t.rotation(), level.spawn->rotation())) << "and the start rotation";
        // Guards against an empty match: the start pose is really turned, so a vehicle left
        // unrotated would fail.
        EXPECT_FALSE(sameRotation(t.rotation(), Quat(1, 0, 0, 0)));
      } else {
        EXPECT_FALSE(t.activeSelf());
        expectNear(t.position(), {k * 10.0f, 0, 0}, 1e-4f, "left where the scene put it");
        EXPECT_FALSE(level.probes[k]->created_) << "an inactive vehicle's behaviours are never created";
      }
    }
    for (const auto& line : level.log.lines()) EXPECT_NE(line.level, platform::LogLevel::Error) << line.text;
  }
}

TEST(VehiclePlacementTest, VehicleIsActivatedBeforeItIsMoved) {
  Level level(2);
  PoseProbe& probe = *level.probes[2];
  // Checked before any frame has run: the vehicle is activated during the scene load, while it
  // still stands at 2 * 10 on X.
  expectNear(probe.atCreate, {20, 0, 0}, 1e-4f, "created at its place in the scene");
  level.engine.frame(kDt);
  expectNear(probe.atStart, {102, 6, -20}, 1e-4f, "first-frame work at the start pose");
}

TEST(VehiclePlacementTest, StoredChoiceWithoutAVehicleIsLoggedAndPlacesNothing) {
  // Three vehicles have the indices 0 to 2, so player 3 is the first index past the end.
  Level level(3, true, 3);
  level.engine.frame(kDt);
  EXPECT_TRUE(level.log.contains("SpawnTruck: no vehicle for player 3"));
  for (SceneObject* t : level.trucks) EXPECT_FALSE(t->activeSelf());
}

// ---------------------------------------------------------------- CloseObts

struct Closer : testsupport::EngineRig {
  SceneObject* panel = nullptr;
  CloseObts* closer = nullptr;

  // `time` < 0 keeps the default; `startActive` false leaves the panel hidden
  // at first.
  explicit Closer(int time = -1, bool startActive = true) {
    frameDt = kDt;
    engine.registerScene("t", [=, this](platform::Scene& s) {
      panel = &s.create("Hint");
      closer = &panel->add<CloseObts>();
      if (time >= 0) closer->time = time;
      // The panel is hidden only after its component was added, yet within the builder, so no
      // frame runs while it is still active.
      panel->setActive(startActive);
    });
    EXPECT_TRUE(engine.loadSceneNow("t"));
  }
};

TEST(CloseObtsTest, HidesItsObjectAfterTimeSeconds) {
  struct Case {
    int time;  // -1: the default of 4
    float timeScale;
    int framesShown;  // frames of kDt after the first one during which it stays shown
  };
  // At 32 frames a second the default 4 s takes 128 frames. At half speed each frame adds only
  // 1/64 s of game time, so the same 4 s takes 256.
  const std::vector<Case> cases = {
      {-1, 1, 4 * 32}, {1, 1, 32}, {-1, 0.5f, 8 * 32},  // scaled time: half speed doubles the real wait
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("time " + std::to_string(c.time) + ", scale " + std::to_string(c.timeScale));
    Closer w(c.time);
    EXPECT_EQ(CloseObts().time, 4);
    w.engine.setTimeScale(c.timeScale);
    w.frames(1);  // the timer starts in the first frame
    // Stops one frame short of the limit to pin the exact frame: with a time of 1, the panel is
    // still shown after 1 + 31 frames and hidden by the 33rd.
    w.frames(c.framesShown - 1);
    EXPECT_TRUE(w.panel->activeSelf());
    w.frames(1);
    EXPECT_FALSE(w.panel->activeSelf());
  }
}

TEST(CloseObtsTest, ShownAgainAfterHidingStaysShown) {
  Closer w(1);
  w.frames(40);
  ASSERT_FALSE(w.panel->activeSelf());
  // The timer runs once per object, not once per showing: 40 frames were enough to use it up, and
  // ten more seconds neither hide the panel nor leave a call pending.
  w.panel->setActive(true);
  w.frames(10 * 32);
  EXPECT_TRUE(w.panel->activeSelf());
  EXPECT_FALSE(w.closer->isInvoking("func"));
}

TEST(CloseObtsTest, TimerStartsWhenTheObjectFirstBecomesActive) {
  Closer w(1, false);
  // Five hidden seconds are far more than the 1 s limit, so a timer that ran while the panel was
  // inactive would hide it at once.
  w.frames(5 * 32);
  w.panel->setActive(true);
  // The first of these frames only starts the timer, so 31/32 s have been counted here.
  w.frames(32);
  EXPECT_TRUE(w.panel->activeSelf()) << "a full second has not passed since it was shown";
  w.frames(1);
  EXPECT_FALSE(w.panel->activeSelf());
}

}  // namespace

}  // namespace vehicleplacementtest
