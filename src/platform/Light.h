#pragma once

#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {

// A light source on a scene object. It lights the scene while its object is
// active and it is enabled; the game switches lights by activating objects.
// A directional light shines along its object's forward axis (+z) from
// infinitely far; a point light from its object's position in every
// direction up to `range`; a spot light from its position along forward,
// inside a cone of `spotAngle`, up to `range`.
class Light : public Behaviour {
  OFFROAD_CLASS(Light)

 public:
  enum class Kind { Directional, Point, Spot };

  Kind kind = Kind::Point;
  Vec3 color{1, 1, 1};      // linear RGB, 0 ... 1
  float intensity = 1.0f;   // multiplies the colour
  float range = 10.0f;      // metres (point and spot)
  float spotAngle = 30.0f;  // full cone angle, degrees (spot)

  // Where the light shines (forward of its object), a unit vector.
  Vec3 direction() const;
  // Whether it lights the scene now.
  bool shining() const { return isActiveAndEnabled() && intensity > 0; }

  // Every shining light, in hierarchy order.
  static std::vector<Light*> shiningLights(const Engine& engine);
};

}  // namespace platform
