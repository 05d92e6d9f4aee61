#pragma once

namespace platform {
class Scene;
}  // namespace platform

class JSInputController;

namespace content {

// The on-screen driving panel: steering on the left, pedals on the right,
// light, siren and camera buttons along the top, and the scene's one
// JSInputController on the canvas object "DrivingPanel" with all nine
// buttons wired. The camera button ("CameraButton") is bound by whoever
// builds the camera switcher.
JSInputController& buildDrivingPanel(platform::Scene& scene);

}  // namespace content
