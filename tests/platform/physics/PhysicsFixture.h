#pragma once

// Shared pieces of the physics tests: an engine with a started, empty scene
// whose frames are one fixed step each, helpers that build static ground and
// bodies, a behaviour that records the contact hooks it receives, and a
// runner that steps a world directly.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Events.h"
#include "platform/physics/Physics.h"
#include "support/EngineFixture.h"

namespace physicstest {

using platform::Vec3;
using testsupport::Trace;

// Writes "Receiver.onTriggerBegin Other" / "Receiver.onCollisionBegin Other".
class ContactRecorder : public platform::Behaviour {
  OFFROAD_CLASS(ContactRecorder)

 public:
  explicit ContactRecorder(Trace& trace) : trace_(trace) {}
  void onTriggerBegin(const platform::ContactInfo& c) override { note("onTriggerBegin", c); }
  void onCollisionBegin(const platform::ContactInfo& c) override { note("onCollisionBegin", c); }
  const platform::ContactInfo& last() const { return last_; }

 private:
  void note(const char* hook, const platform::ContactInfo& c) {
    last_ = c;
    trace_.push_back(object().name() + "." + hook + " " + (c.other ? c.other->name() : std::string("?")));
  }
  Trace& trace_;
  platform::ContactInfo last_;
};

// Steps `world` directly for `seconds` of `dt` steps; `each` runs before
// every step with the time elapsed so far.
inline void stepWorld(platform::PhysicsWorld& world, double seconds, float dt,
                      const std::function<void(double)>& each = {}) {
  const long steps = std::lround(seconds / dt);
  for (long i = 0; i < steps; ++i) {
    if (each) each(static_cast<double>(i) * dt);
    world.step(dt);
    world.dispatchContacts();
  }
}

class PhysicsFixture : public testsupport::EngineFixture {
 protected:
  PhysicsFixture() { frameDt = 0.02f; }
  void SetUp() override {
    engine.registerScene("Physics", [](platform::Scene&) {});
    ASSERT_TRUE(engine.loadSceneNow("Physics"));
  }

  platform::Scene& scene() { return *engine.scene(); }
  platform::PhysicsWorld& world() { return platform::PhysicsWorld::of(engine); }

  // A static box whose top face is at y = top.
  platform::SceneObject& ground(float top = 0, const Vec3& size = Vec3(200, 1, 200),
                                const std::string& name = "Ground") {
    auto& g = scene().create(name);
    g.setPosition(Vec3(0, top - size.y / 2, 0));
    g.add<platform::BoxCollider>(size);
    return g;
  }

  // A dynamic box body at `position`.
  platform::SceneObject& box(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1),
                             float mass = 1) {
    auto& o = scene().create(name);
    o.setPosition(position);
    o.add<platform::RigidBody>(mass);
    o.add<platform::BoxCollider>(size);
    return o;
  }

  // A dynamic box in the world, free of gravity, damping and sleep: it moves
  // only as it is pushed.
  platform::RigidBody& floatingBox(const std::string& name, const Vec3& position, const Vec3& size, float mass) {
    auto& body = *box(name, position, size, mass).get<platform::RigidBody>();
    body.setUseGravity(false);
    body.setSleepingAllowed(false);
    body.setDamping(0, 0);
    frames(1);
    return body;
  }
};

}  // namespace physicstest
