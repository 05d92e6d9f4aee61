// The driving bot in the game's own proving ground: the scene's driving
// panel and the vehicle SpawnTruck brought out, over the bumpy patch.

#include <gtest/gtest.h>

#include <cmath>

#include "AutopilotScene.h"
#include "bot/Autopilot.h"
#include "vehicle/JSInputController.h"
#include "vehicle/ProvingGroundFixture.h"

namespace autopilotprovinggroundtest {

namespace {

using bottest::routeOf;

TEST(AutopilotProvingGroundTest, DrivesAcrossTheBumpsToTheEnd) {
  provingtest::ProvingGround ground(0);
  // Round to the right onto the edge of the bumps, across them, and left
  // up the open ground beyond.
  const DrivePath path = routeOf({{5, 0}, {20, 90}, {30, 0}, {15, -90}, {40, 0}}, 10);
  auto& bot = ground.engine().scene()->create("Autopilot").add<Autopilot>();
  bot.vehicle = &ground.truck();
  bot.input = ground.engine().findFirst<JSInputController>();
  bot.path = path;
  double took = -1, t = 0;
  float worst = 0;
  ground.run(40, [&] {
    t += ground.dt();
    if (took < 0 && bot.finished()) took = t;
    if (bot.finished()) return;  // then it brakes past the end
    worst = std::max(worst, std::abs(path.nearest(ground.truck().position(), bot.station(), 5, 10).lateral));
  });
  EXPECT_GT(took, 0);
  EXPECT_LT(took, 1.3 * path.speedProfile(autopilotTuning(0).limits).time(path.stations()) + 3);
  EXPECT_LT(worst, 2.5f) << "inside the corridor, 1.5 m from its edges";
  EXPECT_EQ(bot.recoveries(), 0);
  EXPECT_FALSE(bot.flipped());
}

}  // namespace

}  // namespace autopilotprovinggroundtest
