#include "platform/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace platform {

template <class Fn>
void ParticleSystem::forSelfAndChildren(bool withChildren, Fn&& fn) {
  if (!withChildren) {
    fn(*this);
    return;
  }
  // Every system on this object and its descendants, depth first.
  std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
    for (const auto& c : o.components())
      if (auto* ps = dynamic_cast<ParticleSystem*>(c.get())) fn(*ps);
    for (const auto& child : o.children()) walk(*child);
  };
  walk(object());
}

void ParticleSystem::play(bool withChildren) {
  forSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps.emitting_ = true; });
}

void ParticleSystem::stop(bool withChildren) {
  forSelfAndChildren(withChildren, [](ParticleSystem& ps) {
    ps.emitting_ = false;
    ps.emitDebt_ = 0;
  });
}

void ParticleSystem::clear() {
  particles_.clear();
  unplaced_ = 0;
}

void ParticleSystem::onEnable() {
  if (playOnAwake) play(false);
}

void ParticleSystem::onDisable() {
  // An effect switched off vanishes at once.
  stop(false);
  clear();
}

void ParticleSystem::onUpdate() {
  simulate(time().deltaTime);
}

void ParticleSystem::simulate(float dt) {
  if (!(dt > 0)) return;
  const bool drawn = engine().hasRenderer();
  if (drawn && unplaced_ > 0) {
    for (std::size_t i = particles_.size() - unplaced_; i < particles_.size(); ++i) place(particles_[i]);
    unplaced_ = 0;
  }
  if (drawn) {
    for (Particle& p : particles_) {
      p.age += dt;
      p.velocity += gravity * dt;
      p.position += p.velocity * dt;
    }
  } else {
    for (Particle& p : particles_) p.age += dt;
  }
  auto done = [](const Particle& p) { return p.age >= p.lifetime; };
  // The unplaced particles stay the last ones: removal keeps the order.
  unplaced_ -= static_cast<std::size_t>(
      std::count_if(particles_.end() - static_cast<std::ptrdiff_t>(unplaced_), particles_.end(), done));
  particles_.erase(std::remove_if(particles_.begin(), particles_.end(), done), particles_.end());
  if (!emitting_ || !(emissionRate > 0) || !(lifetime > 0)) return;
  emitDebt_ += emissionRate * dt;
  while (emitDebt_ >= 1.0f) {
    emitDebt_ -= 1.0f;
    if (particles_.size() < maxParticles) emitOne(drawn);
  }
}

void ParticleSystem::emitOne(bool drawn) {
  Particle p;
  p.lifetime = lifetime;
  if (drawn)
    place(p);
  else
    ++unplaced_;
  particles_.push_back(p);
}

namespace {
// The same draws as the engine's randomValue and randomRange, on another generator.
float unitValue(std::mt19937& g) {
  return std::uniform_real_distribution<float>(0.0f, 1.0f)(g);
}
float rangeValue(std::mt19937& g, float min, float max) {
  return min + (max - min) * std::generate_canonical<float, 24>(g);
}
}  // namespace

void ParticleSystem::place(Particle& p) {
  std::mt19937& g = engine().effectsRandom();
  Vec3 localPos{0};
  Vec3 localDir{0, 0, 1};
  if (shape == Shape::Cone) {
    // Uniform over the disc, then a direction within the cone.
    const float r = shapeRadius * std::sqrt(unitValue(g));
    const float a = rangeValue(g, 0.0f, glm::two_pi<float>());
    localPos = {r * std::cos(a), r * std::sin(a), 0};
    const float tilt = glm::radians(coneAngle) * unitValue(g);
    const float around = rangeValue(g, 0.0f, glm::two_pi<float>());
    localDir = {std::sin(tilt) * std::cos(around), std::sin(tilt) * std::sin(around), std::cos(tilt)};
  } else {
    // A uniform direction, and a distance that fills the ball evenly.
    const float z = rangeValue(g, -1.0f, 1.0f);
    const float a = rangeValue(g, 0.0f, glm::two_pi<float>());
    const float s = std::sqrt(std::max(0.0f, 1 - z * z));
    localDir = {s * std::cos(a), s * std::sin(a), z};
    localPos = localDir * (shapeRadius * std::cbrt(unitValue(g)));
  }
  p.position = object().transformPoint(localPos);
  p.velocity = glm::normalize(object().transformDirection(localDir)) * startSpeed;
  p.size = startSize;
  p.color = color;
}

}  // namespace platform
