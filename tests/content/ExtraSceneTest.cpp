// The level scene as the game builds it: only the stored level's course is
// built, the chosen vehicle stands on its start, the HUD counts its
// checkpoints, and a level number without a course leaves nothing driving.

#include <functional>
#include <string>

#include "bot/Autopilot.h"
#include "content/Content.h"
#include "content/LevelSceneFixture.h"
#include "course/CourseBuilder.h"
#include "level/Pause.h"
#include "level/Player.h"
#include "platform/Input.h"
#include "platform/ui/Ui.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "support/UiFixture.h"

namespace contenttest::extrascenetest {
using namespace testsupport;
namespace {

class ExtraSceneTest : public LevelSceneFixture {
 protected:
  void start(int level, int player = 0) {
    loadLevel(level, player);
    frame();
  }
  Pause& controller() { return *object("LevelController").get<Pause>(); }
  // A finger on the middle of `path`, lifted in the next frame.
  void tap(const std::string& path) {
    const platform::Vec2 at = object(path).get<platform::UiRect>()->screenRect().center();
    engine.input().postTouch(0, at, true);
    frame();
    engine.input().postTouch(0, at, false);
    frame();
  }
  void pressBackKey() {
    engine.input().postKey(platform::Key::Escape, true);
    frame();
    engine.input().postKey(platform::Key::Escape, false);
    frame();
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

// The back key while the loading overlay is up pauses the game with the pause
// menu above the overlay: the wait stretches while paused, Resume is reached
// by a finger, and the road goes on.
TEST_F(ExtraSceneTest, TheBackKeyDuringTheLoadingOverlayPausesAboveItAndResumeGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> toOverlay;  // runs from the level's first frame into the overlay's window
    std::function<bool()> wentOn;     // what the end of the window brings
    double within;                    // s: the rest of the window, and a little more
  };
  const Case cases[] = {
      {"the 0.2 s before the start", [] {}, [&] { return object("Hud/CounterPanel").activeSelf(); }, 0.25},
      {"the 0.2 s before the result after a finish",
       [&] {
         platform::ContactInfo finish;
         finish.other = engine.findActiveWithTag(tags::Finish);
         ASSERT_NE(finish.other, nullptr);
         object("Truck[0]").get<Player>()->onTriggerBegin(finish);
         simulate(2.04);
       },
       [&] { return engine.sceneName() == scenes::Ending; }, 0.25},
      {"the 2 s between the timeout loss and the result",
       [&] {
         controller().skipCountdownForTests(1);  // the course's physics makes its whole 160 s long to run
         while (!controller().adsForTests()) frame();
         simulate(2.04);
       },
       [&] { return engine.sceneName() == scenes::Ending; }, 2.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(3);
    c.toOverlay();
    ASSERT_TRUE(controller().LoadingPanl->enabled());
    pressBackKey();
    EXPECT_TRUE(controller().PauseSetting->activeSelf());
    EXPECT_FLOAT_EQ(engine.timeScale(), Pause::kPausedTimeScale);
    simulate(c.within);
    EXPECT_FALSE(c.wentOn()) << "the wait stretches while paused";
    EXPECT_TRUE(controller().LoadingPanl->enabled());

    tap("ResumeBtn");
    EXPECT_EQ(engine.timeScale(), 1.0f);
    EXPECT_FALSE(controller().PauseSetting->activeSelf());
    double waited = 0;
    while (!c.wentOn() && waited < c.within) {
      frame();
      waited += frameDt;
    }
    EXPECT_TRUE(c.wentOn()) << "after " << waited << " s";
  }
}

}  // namespace
}  // namespace contenttest::extrascenetest
