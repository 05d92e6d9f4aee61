#pragma once

// The Bullet world and dispatcher the physics world runs on: Bullet's own,
// with the work that finds nothing left out (predictive contacts, islands and
// the impulse solver in a step that gives them nothing to do, terrain pairs
// whose triangles are out of reach). Internal to the physics layer.

#include <memory>

class btBroadphaseInterface;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btConstraintSolver;
class btDiscreteDynamicsWorld;

namespace platform::physics_detail {

std::unique_ptr<btCollisionDispatcher> makeDispatcher(btCollisionConfiguration* config);
std::unique_ptr<btDiscreteDynamicsWorld> makeDynamicsWorld(btCollisionDispatcher* dispatcher,
                                                           btBroadphaseInterface* broadphase,
                                                           btConstraintSolver* solver,
                                                           btCollisionConfiguration* config);

}  // namespace platform::physics_detail
