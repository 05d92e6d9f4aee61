// Moving a body's centre of mass while it lies on something: a change within
// rounding noise is no change, a real one moves the mass frame in place, the
// body staying in the world with its contacts.

#include <btBulletDynamicsCommon.h>

#include <vector>

#include "PhysicsFixture.h"

namespace physicstest::centerofmasstest {
namespace {

using platform::BoxCollider;
using platform::Quat;
using platform::RigidBody;
using platform::SceneObject;

// Bullet's cached contacts of one body: each manifold and the age (in steps)
// of its oldest point.
struct Cached {
  const btPersistentManifold* manifold;
  int points;
  int oldest;
};

class CenterOfMassFixture : public PhysicsFixture {
 protected:
  std::vector<Cached> cachedContacts(const RigidBody& body) {
    std::vector<Cached> out;
    btDispatcher& d = *world().bullet().getDispatcher();
    for (int i = 0; i < d.getNumManifolds(); ++i) {
      const btPersistentManifold* m = d.getManifoldByIndexInternal(i);
      if (m->getBody0() != body.bullet() && m->getBody1() != body.bullet()) continue;
      int oldest = 0;
      for (int j = 0; j < m->getNumContacts(); ++j) oldest = std::max(oldest, m->getContactPoint(j).getLifeTime());
      if (m->getNumContacts() > 0) out.push_back({m, m->getNumContacts(), oldest});
    }
    return out;
  }
  // Where the body is in Bullet's list of objects (a body taken out and put
  // back moves to the end).
  int slotOf(const RigidBody& body) {
    return world().bullet().getCollisionObjectArray().findLinearSearch(body.bullet());
  }

  // What must stay put while the centre of mass moves within the body.
  struct Snapshot {
    Vec3 position;
    Quat rotation;
    int slot;
    std::vector<Cached> contacts;
  };
  Snapshot snapshot(const RigidBody& body) {
    return {body.object().position(), body.object().rotation(), slotOf(body), cachedContacts(body)};
  }

  // A 4 m plank resting with its left metre on a 2 m block whose right face
  // is at x = 21: the plank's middle hangs 1 m beyond the edge.
  RigidBody& plankOnLedge(float comX) {
    auto& plank = box("Plank", Vec3(22, 2.1f, 0), Vec3(4, 0.2f, 1), 10);
    auto& body = *plank.get<RigidBody>();
    body.setCenterOfMass(Vec3(comX, 0, 0));
    auto& ledge = scene().create("Ledge");
    ledge.setPosition(Vec3(20, 1, 0));
    ledge.add<BoxCollider>(Vec3(2, 2, 2));
    frames(1);
    // Something after the plank in Bullet's list, so a body put back shows.
    auto& far = scene().create("Far");
    far.setPosition(Vec3(100, 0, 0));
    far.add<BoxCollider>(Vec3(1));
    return body;
  }
};

TEST_F(CenterOfMassFixture, AChangeWithinRoundingNoiseLeavesTheBodyItsContactsAndItsMotionAlone) {
  RigidBody& body = plankOnLedge(-1.5f);
  simulate(4);
  ASSERT_TRUE(body.isSleeping()) << "balanced on the ledge, at rest";
  const SceneObject& plank = body.object();
  const Snapshot start = snapshot(body);
  const std::vector<Cached>& before = start.contacts;
  ASSERT_FALSE(before.empty());

  // The marker a vehicle reads its centre of mass from moves by float
  // rounding from frame to frame.
  for (int i = 0; i < 20; ++i) {
    body.setCenterOfMass(Vec3(-1.5f + (i % 2 ? 4e-5f : -4e-5f), 3e-5f, 0));
    frames(1);
  }
  EXPECT_EQ(body.centerOfMass(), Vec3(-1.5f, 0, 0)) << "no change below 0.1 mm";
  EXPECT_TRUE(body.isSleeping()) << "nothing woke it";
  EXPECT_EQ(plank.position(), start.position);
  EXPECT_EQ(plank.rotation(), start.rotation);
  EXPECT_EQ(slotOf(body), start.slot) << "never taken out of the world";
  const std::vector<Cached> after = cachedContacts(body);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].manifold, before[i].manifold) << "the same cached contact";
    EXPECT_EQ(after[i].points, before[i].points);
  }
}

TEST_F(CenterOfMassFixture, ARealChangeMovesTheMassFrameInPlaceKeepingContactsAndThePose) {
  RigidBody& body = plankOnLedge(-1.5f);
  body.setSleepingAllowed(false);
  simulate(2);
  const SceneObject& plank = body.object();
  const Snapshot start = snapshot(body);
  const std::vector<Cached>& before = start.contacts;
  ASSERT_FALSE(before.empty());
  const btTransform bulletBefore = body.bullet()->getWorldTransform();

  // Still over the ledge, 0.4 m further in.
  body.setCenterOfMass(Vec3(-1.9f, 0, 0));
  world().sync();
  EXPECT_EQ(slotOf(body), start.slot) << "the body stays in the world";
  EXPECT_EQ(plank.position(), start.position) << "the object does not move";
  EXPECT_EQ(plank.rotation(), start.rotation);
  EXPECT_NEAR(glm::distance(body.worldCenterOfMass(), plank.transformPoint(Vec3(-1.9f, 0, 0))), 0, 1e-5f);
  const btVector3 shift = body.bullet()->getWorldTransform().getOrigin() - bulletBefore.getOrigin();
  EXPECT_NEAR(shift.length(), 0.4f, 1e-4f) << "Bullet's frame moved with the centre of mass";
  {
    const std::vector<Cached> now = cachedContacts(body);
    ASSERT_EQ(now.size(), before.size()) << "contacts kept";
    for (std::size_t i = 0; i < now.size(); ++i) EXPECT_EQ(now[i].manifold, before[i].manifold);
  }
  // The cached points stay where they touch: the next step finds them again
  // rather than new ones.
  frames(1);
  {
    const std::vector<Cached> now = cachedContacts(body);
    ASSERT_EQ(now.size(), before.size());
    for (std::size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].manifold, before[i].manifold);
      EXPECT_GT(now[i].oldest, before[i].oldest) << "the same points, one step older";
    }
  }
  simulate(2);
  EXPECT_NEAR(plank.position().y, 2.1f, 0.02f) << "balanced on the new centre of mass";
  EXPECT_NEAR(glm::distance(plank.position(), start.position), 0, 0.02f);

  // Beyond the edge: it tips over.
  body.setCenterOfMass(Vec3(1.5f, 0, 0));
  simulate(3);
  EXPECT_LT(plank.position().y, 1.5f) << "tips over the edge";
}

// Free of gravity, a body turns about its new centre of mass with the new
// moments: an impulse there only moves it; one at the object's origin also
// turns it by I⁻¹ (r × j), I moved to the new centre.
TEST_F(CenterOfMassFixture, AfterAMoveTheBodyTurnsAboutItsNewCentreOfMass) {
  auto& body = floatingBox("Cube", Vec3(0, 5, 0), Vec3(1), 2);
  const SceneObject& o = body.object();
  body.setCenterOfMass(Vec3(0.5f, 0, 0));
  frames(1);
  EXPECT_NEAR(glm::distance(o.position(), Vec3(0, 5, 0)), 0, 1e-6f);
  const float own = 2.0f * (1 + 1) / 12;   // the cube about its middle
  const float moved = own + 2.0f * 0.25f;  // about a point 0.5 m off along x, for y and z
  EXPECT_NEAR(body.inertiaTensor().y, moved, 1e-4f);
  EXPECT_NEAR(body.inertiaTensor().x, own, 1e-4f);

  body.addImpulseAtPosition(Vec3(0, 0, 1), body.worldCenterOfMass());
  EXPECT_NEAR(glm::length(body.angularVelocity()), 0, 1e-6f);
  EXPECT_NEAR(glm::distance(body.linearVelocity(), Vec3(0, 0, 0.5f)), 0, 1e-6f);
  body.setLinearVelocity(Vec3(0));
  body.addImpulseAtPosition(Vec3(0, 0, 1), o.position());
  EXPECT_NEAR(body.angularVelocity().y, 0.5f / moved, 1e-4f) << "r = −0.5 x: (r × j).y = 0.5";
  frames(10);
  EXPECT_NEAR(glm::distance(body.worldCenterOfMass(), o.transformPoint(Vec3(0.5f, 0, 0))), 0, 1e-4f);
  EXPECT_NEAR(glm::distance(body.worldCenterOfMass(), Vec3(0.5f, 5, 0) + Vec3(0, 0, 0.5f * 0.2f)), 0, 1e-4f)
      << "the centre goes straight on at j/m while the body turns about it";
}

}  // namespace
}  // namespace physicstest::centerofmasstest
