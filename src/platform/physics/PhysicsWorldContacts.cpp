#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <set>

#include "platform/SceneObject.h"
#include "platform/physics/BulletSupport.h"
#include "platform/physics/Physics.h"

// Contacts: the pairs touching after a step against the last step's, the new
// ones as events, delivered to the behaviours of both sides.

namespace platform {

using namespace physics_detail;

namespace {

// A touching pair without contact points lasts while its shapes are this
// close (m), else for this many steps.
constexpr float kContactKeepDistance = 0.01f;
constexpr int kContactGraceSteps = 3;

}  // namespace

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

}  // namespace platform
