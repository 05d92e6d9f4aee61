/*
 * Each frame this turns the active vehicle's state into two UI outputs, a speed text and a bar
 * fill. The position goes through stationOf, which converts it to metres along the route, and the
 * largest value so far sets the fill. The nearest sample, the start station and the furthest
 * station carry over between frames, so they assume one continuous drive.
 */
#include "content/DrivingGauges.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "course/CourseBuilder.h"
#include "platform/SceneObject.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Ui.h"

OFFROAD_HANDLERS(DrivingGauges, )

namespace {
constexpr std::size_t kSearchSamples = 40;  // route samples (1 m apart) searched either side of the last
}  // namespace

std::string DrivingGauges::speedText(float metresPerSecond) {
  const long kmh = std::lround(std::max(0.0f, metresPerSecond) * 3.6f);
  return std::to_string(kmh) + " km/h";
}

platform::SceneObject* DrivingGauges::vehicle() const {
  for (platform::SceneObject* truck : trucks)
    if (truck && truck->activeInHierarchy()) return truck;
  return nullptr;
}

float DrivingGauges::stationOf(const platform::Vec3& position) {
  const auto& samples = route_->samples();
  // The index is unsigned, so near the start the lower bound is set to 0 instead of wrapping
  // round. At sample 100 the window runs from 60 to 140.
  const std::size_t from = sample_ > kSearchSamples ? sample_ - kSearchSamples : 0;
  const std::size_t to = std::min(samples.size(), sample_ + kSearchSamples + 1);
  float best = INFINITY;
  for (std::size_t i = from; i < to; ++i) {
    const platform::Vec3 d = position - samples[i].position;
    // Height is ignored: only the distance in the ground plane picks the sample.
    const float distance = d.x * d.x + d.z * d.z;
    if (distance < best) {
      best = distance;
      sample_ = i;
    }
  }
  const course::RouteSample& s = samples[sample_];
  const platform::Vec3 d = position - s.position;
  // Between samples: the offset along the route's direction there.
  return s.station + d.x * s.tangent.x + d.z * s.tangent.z;
}

void DrivingGauges::onUpdate() {
  platform::SceneObject* truck = vehicle();
  if (!truck) return;
  if (Speedometer) {
    const auto* body = truck->get<platform::RigidBody>();
    Speedometer->setText(speedText(body ? glm::length(body->linearVelocity()) : 0.0f));
  }
  if (!ProgressBar) return;
  if (!route_ && levelRoot) route_ = levelRoot->get<course::CourseRoute>();
  if (!route_ || route_->samples().empty() || route_->finishStation() <= 0) {
    ProgressBar->setFillAmount(0);
    return;
  }
  const float here = stationOf(truck->position());
  if (!started_) {
    // The vehicle stands a little way along the route on its start: that is 0.
    started_ = true;
    // Keeps the span below at 1 m or more, so the division never meets zero.
    startStation_ = std::min(here, route_->finishStation() - 1);
    station_ = here;
  }
  // Reversing never lowers the bar. With start 10, finish 210 and furthest point 110, the fill is
  // 100 / 200 = 0.5.
  station_ = std::max(station_, here);
  const bool finished = WinTxt && WinTxt->activeInHierarchy();
  const float span = route_->finishStation() - startStation_;
  ProgressBar->setFillAmount(finished ? 1.0f : std::clamp((station_ - startStation_) / span, 0.0f, 1.0f));
}
