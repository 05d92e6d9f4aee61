// The level scene as the game builds it: only the stored level's course is
// built, the chosen vehicle stands on its start, the HUD counts its
// checkpoints, and a level number without a course leaves nothing driving.

#include "bot/Autopilot.h"
#include "content/Content.h"
#include "course/CourseBuilder.h"
#include "level/Player.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "support/EngineFixture.h"

namespace contenttest {
using namespace testsupport;
namespace {

class ExtraSceneTest : public EngineFixture {
 protected:
  ExtraSceneTest() {
    frameDt = 0.02f;
    content::registerScenes(engine);
    content::buildSurvivors(engine);
    settings.setInt(keys::gameplaystart, 1);
  }
  ~ExtraSceneTest() override { Player::winlose = 0; }
  void start(int level, int player = 0) {
    settings.setInt(keys::LevelNumber, level);
    settings.setInt(keys::player, player);
    ASSERT_TRUE(engine.loadSceneNow(scenes::extra));
    frame();
  }
  platform::SceneObject& object(const std::string& path) {
    auto found = engine.findObjects(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return *found.at(0);
  }
};

TEST_F(ExtraSceneTest, OnlyTheStoredLevelIsBuiltAndTheChosenVehicleStandsOnItsStart) {
  start(7, 2);
  int built = 0;
  for (int i = 0; i < catalogue::kLevelCount; ++i) {
    auto& root = object("level[" + std::to_string(i) + "]");
    const bool isCurrent = i == 6;
    EXPECT_EQ(root.activeSelf(), isCurrent) << i;
    if (root.get<course::CourseLoader>()->built()) ++built;
  }
  EXPECT_EQ(built, 1);
  auto* route = object("level[6]").get<course::CourseRoute>();
  ASSERT_NE(route, nullptr);
  platform::SceneObject& truck = object("Truck[2]");
  EXPECT_TRUE(truck.activeSelf());
  EXPECT_FALSE(object("Truck[0]").activeSelf());
  const platform::Vec3 offset = truck.position() - route->startPosition();
  EXPECT_LT(std::hypot(offset.x, offset.z), 0.01f) << "on the start, across the ground";
  EXPECT_GT(offset.y, 0.0f);
  EXPECT_LT(offset.y, 2.0f);
  // Its checkpoints counted on the HUD; the bot on the same vehicle, along the same route.
  simulate(1);
  EXPECT_EQ(object("Hud/CheckpointChip/TotalCk").get<platform::Text>()->text(),
            std::to_string(route->checkpointStations().size()));
  auto* bot = object("Autopilot").get<Autopilot>();
  EXPECT_EQ(bot->vehicle, &truck);
  EXPECT_FALSE(bot->engaged());
  const float routeLength = route->samples().back().station - route->samples().front().station;
  EXPECT_NEAR(bot->path.length(), routeLength, 0.02f * routeLength);
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(ExtraSceneTest, ALevelNumberWithoutACourseBuildsNoneAndDrivesNothing) {
  for (int level : {0, 36}) {
    SCOPED_TRACE(level);
    start(level);
    for (int i = 0; i < catalogue::kLevelCount; ++i)
      EXPECT_FALSE(object("level[" + std::to_string(i) + "]").activeSelf());
    simulate(1);
    EXPECT_EQ(engine.sceneName(), scenes::extra);
  }
}

}  // namespace
}  // namespace contenttest
