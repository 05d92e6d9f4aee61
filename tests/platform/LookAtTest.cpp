// Looking at a target along the up hint (straight down or up): the turn about
// the view axis is open, so the object keeps the right axis it had.

#include <cmath>

#include "platform/Math.h"
#include "support/EngineFixture.h"

namespace testsupport::lookattest {
namespace {

using platform::kUp;
using platform::Scene;
using platform::SceneObject;
using platform::Vec3;

constexpr float kEps = 1e-4f;

class LookAtTest : public EngineFixture {
 protected:
  LookAtTest() {
    loadNow("Level", [&](Scene& s) { object = &s.create("Looker"); });
  }
  SceneObject* object = nullptr;
};

TEST_F(LookAtTest, AlongTheUpHintKeepsTheRightAxis) {
  struct Case {
    const char* name;
    float heading;  // degrees, the object's heading before it looks
    Vec3 target;    // the object sits at the origin
  };
  const Case cases[] = {
      {"down, heading 0", 0, {0, -10, 0}},       {"down, heading 30", 30, {0, -10, 0}},
      {"down, heading -120", -120, {0, -10, 0}}, {"up, heading 180", 180, {0, 5, 0}},
      {"up, heading 75", 75, {0, 5, 0}},         {"down, a hair off vertical", 30, {1e-8f, -10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object->setPosition({0, 0, 0});
    object->setEulerAngles({0, c.heading, 0});
    const Vec3 right = object->right();
    object->lookAt(c.target, kUp);
    EXPECT_NEAR(glm::distance(object->forward(), glm::normalize(c.target)), 0, kEps);
    EXPECT_NEAR(glm::distance(object->right(), right), 0, kEps) << "the heading is kept";
    // A second look the same way changes nothing.
    object->lookAt(c.target, kUp);
    EXPECT_NEAR(glm::distance(object->right(), right), 0, kEps);
  }
}

TEST_F(LookAtTest, AlongTheUpHintFromATiltKeepsTheRightAxisLevel) {
  // Tilted 60 degrees down at heading 40, then straight down: the right axis
  // was level and perpendicular to the new view, so it stays exactly.
  object->setEulerAngles({60, 40, 0});
  const Vec3 right = object->right();
  object->lookAt({0, -3, 0}, kUp);
  EXPECT_NEAR(glm::distance(object->forward(), Vec3(0, -1, 0)), 0, kEps);
  EXPECT_NEAR(glm::distance(object->right(), right), 0, kEps);
  EXPECT_NEAR(object->eulerAngles().y, 40, 1e-2f);
}

TEST_F(LookAtTest, RightAxisAlongTheViewFallsBackToAnUprightChoice) {
  // Rolled 90 degrees, the right axis points up: looking straight down it
  // says nothing about a side, and the look still gives an orthonormal turn.
  object->setEulerAngles({0, 0, 90});
  ASSERT_NEAR(glm::distance(object->right(), kUp), 0, kEps);
  object->lookAt({0, -2, 0}, kUp);
  EXPECT_NEAR(glm::distance(object->forward(), Vec3(0, -1, 0)), 0, kEps);
  EXPECT_NEAR(glm::length(object->right()), 1, kEps);
  EXPECT_NEAR(glm::dot(object->right(), object->forward()), 0, kEps);
  EXPECT_NEAR(glm::dot(object->right(), kUp), 0, kEps);
}

}  // namespace
}  // namespace testsupport::lookattest
