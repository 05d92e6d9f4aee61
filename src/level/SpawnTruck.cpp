#include "level/SpawnTruck.h"

#include <string>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "state/Keys.h"

OFFROAD_HANDLERS(SpawnTruck, )

void SpawnTruck::onCreate() {
  const int player = settings().getInt(keys::player);
  if (player < 0 || static_cast<std::size_t>(player) >= Truck.size() || !Truck[player]) {
    log().error("SpawnTruck: no vehicle for player " + std::to_string(player));
    return;
  }
  platform::SceneObject& vehicle = *Truck[player];
  // Activated first: the vehicle's behaviours are created where the scene put
  // it, and do their first-frame work at the start pose.
  vehicle.setActive(true);
  vehicle.setPosition(object().position());
  vehicle.setRotation(object().rotation());
}
