#pragma once

// The physics layer on Bullet: rigid bodies, colliders, triggers, contact
// events, ray casts and wheel colliders. One world per engine, created the
// first time something asks for it (PhysicsWorld::of) and stepped by the
// engine once per fixed step.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/Handle.h"
#include "platform/Math.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ConvexHullCollider.h"
#include "platform/physics/CylinderCollider.h"
#include "platform/physics/HeightfieldCollider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/physics/WheelSettings.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btDynamicsWorld;
class btTransform;
class btVector3;
class btSequentialImpulseConstraintSolver;

namespace platform {

// The physics world of one engine.
//
// Each step (PhysicsStepper::step, once per fixed step):
//   1. colliders, bodies and wheels enabled since the last step join the world;
//   2. kinematic bodies, static colliders and triggers take their objects'
//      poses; a dynamic body whose object was moved by game code is moved there;
//   3. one Bullet step of dt (gravity -9.81 m/s² along y); inside it, before
//      the solver, the wheel colliders act on their bodies' predicted velocity,
//      and after it fast bodies with continuous collision are swept back to
//      the first thing they met;
//   4. dynamic bodies write their poses to their objects;
//   5. the pairs of colliders touching now are compared with the last step's:
//      the new ones become contact-begin events.
// dispatchContacts then delivers the events, ordered by the colliders'
// serials, to the behaviours of both objects (and of the body's object when
// the collider sits on a child): onTriggerBegin when either collider is a
// trigger, else onCollisionBegin. ContactInfo::normal points from the other
// collider towards the receiving one.
class PhysicsWorld final : public PhysicsStepper {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The engine's world: created and handed to the engine on first use.
  static PhysicsWorld& of(Engine& engine);

  void step(float dt) override;
  void dispatchContacts() override;

  Engine& engine() const { return engine_; }
  Vec3 gravity() const { return gravity_; }
  void setGravity(const Vec3& metresPerSecond2);
  // Passes of the wheel solver over a body's wheels each step.
  int wheelPasses() const { return wheelPasses_; }
  void setWheelPasses(int passes) { wheelPasses_ = passes < 1 ? 1 : passes; }
  std::uint64_t stepCount() const { return steps_; }

  // The first collider along the ray (direction need not be unit length).
  // An infinite distance is cut at 10 km.
  std::optional<RaycastHit> raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                    QueryTriggers triggers = QueryTriggers::Ignore);

  // --- from Bullet back to the scene (childIndex: a compound child, as Bullet
  // reports it in contact points and ray results; -1 when not known)
  Collider* colliderOf(const btCollisionObject* object, int childIndex = -1) const;
  SceneObject* objectOf(const btCollisionObject* object, int childIndex = -1) const;
  RigidBody* bodyOf(const btCollisionObject* object) const;

  // Bullet objects currently in the world (bodies, static colliders, triggers).
  int collisionObjectCount() const;
  btDiscreteDynamicsWorld& bullet() { return *world_; }

  // Applies pending joins and shape changes now (the step does it anyway).
  void sync();

  // --- used by the components
  void add(Collider& c);
  void remove(Collider& c);
  void changed(Collider& c);
  void add(RigidBody& b);
  void remove(RigidBody& b);
  void changed(RigidBody& b);
  void add(WheelCollider& w);
  void remove(WheelCollider& w);

 private:
  struct Side {
    Handle<Collider> collider;
    Handle<SceneObject> object;
    Handle<SceneObject> bodyObject;  // set when it differs from object
  };
  struct ContactEvent {
    bool trigger = false;
    Side a, b;  // a has the lower serial
    Vec3 point{0};
    Vec3 normalOnA{0};  // from b towards a
    float relativeSpeed = 0;
  };
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;
  struct SweptContact {  // a fast body stopped by something this step
    Collider* body;
    Collider* other;
    Vec3 point;
    Vec3 normal;  // towards the body
  };

  static void preTick(btDynamicsWorld* world, float dt);
  static void postTick(btDynamicsWorld* world, float dt);
  void clampFastBodies();
  void place(Collider& c);
  void unplace(Collider& c);
  void build(RigidBody& b);
  // A body's centre of mass and moments from its colliders (or as set), with
  // its colliders relative to its object.
  struct MassFrame {
    struct Child {
      Collider* c;
      Vec3 position;
      Quat rotation;
      float volume;
    };
    std::vector<Child> children;
    Vec3 com{0};
    Vec3 inertia{0};
  };
  MassFrame massFrameOf(RigidBody& b, const Pose& bodyPose);
  // Records `f` as the body's and returns Bullet's new centre-of-mass
  // transform, with the velocities that keep the body's motion.
  static btTransform takeMassFrame(RigidBody& b, const Pose& bodyPose, const MassFrame& f, btVector3& v, btVector3& w);
  void rebuildShape(RigidBody& b);
  // Mass, centre of mass or moments changed: the body stays in the world
  // with its contacts, only its mass frame moves.
  void moveMassFrame(RigidBody& b);
  void unbuild(RigidBody& b);
  void moveBodyTo(RigidBody& b, const Pose& objectPose);
  // Queues a collider for the next sync.
  void mark(Collider& c);
  // Joins, leaves and changes of the colliders in `list` (in the world's
  // order).
  void syncColliders(const std::vector<Collider*>& list);
  void assignWheels();
  void pushPoses();
  void pullPoses();
  void findContacts();
  void deliver(SceneObject& to, const ContactInfo& info, bool trigger);
  // Distance between the shapes of a pair's colliders (infinite when unknown).
  float separation(const PairKey& key) const;
  // A body point's velocity at the start of the step.
  static Vec3 velocityBefore(const RigidBody* body, const Vec3& point);

  Engine& engine_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  Vec3 gravity_{0, -9.81f, 0};
  int wheelPasses_ = 2;
  float stepDt_ = 0.02f;
  std::uint64_t steps_ = 0;
  std::uint64_t nextSerial_ = 1;
  bool dirty_ = false;
  // A body joined or left: every collider's body is looked up again, as it is
  // after a change of parent or a body made or destroyed anywhere (the
  // clocks below, as seen by the last look).
  bool rescan_ = false;
  bool wheelsDirty_ = false;
  std::uint64_t parentClockSeen_ = 0;
  std::uint64_t bodyLifetimesSeen_ = 0;
  std::uint64_t nextJoin_ = 0;
  std::vector<Collider*> pending_;  // colliders queued for the next sync

  // The colliders placed on their own (static ones, triggers), grouped by
  // the root of their object: a root whose subtree did not move since the
  // group's last look costs one check per step, whatever it holds. Made
  // again after a sync that changed anything or a change of parent.
  struct OwnGroup {
    const SceneObject* root = nullptr;
    std::uint64_t clock = 0;         // every member's pose was read after this
    std::vector<Collider*> members;  // in the order they joined
  };
  void groupOwnColliders();
  std::vector<OwnGroup> ownGroups_;
  bool ownGroupsStale_ = true;
  std::uint64_t ownGroupsParentClock_ = 0;

  // Live components, in the order they joined.
  std::vector<Collider*> colliders_;
  std::map<std::uint64_t, Collider*> bySerial_;
  std::vector<RigidBody*> bodies_;
  std::vector<WheelCollider*> wheels_;

  std::map<PairKey, int> touching_;  // pairs touching after the last step: steps since a point was seen
  std::vector<ContactEvent> events_;
  std::vector<SweptContact> sweptContacts_;
};

// The engine's world, for short: PhysicsWorld::of(engine).raycast(...).
std::optional<RaycastHit> raycast(Engine& engine, const Vec3& origin, const Vec3& direction,
                                  float maxDistance = kInfinity, QueryTriggers triggers = QueryTriggers::Ignore);

}  // namespace platform
