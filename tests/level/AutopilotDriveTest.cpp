// The driving bot on the real vehicles: following routes to their end,
// getting free of a rock, turning round, and letting go when disengaged.

#include <gtest/gtest.h>

#include <cstdio>

#include "AutopilotScene.h"

namespace {

using bottest::BotScene;
using bottest::Piece;
using bottest::routeOf;
using bottest::Course;
using platform::Vec3;

TEST(AutopilotDriveTest, Explore) {
  Course setup;
  setup.path = routeOf({{20, 0}, {25, 90}, {25, -180}, {25, 90}, {30, 0}});
  BotScene scene(setup);
  int n = 0;
  double t = scene.runUntil([&] {
    if (++n % 25 == 0)
      std::printf("t=%.2f s=%.1f v=%.2f want=%.2f lat=%.2f err=%.1f mode=%d h=%.2f\n", n * 0.02, scene.bot().station(),
                  glm::length(scene.body().linearVelocity()), scene.bot().wantedSpeed(), scene.lateral(),
                  scene.headingError(), static_cast<int>(scene.bot().mode()), scene.input().GetHorizontalInput());
    return scene.bot().finished() || scene.bot().stuck();
  }, 60);
  std::printf("time %.2f length %.1f\n", t, setup.path.length());
}

}  // namespace
