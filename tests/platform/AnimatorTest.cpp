// Animator: bool parameters drive closed/open motions over a duration,
// turning round mid-motion from where they are; a disabled animator holds.

#include <cmath>

#include "platform/Animator.h"
#include "support/EngineFixture.h"
#include "support/Geometry.h"

namespace enginetest::animatortest {
using namespace testsupport;
namespace {

using platform::Animator;
using platform::Quat;
using platform::Scene;
using platform::SceneObject;
using platform::Vec3;

constexpr float kDt = 1.0f / 64;

// A door on a hinge that opens by 80 degrees in 0.5 s, and a window on it
// that slides down by 0.25 m in 0.25 s with its own parameter.
class AnimatorTest : public EngineFixture {
 protected:
  AnimatorTest() {
    loadNow("Level", [&](Scene& s) {
      door = &s.create("Door");
      window = &door->createChild("Window");
      window->setLocalPosition({0, 1, 0});
      animator = &door->add<Animator>();
      animator->addRotation("IsOpen", Quat(1, 0, 0, 0), platform::quatFromEuler({0, 80, 0}), 0.5f);
      animator->addTranslation("WindowDown", {0, 1, 0}, {0, 0.75f, 0}, 0.25f, window);
    });
    frames(1, kDt);
  }
  SceneObject* door = nullptr;
  SceneObject* window = nullptr;
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, ABoolOpensOverTheDurationAndClosesTheSameWay) {
  EXPECT_FALSE(animator->getBool("IsOpen"));
  EXPECT_FALSE(animator->getBool("Unknown"));
  animator->setBool("IsOpen", true);
  EXPECT_EQ(animator->state(animator->motions()[0]), Animator::State::Opening);
  frames(16, kDt);
  EXPECT_NEAR(headingOf(door->localRotation()), 40, 1e-3f);
  EXPECT_EQ(window->localPosition(), Vec3(0, 1, 0));  // its own parameter never set
  frames(16, kDt);
  EXPECT_NEAR(headingOf(door->localRotation()), 80, 1e-3f);
  EXPECT_EQ(animator->state(animator->motions()[0]), Animator::State::Open);
  frames(10, kDt);
  EXPECT_NEAR(headingOf(door->localRotation()), 80, 1e-3f);  // stays open
  animator->setBool("IsOpen", false);
  frames(8, kDt);
  EXPECT_NEAR(headingOf(door->localRotation()), 60, 1e-3f);
  frames(24, kDt);
  EXPECT_NEAR(headingOf(door->localRotation()), 0, 1e-3f);
  EXPECT_EQ(animator->state(animator->motions()[0]), Animator::State::Closed);
}

TEST_F(AnimatorTest, FlippingMidMotionTurnsRoundWithoutAJump) {
  animator->setBool("IsOpen", true);
  frames(12, kDt);  // 30 degrees
  animator->setBool("IsOpen", false);
  float last = headingOf(door->localRotation());
  EXPECT_NEAR(last, 30, 1e-3f);
  for (int i = 0; i < 12; ++i) {
    engine.frame(kDt);
    const float now = headingOf(door->localRotation());
    EXPECT_NEAR(last - now, 2.5f, 1e-3f);  // 80 degrees per 0.5 s, backwards, every frame
    last = now;
  }
  EXPECT_NEAR(last, 0, 1e-3f);
}

TEST_F(AnimatorTest, ADisabledAnimatorHoldsThePoseAndFollowsItsParametersWhenBack) {
  animator->setBool("IsOpen", true);
  animator->setBool("WindowDown", true);
  frames(8, kDt);
  animator->setEnabled(false);
  const Quat held = door->localRotation();
  const Vec3 heldWindow = window->localPosition();
  EXPECT_NEAR(heldWindow.y, 0.875f, 1e-5f);
  animator->setBool("IsOpen", false);
  frames(40, kDt);
  EXPECT_EQ(door->localRotation(), held);
  EXPECT_EQ(window->localPosition(), heldWindow);
  animator->setEnabled(true);
  frames(1, kDt);  // its start, then one step back towards closed
  EXPECT_NEAR(headingOf(door->localRotation()), 20 - 2.5f, 1e-3f);
  frames(8, kDt);
  EXPECT_NEAR(window->localPosition().y, 0.75f, 1e-5f);
}

TEST_F(AnimatorTest, AMotionWithoutDurationJumps) {
  animator->motions()[0].duration = 0;
  animator->setBool("IsOpen", true);
  frames(1, kDt);
  EXPECT_NEAR(headingOf(door->localRotation()), 80, 1e-3f);
}

}  // namespace
}  // namespace enginetest::animatortest
