// Transforms: hierarchy poses, reparenting, Euler angles, point conversions,
// rotating and looking at a target.

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "platform/Math.h"
#include "support/EngineFixture.h"

namespace enginetest::transformtest {
using namespace testsupport;
namespace {

using platform::kForward;
using platform::kRight;
using platform::kUp;
using platform::Quat;
using platform::Scene;
using platform::SceneObject;
using platform::Vec3;

constexpr float kEps = 1e-4f;

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, float eps = kEps) {
  if (glm::length(actual - expected) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The same rotation (q and -q turn alike): compared by what they do to the axes.
::testing::AssertionResult sameTurn(const Quat& a, const Quat& b, float eps = kEps) {
  for (const Vec3& axis : {kRight, kUp, kForward}) {
    auto r = near(a * axis, b * axis, eps);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

class TransformTest : public EngineFixture {
 protected:
  TransformTest() {
    loadNow("Level", [&](Scene& s) {
      root = &s.create("Root");
      root->setLocalPosition({10, 0, 0});
      root->setLocalEulerAngles({0, 90, 0});
      root->setLocalScale(Vec3(2));
      child = &root->createChild("Child");
      child->setLocalPosition({1, 0, 0});
      other = &s.create("Other");
      other->setLocalPosition({0, 5, 0});
      other->setLocalEulerAngles({30, 0, 0});
    });
  }
  SceneObject* root = nullptr;   // at (10, 0, 0), heading 90, scale 2
  SceneObject* child = nullptr;  // local (1, 0, 0)
  SceneObject* other = nullptr;  // at (0, 5, 0), tilt 30
};

TEST_F(TransformTest, WorldPoseComposesTheHierarchy) {
  // Heading 90 turns +x to -z; the parent's scale doubles the offset.
  EXPECT_TRUE(near(child->position(), {10, 0, -2}));
  EXPECT_TRUE(sameTurn(child->rotation(), root->rotation()));
  child->setLocalEulerAngles({0, 45, 0});
  EXPECT_TRUE(near(child->eulerAngles(), {0, 135, 0}));
  EXPECT_TRUE(near(child->forward(), glm::normalize(Vec3(1, 0, -1))));

  // Setting world values writes the matching local ones.
  child->setPosition({10, 4, 0});
  EXPECT_TRUE(near(child->localPosition(), {0, 2, 0}));
  EXPECT_TRUE(near(child->position(), {10, 4, 0}));
  child->setRotation(platform::quatFromEuler({0, 0, 0}));
  EXPECT_TRUE(near(child->localEulerAngles(), {0, 270, 0}));
  EXPECT_TRUE(near(child->forward(), kForward));
  child->setEulerAngles({10, 20, 30});
  EXPECT_TRUE(near(child->eulerAngles(), {10, 20, 30}, 1e-3f));
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPoseOrTheLocalOne) {
  child->setLocalEulerAngles({0, 30, 0});
  const Vec3 worldPos = child->position();
  const Quat worldRot = child->rotation();

  child->setParent(other);  // keeps the world pose
  EXPECT_EQ(child->parent(), other);
  EXPECT_EQ(root->childCount(), 0u);
  EXPECT_TRUE(near(child->position(), worldPos));
  EXPECT_TRUE(sameTurn(child->rotation(), worldRot));
  EXPECT_NEAR(glm::length(Vec3(child->localToWorld()[0])), 2, kEps) << "and its world scale";

  child->setParent(nullptr);  // a root now, same world pose
  EXPECT_EQ(child->parent(), nullptr);
  EXPECT_EQ(engine.scene()->roots().back().get(), child);
  EXPECT_TRUE(near(child->localPosition(), worldPos));
  EXPECT_TRUE(sameTurn(child->localRotation(), worldRot));
  EXPECT_TRUE(near(child->localScale(), Vec3(2)));

  // Keeping the local pose instead: the world pose moves with the new parent.
  child->setParent(root, false);
  EXPECT_TRUE(near(child->localPosition(), worldPos));
  EXPECT_TRUE(near(child->position(), root->transformPoint(worldPos)));

  // Never under its own descendant.
  root->setParent(child);
  EXPECT_EQ(root->parent(), nullptr);
}

TEST_F(TransformTest, EulerAnglesAreHeadingAboutUpTiltAboutRightRollAboutForward) {
  struct Case {
    Vec3 euler;
    Vec3 axis;
    Vec3 turnedTo;
  };
  const Case axes[] = {
      {{0, 90, 0}, kForward, kRight},                   // heading 90: facing +x
      {{90, 0, 0}, kForward, -kUp},                     // tilt 90: nose down
      {{0, 0, 90}, kRight, kUp},                        // roll 90: right side up
      {{30, 90, 0}, kForward, {0.8660254f, -0.5f, 0}},  // heading stays about world up
  };
  for (const Case& c : axes)
    EXPECT_TRUE(near(platform::quatFromEuler(c.euler) * c.axis, c.turnedTo)) << c.euler.x << " " << c.euler.y;

  // Round trips, each angle read back in [0, 360); near a vertical tilt too.
  const Vec3 angles[] = {{0, 0, 0},       {10, 20, 30},       {-10, -20, -30}, {45, 180, 270},  {80, 300, 10},
                         {89.5f, 30, 40}, {-89.5f, 200, -50}, {89.9f, 10, 60}, {60, 725, -400}, {170, 10, 10}};
  for (const Vec3& e : angles) {
    SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
    const Quat q = platform::quatFromEuler(e);
    const Vec3 back = platform::eulerFromQuat(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    EXPECT_TRUE(sameTurn(platform::quatFromEuler(back), q, 2e-4f));
  }
  // Read back as written when the tilt is within (-90, 90).
  for (const Vec3& e : {Vec3(10, 20, 30), Vec3(350, 90, 5), Vec3(89.5f, 30, 40), Vec3(271, 359, 180)})
    EXPECT_TRUE(near(platform::eulerFromQuat(platform::quatFromEuler(e)), e, 0.02f)) << e.x;
  // Straight up or down: the roll folds into the heading.
  EXPECT_TRUE(sameTurn(platform::quatFromEuler(platform::eulerFromQuat(platform::quatFromEuler({90, 30, 20}))),
                       platform::quatFromEuler({90, 30, 20})));
  EXPECT_NEAR(platform::eulerFromQuat(platform::quatFromEuler({90, 30, 0})).y, 30, 1e-3);
}

TEST_F(TransformTest, PointsAndDirectionsConvertBothWays) {
  EXPECT_TRUE(near(root->transformPoint({1, 0, 0}), {10, 0, -2}));
  EXPECT_TRUE(near(root->inverseTransformPoint({10, 0, -2}), {1, 0, 0}));
  EXPECT_TRUE(near(root->transformDirection({1, 0, 0}), {0, 0, -1})) << "rotation only";
  EXPECT_TRUE(near(root->inverseTransformDirection({0, 0, -1}), {1, 0, 0}));
  child->setLocalEulerAngles({20, 40, 60});
  child->setLocalScale({1, 3, 0.5f});
  for (const Vec3& p : {Vec3(0), Vec3(1, 2, 3), Vec3(-5, 0.5f, 7)}) {
    EXPECT_TRUE(near(child->inverseTransformPoint(child->transformPoint(p)), p, 1e-3f));
    EXPECT_TRUE(near(child->transformPoint(p), Vec3(child->localToWorld() * glm::vec4(p, 1)), 1e-3f));
  }
  EXPECT_TRUE(near(child->transformPoint(Vec3(0)), child->position()));
}

TEST_F(TransformTest, RotateAndTranslateInSelfOrWorldSpace) {
  other->setLocalEulerAngles({0, 90, 0});
  other->rotate(kRight, 90);  // about its own right axis (world -z): nose down
  EXPECT_TRUE(near(other->forward(), -kUp));
  other->setLocalEulerAngles({0, 90, 0});
  other->rotate(kRight, 90, false);  // about world +x, which is its forward
  EXPECT_TRUE(near(other->forward(), kRight));
  EXPECT_TRUE(near(other->up(), kForward));

  other->setLocalEulerAngles({0, 90, 0});
  other->setPosition({0, 0, 0});
  other->translate({0, 0, 2});  // forwards, which is +x
  EXPECT_TRUE(near(other->position(), {2, 0, 0}));
  other->translate({0, 0, 2}, false);
  EXPECT_TRUE(near(other->position(), {2, 0, 2}));
}

TEST_F(TransformTest, LookAtTurnsForwardToTheTargetKeepingUpright) {
  struct Case {
    Vec3 from;
    Vec3 target;
  };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 10}}, {{1, 2, 3}, {4, 2, 3}},
      {{0, 0, 0}, {-3, 4, 5}}, {{0, 0, 0}, {0, 10, 0}},  // straight up, parallel to the up hint
      {{0, 0, 0}, {0, -1, 0}},
  };
  for (SceneObject* o : {other, child}) {  // a root, and a child of a turned, scaled parent
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << o->name() << " to " << c.target.x << ", " << c.target.y << ", " << c.target.z);
      o->setPosition(c.from);
      o->lookAt(c.target);
      EXPECT_TRUE(near(o->forward(), glm::normalize(c.target - c.from)));
      EXPECT_NEAR(glm::dot(o->right(), kUp), 0, kEps) << "no roll: right stays level";
      if (std::abs(c.target.y - c.from.y) < 1e-3f) {
        EXPECT_TRUE(near(o->up(), kUp));
      }
    }
  }
  // A target on its own position leaves the rotation alone.
  const Quat before = other->rotation();
  other->lookAt(other->position());
  EXPECT_TRUE(sameTurn(other->rotation(), before));
}

// Every way of changing a transform moves the object and what hangs below it,
// and nothing above or beside it; a look at the clock after the change sees
// no move until the next one.
TEST_F(TransformTest, EveryChangeOfATransformMovesItsObjectAndTheObjectsBelow) {
  auto& grandchild = child->createChild("Grandchild");
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"setLocalPosition",
       [&] {
         child->setLocalPosition({2, 0, 0});
       }},
      {"setLocalRotation", [&] { child->setLocalRotation(Quat(Vec3(0, 1, 0))); }},
      {"setLocalScale", [&] { child->setLocalScale(Vec3(3)); }},
      {"setLocalEulerAngles",
       [&] {
         child->setLocalEulerAngles({0, 45, 0});
       }},
      {"setPosition",
       [&] {
         child->setPosition({0, 1, 0});
       }},
      {"setRotation", [&] { child->setRotation(Quat(Vec3(0.5f, 0, 0))); }},
      {"setEulerAngles",
       [&] {
         child->setEulerAngles({10, 0, 0});
       }},
      {"rotate in self space", [&] { child->rotate(kUp, 30); }},
      {"rotate in world space", [&] { child->rotate(kUp, 30, false); }},
      {"translate",
       [&] {
         child->translate({0, 0, 1});
       }},
      {"lookAt",
       [&] {
         child->lookAt({0, 0, 50});
       }},
      {"setParent keeping the world pose", [&] { child->setParent(other); }},
      {"setParent keeping the local pose", [&] { child->setParent(root, false); }},
      {"the same value again", [&] { child->setLocalPosition(child->localPosition()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* parentBefore = child->parent();
    const std::uint64_t seen = SceneObject::transformClock();
    EXPECT_FALSE(child->movedSince(seen));
    EXPECT_FALSE(grandchild.movedSince(seen));
    const std::uint64_t version = child->transformVersion();
    const std::uint64_t parents = SceneObject::parentClock();
    c.change();
    EXPECT_GT(child->transformVersion(), version);
    EXPECT_TRUE(child->movedSince(seen));
    EXPECT_TRUE(grandchild.movedSince(seen)) << "a parent's move moves its children";
    EXPECT_FALSE(root->movedSince(seen)) << "a child's move leaves its parent";
    EXPECT_FALSE(other->movedSince(seen)) << "and everything beside it";
    EXPECT_EQ(SceneObject::parentClock() != parents, child->parent() != parentBefore);
    EXPECT_FALSE(grandchild.movedSince(SceneObject::transformClock()));
  }
  // Reading a transform changes nothing.
  const std::uint64_t seen = SceneObject::transformClock();
  (void)child->position();
  (void)child->rotation();
  (void)child->localToWorld();
  (void)child->eulerAngles();
  EXPECT_FALSE(grandchild.movedSince(seen));
}

}  // namespace
}  // namespace enginetest::transformtest
