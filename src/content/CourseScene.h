#pragma once

namespace platform {
class Scene;
}  // namespace platform

namespace content {

struct SoundBank;

// The viewing scene "course": the course of the stored "LevelNumber"
// (clamped to 1 ... kLevelCount) under the root "Course", vehicle 0 at its start
// pose, the driving panel, the chase camera following the vehicle and a sun.
void buildCourseScene(platform::Scene& scene, const SoundBank& sounds);

}  // namespace content
