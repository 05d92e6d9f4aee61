#include "platform/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "platform/Engine.h"
#include "platform/SceneObject.h"

namespace platform {

// Without children only this component is visited; with them, other particle systems on the same
// object are reached too.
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
    // Drops the owed fraction, so a later play starts counting from zero.
    ps.emitDebt_ = 0;
  });
}

void ParticleSystem::clear() {
  head_ = count_ = 0;
  unplaced_ = 0;
}

Particle ParticleSystem::particle(std::size_t i) const {
  Particle p;
  if (i >= count_) return p;
  const std::size_t s = slot(i);
  p.age = ages_[s];
  p.lifetime = lifetimes_[s];
  if (i < count_ - unplaced_ && !positions_.empty()) {
    p.position = positions_[s];
    p.velocity = velocities_[s];
    p.size = sizes_[s];
    p.color = colors_[s];
  }
  return p;
}

namespace {
// The live elements of one ring array, in order from slot 0, in an array of `size`.
template <class T>
void unwrap(std::vector<T>& v, std::size_t head, std::size_t count, std::size_t size) {
  if (v.empty()) return;
  std::vector<T> out(size);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t s = head + i;
    if (s >= v.size()) s -= v.size();
    out[i] = v[s];
  }
  v.swap(out);
}
}  // namespace

void ParticleSystem::reserve(std::size_t n) {
  if (n <= capacity_) return;
  // Doubling while the effect builds up; the ring never outgrows what is asked.
  const std::size_t size = std::max(n, std::min(std::max<std::size_t>(capacity_ * 2, 16), maxParticles));
  unwrap(ages_, head_, count_, size);
  unwrap(lifetimes_, head_, count_, size);
  unwrap(positions_, head_, count_, size);
  unwrap(velocities_, head_, count_, size);
  unwrap(sizes_, head_, count_, size);
  unwrap(colors_, head_, count_, size);
  if (ages_.empty()) ages_.resize(size), lifetimes_.resize(size);
  head_ = 0;
  capacity_ = size;
}

void ParticleSystem::ensureDrawnFields() {
  if (!positions_.empty() || capacity_ == 0) return;
  positions_.resize(capacity_);
  velocities_.resize(capacity_);
  sizes_.resize(capacity_);
  colors_.resize(capacity_);
}

void ParticleSystem::retire(std::size_t dead) {
  // The oldest go first: with one lifetime for all, the dead are always the
  // oldest and nothing moves.
  while (dead > 0 && count_ > 0 && ages_[head_] >= lifetimes_[head_]) {
    if (unplaced_ == count_) --unplaced_;
    head_ = slot(1);
    --count_;
    --dead;
  }
  if (count_ == 0) head_ = 0;
  if (dead == 0) return;
  // Lifetimes differ (the field changed while particles lived): the rest
  // close up in order, and the unplaced ones stay the last.
  const bool drawnFields = !positions_.empty();
  const std::size_t firstUnplaced = count_ - unplaced_;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    const std::size_t from = slot(i);
    if (ages_[from] >= lifetimes_[from]) {
      if (i >= firstUnplaced) --unplaced_;
      continue;
    }
    const std::size_t to = slot(kept++);
    if (to == from) continue;
    ages_[to] = ages_[from];
    lifetimes_[to] = lifetimes_[from];
    if (drawnFields) {
      positions_[to] = positions_[from];
      velocities_[to] = velocities_[from];
      sizes_[to] = sizes_[from];
      colors_[to] = colors_[from];
    }
  }
  count_ = kept;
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
    ensureDrawnFields();
    for (std::size_t i = count_ - unplaced_; i < count_; ++i) place(slot(i));
    unplaced_ = 0;
  }
  std::size_t dead = 0;
  if (drawn) {
    const Vec3 dv = gravity * dt;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t s = slot(i);
      ages_[s] += dt;
      velocities_[s] += dv;
      positions_[s] += velocities_[s] * dt;
      dead += ages_[s] >= lifetimes_[s];
    }
  } else {
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t s = slot(i);
      ages_[s] += dt;
      dead += ages_[s] >= lifetimes_[s];
    }
  }
  if (dead > 0) retire(dead);
  if (!emitting_ || !(emissionRate > 0) || !(lifetime > 0)) return;
  emitDebt_ += emissionRate * dt;
  while (emitDebt_ >= 1.0f) {
    emitDebt_ -= 1.0f;
    if (count_ < maxParticles) emitOne(drawn);
  }
}

void ParticleSystem::emitOne(bool drawn) {
  reserve(count_ + 1);
  const std::size_t s = slot(count_++);
  ages_[s] = 0;
  lifetimes_[s] = lifetime;
  if (drawn) {
    ensureDrawnFields();
    place(s);
  } else {
    ++unplaced_;
  }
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

void ParticleSystem::place(std::size_t s) {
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
  positions_[s] = object().transformPoint(localPos);
  velocities_[s] = glm::normalize(object().transformDirection(localDir)) * startSpeed;
  sizes_[s] = startSize;
  colors_[s] = color;
}

}  // namespace platform
