#pragma once

namespace platform {
class Scene;
}  // namespace platform

class JSInputController;

namespace content {

// The on-screen driving panel: steering on the left (the arrows, the tilt
// gauge or the steering wheel, as the control scheme has it), pedals on the
// right, light, siren and camera icon buttons along the top, and the scene's
// one JSInputController on the canvas object "DrivingPanel" with all nine
// buttons wired, after the panel's DrivingScheme (which also builds the
// controller legend's canvas "ControllerHud"). The camera button
// ("CameraButton") is bound by whoever builds the camera switcher; the
// scheme's pause button and label by whoever builds the HUD.
JSInputController& buildDrivingPanel(platform::Scene& scene);

}  // namespace content
