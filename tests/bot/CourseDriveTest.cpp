// The bot's line on a course: through the middle of the wider gap beside
// each obstacle, eased in and out, and on every level clear of the obstacles
// and inside the road.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bot/CourseDrive.h"
#include "course/Course.h"

namespace coursedrivetest {

namespace {

using course::CourseBox;
using platform::Vec3;

// A straight road along +z, `length` m long and `width` wide, with blocks
// 2 m across and 1.2 m deep at (station, metres left of the centre).
course::Course straightCourse(float width, std::vector<glm::vec2> blocks, int length = 200) {
  course::Course c;
  c.params.width = width;
  for (int i = 0; i <= length; ++i) {
    course::RouteSample s;
    s.position = Vec3(0, 0, static_cast<float>(i));
    s.station = static_cast<float>(i);
    s.width = width;
    c.route.push_back(s);
  }
  // Left of +z is +x for the course (its side vector is (tz, 0, -tx)).
  for (const glm::vec2& b : blocks) c.obstacles.push_back({Vec3(b.y, 0.45f, b.x), Vec3(2, 0.9f, 1.2f), 0});
  return c;
}

TEST(CourseDrive, TheLinePassesEachObstacleThroughTheMiddleOfTheWiderGap) {
  struct Case {
    const char* name;
    float width, left;  // the block's centre, m left of the road's centre
    float expected;     // the line's offset beside it
  };
  const Case cases[] = {
      {"against the right edge: the middle of the left gap", 8, -3, 1},
      {"against the left edge: the middle of the right gap", 8, 3, -1},
      {"in from the right edge: the wider gap is still left", 10, -2, 2},
      {"right of the centre: the left gap", 8, -0.5f, 2.25f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const course::Course c = straightCourse(k.width, {{100, k.left}});
    const std::vector<float> offset = obstacleOffsets(c);
    ASSERT_EQ(offset.size(), c.route.size());
    for (int s : {97, 100, 103}) EXPECT_NEAR(offset[static_cast<std::size_t>(s)], k.expected, 1e-4f) << "at " << s;
    EXPECT_FLOAT_EQ(offset[50], 0) << "back on the centreline well before";
    EXPECT_FLOAT_EQ(offset[150], 0) << "and well after";
    // Eased: no kink anywhere, the offset changes by little per metre.
    for (std::size_t i = 1; i < offset.size(); ++i) EXPECT_LT(std::abs(offset[i] - offset[i - 1]), 0.25f) << i;
  }
}

TEST(CourseDrive, TwoObstaclesCloseTogetherAreSlalomedWithoutComingBackToTheCentre) {
  // 30 m apart on opposite sides: the line swings straight from one gap to the other.
  const course::Course c = straightCourse(8, {{80, -3}, {110, 3}});
  const std::vector<float> offset = obstacleOffsets(c);
  EXPECT_NEAR(offset[80], 1, 1e-4f);
  EXPECT_NEAR(offset[110], -1, 1e-4f);
  for (std::size_t i = 84; i < 106; ++i) EXPECT_LE(offset[i], offset[i - 1] + 1e-6f) << "steadily across at " << i;
  for (std::size_t i = 1; i < offset.size(); ++i) EXPECT_LT(std::abs(offset[i] - offset[i - 1]), 0.25f) << i;
}

TEST(CourseDrive, ThePathKeepsTheRoadsWidthLeftAroundItAndSlowsBesideObstacles) {
  const course::Course c = straightCourse(8, {{100, -3}});
  const DrivePath path = courseDrivePath(c);
  ASSERT_EQ(path.size(), c.route.size());
  EXPECT_FLOAT_EQ(path.point(20).width, 8);
  EXPECT_FLOAT_EQ(path.point(20).speedLimit, 0);
  // Beside the block (2 m across, its centre 3 m right): 1 m left of the
  // centre, in the middle of the 6 m gap.
  EXPECT_NEAR(path.point(100).position.x, 1, 1e-4f);
  EXPECT_NEAR(path.point(100).width, 6, 1e-4f);
  EXPECT_GT(path.point(100).speedLimit, 0);
}

// Beside an obstacle on a climb the bot keeps its speed: the climb holds it
// down already, and braking there would leave the gearbox in a gear too
// high to pull up the rest. On the flat and gentle grades it slows.
TEST(CourseDrive, BesideAnObstacleOnAClimbThereIsNoSlowZone) {
  struct Case {
    float grade;  // rise per metre of run
    bool slowed;
  };
  const Case cases[] = {{0, true}, {0.05f, true}, {-0.2f, true}, {0.15f, false}, {0.32f, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.grade);
    course::Course c = straightCourse(8, {{100, -3}});
    for (course::RouteSample& s : c.route) {
      s.position.y = k.grade * s.position.z;
      s.station = s.position.z * std::sqrt(1 + k.grade * k.grade);
    }
    for (CourseBox& b : c.obstacles) b.center.y += k.grade * b.center.z;
    const DrivePath path = courseDrivePath(c);
    EXPECT_EQ(path.point(100).speedLimit > 0, k.slowed);
    EXPECT_FLOAT_EQ(path.point(20).speedLimit, 0) << "away from the obstacle";
  }
}

// Every level: where the line passes an obstacle, a vehicle 1.8 m wide on it
// clears the block by a metre and stays on the road, and the line turns no
// tighter than the vehicle can.
class EveryLevelsLine : public ::testing::TestWithParam<int> {};

TEST_P(EveryLevelsLine, ClearsEveryObstacleInsideTheRoadAndTurnsNoTighterThanTheVehicle) {
  const course::Course c = course::generateCourse(course::courseParamsFor(GetParam()));
  const DrivePath path = courseDrivePath(c);
  ASSERT_EQ(path.size(), c.route.size());
  constexpr float kHalfVehicle = 0.9f + 1.0f;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const course::RouteSample& s = c.route[i];
    const Vec3 left(s.tangent.z, 0, -s.tangent.x);
    const float across = glm::dot(path.point(i).position - s.position, left);
    EXPECT_LE(std::abs(across) + kHalfVehicle, 0.5f * s.width + 1e-3f) << "on the road at " << i;
    EXPECT_LE(std::abs(path.curvature(i)), 1 / 9.0f) << "turn at " << i;
    for (const CourseBox& b : c.obstacles) {
      // The vehicle's sides beside the block: outside it.
      for (float side : {-kHalfVehicle, -0.5f * kHalfVehicle, 0.0f, 0.5f * kHalfVehicle, kHalfVehicle}) {
        Vec3 p = path.point(i).position + left * side;
        p.y = b.center.y;
        EXPECT_FALSE(b.contains(p)) << "hits an obstacle at " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevelsLine, ::testing::Range(1, course::kLevelCount + 1));

}  // namespace

}  // namespace coursedrivetest
