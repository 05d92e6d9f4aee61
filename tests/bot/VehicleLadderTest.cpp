// The garage's five vehicles as a ladder: each one in the garage's order is
// at least as good as the one before it on every measure the courses ask
// for (0-60 km/h, top speed, the steepest climb from rest, braking from
// 60 km/h), and every one climbs the proving ground's 20° slope from rest.
// With the bot, each vehicle wins every sampled level inside the countdown,
// and its mean time over the sample falls strictly from each vehicle to the
// next: each vehicle's mean is held near the table kBotSampleMeanSeconds,
// whose rows fall by more than twice that nearness, so that the five
// vehicles' drives run as tests of their own, side by side. The worst time
// is printed, not held. The table is printed as "[ figure ]" lines;
// bench/ladder_bench.cpp drives all 35 levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bot/AutopilotScene.h"
#include "content/Content.h"
#include "content/ExtraScene.h"
#include "level/Player.h"
#include "platform/physics/BoxCollider.h"
#include "state/Catalogue.h"
#include "state/Keys.h"
#include "vehicle/ProvingGroundFixture.h"
#include "vehicle/VehicleLadder.h"

namespace vehicleladdertest {

namespace {

using platform::Key;
using platform::Vec3;
using provingtest::ProvingGround;

constexpr float kSixty = 60 / 3.6f;  // m/s
constexpr float kCountdown = 160;
// The bot's sample of levels: seven evenly spaced from the first to the
// last, so that their mean follows the mean over all 35.
constexpr std::array<int, 7> kSampleLevels{1, 7, 13, 18, 24, 30, 35};
// Each vehicle's mean time over the sample, s, as measured, and how near a
// drive must come to it. The rows fall by more than twice the nearness, so
// means within it fall strictly too.
constexpr std::array<float, catalogue::kVehicleCount> kBotSampleMeanSeconds{68.50f, 66.99f, 61.66f, 59.97f, 58.75f};
constexpr float kBotSampleNearness = 0.5f;  // s

// Full throttle from rest on the centre lane to 60 km/h, then the brake to a
// standstill: seconds to 60 and metres to stop.
void sixtyAndStop(int vehicle, ladder::Measures& m) {
  ProvingGround g(vehicle);
  g.place(provingtest::kLongRunStart);
  g.run(1.0);
  g.hold(Key::W, true);
  double t = 0;
  while (g.forwardSpeed() < kSixty && t < 30) {
    g.step();
    t += g.dt();
  }
  m.zeroToSixty = g.forwardSpeed() >= kSixty ? static_cast<float>(t) : -1;
  g.hold(Key::W, false);
  g.hold(Key::Space, true);
  const Vec3 from = g.truck().position();
  for (double s = 0; s < 15 && g.speed() > 0.05f; s += g.dt()) g.step();
  m.brakingFromSixty = g.speed() <= 0.05f ? glm::length(g.truck().position() - from) : -1;
}

// Full throttle from rest at the foot of a 30 m ramp of `degrees`: whether
// the vehicle reaches its top within 30 s. 20° is the proving ground's own
// lane; steeper ramps are planks laid on the open ground beside it.
bool climbsFromRest(int vehicle, float degrees) {
  ProvingGround g(vehicle);
  float x = content::proving::kSlope20X, z0 = content::proving::kSlopeStartZ;
  if (degrees != 20) {
    x = content::proving::kSlope20X - 40;
    int i = 0;
    for (const bottest::Block& b : bottest::ramp(x, z0, degrees, content::proving::kSlopeLength, 8, 12)) {
      platform::SceneObject& o = g.engine().scene()->create("LadderRamp[" + std::to_string(i++) + "]");
      o.setPosition(b.centre);
      o.setEulerAngles(b.euler);
      o.add<platform::BoxCollider>(b.size);
    }
  }
  g.place({x, 0, z0 - 4});
  g.run(1.0);
  g.hold(Key::W, true);
  const float top = content::proving::kSlopeLength * std::sin(degrees * provingtest::kDegrees);
  for (double t = 0; t < 30; t += g.dt()) {
    g.step();
    if (g.truck().position().y > top) return true;
  }
  return false;
}

// The steepest ramp climbed from rest, in 2.5° steps from 20°; 0 when even
// 20° is too steep.
float steepestClimb(int vehicle) {
  float best = 0;
  for (float deg = 20; deg <= 45; deg += 2.5f) {
    if (!climbsFromRest(vehicle, deg)) break;
    best = deg;
  }
  return best;
}

// The highest speed in 40 s of full throttle on flat ground (the proving
// ground's 300 m lane ends sooner): the figure the garage shows.
float topSpeed(int vehicle) {
  bottest::Course c;
  c.vehicle = vehicle;
  c.path = bottest::routeOf({{400, 0}});
  c.engaged = false;
  bottest::BotScene s(c);
  s.input().accelerateButton->isButtonPressed = true;
  float top = 0;
  s.run(40, [&] { top = std::max(top, glm::dot(s.body().linearVelocity(), s.truck().forward())); });
  return top;
}

// One level driven by the bot in the real level scene with `vehicle`: the
// game seconds to a win, or -1.
class LevelDriver : public testsupport::EngineRig {
 public:
  LevelDriver() {
    frameDt = 0.02f;
    options_.autopilot = true;
    engine.provide<content::PlayOptions>(&options_);
    content::registerScenes(engine);
    content::buildSurvivors(engine);
  }
  ~LevelDriver() { engine.provide<content::PlayOptions>(nullptr); }

  float drive(int level, int vehicle) {
    settings.setInt(keys::LevelNumber, level);
    settings.setInt(keys::gameplaystart, 1);
    settings.setInt(keys::player, vehicle);
    if (!engine.loadSceneNow("extra")) return -1;
    auto found = engine.findObjects("Autopilot");
    if (found.size() != 1) return -1;
    Player* player = found[0]->get<Autopilot>()->vehicle->get<Player>();
    float clock = 0;
    for (; clock < kCountdown + 5 && !player->decided(); clock += frameDt) {
      frame();
      if (engine.sceneName() != "extra") return -1;  // the countdown ran out
    }
    if (!player->decided()) return -1;
    for (int k = 0; k < 200 && engine.sceneName() != "Ending"; ++k) frame();
    return engine.sceneName() == "Ending" && Player::winlose == 1 ? clock : -1;
  }

 private:
  content::PlayOptions options_;
};

ladder::Measures measure(int vehicle) {
  ladder::Measures m;
  sixtyAndStop(vehicle, m);
  m.topSpeedKmh = topSpeed(vehicle) * 3.6f;
  m.climbDegrees = steepestClimb(vehicle);
  return m;
}

// The bot on the sampled levels with `vehicle`: the game seconds to each
// win, -1 for a level not won (what the bot said on the way printed).
std::vector<float> driveSample(int vehicle) {
  LevelDriver driver;
  std::vector<float> times;
  for (int level : kSampleLevels) {
    times.push_back(driver.drive(level, vehicle));
    std::printf("vehicle %d, level %d: %.2f s\n", vehicle, level, times.back());
    for (const std::string& line : driver.log.texts(platform::LogLevel::Info))
      if (times.back() < 0 && line.rfind("autopilot:", 0) == 0) std::printf("  %s\n", line.c_str());
    driver.log.clearCapture();
  }
  return times;
}

TEST(VehicleLadderTest, EachVehicleIsAtLeastAsGoodAsTheOneBefore) {
  std::array<ladder::Measures, catalogue::kVehicleCount> table;
  for (int v = 0; v < catalogue::kVehicleCount; ++v) {
    table[static_cast<std::size_t>(v)] = measure(v);
    const ladder::Measures& m = table[static_cast<std::size_t>(v)];
    std::printf("[ figure ] %-6s 0-60 km/h %.2f s, top %.1f km/h, climbs %.1f deg from rest, 60-0 in %.2f m\n",
                catalogue::kVehicles[static_cast<std::size_t>(v)].name, m.zeroToSixty, m.topSpeedKmh, m.climbDegrees,
                m.brakingFromSixty);
  }
  for (int v = 0; v < catalogue::kVehicleCount; ++v) {
    const ladder::Measures& m = table[static_cast<std::size_t>(v)];
    SCOPED_TRACE(catalogue::kVehicles[static_cast<std::size_t>(v)].name);
    EXPECT_GT(m.zeroToSixty, 0) << "reaches 60 km/h";
    EXPECT_GT(m.brakingFromSixty, 0) << "stops from 60 km/h";
    EXPECT_GE(m.climbDegrees, 20) << "climbs the 20° slope from rest";
    // The garage shows the figures measured here.
    const auto i = static_cast<std::size_t>(v);
    EXPECT_NEAR(kMeasuredTopSpeedKmh[i], m.topSpeedKmh, 0.02f * m.topSpeedKmh) << "top speed";
    EXPECT_NEAR(kMeasuredZeroToSixtySeconds[i], m.zeroToSixty, 0.02f * m.zeroToSixty) << "0-60 km/h";
    EXPECT_EQ(kMeasuredClimbDegrees[i], m.climbDegrees) << "climb";
    EXPECT_NEAR(kMeasuredBrakingMetres[i], m.brakingFromSixty, 0.02f * m.brakingFromSixty) << "braking";
    if (v > 0) {
      // The proving ground's figures only (the bot's are left equal).
      ladder::Measures before = table[static_cast<std::size_t>(v - 1)], next = m;
      before.botMean = next.botMean = before.botWorst = next.botWorst = 0;
      const std::string worse = ladder::firstWorse(before, next);
      EXPECT_EQ(worse, "") << "worse than " << catalogue::kVehicles[static_cast<std::size_t>(v - 1)].name;
    }
  }
}

// Each vehicle with the bot on the sampled levels: every one won inside the
// countdown, the mean near the vehicle's row of kBotSampleMeanSeconds.
class VehicleLadderBotTest : public ::testing::TestWithParam<int> {};

TEST_P(VehicleLadderBotTest, WinsEverySampledLevelWithItsMeanInTheLadder) {
  const int vehicle = GetParam();
  const std::vector<float> times = driveSample(vehicle);
  for (std::size_t i = 0; i < times.size(); ++i)
    EXPECT_TRUE(times[i] > 0 && times[i] < kCountdown)
        << "vehicle " << vehicle << " does not win level " << kSampleLevels[i] << " inside the countdown";
  const float mean = ladder::meanTime(times);
  std::printf("[ figure ] %-6s bot on the sampled levels mean %.2f s worst %.2f s\n",
              catalogue::kVehicles[static_cast<std::size_t>(vehicle)].name, mean, ladder::worstTime(times));
  EXPECT_NEAR(mean, kBotSampleMeanSeconds[static_cast<std::size_t>(vehicle)], kBotSampleNearness)
      << "the bot's mean over the sample moved: measure the ladder again (bench/README.md)";
}

INSTANTIATE_TEST_SUITE_P(Garage, VehicleLadderBotTest, ::testing::Range(0, catalogue::kVehicleCount));

// The recorded means fall from each vehicle to the next by more than twice
// the nearness, so drives that pass their tests fall strictly too.
TEST(VehicleLadderTest, TheBotsRecordedMeansFallByMoreThanTheirNearness) {
  for (std::size_t v = 1; v < kBotSampleMeanSeconds.size(); ++v)
    EXPECT_GT(kBotSampleMeanSeconds[v - 1] - kBotSampleMeanSeconds[v], 2 * kBotSampleNearness)
        << catalogue::kVehicles[v].name << " against " << catalogue::kVehicles[v - 1].name;
}

// The order's own rule, on made-up rows: every measure counts, in its own
// sense (less time and distance, more speed and slope), and a tie passes.
TEST(VehicleLadderTest, OrderRuleTakesEachMeasureInItsOwnSense) {
  const ladder::Measures base{8, 120, 22.5f, 20, 80, 120};
  EXPECT_EQ(ladder::firstWorse(base, base), "");
  struct Case {
    ladder::Measures next;
    const char* worse;
  };
  const Case cases[] = {
      {{7, 130, 25, 19, 78, 118}, ""},           {{8.1f, 130, 25, 19, 78, 118}, "0-60 km/h"},
      {{7, 119, 25, 19, 78, 118}, "top speed"},  {{7, 130, 20, 19, 78, 118}, "climb"},
      {{7, 130, 25, 20.5f, 78, 118}, "braking"}, {{7, 130, 25, 19, 81, 118}, "bot mean"},
      {{7, 130, 25, 19, 78, 121}, "bot worst"},  {{-1, 130, 25, 19, 78, 118}, "0-60 km/h"},
      {{7, 130, 25, -1, 78, 118}, "braking"},    {{7, 130, 25, 19, -1, -1}, "bot mean"},
  };
  for (const Case& c : cases) EXPECT_EQ(ladder::firstWorse(base, c.next), c.worse);
  EXPECT_FLOAT_EQ(ladder::meanTime({30, 40, 50}), 40);
  EXPECT_FLOAT_EQ(ladder::worstTime({30, 50, 40}), 50);
  EXPECT_EQ(ladder::meanTime({30, -1, 50}), -1) << "a level not won spoils the mean";
  EXPECT_EQ(ladder::worstTime({30, -1, 50}), -1);
}

}  // namespace

}  // namespace vehicleladdertest
