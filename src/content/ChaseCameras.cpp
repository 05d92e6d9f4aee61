/*
 * Sets up two cameras for a driving scene and the means to change between them. The order of the
 * list given to the input ties the parts together: the switcher starts at its first entry and
 * steps through it at each button press. The driving panel must be built before this runs, or the
 * button is not found and stays unbound.
 */
#include "content/ChaseCameras.h"

#include <string>

#include "camera/JSCameraSwitcher.h"
#include "camera/JSFollowCamera.h"
#include "camera/JSOrbitCamera.h"
#include "content/Vehicles.h"
#include "platform/AudioListener.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Ui.h"
#include "state/Keys.h"
#include "vehicle/JSInputController.h"

namespace content {

using platform::SceneObject;

namespace {

// Camera and listener share one flag, so a camera that starts off is also silent.
SceneObject& makeCamera(platform::Scene& scene, std::string name, bool enabled) {
  SceneObject& o = scene.create(std::move(name));
  auto& camera = o.add<platform::Camera>();
  camera.fieldOfView = 60;
  camera.farClip = 600;
  camera.setEnabled(enabled);
  o.add<platform::AudioListener>().setEnabled(enabled);
  return o;
}

}  // namespace

JSFollowCamera& buildChaseCameras(platform::Scene& scene, const std::vector<SceneObject*>& trucks,
                                  JSInputController& input) {
  SceneObject& chase = makeCamera(scene, "ChaseCamera", true);
  chase.setTag(platform::Camera::kMainCameraTag);
  chase.setPosition({0, 3, -8});
  auto& follow = chase.add<JSFollowCamera>();
  follow.offset = {0, 2.6f, -7.5f};
  // With k = 6 critical damping would be 2 * sqrt(6) = 4.9, so 4.5 lets the camera overshoot very
  // slightly. At a steady speed v it trails its goal by d / k * v: at 10 units a second that is
  // 7.5 units more than the offset.
  follow.horizontalSpringConstant = 6;
  follow.horizontalDampingConstant = 4.5f;
  follow.Truck = trucks;
  chase.add<platform::InterpolatedMotion>();

  SceneObject& orbit = makeCamera(scene, "OrbitCamera", false);
  int player = scene.engine().settings().getInt(keys::player);
  if (player < 0 || player >= kVehicleCount) player = 0;
  // The orbit distance is left at 0, so it is measured from here at start-up: about 9.8 for a
  // truck at the origin, inside the default zoom limits of 5 to 15.
  orbit.setPosition({6, 5, -6});
  // at() throws when the list is shorter than the index, so `trucks` needs an entry even for the
  // fallback 0.
  orbit.add<JSOrbitCamera>().target = trucks.at(static_cast<std::size_t>(player));

  // The chase camera must come first: the switcher takes entry 0 as current and turns no other
  // camera off at start. One press gives index 1, the orbit camera; the next reaches 2 and wraps
  // to 0.
  input.cameras = {chase.get<platform::Camera>(), orbit.get<platform::Camera>()};
  SceneObject& switcherObject = scene.create("CameraSwitcher");
  auto& switcher = switcherObject.add<JSCameraSwitcher>();
  switcher.inputController = &input;
  if (SceneObject* button = scene.find("DrivingPanel/CameraButton"))
    if (auto* b = button->get<platform::Button>()) b->bind(switcher, "SwitchCamera");
  return follow;
}

}  // namespace content
