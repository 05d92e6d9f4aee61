#pragma once

#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {
class Image;
class SceneObject;
class Text;
}  // namespace platform

namespace course {
class CourseRoute;
}

// The driving screen's gauges for the vehicle out on the course (the first
// active one of `trucks`): the speedometer ("N km/h", the ground speed
// rounded to a whole number) and the progress bar, whose fill is the
// furthest distance driven along the route from where the vehicle started,
// over the distance from there to the finish (1 once the finish is reached). Without a route the bar stays empty.
class DrivingGauges : public platform::Behaviour {
  OFFROAD_BEHAVIOUR(DrivingGauges)

 public:
  std::vector<platform::SceneObject*> trucks;
  // The level's root: its CourseRoute (there once the course is built) gives the route.
  platform::SceneObject* levelRoot = nullptr;
  platform::Text* Speedometer = nullptr;
  platform::Image* ProgressBar = nullptr;
  platform::SceneObject* WinTxt = nullptr;  // shown on the finish: the bar fills

  // m from the start along the route of the vehicle's furthest point so far.
  float station() const { return station_; }
  // The speedometer's text for a speed in m/s.
  static std::string speedText(float metresPerSecond);

  void onUpdate() override;

 private:
  platform::SceneObject* vehicle() const;
  // The vehicle's distance along the route, searched near the last one so a
  // route that passes close to itself never jumps ahead.
  float stationOf(const platform::Vec3& position);

  const course::CourseRoute* route_ = nullptr;
  bool started_ = false;
  float startStation_ = 0;  // m along the route where the vehicle first stood
  float station_ = 0;
  std::size_t sample_ = 0;  // the route sample last found nearest
};
