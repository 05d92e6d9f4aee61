#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/Physics.h"
#include "platform/physics/WheelSolver.h"

namespace platform {

using namespace physics_detail;

namespace {

// Rays of unlimited length end this far away: far beyond any course, close
// enough for float precision.
constexpr float kUnlimitedRay = 1.0e4f;

// A touching pair without contact points lasts while its shapes are this
// close (m), else for this many steps.
constexpr float kContactKeepDistance = 0.01f;
constexpr int kContactGraceSteps = 3;

// A body at rest slower than these (m/s, rad/s) for 2 s falls asleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

template <class T>
void eraseOne(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

// Where a collider's own Bullet object sits.
Pose ownPoseOf(const Collider& c, const Vec3& scale, const Vec3& shapeOrigin) {
  const Pose p = worldPoseOf(c.object());
  return {p.position + p.rotation * (scale * c.center() + shapeOrigin), p.rotation};
}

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

// ---------------------------------------------------------------- life

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine),
      config_(std::make_unique<btDefaultCollisionConfiguration>()),
      dispatcher_(std::make_unique<Dispatcher>(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(std::make_unique<DynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
  world_->setGravity(toBt(gravity_));
  // Static objects are refreshed by hand when they move.
  world_->setForceUpdateAllAabbs(false);
  world_->setInternalTickCallback(&PhysicsWorld::preTick, this, true);
  world_->setInternalTickCallback(&PhysicsWorld::postTick, this, false);
}

PhysicsWorld::~PhysicsWorld() {
  // Normally empty by now (the engine ends its scenes first); let go of
  // whatever is left so no component points at a dead world.
  while (!wheels_.empty()) remove(*wheels_.back());
  while (!colliders_.empty()) remove(*colliders_.back());
  while (!bodies_.empty()) remove(*bodies_.back());
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
  if (auto* world = dynamic_cast<PhysicsWorld*>(engine.physics())) return *world;
  auto owned = std::make_unique<PhysicsWorld>(engine);
  PhysicsWorld& ref = *owned;
  engine.adoptPhysics(std::move(owned));
  return ref;
}

void PhysicsWorld::setGravity(const Vec3& g) {
  gravity_ = g;
  world_->setGravity(toBt(g));
  for (RigidBody* b : bodies_) {
    if (!b->rb_) continue;
    b->rb_->setGravity(b->useGravity_ ? toBt(g) : btVector3(0, 0, 0));
    b->rb_->activate();
  }
}

int PhysicsWorld::collisionObjectCount() const {
  return world_->getNumCollisionObjects();
}

// ---------------------------------------------------------------- registration

void PhysicsWorld::add(Collider& c) {
  if (c.world_ == this) return;
  c.world_ = this;
  if (!c.serial_) c.serial_ = nextSerial_++;
  c.dirty_ = true;
  colliders_.push_back(&c);
  bySerial_[c.serial_] = &c;
  dirty_ = true;
}

void PhysicsWorld::remove(Collider& c) {
  if (c.world_ != this) return;
  unplace(c);
  bySerial_.erase(c.serial_);
  // Its contacts end now: back in the world, they begin again.
  for (auto it = touching_.begin(); it != touching_.end();)
    it = it->first.first == c.serial_ || it->first.second == c.serial_ ? touching_.erase(it) : std::next(it);
  eraseOne(colliders_, &c);
  c.world_ = nullptr;
  dirty_ = true;
}

void PhysicsWorld::changed(Collider&) {
  dirty_ = true;
}

void PhysicsWorld::add(RigidBody& b) {
  if (b.world_ == this) return;
  b.world_ = this;
  if (!b.serial_) b.serial_ = nextSerial_++;
  b.shapeDirty_ = true;
  b.flagsDirty_ = true;
  bodies_.push_back(&b);
  dirty_ = true;
}

void PhysicsWorld::remove(RigidBody& b) {
  if (b.world_ != this) return;
  unbuild(b);
  eraseOne(bodies_, &b);
  b.world_ = nullptr;
  dirty_ = true;
}

void PhysicsWorld::changed(RigidBody&) {
  dirty_ = true;
}

void PhysicsWorld::add(WheelCollider& w) {
  if (w.world_ == this) return;
  w.world_ = this;
  if (!w.serial_) w.serial_ = nextSerial_++;
  wheels_.push_back(&w);
  dirty_ = true;
}

void PhysicsWorld::remove(WheelCollider& w) {
  if (w.world_ != this) return;
  if (w.body_) eraseOne(w.body_->wheels_, &w);
  w.body_ = nullptr;
  w.grounded_ = false;
  w.groundSerial_ = 0;  // serials are this world's
  eraseOne(wheels_, &w);
  w.world_ = nullptr;
  dirty_ = true;
}

// ---------------------------------------------------------------- structure

void PhysicsWorld::sync() {
  if (!dirty_) return;
  dirty_ = false;
  for (RigidBody* b : bodies_)
    if (!b->rb_) build(*b);

  for (Collider* c : colliders_) {
    RigidBody* owner = c->object().getInParent<RigidBody>();
    const bool ownerLive = owner && owner->rb_;
    RigidBody* want = ownerLive ? owner : nullptr;
    const bool asChild = ownerLive && !c->trigger_;
    const bool placed = c->placement_ != Collider::Placement::None;
    if (placed && !c->dirty_ && c->body_ == want && (c->placement_ == Collider::Placement::Child) == asChild) continue;
    if (placed) unplace(*c);
    if (owner && !ownerLive) continue;  // joins with its body
    place(*c);
  }

  for (RigidBody* b : bodies_)
    if (b->rb_ && (b->shapeDirty_ || b->flagsDirty_))
      rebuildShape(*b);
    else if (b->rb_ && b->massDirty_)
      moveMassFrame(*b);

  for (RigidBody* b : bodies_) b->wheels_.clear();
  for (WheelCollider* w : wheels_) {
    RigidBody* owner = w->object().getInParent<RigidBody>();
    w->body_ = owner && owner->rb_ ? owner : nullptr;
    if (w->body_) {
      w->body_->wheels_.push_back(w);
    } else {
      w->grounded_ = false;
    }
  }
  for (RigidBody* b : bodies_)
    std::sort(b->wheels_.begin(), b->wheels_.end(),
              [](const WheelCollider* x, const WheelCollider* y) { return x->serial_ < y->serial_; });
}

void PhysicsWorld::place(Collider& c) {
  RigidBody* owner = c.object().getInParent<RigidBody>();
  const Vec3 scale = worldScaleOf(c.object());
  c.dirty_ = false;
  if (owner && c.concave()) {
    if (!c.reportedConcave_) engine_.log().error(c.object().path() + ": terrain colliders cannot move with a body");
    c.reportedConcave_ = true;
    return;
  }
  c.shape_ = c.makeShape(scale);
  c.shape_->setUserPointer(&c);
  c.builtScale_ = scale;

  if (owner && !c.trigger_) {
    c.placement_ = Collider::Placement::Child;
    c.body_ = owner;
    auto& kids = owner->children_;
    kids.insert(std::upper_bound(kids.begin(), kids.end(), &c,
                                 [](const Collider* x, const Collider* y) { return x->serial_ < y->serial_; }),
                &c);
    owner->shapeDirty_ = true;
    return;
  }

  auto co = std::make_unique<btCollisionObject>();
  co->setCollisionShape(c.shape_.get());
  co->setUserPointer(&c);
  co->setUserIndex(kUserCollider);
  co->setFriction(c.friction_);
  co->setRestitution(c.restitution_);
  int group = kStatic;
  if (c.trigger_) {
    co->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                          (owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
    group = owner ? kBodyTrigger : kStaticTrigger;
  } else {
    co->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
  }
  if (owner) {
    // Moves with its body, never touches it or the body's other triggers.
    co->setActivationState(DISABLE_DEACTIVATION);
    co->setIgnoreCollisionCheck(owner->rb_.get(), true);
    owner->rb_->setIgnoreCollisionCheck(co.get(), true);
    for (Collider* t : owner->triggers_) {
      co->setIgnoreCollisionCheck(t->own_.get(), true);
      t->own_->setIgnoreCollisionCheck(co.get(), true);
    }
    owner->triggers_.push_back(&c);
    c.body_ = owner;
  } else {
    // Asleep: a static object never needs the narrow phase against sleeping bodies.
    co->setActivationState(ISLAND_SLEEPING);
  }
  c.ownPose_ = ownPoseOf(c, scale, c.shapeOrigin(scale));
  c.rootSeen_ = false;
  co->setWorldTransform(toBt(c.ownPose_));
  co->setInterpolationWorldTransform(co->getWorldTransform());
  world_->addCollisionObject(co.get(), group, maskFor(group));
  c.own_ = std::move(co);
  c.placement_ = Collider::Placement::Own;
}

void PhysicsWorld::unplace(Collider& c) {
  switch (c.placement_) {
    case Collider::Placement::Own:
      if (RigidBody* b = c.body_) {
        eraseOne(b->triggers_, &c);
        if (b->rb_) b->rb_->setIgnoreCollisionCheck(c.own_.get(), false);
        for (Collider* t : b->triggers_) t->own_->setIgnoreCollisionCheck(c.own_.get(), false);
      }
      world_->removeCollisionObject(c.own_.get());
      c.own_.reset();
      break;
    case Collider::Placement::Child:
      if (RigidBody* b = c.body_) {
        eraseOne(b->children_, &c);
        if (b->compound_) b->compound_->removeChildShape(c.shape_.get());
        if (b->rb_ && b->rb_->getBroadphaseHandle())
          broadphase_->getOverlappingPairCache()->cleanProxyFromPairs(b->rb_->getBroadphaseHandle(), dispatcher_.get());
        b->shapeDirty_ = true;
        dirty_ = true;
      }
      break;
    case Collider::Placement::None:
      break;
  }
  c.shape_.reset();
  c.placement_ = Collider::Placement::None;
  c.body_ = nullptr;
}

void PhysicsWorld::build(RigidBody& b) {
  b.compound_ = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, b.compound_.get(), btVector3(1, 1, 1));
  b.rb_ = std::make_unique<btRigidBody>(info);
  b.rb_->setUserPointer(&b);
  b.rb_->setUserIndex(kUserBody);
  b.rb_->setFlags(b.rb_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.rb_->setSleepingThresholds(kSleepLinear, kSleepAngular);
  b.written_ = worldPoseOf(b.object());
  b.rb_->setWorldTransform(toBt(b.written_));
  b.rb_->setInterpolationWorldTransform(b.rb_->getWorldTransform());
  b.rb_->setLinearVelocity(toBt(b.linearVelocity_));
  b.rb_->setAngularVelocity(toBt(b.angularVelocity_));
  const int group = b.kinematic_ ? kKinematic : kDynamic;
  world_->addRigidBody(b.rb_.get(), group, maskFor(group));
  b.shapeDirty_ = true;
  b.flagsDirty_ = true;
}

void PhysicsWorld::unbuild(RigidBody& b) {
  for (WheelCollider* w : b.wheels_) {
    w->body_ = nullptr;
    w->grounded_ = false;
  }
  b.wheels_.clear();
  while (!b.triggers_.empty()) {
    Collider* t = b.triggers_.back();
    unplace(*t);
    t->dirty_ = true;
  }
  if (!b.rb_) return;
  b.linearVelocity_ = toGlm(b.rb_->getLinearVelocity());
  b.angularVelocity_ = toGlm(b.rb_->getAngularVelocity());
  world_->removeRigidBody(b.rb_.get());
  b.rb_.reset();
  b.compound_.reset();
  for (Collider* c : b.children_) {
    c->shape_.reset();
    c->placement_ = Collider::Placement::None;
    c->body_ = nullptr;
    c->dirty_ = true;
  }
  b.children_.clear();
  dirty_ = true;
}

PhysicsWorld::MassFrame PhysicsWorld::massFrameOf(RigidBody& b, const Pose& bodyPose) {
  const Quat toBody = glm::inverse(bodyPose.rotation);
  MassFrame f;
  // Children relative to the body's object, and their share of the mass.
  auto& kids = f.children;
  float totalVolume = 0;
  for (Collider* c : b.children_) {
    const Vec3 scale = c->builtScale_;
    const Pose p = ownPoseOf(*c, scale, c->shapeOrigin(scale));
    MassFrame::Child k{c, toBody * (p.position - bodyPose.position), glm::normalize(toBody * p.rotation),
                       c->volume(scale)};
    c->childPose_ = {k.position, k.rotation};
    totalVolume += k.volume;
    kids.push_back(k);
  }
  auto massOf = [&](const MassFrame::Child& k) {
    return totalVolume > 0 ? b.mass_ * k.volume / totalVolume : b.mass_ / static_cast<float>(kids.size());
  };

  Vec3& com = f.com;
  if (b.customCom_) {
    com = *b.customCom_;
  } else if (!kids.empty()) {
    for (const MassFrame::Child& k : kids) com += massOf(k) * k.position;
    com /= b.mass_;
  }

  f.inertia = Vec3(0.1f * b.mass_);  // no colliders: a ball of 0.5 m
  if (b.customInertia_) {
    f.inertia = *b.customInertia_;
  } else if (!kids.empty()) {
    // Each child's own inertia turned into the body's axes, moved to the
    // centre of mass; the products of inertia are dropped.
    glm::mat3 sum(0);
    for (const MassFrame::Child& k : kids) {
      const float m = massOf(k);
      btVector3 local;
      k.c->shape_->calculateLocalInertia(m, local);
      const glm::mat3 r = glm::mat3_cast(k.rotation);
      sum += r * glm::mat3(glm::vec3(local.x(), 0, 0), glm::vec3(0, local.y(), 0), glm::vec3(0, 0, local.z())) *
             glm::transpose(r);
      const Vec3 d = k.position - com;
      sum += m * (glm::dot(d, d) * glm::mat3(1) - glm::outerProduct(d, d));
    }
    f.inertia = glm::max(Vec3(sum[0][0], sum[1][1], sum[2][2]), Vec3(1e-4f * b.mass_));
  }
  return f;
}

btTransform PhysicsWorld::takeMassFrame(RigidBody& b, const Pose& bodyPose, const MassFrame& f, btVector3& v,
                                        btVector3& w) {
  // Keep the motion: the centre of mass may have moved within the body.
  const btRigidBody& rb = *b.rb_;
  btTransform t = toBt(bodyPose);
  const btVector3 oldCom = t * toBt(b.com_);
  w = rb.getAngularVelocity();
  t.setOrigin(t * toBt(f.com));
  v = rb.getLinearVelocity() + w.cross(t.getOrigin() - oldCom);
  b.com_ = f.com;
  b.inertia_ = f.inertia;
  return t;
}

void PhysicsWorld::moveMassFrame(RigidBody& b) {
  btRigidBody& rb = *b.rb_;
  const Pose bodyPose = worldPoseOf(b.object());
  const MassFrame f = massFrameOf(b, bodyPose);
  if (static_cast<int>(f.children.size()) != b.compound_->getNumChildShapes()) {
    rebuildShape(b);  // the shape itself changed too
    return;
  }
  const Vec3 shift = f.com - b.com_;  // in the body's axes
  btVector3 v, w;
  const btTransform t = takeMassFrame(b, bodyPose, f, v, w);

  // The shape keeps its place in the world: only its children's offsets from
  // the centre of mass change.
  const int n = b.compound_->getNumChildShapes();
  for (int i = 0; i < n; ++i) {
    const MassFrame::Child& k = f.children[static_cast<std::size_t>(i)];
    b.compound_->updateChildTransform(i, btTransform(toBt(k.rotation), toBt(k.position - f.com)), i + 1 == n);
  }
  // Cached contact points are kept in the body's frame: move them with it so
  // they stay where they touch.
  const btVector3 local = toBt(shift);
  for (int i = 0; i < dispatcher_->getNumManifolds(); ++i) {
    btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const bool first = m->getBody0() == &rb, second = m->getBody1() == &rb;
    if (!first && !second) continue;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      btManifoldPoint& pt = m->getContactPoint(j);
      if (first) pt.m_localPointA -= local;
      if (second) pt.m_localPointB -= local;
    }
  }

  rb.setMassProps(b.kinematic_ ? 0 : b.mass_, b.kinematic_ ? btVector3(0, 0, 0) : toBt(f.inertia));
  rb.setCenterOfMassTransform(t);
  rb.setInterpolationWorldTransform(t);
  rb.updateInertiaTensor();
  if (!b.kinematic_) {
    rb.setLinearVelocity(v);
    rb.setAngularVelocity(w);
    rb.setInterpolationLinearVelocity(v);
    rb.setInterpolationAngularVelocity(w);
  }
  world_->updateSingleAabb(&rb);
  // Its balance changed: a body at rest may move now.
  if (!b.kinematic_) rb.activate(true);
  b.written_ = bodyPose;
  b.massDirty_ = false;
}

void PhysicsWorld::rebuildShape(RigidBody& b) {
  btRigidBody& rb = *b.rb_;
  const Pose bodyPose = worldPoseOf(b.object());
  const MassFrame f = massFrameOf(b, bodyPose);
  const auto& kids = f.children;
  const Vec3 com = f.com, inertia = f.inertia;

  while (b.compound_->getNumChildShapes() > 0)
    b.compound_->removeChildShapeByIndex(b.compound_->getNumChildShapes() - 1);
  for (const MassFrame::Child& k : kids)
    b.compound_->addChildShape(btTransform(toBt(k.rotation), toBt(k.position - com)), k.c->shape_.get());

  btVector3 v, w;
  const btTransform t = takeMassFrame(b, bodyPose, f, v, w);

  // Flags and group: take the body out and put it back, which also drops
  // every cached contact of the old shape.
  world_->removeRigidBody(&rb);
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.kinematic_) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  rb.setMassProps(b.kinematic_ ? 0 : b.mass_, b.kinematic_ ? btVector3(0, 0, 0) : toBt(inertia));
  rb.setCenterOfMassTransform(t);
  rb.setInterpolationWorldTransform(t);
  rb.updateInertiaTensor();
  rb.setLinearVelocity(b.kinematic_ ? btVector3(0, 0, 0) : v);
  rb.setAngularVelocity(b.kinematic_ ? btVector3(0, 0, 0) : w);
  rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
  rb.setInterpolationAngularVelocity(rb.getAngularVelocity());
  rb.setDamping(b.linearDamping_, b.angularDamping_);
  rb.setGravity(b.useGravity_ ? toBt(gravity_) : btVector3(0, 0, 0));
  if (!kids.empty()) {
    rb.setFriction(kids.front().c->friction_);
    rb.setRestitution(kids.front().c->restitution_);
  }
  if (b.ccd_ && !kids.empty()) {
    // Swept when it moves more than a quarter of its thinnest size in a step
    // (Bullet's own motion clamping takes convex shapes only, not compounds).
    btVector3 lo, hi;
    b.compound_->getAabb(btTransform::getIdentity(), lo, hi);
    const btVector3 half = (hi - lo) * 0.5f;
    const float r = 0.5f * std::min({half.x(), half.y(), half.z()});
    b.ccdRadius_ = r;
  } else {
    b.ccdRadius_ = 0;
  }
  const int group = b.kinematic_ ? kKinematic : kDynamic;
  world_->addRigidBody(&rb, group, maskFor(group));
  rb.forceActivationState(b.kinematic_ || !b.sleepAllowed_ ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  rb.activate(true);
  b.written_ = bodyPose;
  b.shapeDirty_ = false;
  b.flagsDirty_ = false;
  b.massDirty_ = false;
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::moveBodyTo(RigidBody& b, const Pose& objectPose) {
  btRigidBody& rb = *b.rb_;
  btTransform t = toBt(objectPose);
  t.setOrigin(t * toBt(b.com_));
  rb.setCenterOfMassTransform(t);
  rb.setInterpolationWorldTransform(t);
  world_->updateSingleAabb(&rb);
  rb.activate(true);
  b.written_ = objectPose;
}

void PhysicsWorld::pushPoses() {
  for (RigidBody* b : bodies_) {
    if (!b->rb_) continue;
    btRigidBody& rb = *b->rb_;
    const Pose p = worldPoseOf(b->object());
    if (b->kinematic_) {
      // Bullet derives the kinematic velocity from the last transform.
      btTransform t = toBt(p);
      t.setOrigin(t * toBt(b->com_));
      rb.setWorldTransform(t);
      b->written_ = p;
    } else if (!(p == b->written_)) {
      moveBodyTo(*b, p);
    }
    if (b->ccdRadius_ > 0) {  // only a swept body needs where the step starts
      b->ccdStart_ = toGlm(rb.getCenterOfMassPosition());
      b->ccdStartRotation_ = toGlm(rb.getWorldTransform().getRotation());
    }
    b->velocityBefore_ = toGlm(rb.getLinearVelocity());
    b->spinBefore_ = toGlm(rb.getAngularVelocity());

    if (b->wheels_.empty()) continue;
    const Quat toBody = glm::inverse(p.rotation);
    SceneObject& bodyObject = b->object();
    // A wheel's mount rotation in its body, as the matrix Bullet makes of it.
    auto setMountRotation = [](WheelCollider& w, const Quat& q) {
      const btMatrix3x3 m(toBt(q));
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) w.mountBasis_[3 * r + k] = m[r][k];
    };
    const bool rootBody = bodyObject.parent() == nullptr;
    bool wake = false;
    for (WheelCollider* w : b->wheels_) {
      const SceneObject& mount = w->object();
      if (rootBody && mount.parent() == &bodyObject) {
        // Straight under a root body: its local pose is the mount in the body.
        w->mountPosition_ = bodyObject.localScale() * mount.localPosition() - b->com_;
        if (!w->mountLocal_ || !(mount.localRotation() == w->mountSeen_)) {
          w->mountSeen_ = mount.localRotation();
          w->mountLocal_ = true;
          setMountRotation(*w, glm::normalize(mount.localRotation()));
        }
      } else {
        const Pose wp = worldPoseOf(mount);
        w->mountPosition_ = toBody * (wp.position - p.position) - b->com_;
        w->mountLocal_ = false;
        setMountRotation(*w, glm::normalize(toBody * wp.rotation));
      }
      wake = wake || w->motorTorque_ != 0 || w->brakeTorque_ != w->appliedBrake_ || w->steerAngle_ != w->appliedSteer_;
    }
    if (wake && !b->kinematic_) rb.activate(true);
  }

  for (Collider* c : colliders_) {
    if (c->placement_ != Collider::Placement::Own) continue;
    const SceneObject& o = c->object();
    const bool root = o.parent() == nullptr;
    if (root && c->rootSeen_ && o.localPosition() == c->rootPosition_ && o.localRotation() == c->rootRotation_)
      continue;
    c->rootSeen_ = root;
    c->rootPosition_ = o.localPosition();
    c->rootRotation_ = o.localRotation();
    const Pose p = ownPoseOf(*c, c->builtScale_, c->shapeOrigin(c->builtScale_));
    if (p == c->ownPose_) continue;
    c->ownPose_ = p;
    c->own_->setWorldTransform(toBt(p));
    c->own_->setInterpolationWorldTransform(c->own_->getWorldTransform());
    world_->updateSingleAabb(c->own_.get());
  }
}

void PhysicsWorld::preTick(btDynamicsWorld* world, float dt) {
  auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
  for (RigidBody* b : self->bodies_)
    if (b->rb_ && !b->kinematic_ && !b->wheels_.empty()) WheelSolver::solve(*b, *self->world_, dt, self->wheelPasses_);
}

void PhysicsWorld::postTick(btDynamicsWorld* world, float) {
  static_cast<PhysicsWorld*>(world->getWorldUserInfo())->clampFastBodies();
}

namespace {

// The first solid object a swept shape of `self` meets, skipping what `self`
// already touches (that contact is the solver's business).
struct SweepForBody : FirstSweepHit {
  SweepForBody(const btCollisionObject* self, btOverlappingPairCache* pairs)
      : FirstSweepHit(kSolidGroups, self), self_(self), pairs_(pairs) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!FirstSweepHit::needsCollision(proxy)) return false;
    const btBroadphasePair* pair =
        pairs_->findPair(const_cast<btBroadphaseProxy*>(self_->getBroadphaseHandle()), proxy);
    if (pair && pair->m_algorithm) {
      btManifoldArray manifolds;
      pair->m_algorithm->getAllContactManifolds(manifolds);
      for (int i = 0; i < manifolds.size(); ++i)
        if (manifolds[i]->getNumContacts() > 0) return false;
    }
    return true;
  }

 private:
  const btCollisionObject* self_;
  btOverlappingPairCache* pairs_;
};

}  // namespace

void PhysicsWorld::clampFastBodies() {
  for (RigidBody* b : bodies_) {
    if (!b->rb_ || b->kinematic_ || b->ccdRadius_ <= 0 || !b->rb_->isActive()) continue;
    btRigidBody& rb = *b->rb_;
    const btTransform end = rb.getWorldTransform();
    const btVector3 from = toBt(b->ccdStart_);
    const btVector3 motion = end.getOrigin() - from;
    if (motion.length2() <= b->ccdRadius_ * b->ccdRadius_) continue;
    // Moved further than a quarter of its thinnest size this step: sweep each
    // solid collider along the motion and stop the body where the first one
    // meets something, without the velocity into it (an inelastic stop).
    // The stop counts as a contact this step.
    const btTransform start(toBt(b->ccdStartRotation_), from);
    float best = 1;
    Collider* mine = nullptr;
    Collider* theirs = nullptr;
    btVector3 point(0, 0, 0), normal(0, 0, 0);
    for (int i = 0; i < b->compound_->getNumChildShapes(); ++i) {
      const btCollisionShape* shape = b->compound_->getChildShape(i);
      if (!shape->isConvex()) continue;
      const btTransform& child = b->compound_->getChildTransform(i);
      SweepForBody cb(&rb, broadphase_->getOverlappingPairCache());
      cb.m_closestHitFraction = best;
      world_->convexSweepTest(static_cast<const btConvexShape*>(shape), start * child, end * child, cb, 0);
      if (!cb.object || cb.m_closestHitFraction >= best) continue;
      best = cb.m_closestHitFraction;
      mine = static_cast<Collider*>(shape->getUserPointer());
      theirs = colliderOf(cb.object, cb.child);
      point = cb.point;
      normal = cb.normal;
    }
    if (best >= 1) continue;
    btTransform t(start.getRotation().slerp(end.getRotation(), best), from + motion * best);
    rb.setWorldTransform(t);
    rb.setInterpolationWorldTransform(t);
    rb.updateInertiaTensor();
    if (normal.length2() > 0) {
      normal.normalize();
      if (normal.dot(motion) > 0) normal = -normal;
      const btVector3 v = rb.getLinearVelocity();
      const float into = v.dot(normal);
      if (into < 0) rb.setLinearVelocity(v - normal * into);
    }
    world_->updateSingleAabb(&rb);
    if (mine && theirs) sweptContacts_.push_back({mine, theirs, toGlm(point), toGlm(normal)});
  }
}

void PhysicsWorld::pullPoses() {
  for (RigidBody* b : bodies_) {
    if (!b->rb_ || b->kinematic_ || !b->rb_->isActive()) continue;
    const btTransform& t = b->rb_->getWorldTransform();
    const Quat rot = glm::normalize(toGlm(t.getRotation()));
    SceneObject& o = b->object();
    o.setPosition(toGlm(t.getOrigin()) - rot * b->com_);
    o.setRotation(rot);
    b->written_ = worldPoseOf(o);
  }
}

void PhysicsWorld::step(float dt) {
  if (!(dt > 0)) return;
  sync();
  pushPoses();
  stepDt_ = dt;
  world_->stepSimulation(dt, 1, dt);
  pullPoses();
  findContacts();
  ++steps_;
}

// ---------------------------------------------------------------- contacts

Vec3 PhysicsWorld::velocityBefore(const RigidBody* body, const Vec3& point) {
  if (!body || !body->bullet()) return Vec3(0);
  const Vec3 com = toGlm(body->bullet()->getCenterOfMassPosition());
  return body->velocityBefore_ + glm::cross(body->spinBefore_, point - com);
}

void PhysicsWorld::findContacts() {
  struct Seen {
    Collider* a = nullptr;
    Collider* b = nullptr;
    float depth = 0;
    Vec3 point{0};
    Vec3 normalOnA{0};
  };
  std::map<PairKey, Seen> now;
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const btCollisionObject* o0 = m->getBody0();
    const btCollisionObject* o1 = m->getBody1();
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& pt = m->getContactPoint(j);
      Collider* c0 = colliderOf(o0, pt.m_index0);
      Collider* c1 = colliderOf(o1, pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      const bool swap = c0->serial_ > c1->serial_;
      const PairKey key = swap ? PairKey{c1->serial_, c0->serial_} : PairKey{c0->serial_, c1->serial_};
      auto [it, fresh] = now.try_emplace(key);
      Seen& s = it->second;
      const float d = pt.getDistance();
      if (fresh || d < s.depth) {
        s.a = swap ? c1 : c0;
        s.b = swap ? c0 : c1;
        s.depth = d;
        s.point = toGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
        // Bullet's normal points from body 1 towards body 0.
        const Vec3 n = toGlm(pt.m_normalWorldOnB);
        s.normalOnA = swap ? -n : n;
      }
    }
  }

  // Stops of fast bodies touch what stopped them.
  for (const SweptContact& h : sweptContacts_) {
    const bool swap = h.body->serial_ > h.other->serial_;
    const PairKey key = swap ? PairKey{h.other->serial_, h.body->serial_} : PairKey{h.body->serial_, h.other->serial_};
    auto [it, fresh] = now.try_emplace(key);
    if (!fresh && it->second.depth <= 0) continue;
    Seen& s = it->second;
    s.a = swap ? h.other : h.body;
    s.b = swap ? h.body : h.other;
    s.depth = 0;
    s.point = h.point;
    s.normalOnA = swap ? -h.normal : h.normal;
  }
  sweptContacts_.clear();

  // A pair begins at a point of contact and lasts while Bullet keeps any
  // point for it, and a few steps more: a resting contact hovering about zero
  // (some shapes only report penetrating points) begins once.
  std::map<PairKey, int> touching;
  for (const auto& [key, missing] : touching_) {
    if (now.count(key) != 0) continue;
    // No point this step: still touching while the shapes are within a
    // centimetre of each other (box against box only reports penetration).
    if (separation(key) <= kContactKeepDistance)
      touching.emplace(key, 0);
    else if (missing + 1 < kContactGraceSteps)
      touching.emplace(key, missing + 1);
  }
  // A body counts as one, however many colliders it has: its contact with
  // another thing begins when the first of its colliders touches it and lasts
  // until the last one leaves (one checkpoint is one count, one rock one hit).
  auto owner = [](const Collider* c) -> const void* {
    return c->body_ ? static_cast<const void*>(c->body_) : static_cast<const void*>(c);
  };
  auto owners = [&](const Collider* a, const Collider* b) {
    const void* oa = owner(a);
    const void* ob = owner(b);
    return oa < ob ? std::pair{oa, ob} : std::pair{ob, oa};
  };
  std::set<std::pair<const void*, const void*>> ownersTouching;
  for (const auto& [key, missing] : touching_) {
    const auto ia = bySerial_.find(key.first), ib = bySerial_.find(key.second);
    if (ia != bySerial_.end() && ib != bySerial_.end()) ownersTouching.insert(owners(ia->second, ib->second));
  }
  for (const auto& [key, s] : now) {
    const bool was = touching_.count(key) != 0;
    if (!(s.depth <= 0) && !was) continue;
    touching.emplace(key, 0);
    if (was) continue;
    if (owner(s.a) == owner(s.b)) continue;  // two colliders of one body
    if (!ownersTouching.insert(owners(s.a, s.b)).second) continue;
    const bool trigger = s.a->trigger_ || s.b->trigger_;
    auto side = [](Collider* c) {
      Side out{Handle<Collider>(c), Handle<SceneObject>(&c->object()), {}};
      if (c->body_ && &c->body_->object() != &c->object()) out.bodyObject = Handle<SceneObject>(&c->body_->object());
      return out;
    };
    ContactEvent e;
    e.trigger = trigger;
    e.a = side(s.a);
    e.b = side(s.b);
    e.point = s.point;
    e.normalOnA = s.normalOnA;
    e.relativeSpeed = glm::length(velocityBefore(s.a->body_, s.point) - velocityBefore(s.b->body_, s.point));
    events_.push_back(std::move(e));
  }
  touching_ = std::move(touching);
}

float PhysicsWorld::separation(const PairKey& key) const {
  const auto ia = bySerial_.find(key.first), ib = bySerial_.find(key.second);
  if (ia == bySerial_.end() || ib == bySerial_.end()) return kInfinity;
  // A collider's convex shape and where it is now.
  auto where = [](const Collider& c, btTransform& t) -> const btConvexShape* {
    if (!c.shape_ || !c.shape_->isConvex()) return nullptr;
    if (c.placement_ == Collider::Placement::Own) {
      t = c.own_->getWorldTransform();
    } else if (c.placement_ == Collider::Placement::Child && c.body_ && c.body_->rb_) {
      const auto& kids = c.body_->children_;
      const auto index = std::find(kids.begin(), kids.end(), &c) - kids.begin();
      if (index >= c.body_->compound_->getNumChildShapes()) return nullptr;
      t = c.body_->rb_->getWorldTransform() * c.body_->compound_->getChildTransform(static_cast<int>(index));
    } else {
      return nullptr;
    }
    return static_cast<const btConvexShape*>(c.shape_.get());
  };
  btGjkPairDetector::ClosestPointInput input;
  const btConvexShape* a = where(*ia->second, input.m_transformA);
  const btConvexShape* b = where(*ib->second, input.m_transformB);
  if (!a || !b) return kInfinity;
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver depth;
  btGjkPairDetector gjk(a, b, &simplex, &depth);
  btPointCollector out;
  gjk.getClosestPoints(input, out, nullptr);
  return out.m_hasResult ? out.m_distance : kInfinity;
}

void PhysicsWorld::deliver(SceneObject& to, const ContactInfo& info, bool trigger) {
  // By index: a hook may add components.
  for (std::size_t i = 0; i < to.components().size(); ++i) {
    auto* b = dynamic_cast<Behaviour*>(to.components()[i].get());
    if (!b || !b->isActiveAndEnabled() || !b->started_) continue;
    if (trigger)
      engine_.guarded(*b, "onTriggerBegin", [&] { b->onTriggerBegin(info); });
    else
      engine_.guarded(*b, "onCollisionBegin", [&] { b->onCollisionBegin(info); });
  }
}

void PhysicsWorld::dispatchContacts() {
  std::vector<ContactEvent> events;
  events.swap(events_);
  for (const ContactEvent& e : events) {
    for (int side = 0; side < 2; ++side) {
      const Side& self = side == 0 ? e.a : e.b;
      const Side& other = side == 0 ? e.b : e.a;
      ContactInfo info;
      info.other = other.object.get();
      info.otherCollider = other.collider.get();
      if (!info.other || !info.otherCollider) continue;
      // An object a contact handler deactivated (a collected checkpoint) gets
      // no more contacts in this step, on either side.
      if (!info.other->activeInHierarchy()) continue;
      info.point = e.point;
      info.normal = side == 0 ? e.normalOnA : -e.normalOnA;
      info.relativeSpeed = e.relativeSpeed;
      if (SceneObject* o = self.object.get()) deliver(*o, info, e.trigger);
      if (SceneObject* o = self.bodyObject.get()) deliver(*o, info, e.trigger);
    }
  }
}

// ---------------------------------------------------------------- queries

std::optional<RaycastHit> PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                QueryTriggers triggers) {
  sync();
  const float len = glm::length(direction);
  if (!(len > 0) || !(maxDistance > 0)) return std::nullopt;
  const Vec3 dir = direction / len;
  const float reach = std::isfinite(maxDistance) ? maxDistance : kUnlimitedRay;
  const btVector3 from = toBt(origin), to = toBt(origin + dir * reach);
  FirstRayHit cb(from, to, kSolidGroups | (triggers == QueryTriggers::Collide ? kTriggerGroups : 0));
  world_->rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  Collider* c = colliderOf(cb.m_collisionObject, cb.child);
  if (!c) return std::nullopt;
  RaycastHit hit;
  hit.point = toGlm(cb.point());
  btVector3 n = cb.normal;
  if (n.length2() > 0) n.normalize();
  if (n.dot(to - from) > 0) n = -n;  // facing the ray
  hit.normal = toGlm(n);
  hit.distance = cb.m_closestHitFraction * reach;
  hit.collider = c;
  hit.object = &c->object();
  hit.body = c->body_;
  return hit;
}

Collider* PhysicsWorld::colliderOf(const btCollisionObject* object, int childIndex) const {
  if (!object || object->getUserIndex() == kUserNone) return nullptr;
  const btCollisionShape* shape = object->getCollisionShape();
  if (!shape) return nullptr;
  if (shape->isCompound()) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    const int n = compound->getNumChildShapes();
    if (n == 0) return nullptr;
    if (childIndex < 0 || childIndex >= n) childIndex = 0;
    return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
  }
  return static_cast<Collider*>(shape->getUserPointer());
}

SceneObject* PhysicsWorld::objectOf(const btCollisionObject* object, int childIndex) const {
  if (Collider* c = colliderOf(object, childIndex)) return &c->object();
  if (RigidBody* b = bodyOf(object)) return &b->object();
  return nullptr;
}

RigidBody* PhysicsWorld::bodyOf(const btCollisionObject* object) const {
  if (!object) return nullptr;
  switch (object->getUserIndex()) {
    case kUserBody:
      return static_cast<RigidBody*>(object->getUserPointer());
    case kUserCollider:
      return static_cast<Collider*>(object->getUserPointer())->body_;
    default:
      return nullptr;
  }
}

std::optional<RaycastHit> raycast(Engine& engine, const Vec3& origin, const Vec3& direction, float maxDistance,
                                  QueryTriggers triggers) {
  return PhysicsWorld::of(engine).raycast(origin, direction, maxDistance, triggers);
}

}  // namespace platform
