// The ground's generated texture: the same for a seed, tiling without a
// seam, mid grey on average, mipmapped by averages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/render/GroundTextures.h"

namespace groundtexturestest {

namespace {

using platform::TextureMips;

// One row of the parameterised suite. The tests call make with a seed and a side length in texels,
// and name ends up in the test's own name.
struct Generator {
  const char* name;
  TextureMips (*make)(std::uint64_t, int);
  int channels;  // those that carry a pattern
};

class GroundTexturesTest : public ::testing::TestWithParam<Generator> {};

TEST_P(GroundTexturesTest, TheSameSeedGivesTheSameTextureAndAnotherSeedAnother) {
  const Generator& g = GetParam();
  const TextureMips a = g.make(11, 64), b = g.make(11, 64), c = g.make(12, 64);
  ASSERT_EQ(a.levels.size(), 7u);  // 64, 32, ... 1
  EXPECT_EQ(a.levels, b.levels);
  int differing = 0;
  // Each unequal byte adds one. At 64 x 64 texels of four channels that is 16384 bytes, so more
  // than 4096 must differ. The loop runs to a's size but also indexes c, which relies on both
  // having the same side.
  for (std::size_t i = 0; i < a.levels[0].size(); ++i) differing += a.levels[0][i] != c.levels[0][i];
  EXPECT_GT(differing, static_cast<int>(a.levels[0].size() / 4));
}

TEST_P(GroundTexturesTest, EachChannelVariesAroundMidGreyAndTilesWithoutASeam) {
  const Generator& g = GetParam();
  const TextureMips t = g.make(3, 256);
  ASSERT_EQ(t.size, 256);
  for (int c = 0; c < g.channels; ++c) {
    SCOPED_TRACE(c);
    double sum = 0, sum2 = 0, step = 0, seam = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x) {
        const double v = t.at(0, x, y, c);
        // The sum of squares gives the spread without a second pass: the mean of the squares less
        // the square of the mean is the variance.
        sum += v, sum2 += v * v;
        // Neighbours across the tile's edge (x = 255 to 0) differ no more
        // than neighbours inside it.
        const double next = t.at(0, (x + 1) % 256, y, c);
        (x == 255 ? seam : step) += std::abs(next - v);
      }
    const double n = 256.0 * 256.0, mean = sum / n, spread = std::sqrt(sum2 / n - mean * mean);
    // Each of the 256 rows has 255 steps inside the tile and one across its edge, hence the two
    // divisors.
    step /= 255.0 * 256.0;
    seam /= 256.0;
    EXPECT_NEAR(mean, 128, 30);
    EXPECT_GT(spread, 8) << "a pattern, not a flat colour";
    // The seam is held to the texture's own roughness: with a mean inner step of 5 it must stay
    // under 10. The added 2 leaves room when the pattern is very smooth.
    EXPECT_LT(seam, step * 1.6 + 2) << "seam " << seam << ", step inside " << step;
    // The same across the tile's top and bottom edge.
    double rowStep = 0, rowSeam = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        (y == 255 ? rowSeam : rowStep) += std::abs(double(t.at(0, x, (y + 1) % 256, c)) - t.at(0, x, y, c));
    EXPECT_LT(rowSeam / 256.0, rowStep / (255.0 * 256.0) * 1.6 + 2);
  }
}

// The last argument names each instance from the row; gtest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(Textures, GroundTexturesTest,
                         ::testing::Values(Generator{"ground", &platform::groundTexture, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GroundTextures, EachMipmapTexelIsTheMeanOfTheFourBelowIt) {
  const TextureMips t = platform::groundTexture(9, 32);
  ASSERT_EQ(t.levels.size(), 6u);
  for (std::size_t level = 1; level < t.levels.size(); ++level) {
    const int side = t.sizeOf(static_cast<int>(level));
    ASSERT_EQ(t.levels[level].size(), static_cast<std::size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x)
        for (int c = 0; c < 4; ++c) {
          const int l = static_cast<int>(level) - 1;
          // Texel (x, y) covers the 2 x 2 block starting at (2x, 2y) one level down; (3, 1)
          // averages columns 6 and 7 of rows 2 and 3.
          const double mean = (t.at(l, 2 * x, 2 * y, c) + t.at(l, 2 * x + 1, 2 * y, c) + t.at(l, 2 * x, 2 * y + 1, c) +
                               t.at(l, 2 * x + 1, 2 * y + 1, c)) /
                              4.0;
          // Texels are whole numbers, so a mean of 10.5 may be stored as 10 or 11. The tolerance
          // admits either, but not a mean of 10.75 cut down to 10.
          ASSERT_NEAR(t.at(static_cast<int>(level), x, y, c), mean, 0.51) << level << ": " << x << "," << y;
        }
  }
  // Sizes that cannot halve down to one texel give nothing.
  for (int bad : {0, 2, 48, 100}) {
    // Halving evenly is not enough: 2 must come back empty as well.
    EXPECT_TRUE(platform::groundTexture(9, bad).levels.empty()) << bad;
  }
  // A side of 8 with four channels needs 256 bytes.
  EXPECT_TRUE(platform::mipmapped(8, std::vector<std::uint8_t>(10)).levels.empty()) << "too few texels";
}

}  // namespace

}  // namespace groundtexturestest
