// The ghost of a level's best run on the level scene as the game builds it:
// the bot's win on level 1 keeps its poses with the best time and stars; the
// next run shows them as `Ghost`, within a tenth of a metre at every step,
// touching nothing; a record that cannot be read is said once and replaced by
// the next win, and a slower win leaves a readable one alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <typeinfo>
#include <vector>

#include "bot/Autopilot.h"
#include "content/LevelSceneFixture.h"
#include "content/Vehicles.h"
#include "level/GhostPlayback.h"
#include "level/GhostRecord.h"
#include "level/Player.h"
#include "platform/SceneObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/MeshRenderer.h"
#include "state/Flow.h"
#include "state/Keys.h"
#include "state/Results.h"

namespace contenttest::ghostscenetest {
namespace {

// Where a vehicle's body and wheels are after one step.
struct Sample {
  platform::Vec3 body;
  platform::Vec3 wheels[4];
};

class GhostSceneTest : public LevelSceneFixture {
 protected:
  Sample sample(const platform::SceneObject& vehicle) {
    Sample s{vehicle.position(), {}};
    for (int i = 0; i < 4; ++i) s.wheels[i] = vehicle.find(content::kWheelMeshNames[i])->position();
    return s;
  }
  // Level 1 with vehicle `player`, its first frame run.
  void startLevel1(int player = 0) {
    loadLevel(1, player);
    player_ = player;
    frame();
  }
  // From the first frame of startLevel1, the bot drives until the win is
  // paid; returns where the vehicle was after each step.
  std::vector<Sample> winWithTheBot() {
    std::vector<Sample> samples;
    platform::SceneObject& truck = object("Truck[" + std::to_string(player_) + "]");
    samples.push_back(sample(truck));
    object("Autopilot").get<Autopilot>()->engage();
    while (engine.sceneName() == scenes::extra && samples.size() < 5000) {
      frame();
      if (engine.sceneName() == scenes::extra) samples.push_back(sample(truck));
    }
    EXPECT_EQ(engine.sceneName(), scenes::Ending) << "the bot wins level 1";
    EXPECT_EQ(flow::winlose, 1);
    return samples;
  }
  bool hasGhost() { return !engine.findObjects("Ghost").empty(); }
  // The names of every object under `root`, sorted.
  std::vector<std::string> partsOf(const std::string& root) {
    std::vector<std::string> names;
    std::vector<const platform::SceneObject*> open{&object(root)};
    while (!open.empty()) {
      const platform::SceneObject* o = open.back();
      open.pop_back();
      names.push_back(o->name());
      for (const auto& child : o->children()) open.push_back(child.get());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  int player_ = 0;
  std::string ghostKept() { return settings.getString(results::ghostKey(1)); }
};

TEST_F(GhostSceneTest, TheNextRunReplaysTheBestRunWithinATenthOfAMetreAndTouchesNothing) {
  startLevel1(2);
  EXPECT_FALSE(hasGhost()) << "no ghost before the level is won";
  const std::vector<Sample> run = winWithTheBot();
  ASSERT_GT(run.size(), 1000u);
  EXPECT_GT(settings.getInt(results::bestTimeKey(1)), 0);
  EXPECT_GT(settings.getInt(results::starsKey(1)), 0);
  const ghost::ReadResult kept = ghost::decode(ghostKept());
  ASSERT_EQ(kept.status, ghost::ReadResult::Status::Ok) << kept.why;
  EXPECT_EQ(kept.record.vehicle, 2);

  // The next run, in another vehicle, the player standing still at the start.
  loadLevel(1, 0);
  platform::SceneObject& ghostObject = object("Ghost");
  auto* playback = ghostObject.get<GhostPlayback>();
  ASSERT_NE(playback, nullptr);
  // The recorded vehicle's body (not the one driven now), and no part that acts.
  EXPECT_EQ(partsOf("Ghost/Body"), partsOf("Truck[2]/Body"));
  EXPECT_NE(partsOf("Ghost/Body"), partsOf("Truck[0]/Body"));
  std::vector<const platform::SceneObject*> stack{&ghostObject};
  int meshes = 0;
  while (!stack.empty()) {
    const platform::SceneObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->components()) {
      const bool allowed = dynamic_cast<platform::MeshRenderer*>(c.get()) ||
                           dynamic_cast<platform::InterpolatedMotion*>(c.get()) ||
                           dynamic_cast<GhostPlayback*>(c.get());
      const platform::Component& component = *c;
      EXPECT_TRUE(allowed) << o->path() << " has a " << typeid(component).name();
      if (auto* mesh = dynamic_cast<platform::MeshRenderer*>(c.get())) {
        ++meshes;
        EXPECT_LT(mesh->material.color.a, 0.5f) << o->path() << " is translucent";
      }
    }
    for (const auto& child : o->children()) stack.push_back(child.get());
  }
  EXPECT_GT(meshes, 10);
  EXPECT_EQ(ghostObject.getInChildren<platform::Collider>(true), nullptr);
  EXPECT_EQ(ghostObject.getInChildren<platform::RigidBody>(true), nullptr);
  EXPECT_EQ(ghostObject.getInChildren<platform::WheelCollider>(true), nullptr);

  platform::SceneObject& truck = object("Truck[0]");
  auto* rules = truck.get<Player>();
  const std::size_t checkpoints = engine.findActiveByTag(tags::cube).size();
  // The recording ends at the finish; the vehicle drove on while the win was paid.
  const std::size_t recorded = kept.record.frames.size() - 1;
  ASSERT_LT(recorded, run.size());
  ASSERT_GT(recorded + 150, run.size()) << "recorded up to the finish, 2 s before the win is paid";
  float worstBody = 0, worstWheel = 0;
  std::size_t worstStep = 0;
  for (std::size_t step = 0; step < run.size(); ++step) {
    frame();
    if (step >= recorded) continue;
    const Sample now = sample(ghostObject);
    const float body = glm::length(now.body - run[step].body);
    if (body > worstBody) {
      worstBody = body;
      worstStep = step;
    }
    for (int i = 0; i < 4; ++i) worstWheel = std::max(worstWheel, glm::length(now.wheels[i] - run[step].wheels[i]));
  }
  EXPECT_LT(worstBody, 0.1f) << "at step " << worstStep;
  EXPECT_LT(worstWheel, 0.1f);
  EXPECT_GT(glm::length(ghostObject.position() - run.front().body), 150) << "the ghost drove the course";
  EXPECT_EQ(playback->stepsPlayed(), run.size());

  // It passed every checkpoint and the finish without a contact.
  EXPECT_EQ(engine.sceneName(), scenes::extra);
  EXPECT_EQ(rules->collectedForTests(), 0);
  EXPECT_EQ(engine.findActiveByTag(tags::cube).size(), checkpoints);
  EXPECT_GT(checkpoints, 0u);
  EXPECT_FALSE(object("WinTxt").activeSelf());
  EXPECT_FALSE(object("FailTxt").activeSelf());
  EXPECT_EQ(rules->healthForTests(), Player::kStartHealth);
  EXPECT_LT(glm::length(truck.position() - run.front().body), 1.0f) << "the player's vehicle stayed at the start";

  // Past its end the ghost stays where the recording ended.
  const platform::Vec3 end = ghostObject.position();
  simulate(1);
  EXPECT_EQ(ghostObject.position(), end);
}

TEST_F(GhostSceneTest, ADamagedGhostIsSaidOnceAndTheNextWinReplacesIt) {
  ghost::Record small;
  small.frames.resize(200);
  const std::string good = ghost::encode(small);
  settings.setString(results::ghostKey(1), good.substr(0, good.size() / 2));
  // A best no run can beat: the win that replaces the ghost is no new best.
  settings.setInt(results::bestTimeKey(1), 1);
  log.clearCapture();
  startLevel1();
  EXPECT_FALSE(hasGhost());
  const std::string line =
      "the ghost of level 1 cannot be read (truncated); it is not shown, and the next win replaces it";
  EXPECT_EQ(log.count(line), 1u);

  winWithTheBot();
  EXPECT_FALSE(flow::lastRun.newBest);
  EXPECT_EQ(settings.getInt(results::bestTimeKey(1)), 1);
  const std::string replaced = ghostKept();
  const ghost::ReadResult read = ghost::decode(replaced);
  ASSERT_EQ(read.status, ghost::ReadResult::Status::Ok) << read.why;
  EXPECT_GT(read.record.frames.size(), 1000u);
  EXPECT_EQ(log.count("cannot be read"), 1u) << "said once, at the level's start";

  // A readable ghost stays through a win that is no new best.
  startLevel1();
  EXPECT_TRUE(hasGhost());
  winWithTheBot();
  EXPECT_EQ(ghostKept(), replaced);
  EXPECT_EQ(log.count("cannot be read"), 1u);
}

TEST_F(GhostSceneTest, AGhostOfAnUnknownVehicleIsDamaged) {
  ghost::Record record;
  record.vehicle = 9;
  record.frames.resize(10);
  settings.setString(results::ghostKey(1), ghost::encode(record));
  log.clearCapture();
  startLevel1();
  EXPECT_FALSE(hasGhost());
  EXPECT_EQ(log.count("the ghost of level 1 cannot be read (vehicle 9 is not one of the 5)"), 1u);
}

}  // namespace
}  // namespace contenttest::ghostscenetest
