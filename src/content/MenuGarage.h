#pragma once

#include <vector>

class MenuScreen;

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

namespace content {
struct SoundBank;
}  // namespace content

// The garage of "Menu": the 3D room with its turntable, the five vehicles on
// it, and the garage page with each vehicle's panel.
namespace content::menuscene {

struct Pages;

// The room: a floor, walls with lamp strips, spot lights over a turntable,
// and the camera. Returns the turntable, which the vehicles ride.
platform::SceneObject& buildGarage(platform::Scene& scene);

// The five vehicles on the turntable, "Quads[i]", in the garage's order.
// Their bodies are kinematic and their controllers off: in the garage they
// only turn with the plate.
std::vector<platform::SceneObject*> buildShowVehicles(platform::Scene& scene, platform::SceneObject& turntable,
                                                      const SoundBank& sounds);

// The garage page: the drag area that turns the turntable, a panel per vehicle
// ("QuadSpecs[i]": name, price, tuning, top speed), browsing, select and buy.
void buildGaragePage(platform::SceneObject& page, MenuScreen& menu, const Pages& pages,
                     platform::SceneObject& turntable);

}  // namespace content::menuscene
