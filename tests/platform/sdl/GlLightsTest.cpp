// The lamps the mesh and particle shaders take, chosen and packed once for
// both.

#include <gtest/gtest.h>

#include <vector>

#include "platform/sdl/GlLights.h"
#include "platform/sdl/GlShaders.h"

namespace gllightstest {

using platform::LightInstance;
using platform::Vec3;

// Checks the path of lamps to the shaders in three steps: chooseLights orders pointers to a view's
// lights and cuts them at a cap, PackedLights copies the ones a mask picks into arrays of four
// floats a slot, and MeshShader maps a light count to a variant with enough slots. The chosen
// lists point into the light vectors, so those must outlive them and not grow in between.
LightInstance lamp(Vec3 at, float range) {
  LightInstance l;
  l.position = at;
  l.range = range;
  return l;
}

TEST(GlLightsTest, TheLampsWhoseReachFallsLeastShortOfTheCameraAreChosenUpToTheCap) {
  platform::SceneView view;
  view.cameraPosition = Vec3(0);
  // Shortfalls: 10 - 2 = 8, 30 - 40 = -10, 5 - 1 = 4, 20 - 1 = 19, 5 - 1 = 4 (a tie: the view's order stays).
  view.lights = {lamp({10, 0, 0}, 2), lamp({0, 0, 30}, 40), lamp({0, 5, 0}, 1), lamp({20, 0, 0}, 1),
                 lamp({0, -5, 0}, 1)};
  std::vector<const LightInstance*> chosen;
  platform::chooseLights(view, 8, chosen);
  ASSERT_EQ(chosen.size(), 5u);
  // Compared by address, so the two lamps that tie at 4 are told apart: index 2 must come before
  // index 4.
  const std::vector<const LightInstance*> order = {&view.lights[1], &view.lights[2], &view.lights[4], &view.lights[0],
                                                   &view.lights[3]};
  EXPECT_EQ(chosen, order);
  // The same vector is passed again: its five old entries must be replaced, not added to.
  platform::chooseLights(view, 2, chosen);
  EXPECT_EQ(chosen, std::vector<const LightInstance*>(order.begin(), order.begin() + 2));
}

TEST(GlLightsTest, TheMasksLightsFillTheFirstSlotsInOrderAndTheRestAreDark) {
  std::vector<LightInstance> lamps;
  for (int i = 0; i < 4; ++i) {
    LightInstance l = lamp({static_cast<float>(i), 1, 2}, 3.0f + static_cast<float>(i));
    l.color = Vec3(0.1f * static_cast<float>(i + 1));
    // Only lamp 3 is a spot, yet all four get a cone cosine of 0.7, so the packed value has to
    // follow the flag.
    l.spot = i == 3;
    l.cosHalfAngle = 0.7f;
    l.direction = {0, -1.0f + 0.1f * static_cast<float>(i), 0};
    lamps.push_back(l);
  }
  lamps[0].range = 0;  // no reach still divides by a range above zero
  // Pointers are taken once the vector is full, as push_back may move its elements.
  std::vector<const LightInstance*> chosen;
  for (const LightInstance& l : lamps) chosen.push_back(&l);
  platform::PackedLights packed;
  // Bit i stands for chosen[i]. Lamp 2 is left out and no slot stays empty for it, so lamp 3 lands
  // in slot 2.
  packed.pack(chosen, 0b1011);  // lamps 0, 1 and 3
  ASSERT_EQ(packed.count, 3);
  const int from[3] = {0, 1, 3};
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    const LightInstance& l = lamps[static_cast<std::size_t>(from[slot])];
    // Slot 2 starts at float 8, so the range of lamp 3, which is 6, is read from position[11].
    const auto k = static_cast<std::size_t>(slot) * 4;
    EXPECT_FLOAT_EQ(packed.position[k], l.position.x);
    EXPECT_FLOAT_EQ(packed.position[k + 3], slot == 0 ? 0.01f : l.range);
    EXPECT_FLOAT_EQ(packed.color[k], l.color.r);
    // No cosine is below -1, so -2 cannot be mistaken for a real cone.
    EXPECT_FLOAT_EQ(packed.color[k + 3], l.spot ? 0.7f : -2.0f);
    EXPECT_FLOAT_EQ(packed.direction[k + 1], l.direction.y);
  }
  for (int slot = 3; slot < platform::kGlMaxLights; ++slot) {
    SCOPED_TRACE(slot);
    const auto k = static_cast<std::size_t>(slot) * 4;
    EXPECT_EQ(Vec3(packed.color[k], packed.color[k + 1], packed.color[k + 2]), Vec3(0)) << "a dark slot has no colour";
    EXPECT_FLOAT_EQ(packed.color[k + 3], -2.0f) << "a point light: no cone to work out";
    EXPECT_FLOAT_EQ(packed.position[k + 3], 1.0f) << "a range to divide by";
  }
  // Packed again with fewer, the slots the last pack filled go dark.
  packed.pack(chosen, 0b0100);
  // Bit 2 alone puts lamp 2, at x = 2, in slot 0. Slot 1 held lamp 1 with colour 0.2 and range 4,
  // and must be back to 0 and 1.
  EXPECT_EQ(packed.count, 1);
  EXPECT_FLOAT_EQ(packed.position[0], 2.0f);
  EXPECT_FLOAT_EQ(packed.color[4], 0.0f);
  EXPECT_FLOAT_EQ(packed.position[7], 1.0f);
}

TEST(GlLightsTest, EveryLightCountDrawsWithAVariantWhoseSlotsHoldItAndNoMoreThanItNeeds) {
  using platform::MeshShader;
  // Up to four lights have a variant of their own; five to eight share the eight-slot one.
  const int slots[platform::kGlMaxLights + 1] = {0, 1, 2, 3, 4, 8, 8, 8, 8};
  for (int n = 0; n <= platform::kGlMaxLights; ++n) {
    const int variant = MeshShader::lightVariant(n);
    ASSERT_GE(variant, 0);
    ASSERT_LT(variant, MeshShader::kLightVariants);
    EXPECT_EQ(MeshShader::lightSlots(variant), slots[n]) << n << " lights";
  }
  // The last variant holds the full cap.
  EXPECT_EQ(MeshShader::lightSlots(MeshShader::kLightVariants - 1), platform::kGlMaxLights);
}

}  // namespace gllightstest
