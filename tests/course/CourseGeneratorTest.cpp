// The course generator: the same course from the same level, difficulty that
// never falls, and the invariants every level's course keeps.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "course/Course.h"
#include "course/CourseParams.h"

namespace coursegeneratortest {

namespace {

using course::Course;
using course::CourseBox;
using course::CourseParams;
using course::RouteSample;
using platform::Vec3;

// Multiplies an angle in degrees to give radians.
constexpr float kRadians = 3.14159265f / 180;

// Every level's course, generated once for the whole suite.
const Course& levelCourse(int level) {
  // Indexed by the level itself, so slot 0 stays empty and the level must be from 1 to
  // kLevelCount. A slot is filled on first use and never replaced, so the returned references stay
  // valid for the rest of the run.
  static std::array<std::unique_ptr<Course>, course::kLevelCount + 1> cache;
  auto& slot = cache[static_cast<std::size_t>(level)];
  if (!slot) slot = std::make_unique<Course>(course::generateCourse(course::courseParamsFor(level)));
  return *slot;
}

Vec3 sideOf(const RouteSample& s) {
  // The travel direction turned a quarter in the ground plane: a tangent of (0, 0, 1) gives (1, 0,
  // 0). Offsets across the road are signed by this vector throughout the suite.
  return {s.tangent.z, 0, -s.tangent.x};
}

float horizontal(const Vec3& a, const Vec3& b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

// The route sample nearest a point (over the whole route).
const RouteSample& nearestSample(const Course& c, const Vec3& p) {
  const RouteSample* best = &c.route.front();
  for (const RouteSample& s : c.route)
    if (horizontal(s.position, p) < horizontal(best->position, p)) best = &s;
  return *best;
}

TEST(CourseGenerator, TheSameLevelGivesTheSameCourseAndLevelOneIsPinned) {
  for (int level : {1, 2, 17, course::kLevelCount}) {
    // Generated twice directly, because levelCourse would hand back one cached course and the
    // comparison would prove nothing.
    const Course a = course::generateCourse(course::courseParamsFor(level));
    const Course b = course::generateCourse(course::courseParamsFor(level));
    EXPECT_EQ(course::courseHash(a), course::courseHash(b)) << "level " << level;
    EXPECT_EQ(a.attempt, b.attempt);
    EXPECT_EQ(a.props.size(), b.props.size());
  }
  // A change of the generator, the noise or the number conversions shows here.
  EXPECT_EQ(course::courseHash(levelCourse(1)), 73546470263168876ULL);
  EXPECT_NE(course::courseHash(levelCourse(1)), course::courseHash(levelCourse(2)));
}

// Every level's course as the game ships it: a level's course depends on its
// number alone, so a change of the level count (or of anything but the
// generator) leaves each one as it is.
TEST(CourseGenerator, EveryLevelsCourseIsPinned) {
  static constexpr std::uint64_t kHashes[] = {
      73546470263168876ULL,    5663457841853545239ULL,  13522236850982491360ULL, 4531624005272687890ULL,
      4451689858767414495ULL,  394399462562845607ULL,   4300801115301648929ULL,  1576697007498806575ULL,
      13229346691560584398ULL, 15386322065718488895ULL, 6257318698236404309ULL,  14069039992258916356ULL,
      66438653149457972ULL,    4902342472802682168ULL,  911372334760622223ULL,   1178776633640638659ULL,
      10294201565580353985ULL, 10687997189389094510ULL, 14148079393729296121ULL, 2031144081981182410ULL,
      1872305727125575313ULL,  18107227815125165390ULL, 6967680310866729136ULL,  10593254366278571147ULL,
      6902142966695577783ULL,  9750133484697062068ULL,  5750052209941590301ULL,  13874242827304472551ULL,
      9658145833503686666ULL,  10638353035003830043ULL, 4632918123539024055ULL,  13484948807709713841ULL,
      10320729741814506766ULL, 18308406804858920588ULL, 1618044726317583028ULL,
  };
  // Adding or removing a level fails to compile until the table has one hash for each; level n is
  // found at index n - 1.
  static_assert(std::size(kHashes) == course::kLevelCount);
  for (int level = 1; level <= course::kLevelCount; ++level)
    EXPECT_EQ(course::courseHash(levelCourse(level)), kHashes[level - 1]) << "level " << level;
}

// Difficulty rises over a span of its own, not over the level count: the
// level at the end of the span has the hardest settings.
TEST(CourseGenerator, DifficultyRisesOverAFixedSpanOfLevels) {
  // The span counts steps above level 1, hence the 1 added to it.
  const CourseParams hardest = course::courseParamsFor(1 + course::kDifficultySpan);
  EXPECT_FLOAT_EQ(hardest.width, 7);
  EXPECT_FLOAT_EQ(hardest.shoulder, 6);
  EXPECT_FLOAT_EQ(hardest.length, 840);
  EXPECT_FLOAT_EQ(hardest.maxGrade, 18);
}

TEST(CourseGenerator, LevelsOutsideTheRangeAreClamped) {
  EXPECT_EQ(course::courseParamsFor(0).seed, course::courseParamsFor(1).seed);
  EXPECT_EQ(course::courseParamsFor(-7).level, 1);
  EXPECT_EQ(course::courseParamsFor(course::kLevelCount + 1).seed, course::courseParamsFor(course::kLevelCount).seed);
  EXPECT_EQ(course::courseParamsFor(1000).level, course::kLevelCount);
}

TEST(CourseGenerator, DifficultyNeverFallsFromOneLevelToTheNext) {
  for (int level = 2; level <= course::kLevelCount; ++level) {
    const CourseParams a = course::courseParamsFor(level - 1), b = course::courseParamsFor(level);
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_GE(b.length, a.length);
    EXPECT_GE(b.roughness, a.roughness);
    EXPECT_GE(b.obstacles, a.obstacles);
    EXPECT_GE(b.climbs, a.climbs);
    EXPECT_GE(b.maxGrade, a.maxGrade);
    EXPECT_GE(b.turnsPerKm, a.turnsPerKm);
    // Radius, width and shoulder get harder by shrinking, so for these three the comparison is
    // turned round.
    EXPECT_LE(b.minRadius, a.minRadius);
    EXPECT_LE(b.width, a.width);
    EXPECT_LE(b.shoulder, a.shoulder);
    // Checks the obstacles actually placed and not the number asked for in the parameters, since
    // the generator could place fewer.
    EXPECT_GE(levelCourse(level).obstacles.size(), levelCourse(level - 1).obstacles.size());
  }
  // The ends: an easy first drive, a hard last one, obstacles only later.
  const CourseParams first = course::courseParamsFor(1), last = course::courseParamsFor(course::kLevelCount);
  EXPECT_EQ(first.obstacles, 0);
  EXPECT_GE(last.obstacles, 10);
  EXPECT_GT(last.length, first.length);
  EXPECT_FLOAT_EQ(first.width, 14);
  EXPECT_FLOAT_EQ(last.width, 7);
}

TEST(CourseGenerator, EveryLevelFitsTheCountdownAtACalmPace) {
  // 160 s on every level: the first takes under 45 % of it, the last under 75 %.
  const float first = course::estimatedDriveTime(levelCourse(1));
  // With 160 s on the clock the limits work out as 40 to 72 s for the first level and at most 120
  // s for the last, and for every level between them.
  const float last = course::estimatedDriveTime(levelCourse(course::kLevelCount));
  EXPECT_LE(first, 0.45f * 160);
  EXPECT_GE(first, 0.25f * 160);
  EXPECT_LE(last, 0.75f * 160);
  EXPECT_GT(last, first);
  for (int level = 1; level <= course::kLevelCount; ++level)
    EXPECT_LE(course::estimatedDriveTime(levelCourse(level)), 0.75f * 160) << "level " << level;
}

class EveryLevel : public ::testing::TestWithParam<int> {
 protected:
  // The test parameter is the level number; the course comes from the shared cache, so the many
  // tests of one level do not generate it again.
  const Course& c() const { return levelCourse(GetParam()); }
  float half() const { return c().params.width * 0.5f; }
};

TEST_P(EveryLevel, TheRouteTurnsNoTighterThanItsRadiusAndClimbsNoSteeperThanItsGrade) {
  const auto& r = c().route;
  // Samples stand 1 m apart with both ends included, so a length of 840 gives 841 of them.
  ASSERT_EQ(r.size(), static_cast<std::size_t>(std::lround(c().params.length)) + 1);
  // With samples 1 m apart, the tangent of the steepest grade is itself the largest height step
  // allowed between neighbours. At 18 degrees that is about 0.325.
  const float tanGrade = std::tan(c().params.maxGrade * kRadians);
  for (std::size_t i = 1; i < r.size(); ++i) {
    EXPECT_NEAR(horizontal(r[i].position, r[i - 1].position), 1.0f, 0.02f) << "every metre, at " << i;
    EXPECT_FLOAT_EQ(r[i].station, static_cast<float>(i));
    EXPECT_LE(std::abs(r[i].position.y - r[i - 1].position.y), tanGrade + 1e-4f) << "grade at " << i;
    EXPECT_FLOAT_EQ(r[i].width, c().params.width);
  }
  // The heading turns no faster over 10 m than the tightest radius allows
  // (measured from the positions, not from the stored curvature).
  for (std::size_t i = 5; i + 5 < r.size(); ++i) {
    // Two chords of about 5 m meeting at sample i. Their middles are 5 m apart along the route, so
    // on a curve of radius R the heading changes by about 5 / R between them; a radius of 25
    // allows 0.2 rad, or 0.221 with the slack.
    const Vec3 a = r[i].position - r[i - 5].position, b = r[i + 5].position - r[i].position;
    // The clamp matters on straights, where rounding can push the dot product just past 1 and acos
    // would return NaN.
    const float turn = std::acos(
        std::clamp(glm::dot(glm::normalize(glm::vec2(a.x, a.z)), glm::normalize(glm::vec2(b.x, b.z))), -1.0f, 1.0f));
    EXPECT_LE(turn, 5.0f / c().params.minRadius * 1.1f + 1e-3f) << "turn at " << i;
  }
}

TEST_P(EveryLevel, StretchesOfTheRouteFarApartAlongItStayFarApart) {
  const auto& r = c().route;
  // Measured between centrelines, so one road width plus 20 m leaves 20 m from edge to edge; for a
  // 14 m road that is 34 m.
  const float clearance = c().params.width + 20;
  // In samples, and so in metres along the route. Nearer pairs are left out because neighbouring
  // stretches are naturally close.
  const std::size_t apart = 100;
  for (std::size_t i = 0; i < r.size(); i += 3)
    for (std::size_t j = i + apart; j < r.size(); j += 3)
      ASSERT_GE(horizontal(r[i].position, r[j].position), clearance) << "stations " << i << " and " << j;
}

TEST_P(EveryLevel, ObstaclesStandOnTheRoadAndLeaveAGapOfFourMetres) {
  for (const CourseBox& b : c().obstacles) {
    const RouteSample& s = nearestSample(c(), b.center);
    // Signed distance of the obstacle's centre from the centreline; adding or subtracting half its
    // width gives its two edges.
    const float offset = glm::dot(b.center - s.position, sideOf(s));
    const float across = b.size.x * 0.5f;
    EXPECT_LE(std::abs(offset) + across, half() + 0.01f) << "inside the road at " << s.station;
    // The wider of the gaps on either side, since one passable side is enough. On a 7 m road, an
    // obstacle 2 m wide centred at +2 leaves 0.5 m on one side and 4.5 m on the other, which
    // passes.
    const float gap = std::max(half() - (offset + across), (offset - across) + half());
    EXPECT_GE(gap, 4.0f) << "at station " << s.station;
    EXPECT_GT(s.station, 60) << "none at the start";
  }
}

TEST_P(EveryLevel, ObstaclesStandFarEnoughApartToSwingFromOneGapToTheNext) {
  std::vector<float> stations;
  for (const CourseBox& b : c().obstacles) stations.push_back(nearestSample(c(), b.center).station);
  // The difference is signed, so the obstacles must also be listed in route order. The 1 m of
  // slack covers reading each station from the nearest whole-metre sample, which can be off by
  // half a metre at either end.
  for (std::size_t k = 1; k < stations.size(); ++k)
    EXPECT_GE(stations[k] - stations[k - 1], 30 - 1.0f) << "obstacles " << k - 1 << " and " << k;
}

TEST_P(EveryLevel, NoBoundsBoxReachesTheRoad) {
  // At least two boxes for every 10 m of route: 168 for a length of 840.
  ASSERT_GE(c().bounds.size(), 2 * c().params.length / 10);
  for (const CourseBox& b : c().bounds)
    for (const RouteSample& s : c().route)
      for (float o : {-half(), 0.0f, half()})
        ASSERT_FALSE(b.contains(s.position + sideOf(s) * o + Vec3(0, 0.5f, 0)))
            << "station " << s.station << " offset " << o;
}

TEST_P(EveryLevel, GatesSpanTheRoadInStationOrderAndTheStartFacesAlongTheRoute) {
  const auto& gates = c().checkpoints;
  ASSERT_FALSE(gates.empty());
  // Starting from 0 holds the first checkpoint to the same 150 to 200 m spacing, measured from the
  // beginning of the route.
  float previous = 0;
  auto spans = [&](const course::Gate& g) {
    const RouteSample& s = course::sampleAt(c().route, g.station);
    // Both edges, the centre and the points halfway between, so a gate that is too narrow or off
    // centre misses at least one of them.
    for (float o : {-half(), -half() * 0.5f, 0.0f, half() * 0.5f, half()}) {
      const Vec3 p = s.position + sideOf(s) * o;
      EXPECT_TRUE(g.box.contains(p + Vec3(0, 0.5f, 0))) << "gate at " << g.station << " misses offset " << o;
    }
  };
  for (const course::Gate& g : gates) {
    EXPECT_GE(g.station - previous, 150) << "checkpoint at " << g.station;
    EXPECT_LE(g.station - previous, 200) << "checkpoint at " << g.station;
    spans(g);
    previous = g.station;
  }
  // After the loop, previous holds the last checkpoint's station, so the finish must come more
  // than 100 m after it.
  EXPECT_GT(c().finish.station, previous + 100);
  EXPECT_GE(c().finish.station, c().route.back().station - 20);
  spans(c().finish);
  const RouteSample& start = course::sampleAt(c().route, c().startStation);
  EXPECT_LT(horizontal(c().startPosition, start.position), 0.01f);
  EXPECT_NEAR(c().startPosition.y, c().terrain.heightAt(c().startPosition.x, c().startPosition.z), 1e-4f);
  // Fixes the yaw convention: 0 faces along +z and a quarter turn faces along +x, so sine pairs
  // with x and cosine with z.
  EXPECT_NEAR(std::sin(c().startYaw), start.tangent.x, 1e-4f);
  EXPECT_NEAR(std::cos(c().startYaw), start.tangent.z, 1e-4f);
  // The vehicle starts behind the start line, and the line comes before the first checkpoint, so
  // they are passed in that order.
  EXPECT_LT(c().startStation, c().startLineStation);
  EXPECT_LT(c().startLineStation, gates.front().station);
}

TEST_P(EveryLevel, TheRoadIsCarvedIntoTheGroundAndTheSceneryStaysOffIt) {
  const auto& t = c().terrain;
  // Along the centreline and across the road the ground is the road's height
  // plus its roughness.
  for (const RouteSample& s : c().route)
    for (float o : {-half() + 0.5f, 0.0f, half() - 0.5f}) {
      const Vec3 p = s.position + sideOf(s) * o;
      // The road may deviate from its nominal height by the level's roughness, plus 0.2 for what
      // the terrain grid cannot follow exactly.
      ASSERT_NEAR(t.heightAt(p.x, p.z), s.position.y, c().params.roughness + 0.2f) << "station " << s.station;
    }
  for (const course::Prop& p : c().props) {
    // Posts are exempt from the clearance that rocks, trees and other props must keep.
    if (p.kind == course::PropKind::Post) continue;
    // Measured from the prop's base to the nearest centreline sample, so on a 14 m road a prop
    // must stand at least 10 m away.
    EXPECT_GE(horizontal(nearestSample(c(), p.base).position, p.base), half() + 3) << "a prop on the road";
  }
}

// Range leaves out its end value, so 1 is added to include the last level.
INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::Range(1, course::kLevelCount + 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Names each instance by its level, so a failure reads Level7 and not a
                           // bare index, which would be one lower.
                           return "Level" + std::to_string(info.param);
                         });

}  // namespace

}  // namespace coursegeneratortest
