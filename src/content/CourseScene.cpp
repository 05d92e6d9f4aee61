/*
 * Puts together a drivable scene around one stored level. The course comes first because its start
 * position and yaw place the vehicle. The posed vehicle in turn gives the chase camera its
 * starting point and its target. Sky and fog are set on the engine's render settings, while
 * everything else becomes an object of the scene.
 */
#include "content/CourseScene.h"

#include <algorithm>
#include <vector>

#include "camera/JSFollowCamera.h"
#include "content/DrivingPanel.h"
#include "content/Sun.h"
#include "content/Vehicles.h"
#include "course/CourseBuilder.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "platform/render/MeshRenderer.h"
#include "state/Keys.h"

namespace content {

using platform::SceneObject;

void buildCourseScene(platform::Scene& scene, const SoundBank& sounds) {
  platform::Engine& engine = scene.engine();
  auto& render = engine.renderSettings();
  render.skybox = platform::SkyMaterial::sunny();
  // Fog closes the view before the far plane.
  render.skybox.fogDensity = 0.006f;

  makeSun(scene, "Sun", {48, -35, 0}, 1.1f);

  // An unset or out-of-range number still yields a course: 0 becomes 1, and anything past the last
  // level becomes the last level.
  const int level = std::clamp(engine.settings().getInt(keys::LevelNumber), 1, course::kLevelCount);
  auto built = std::make_shared<const course::Course>(course::generateCourse(course::courseParamsFor(level)));
  SceneObject& root = scene.create("Course");
  course::buildCourse(root, built);

  // Vehicle 0 on the start pose, its wheels just clear of the ground.
  const VehicleTuning tuning = vehicleTunings()[0];
  SceneObject& truck = buildVehicle(scene, 0, tuning, sounds);
  truck.setPosition(built->startPosition + platform::Vec3(0, restingGroundOffset(tuning) + 0.05f, 0));
  truck.setEulerAngles({0, glm::degrees(built->startYaw), 0});
  truck.setActive(true);

  buildDrivingPanel(scene);
  SceneObject& chase = scene.create("ChaseCamera");
  chase.setTag(platform::Camera::kMainCameraTag);
  // The offset is in the vehicle's own frame, so this needs the pose set above. It equals
  // follow.offset, which starts the camera where the follow script wants it.
  chase.setPosition(truck.transformPoint({0, 2.6f, -7.5f}));
  auto& camera = chase.add<platform::Camera>();
  camera.fieldOfView = 60;
  camera.farClip = 320;
  chase.add<platform::AudioListener>();
  auto& follow = chase.add<JSFollowCamera>();
  follow.offset = {0, 2.6f, -7.5f};
  follow.horizontalSpringConstant = 6;
  follow.horizontalDampingConstant = 4.5f;
  // Whichever vehicle the store names, the viewer drives vehicle 0.
  follow.Truck.assign(kVehicleCount, &truck);
  chase.add<platform::InterpolatedMotion>();
}

}  // namespace content
