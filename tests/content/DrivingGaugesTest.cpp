// The driving screen's gauges on the level scene: the speedometer reads the
// vehicle's measured ground speed, the progress bar fills along the course
// to the finish, and the level number and the siren button suit the run.

#include <cmath>
#include <string>

#include "bot/Autopilot.h"
#include "content/Content.h"
#include "content/DrivingGauges.h"
#include "content/LevelSceneFixture.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "support/UiFixture.h"

namespace contenttest::drivinggaugestest {
using namespace testsupport;
namespace {

// Checks the gauges against values the tests work out for themselves from the running level. The
// truck is driven by the W key for the speedometer and by the autopilot for the progress bar, and
// the gauges' text and fill are read back from the scene objects after each frame. Every test
// loads its level through start, whose extra frame lets the gauges update before the first
// reading.
class DrivingGaugesTest : public LevelSceneFixture {
 protected:
  void start(int level, int player = 0) {
    loadLevel(level, player);
    frame();
  }
  std::string text(const std::string& path) { return object(path).get<platform::Text>()->text(); }
  float fill() { return object("ProgressBar").get<platform::Image>()->fillAmount(); }
};

TEST(DrivingGaugesText, TheSpeedIsAWholeNumberOfKilometresAnHour) {
  struct Case {
    float metresPerSecond;
    const char* text;
  };
  // The factor is 3.6, rounded to the nearest whole number: 0.13 m/s is 0.468 and shows 0, 0.15 is
  // 0.54 and shows 1, 27.7 is 99.72 and shows 100. A negative speed shows 0.
  for (const Case c : {Case{0, "0 km/h"}, Case{0.13f, "0 km/h"}, Case{0.15f, "1 km/h"}, Case{10, "36 km/h"},
                       Case{27.7f, "100 km/h"}, Case{-3, "0 km/h"}}) {
    EXPECT_EQ(DrivingGauges::speedText(c.metresPerSecond), c.text) << c.metresPerSecond;
  }
}

TEST_F(DrivingGaugesTest, TheSpeedometerReadsTheMeasuredGroundSpeed) {
  start(1);
  platform::SceneObject& truck = object("Truck[0]");
  engine.input().postKey(platform::Key::W, true);
  platform::Vec3 last = truck.position();
  float fastest = 0;
  int checked = 0;
  simulate(8, [&] {
    const platform::Vec3 now = truck.position();
    const float measured = glm::length(now - last) / frameDt * 3.6f;  // km/h over the frame's one step
    last = now;
    fastest = std::max(fastest, measured);
    const std::string shown = text("Speedometer");
    ASSERT_GE(shown.size(), 6u);
    ASSERT_EQ(shown.substr(shown.size() - 5), " km/h") << shown;
    const int kmh = std::stoi(shown);
    // Rebuilding the text from the parsed number catches leading zeros, padding and decimals,
    // which stoi alone would accept.
    EXPECT_EQ(std::to_string(kmh) + " km/h", shown) << "unpadded";
    EXPECT_NEAR(kmh, measured, 1.0) << "at " << engine.time().time << " s";
    ++checked;
  });
  // 8 s in frames of 0.02 s. A failed ASSERT inside the lambda leaves only that call, so this
  // count also shows that no frame was cut short.
  EXPECT_EQ(checked, 400);
  EXPECT_GT(fastest, 40) << "the run got up to speed";
  engine.input().postKey(platform::Key::W, false);
}

TEST_F(DrivingGaugesTest, TheProgressBarFillsSteadilyToTheFinish) {
  start(1);
  EXPECT_EQ(fill(), 0);
  object("Autopilot").get<Autopilot>()->engage();
  platform::SceneObject& win = object("WinTxt");
  float previous = 0, beforeFinish = 0;
  bool fellBack = false;
  double seconds = 0;
  // The 90 s limit ends the loop if the bot never finishes; the assertion after it then fails
  // instead of the test hanging.
  while (!win.activeInHierarchy() && seconds < 90) {
    frame();
    seconds += frameDt;
    if (fill() < previous) fellBack = true;
    // Taken before previous is overwritten, so after the loop it holds the fill from the frame
    // before the win text appeared.
    beforeFinish = previous;
    previous = fill();
  }
  ASSERT_TRUE(win.activeInHierarchy()) << "the bot finishes level 1";
  EXPECT_FALSE(fellBack);
  EXPECT_GT(beforeFinish, 0.97f) << "the bar was nearly full as the finish came";
  frame();
  EXPECT_EQ(fill(), 1);
  simulate(1);
  EXPECT_EQ(fill(), 1) << "and stays full";
}

TEST_F(DrivingGaugesTest, TheLevelNumberAndTheSirenButtonSuitTheRun) {
  struct Case {
    int level, player;
    bool siren;
  };
  // Level and player differ in each case, so a gauge reading the wrong one would show; of these
  // three players only 2 has the siren.
  for (const Case c : {Case{1, 0, false}, Case{4, 2, true}, Case{12, 4, false}}) {
    SCOPED_TRACE(c.player);
    start(c.level, c.player);
    EXPECT_EQ(text("LevelTxt"), "LEVEL " + std::to_string(c.level));
    EXPECT_EQ(object("sirenButton").activeInHierarchy(), c.siren);
  }
}

}  // namespace
}  // namespace contenttest::drivinggaugestest
