#pragma once

#include <vector>

namespace platform {
class Scene;
class SceneObject;
}  // namespace platform

class JSFollowCamera;
class JSInputController;

namespace content {

// The cameras of a driving scene: the chase camera ("ChaseCamera", the main
// camera, following the vehicle the garage chose) and the orbit camera
// ("OrbitCamera", off until switched to), listed on the driving input, with
// the camera switcher bound to the panel's camera button.
JSFollowCamera& buildChaseCameras(platform::Scene& scene, const std::vector<platform::SceneObject*>& trucks,
                                  JSInputController& input);

}  // namespace content
