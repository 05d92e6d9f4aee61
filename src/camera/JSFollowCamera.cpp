#include "camera/JSFollowCamera.h"

#include <string>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/Time.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(JSFollowCamera, )

void JSFollowCamera::onStart() {
  const int player = settings().getInt(keys::player);
  if (player < 0 || static_cast<std::size_t>(player) >= Truck.size() || !Truck[player]) {
    log().error("JSFollowCamera: no vehicle for player " + std::to_string(player));
    return;
  }
  target = Truck[player];
}

void JSFollowCamera::onFixedStep() {
  if (!target) return;
  platform::SceneObject& self = object();
  const float k = horizontalSpringConstant;
  const float d = horizontalDampingConstant;
  platform::Vec3 p = self.position();

  const platform::Vec3 goal = target->transformPoint(offset);
  // Only the horizontal plane takes part in the spring.
  const platform::Vec3 force{k * (goal.x - p.x) - d * velocity.x, 0, k * (goal.z - p.z) - d * velocity.z};
  // Semi-implicit: velocity first, then position with the new velocity.
  velocity.x += force.x * time().fixedDeltaTime;
  velocity.z += force.z * time().fixedDeltaTime;
  p.x += velocity.x * time().fixedDeltaTime;
  p.z += velocity.z * time().fixedDeltaTime;
  // The height follows the vehicle at once, ignoring its pitch and roll.
  p.y = target->position().y + offset.y;
  self.setPosition(p);
  self.setRotation(platform::lookRotation(target->position() - p, platform::kUp));
}
