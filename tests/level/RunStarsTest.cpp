// The stars of a won run at the edges of its level's star times, and the star
// times a course's calm drive gives.

#include <gtest/gtest.h>

#include "level/Pause.h"
#include "level/RunStars.h"

namespace runstarstest {

namespace {

TEST(RunStarsTest, StarsFollowTheTimeAndTheHitsAtTheThresholds) {
  const StarTimes times{40, 70};
  struct Case {
    float seconds;
    int hits;
    int stars;
  };
  const Case cases[] = {
      {12.5f, 0, 3},  {40.0f, 0, 3}, {40.01f, 0, 2}, {12.5f, 1, 2},  {40.0f, 2, 2},  {70.0f, 2, 2},
      {70.01f, 0, 1}, {12.5f, 3, 1}, {70.0f, 3, 1},  {159.9f, 0, 1}, {200.0f, 0, 1},  // a finish after the countdown
                                                                                      // ran out is still a win
  };
  for (const Case& c : cases)
    EXPECT_EQ(starsFor(times, c.seconds, c.hits), c.stars) << c.seconds << " s, " << c.hits << " hits";
}

TEST(RunStarsTest, StarTimesComeFromTheCalmDriveInsideTheCountdown) {
  struct Case {
    float calm;
    float three;
    float two;
  };
  const Case cases[] = {
      {60, 45, 84},     // a short course: shares of the calm drive, whole seconds
      {70.5f, 52, 98},  // rounded down
      {200, 112, 144},  // a long one: capped at 0.7 and 0.9 of the countdown
      {0, 0, 1},        // a degenerate course still needs a run of a second
  };
  for (const Case& c : cases) {
    const StarTimes times = starTimesFor(c.calm);
    EXPECT_FLOAT_EQ(times.three, c.three) << c.calm;
    EXPECT_FLOAT_EQ(times.two, c.two) << c.calm;
    EXPECT_LT(times.three, times.two);
    EXPECT_LT(times.two, Pause::kLevelSeconds);
  }
}

}  // namespace

}  // namespace runstarstest
