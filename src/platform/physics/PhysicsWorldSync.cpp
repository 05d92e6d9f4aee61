/*
 * Keeps Bullet in step with the scene's components. sync() builds joined bodies, places joined or
 * changed colliders, refits the bodies that left dirty and deals out the wheels; pushPoses()
 * carries object poses and wheel mounts in, and pullPoses() carries active dynamic bodies back
 * out. A collider is a child of a body's compound, a collision object of its own, or nowhere, and
 * place() and unplace() move it between these. The transform clock stored beside each pose tells
 * this code's own writes from moves made elsewhere.
 */
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <map>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/Physics.h"
#include "platform/physics/WorldDetail.h"

// The world's components joining Bullet (a collider as a static object, a
// trigger or a child of its body's compound; a body and its wheels), and the
// poses in before a step and out after it.

namespace platform {

using namespace physics_detail;

namespace {

// A body at rest slower than these (m/s, rad/s) for 2 s falls asleep.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

}  // namespace

// The order matters: colliders can only attach to a body that already has its rb_, and attaching
// marks the body dirty, so the refit comes after them. A body that gains five colliders is thus
// rebuilt once, not five times.
void PhysicsWorld::sync() {
  if (!dirty_) return;
  // Cleared before the work, not after: unplace() may set it again below, and that request must
  // last until the next call.
  dirty_ = false;
  ownGroupsStale_ = true;
  for (RigidBody* b : bodies_)
    if (!b->rb_) build(*b);

  // A collider's body changes only when a body joins or leaves, a body is
  // made or destroyed, or an object changes parent: then every collider is
  // looked at, else only those that joined or changed.
  if (SceneObject::parentClock() != parentClockSeen_ || RigidBody::lifetimes_ != bodyLifetimesSeen_) rescan_ = true;
  const bool rescan = rescan_;
  rescan_ = false;
  parentClockSeen_ = SceneObject::parentClock();
  bodyLifetimesSeen_ = RigidBody::lifetimes_;
  std::vector<Collider*> queued;
  // The swap leaves pending_ empty before any collider is placed, and queued_ is cleared to match.
  queued.swap(pending_);
  for (Collider* c : queued) c->queued_ = false;
  if (rescan) {
    syncColliders(colliders_);
  } else if (!queued.empty()) {
    // The queue is in order of change; join order makes the result independent of who changed
    // first.
    std::sort(queued.begin(), queued.end(),
              [](const Collider* x, const Collider* y) { return x->joinOrder_ < y->joinOrder_; });
    syncColliders(queued);
  }

  // rebuildShape() also settles the mass, so it wins when several flags are set. moveMassFrame()
  // is the lighter path, which keeps the cached contacts. A body fresh from build() has both other
  // flags set and so takes the first branch.
  for (RigidBody* b : bodies_)
    if (b->rb_ && (b->shapeDirty_ || b->flagsDirty_))
      rebuildShape(*b);
    else if (b->rb_ && b->massDirty_)
      moveMassFrame(*b);

  if (rescan || wheelsDirty_) assignWheels();
  wheelsDirty_ = false;
}

// Brings each listed collider to the placement its parents and trigger flag ask for. One whose
// owner has no rb_ yet is taken out and left out.
void PhysicsWorld::syncColliders(const std::vector<Collider*>& list) {
  for (Collider* c : list) {
    RigidBody* owner = c->object().getInParent<RigidBody>();
    const bool ownerLive = owner && owner->rb_;
    RigidBody* want = ownerLive ? owner : nullptr;
    const bool asChild = ownerLive && !c->trigger_;
    const bool placed = c->placement_ != Collider::Placement::None;
    // Nothing to do if body and kind both still match. A clean trigger below a live body is placed
    // as Own with asChild false, so it is skipped; a child that has become a trigger fails the
    // last test and is placed anew.
    if (placed && !c->dirty_ && c->body_ == want && (c->placement_ == Collider::Placement::Child) == asChild) continue;
    if (placed) unplace(*c);
    if (owner && !ownerLive) continue;  // joins with its body
    place(*c);
  }
}

// Rebuilds every body's wheel list from nothing, then sorts by serial, so the order does not
// depend on when wheels joined.
void PhysicsWorld::assignWheels() {
  for (RigidBody* b : bodies_) b->wheels_.clear();
  for (WheelCollider* w : wheels_) {
    RigidBody* owner = w->object().getInParent<RigidBody>();
    w->body_ = owner && owner->rb_ ? owner : nullptr;
    if (w->body_) {
      w->body_->wheels_.push_back(w);
    } else {
      // Without a live body the wheel must not go on reporting its last ground contact.
      w->grounded_ = false;
    }
  }
  for (RigidBody* b : bodies_)
    std::sort(b->wheels_.begin(), b->wheels_.end(),
              [](const WheelCollider* x, const WheelCollider* y) { return x->serial_ < y->serial_; });
}

// Expects a collider that is not placed and, if it has an owner, one whose rb_ exists. A concave
// shape below a body is refused, triggers included, and its placement stays None.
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
  // Kept because massFrameOf() and pushPoses() must work with the scale the shape was built at,
  // not the object's current one.
  c.builtScale_ = scale;

  if (owner && !c.trigger_) {
    c.placement_ = Collider::Placement::Child;
    c.body_ = owner;
    auto& kids = owner->children_;
    // Sorted by serial because rebuildShape() fills the compound in this order and takes friction
    // and restitution from the first child.
    kids.insert(std::upper_bound(kids.begin(), kids.end(), &c,
                                 [](const Collider* x, const Collider* y) { return x->serial_ < y->serial_; }),
                &c);
    // The compound is not touched here; rebuildShape() adds the shape later in the same sync().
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
    // Set on both sides, since each Bullet object keeps its own list of what to ignore.
    co->setIgnoreCollisionCheck(owner->rb_.get(), true);
    owner->rb_->setIgnoreCollisionCheck(co.get(), true);
    for (Collider* t : owner->triggers_) {
      co->setIgnoreCollisionCheck(t->own_.get(), true);
      t->own_->setIgnoreCollisionCheck(co.get(), true);
    }
    // Added after the loop, so the trigger is not paired with itself.
    owner->triggers_.push_back(&c);
    c.body_ = owner;
  } else {
    // Asleep: a static object never needs the narrow phase against sleeping bodies.
    co->setActivationState(ISLAND_SLEEPING);
  }
  c.ownPose_ = ownPoseOf(c, scale, c.shapeOrigin(scale));
  c.poseClock_ = SceneObject::transformClock();
  co->setWorldTransform(toBt(c.ownPose_));
  co->setInterpolationWorldTransform(co->getWorldTransform());
  // The transform must be set by now: Bullet computes the broadphase box from it on adding.
  world_->addCollisionObject(co.get(), group, maskFor(group));
  c.own_ = std::move(co);
  c.placement_ = Collider::Placement::Own;
}

// Undoes place(). The shape is freed last, because the collision object or the compound points to
// it until then.
void PhysicsWorld::unplace(Collider& c) {
  switch (c.placement_) {
    case Collider::Placement::Own:
      if (RigidBody* b = c.body_) {
        // Erased first, so the loop below meets only the other triggers.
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
        // Bullet fills the gap with the last child, so compound order no longer follows children_
        // until the rebuild requested below.
        if (b->compound_) b->compound_->removeChildShape(c.shape_.get());
        // Drops the body's cached pairs, whose contact data may still refer to the child shape
        // about to be freed.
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

// Makes a body with an empty compound and placeholder moments. Both dirty flags are set so that
// rebuildShape() puts in the real shape, mass frame and flags before sync() ends.
void PhysicsWorld::build(RigidBody& b) {
  b.compound_ = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, b.compound_.get(), btVector3(1, 1, 1));
  b.rb_ = std::make_unique<btRigidBody>(info);
  b.rb_->setUserPointer(&b);
  b.rb_->setUserIndex(kUserBody);
  // Without this flag addRigidBody() would overwrite the body's gravity with the world's;
  // rebuildShape() sets it per body from useGravity_.
  b.rb_->setFlags(b.rb_->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  b.rb_->setSleepingThresholds(kSleepLinear, kSleepAngular);
  b.written_ = worldPoseOf(b.object());
  b.writtenClock_ = SceneObject::transformClock();
  b.rb_->setWorldTransform(toBt(b.written_));
  b.rb_->setInterpolationWorldTransform(b.rb_->getWorldTransform());
  b.rb_->setLinearVelocity(toBt(b.linearVelocity_));
  b.rb_->setAngularVelocity(toBt(b.angularVelocity_));
  const int group = b.kinematic_ ? kKinematic : kDynamic;
  world_->addRigidBody(b.rb_.get(), group, maskFor(group));
  b.shapeDirty_ = true;
  b.flagsDirty_ = true;
}

// Takes the body out of Bullet and queues its colliders, to be placed again under whatever body is
// then above them.
void PhysicsWorld::unbuild(RigidBody& b) {
  for (WheelCollider* w : b.wheels_) {
    w->body_ = nullptr;
    w->grounded_ = false;
  }
  b.wheels_.clear();
  // unplace() removes the entry from triggers_, which is what ends this loop. It must run while
  // rb_ exists, so that the ignore entries can be cleared there too.
  while (!b.triggers_.empty()) {
    Collider* t = b.triggers_.back();
    unplace(*t);
    t->dirty_ = true;
    mark(*t);
  }
  if (!b.rb_) return;
  // Saved so that build() can give the same motion back.
  b.linearVelocity_ = toGlm(b.rb_->getLinearVelocity());
  b.angularVelocity_ = toGlm(b.rb_->getAngularVelocity());
  world_->removeRigidBody(b.rb_.get());
  // The body goes before the compound it points to.
  b.rb_.reset();
  b.compound_.reset();
  // Not done through unplace(), which would erase from children_ during the loop; the compound is
  // already gone, so nothing needs detaching.
  for (Collider* c : b.children_) {
    c->shape_.reset();
    c->placement_ = Collider::Placement::None;
    c->body_ = nullptr;
    c->dirty_ = true;
    mark(*c);
  }
  b.children_.clear();
  dirty_ = true;
}

// Places the body so that its object has this pose, keeping the velocities. Bullet's transform
// sits at the centre of mass: with com_ (0, 0.5, 0) an unrotated object at (2, 1, 0) puts it at
// (2, 1.5, 0).
void PhysicsWorld::moveBodyTo(RigidBody& b, const Pose& objectPose) {
  btRigidBody& rb = *b.rb_;
  btTransform t = toBt(objectPose);
  t.setOrigin(t * toBt(b.com_));
  rb.setCenterOfMassTransform(t);
  rb.setInterpolationWorldTransform(t);
  world_->updateSingleAabb(&rb);
  rb.activate(true);
  b.written_ = objectPose;
  b.writtenClock_ = SceneObject::transformClock();
}

void PhysicsWorld::pushPoses() {
  for (RigidBody* b : bodies_) {
    if (!b->rb_) continue;
    btRigidBody& rb = *b->rb_;
    // Unmoved since the pose was last written or read, the object is where
    // the body is.
    const bool moved = b->object().movedSince(b->writtenClock_);
    const Pose p = moved || b->kinematic_ ? worldPoseOf(b->object()) : b->written_;
    if (b->kinematic_) {
      // Bullet derives the kinematic velocity from the last transform.
      btTransform t = toBt(p);
      t.setOrigin(t * toBt(b->com_));
      // The interpolation transform is left at the old pose, unlike in moveBodyTo(): the
      // difference between the two gives the velocity.
      rb.setWorldTransform(t);
      b->written_ = p;
      b->writtenClock_ = SceneObject::transformClock();
    } else if (moved) {
      // An object moved and put back has a newer clock but the same pose; refreshing the clock
      // alone avoids waking the body.
      if (!(p == b->written_))
        moveBodyTo(*b, p);
      else
        b->writtenClock_ = SceneObject::transformClock();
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
      // The short cut needs both conditions: with a parent above the body, or an object between,
      // the local pose is not the whole mount.
      if (rootBody && mount.parent() == &bodyObject) {
        // Straight under a root body: its local pose is the mount in the body.
        w->mountPosition_ = bodyObject.localScale() * mount.localPosition() - b->com_;
        // The matrix is remade only when the local rotation differs or the other branch ran last,
        // which clears mountLocal_.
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
      // Any motor torque wakes the body, but brake and steering only when they differ from what
      // was last applied, so a parked body with its brake held can sleep.
      wake = wake || w->motorTorque_ != 0 || w->brakeTorque_ != w->appliedBrake_ || w->steerAngle_ != w->appliedSteer_;
    }
    if (wake && !b->kinematic_) rb.activate(true);
  }

  if (ownGroupsStale_ || SceneObject::parentClock() != ownGroupsParentClock_) groupOwnColliders();
  // The members of the groups whose root's subtree moved, in the order they
  // joined (the broadphase sees its updates in the same order as ever).
  std::vector<Collider*> moved;
  const std::uint64_t now = SceneObject::transformClock();
  int movedGroups = 0;
  for (OwnGroup& g : ownGroups_) {
    // One test skips a whole still tree, however many colliders it holds.
    if (!g.root->subtreeMovedSince(g.clock)) continue;
    ++movedGroups;
    for (Collider* c : g.members)
      if (c->object().movedSince(c->poseClock_)) moved.push_back(c);
    g.clock = now;
  }
  // Within one group the members already follow colliders_, so only a mix of groups is sorted.
  if (movedGroups > 1)
    std::sort(moved.begin(), moved.end(),
              [](const Collider* x, const Collider* y) { return x->joinOrder_ < y->joinOrder_; });
  for (Collider* c : moved) {
    // Taken even if the pose proves equal, so the same move is not examined again next step.
    c->poseClock_ = now;
    const Pose p = ownPoseOf(*c, c->builtScale_, c->shapeOrigin(c->builtScale_));
    if (p == c->ownPose_) continue;
    c->ownPose_ = p;
    c->own_->setWorldTransform(toBt(p));
    c->own_->setInterpolationWorldTransform(c->own_->getWorldTransform());
    world_->updateSingleAabb(c->own_.get());
  }
}

// Groups the colliders with an object of their own by the topmost object above them.
void PhysicsWorld::groupOwnColliders() {
  ownGroupsStale_ = false;
  ownGroupsParentClock_ = SceneObject::parentClock();
  ownGroups_.clear();
  std::map<const SceneObject*, std::size_t> byRoot;
  for (Collider* c : colliders_) {
    if (c->placement_ != Collider::Placement::Own) continue;
    const SceneObject* root = &c->object();
    while (root->parent()) root = root->parent();
    // An index, not a pointer, is stored in the map, because ownGroups_ may reallocate as it
    // grows.
    auto [it, fresh] = byRoot.try_emplace(root, ownGroups_.size());
    if (fresh) ownGroups_.push_back({root, c->poseClock_, {}});
    OwnGroup& g = ownGroups_[it->second];
    // The oldest clock counts: with members at 12 and 9 the group starts at 9, so a move at 10 is
    // not missed.
    g.clock = std::min(g.clock, c->poseClock_);
    g.members.push_back(c);
  }
}

// Sleeping bodies are passed over, as their objects already have the right pose; kinematic ones
// follow their object instead.
void PhysicsWorld::pullPoses() {
  for (RigidBody* b : bodies_) {
    if (!b->rb_ || b->kinematic_ || !b->rb_->isActive()) continue;
    const btTransform& t = b->rb_->getWorldTransform();
    const Quat rot = glm::normalize(toGlm(t.getRotation()));
    SceneObject& o = b->object();
    // The reverse of moveBodyTo(): a centre at (2, 1.5, 0) with com_ (0, 0.5, 0) and no rotation
    // gives the object (2, 1, 0).
    o.setPosition(toGlm(t.getOrigin()) - rot * b->com_);
    o.setRotation(rot);
    // Read back from the object, because going through its parents can round the pose; pushPoses()
    // compares with exactly this. The clock is taken after the writes, so they do not count as a
    // move.
    b->written_ = worldPoseOf(o);
    b->writtenClock_ = SceneObject::transformClock();
  }
}

}  // namespace platform
