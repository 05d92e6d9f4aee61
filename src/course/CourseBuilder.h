#pragma once

#include <memory>
#include <vector>

#include "course/Course.h"
#include "platform/Behaviour.h"

namespace platform {
class SceneObject;
}  // namespace platform

namespace course {

// On a built course's root: the course it was built from, for whatever
// drives it (the route the driver follows, the start pose, the order of the
// checkpoints and where the finish is).
class CourseRoute : public platform::Component {
  OFFROAD_CLASS(CourseRoute)

 public:
  explicit CourseRoute(std::shared_ptr<const Course> course) : course_(std::move(course)) {}

  const Course& course() const { return *course_; }
  const std::vector<RouteSample>& samples() const { return course_->route; }
  Vec3 startPosition() const { return course_->startPosition; }
  float startYawDegrees() const;
  // The checkpoints' stations, in the order they are met ("cube[i]" is entry i).
  std::vector<float> checkpointStations() const;
  float finishStation() const { return course_->finish.station; }

 private:
  std::shared_ptr<const Course> course_;
};

// Builds under `root`: the terrain (collider and chunked mesh), the
// scenery, the checkpoints "cube[i]", the obstacles "damage[i]", the bounds
// "WorldBounds[i]", the "Finish" with its arch, the start line and the
// ponds, and a CourseRoute on the root.
void buildCourse(platform::SceneObject& root, const Course& course);
void buildCourse(platform::SceneObject& root, std::shared_ptr<const Course> course);

// Builds its level's course under its object the first time the object
// becomes active, so a scene can hold every level's root, inactive, at
// almost no cost.
class CourseLoader : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(CourseLoader)

 public:
  int level = 1;
  // A course generated already (the scene's builder needs the level it
  // starts on for its start pose and route): built instead of generating it
  // again. Null: generated on the first activation.
  std::shared_ptr<const Course> prepared;

  bool built() const { return built_; }
  void onEnable() override;

 private:
  bool built_ = false;
};

}  // namespace course
