#include "platform/physics/BulletWorld.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/physics/BulletSupport.h"

namespace platform::physics_detail {

namespace {

// Bullet's world without its own continuous collision: that takes a body
// with a motion threshold, which none here has (fast bodies are swept by the
// world itself, after the step), so its per-step prediction of every body
// would find nothing; and without islands or the impulse solver in a step
// that gives them nothing to do (see calculateSimulationIslands).
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void createPredictiveContacts(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
      }
    if (m_predictiveManifolds.size() > 0) releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
  }

  // While no moving body may fall asleep, holds a constraint or has a
  // contact point, islands decide nothing and the impulse solver has no row:
  // each body's velocity only takes its forces and its gyroscopic term. The
  // step then does that itself, in the solver's own order and arithmetic.
  void calculateSimulationIslands() override {
    free_ = unconstrained();
    if (!free_) btDiscreteDynamicsWorld::calculateSimulationIslands();
  }

  void solveConstraints(btContactSolverInfo& info) override {
    if (!free_) {
      btDiscreteDynamicsWorld::solveConstraints(info);
      return;
    }
    const btScalar dt = info.m_timeStep;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody& body = *m_nonStaticRigidBodies[i];
      if (body.isStaticOrKinematicObject() || body.getInvMass() == 0) continue;
      btVector3 torque = body.getTotalTorque() * body.getInvInertiaTensorWorld() * dt;
      const int flags = body.getFlags();
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT)
        torque -= body.computeGyroscopicForceExplicit(info.m_maxGyroscopicForce) * body.getInvInertiaTensorWorld() * dt;
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD) torque += body.computeGyroscopicImpulseImplicit_World(dt);
      if (flags & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) torque += body.computeGyroscopicImpulseImplicit_Body(dt);
      // The solver adds its (zero) velocity change before the external
      // impulses; kept, so that a negative zero turns out the same.
      const btVector3 none(0, 0, 0);
      const btVector3 v = (body.getLinearVelocity() + none) + body.getTotalForce() * body.getInvMass() * dt;
      const btVector3 w = (body.getAngularVelocity() + none) + torque;
      body.setLinearVelocity(v);
      body.setAngularVelocity(w);
    }
  }

  // Changes nothing for bodies kept awake.
  void updateActivationState(btScalar dt) override {
    if (!free_) btDiscreteDynamicsWorld::updateActivationState(dt);
  }

 private:
  // No constraint, no contact point, and every moving body kept awake (a
  // kinematic one too: its island never sleeps and the solver leaves its
  // velocity as it is).
  bool unconstrained() {
    if (m_constraints.size() > 0 || m_predictiveManifolds.size() > 0) return false;
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
      if (m_nonStaticRigidBodies[i]->getActivationState() != DISABLE_DEACTIVATION) return false;
    btDispatcher& dispatcher = *m_dispatcher1;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
      if (dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) return false;
    return true;
  }

  bool free_ = false;
};

// Bullet's dispatcher, with a look at each pair of a terrain and something
// over it first: while the pair has no contact point and the other's bounds
// are above (or below) every block of cells under them, the terrain would
// hand its narrow phase no triangle, so the pair is passed over.
class Dispatcher final : public btCollisionDispatcher {
 public:
  explicit Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    setNearCallback(&Dispatcher::nearPair);
  }

 private:
  static void nearPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    if (!static_cast<Dispatcher&>(dispatcher).clearOfTerrain(pair)) defaultNearCallback(pair, dispatcher, info);
  }

  static const TerrainShape* terrainOf(const btCollisionObject* co) {
    const btCollisionShape* shape = co->getCollisionShape();
    if (shape->getShapeType() != TERRAIN_SHAPE_PROXYTYPE || shape->getUserIndex() != TerrainShape::kMarker)
      return nullptr;
    // Its coordinates are the world's less its origin only while unturned.
    if (!(co->getWorldTransform().getBasis() == btMatrix3x3::getIdentity())) return nullptr;
    return static_cast<const TerrainShape*>(shape);
  }

  bool clearOfTerrain(const btBroadphasePair& pair) {
    const btBroadphaseProxy* ground = pair.m_pProxy0;
    const btBroadphaseProxy* other = pair.m_pProxy1;
    const TerrainShape* terrain = terrainOf(static_cast<const btCollisionObject*>(ground->m_clientObject));
    if (!terrain) {
      std::swap(ground, other);
      terrain = terrainOf(static_cast<const btCollisionObject*>(ground->m_clientObject));
      if (!terrain) return false;
    }
    // The other's bounds hold each of its shapes' boxes, which the narrow
    // phase widens by the terrain's margin; a millimetre more covers the
    // rounding of taking them into the terrain's coordinates.
    const btVector3& origin =
        static_cast<const btCollisionObject*>(ground->m_clientObject)->getWorldTransform().getOrigin();
    const btScalar grow = terrain->getMargin() + btScalar(0.001);
    const btVector3 widen(grow, grow, grow);
    const auto* co = static_cast<const btCollisionObject*>(other->m_clientObject);
    if (terrain->mayTouch(other->m_aabbMin - origin - widen, other->m_aabbMax - origin + widen) &&
        !boxesClear(*terrain, *co, origin))
      return false;
    if (pair.m_algorithm) {
      manifolds_.resize(0);
      pair.m_algorithm->getAllContactManifolds(manifolds_);
      for (int i = 0; i < manifolds_.size(); ++i)
        if (manifolds_[i]->getNumContacts() > 0) return false;
    }
    return true;
  }

  // Whether every shape of `co` is a box that stays farther from the
  // terrain's triangles than a contact point can be made at: the box's
  // margin, the terrain's and the largest breaking distance a manifold of
  // the pair may have, and a centimetre more. Then the narrow phase would
  // add no point. A tilted box's bounds reach far below most of it, so its
  // lowest face is what is judged, cell by cell.
  static bool boxesClear(const TerrainShape& terrain, const btCollisionObject& co, const btVector3& origin) {
    const btCollisionShape* shape = co.getCollisionShape();
    const btTransform& at = co.getWorldTransform();
    const btScalar reach =
        std::max(gContactBreakingThreshold, shape->getContactBreakingThreshold(gContactBreakingThreshold));
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) return boxClear(terrain, *shape, at, origin, reach);
    if (!shape->isCompound()) return false;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i) {
      const btCollisionShape* child = compound->getChildShape(i);
      if (child->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
      const btScalar childReach = std::max(reach, child->getContactBreakingThreshold(gContactBreakingThreshold));
      if (!boxClear(terrain, *child, at * compound->getChildTransform(i), origin, childReach)) return false;
    }
    return true;
  }

  static bool boxClear(const TerrainShape& terrain, const btCollisionShape& shape, const btTransform& at,
                       const btVector3& origin, btScalar reach) {
    const auto& box = static_cast<const btBoxShape&>(shape);
    const btMatrix3x3& basis = at.getBasis();
    // The box's axis nearest the vertical gives its lowest face.
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (std::abs(basis[1][i]) > std::abs(basis[1][k])) k = i;
    btVector3 up = basis.getColumn(k);
    if (up.y() < 0) up = -up;
    const btVector3 half = box.getHalfExtentsWithMargin();
    const btVector3 centre = at.getOrigin() - origin;
    const btVector3 base = centre - up * half[k];
    btVector3 lo, hi;
    box.getAabb(at, lo, hi);
    const btScalar clearance = box.getMargin() + terrain.getMargin() + reach + btScalar(0.01);
    const btVector3 grow(clearance, clearance, clearance);
    return terrain.clearBelowPlane(lo - origin - grow, hi - origin + grow, base, up, lo.y() - origin.y(), clearance);
  }

  btManifoldArray manifolds_;
};

}  // namespace

std::unique_ptr<btCollisionDispatcher> makeDispatcher(btCollisionConfiguration* config) {
  return std::make_unique<Dispatcher>(config);
}

std::unique_ptr<btDiscreteDynamicsWorld> makeDynamicsWorld(btCollisionDispatcher* dispatcher,
                                                           btBroadphaseInterface* broadphase,
                                                           btConstraintSolver* solver,
                                                           btCollisionConfiguration* config) {
  return std::make_unique<DynamicsWorld>(dispatcher, broadphase, solver, config);
}

}  // namespace platform::physics_detail
