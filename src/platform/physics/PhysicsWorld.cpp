#include <btBulletDynamicsCommon.h>

#include <cmath>

#include "platform/physics/BulletSupport.h"
#include "platform/physics/BulletWorld.h"
#include "platform/physics/Physics.h"
#include "platform/physics/WheelSolver.h"
#include "platform/physics/WorldDetail.h"

// The world's life, the components joining and leaving it, the step and the
// queries. The rest of the world: PhysicsWorldSync.cpp (joining Bullet, poses
// in and out), PhysicsWorldMass.cpp (a body's shape and mass frame),
// PhysicsWorldFastBodies.cpp (sweeping fast bodies), PhysicsWorldContacts.cpp
// (contact events).

namespace platform {

using namespace physics_detail;

namespace {

// Rays of unlimited length end this far away: far beyond any course, close
// enough for float precision.
constexpr float kUnlimitedRay = 1.0e4f;

// Bullet's pools of contact manifolds and collision algorithms, sized for the
// touching pairs of a course (a few dozen; the default is 4096 of each, about
// 4 MiB made up front). Past a pool's end Bullet takes each from the heap.
btDefaultCollisionConstructionInfo poolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

}  // namespace

// ---------------------------------------------------------------- life

PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine),
      config_(std::make_unique<btDefaultCollisionConfiguration>(poolSizes())),
      dispatcher_(makeDispatcher(config_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<btSequentialImpulseConstraintSolver>()),
      world_(makeDynamicsWorld(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get())) {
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
  c.joinOrder_ = ++nextJoin_;
  colliders_.push_back(&c);
  bySerial_[c.serial_] = &c;
  mark(c);
}

void PhysicsWorld::remove(Collider& c) {
  if (c.world_ != this) return;
  unplace(c);
  bySerial_.erase(c.serial_);
  // Its contacts end now: back in the world, they begin again.
  for (auto it = touching_.begin(); it != touching_.end();)
    it = it->first.first == c.serial_ || it->first.second == c.serial_ ? touching_.erase(it) : std::next(it);
  eraseOne(colliders_, &c);
  if (c.queued_) eraseOne(pending_, &c);
  c.queued_ = false;
  c.world_ = nullptr;
  dirty_ = true;
}

void PhysicsWorld::changed(Collider& c) {
  mark(c);
}

void PhysicsWorld::mark(Collider& c) {
  dirty_ = true;
  if (c.queued_) return;
  c.queued_ = true;
  pending_.push_back(&c);
}

void PhysicsWorld::add(RigidBody& b) {
  if (b.world_ == this) return;
  b.world_ = this;
  if (!b.serial_) b.serial_ = nextSerial_++;
  b.shapeDirty_ = true;
  b.flagsDirty_ = true;
  bodies_.push_back(&b);
  dirty_ = true;
  rescan_ = true;
}

void PhysicsWorld::remove(RigidBody& b) {
  if (b.world_ != this) return;
  unbuild(b);
  eraseOne(bodies_, &b);
  b.world_ = nullptr;
  dirty_ = true;
  rescan_ = true;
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
  wheelsDirty_ = true;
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
  wheelsDirty_ = true;
}

// ---------------------------------------------------------------- the step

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

void PhysicsWorld::preTick(btDynamicsWorld* world, float dt) {
  auto* self = static_cast<PhysicsWorld*>(world->getWorldUserInfo());
  for (RigidBody* b : self->bodies_)
    if (b->rb_ && !b->kinematic_ && !b->wheels_.empty()) WheelSolver::solve(*b, *self->world_, dt, self->wheelPasses_);
}

void PhysicsWorld::postTick(btDynamicsWorld* world, float) {
  static_cast<PhysicsWorld*>(world->getWorldUserInfo())->clampFastBodies();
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
  return physics_detail::colliderOf(object, childIndex);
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
