#pragma once

#include <cstddef>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {

// One live particle, in world space, as its system gives it to a reader.
struct Particle {
  Vec3 position{0};
  Vec3 velocity{0};  // metres per second
  float size = 1;    // metres across
  glm::vec4 color{1};
  float age = 0;       // seconds since it was emitted
  float lifetime = 1;  // seconds it lives in all
};

// A simple particle effect: while emitting it spawns `emissionRate`
// particles a second from its object's position, each living `lifetime`
// seconds of game time and pulled by `gravity`. Particles live in world
// space, so moving the object leaves them behind. Stopping ends the emission
// only: the live particles finish their lives. The simulation runs once a
// frame in scaled game time and draws from the engine's seeded generator of
// effects, so a run is repeatable.
//
// Counts and ages are kept in every run (whether a system plays reads them);
// where a particle is, how it moves, its size and colour only while the
// engine has a renderer. Particles emitted while nothing drew are placed at
// the emitter, as if just emitted (their ages kept), in the first frame that
// is drawn.
//
// The live particles sit in a ring of flat arrays, oldest first: one array a
// field, the renderer's fields only once something draws. The ring grows
// (to at most `maxParticles`) while the effect builds up and is then reused,
// so a playing effect allocates nothing per particle and retiring the
// oldest moves nothing.
//
// Emission shapes, both about the object's forward axis (+z):
//   Cone: from a disc of `shapeRadius` across forward, moving within
//         `coneAngle` degrees of forward;
//   Sphere: from inside a ball of `shapeRadius`, moving outward.
class ParticleSystem : public Behaviour {
  OFFROAD_CLASS(ParticleSystem)

 public:
  enum class Shape { Cone, Sphere };

  float emissionRate = 10;  // particles per second
  float lifetime = 1;       // seconds
  float startSpeed = 5;     // metres per second
  float startSize = 1;      // metres
  glm::vec4 color{1};       // RGBA, 0 ... 1
  Vec3 gravity{0};          // acceleration, metres per second squared
  Shape shape = Shape::Cone;
  float shapeRadius = 1;  // metres
  float coneAngle = 25;   // degrees from forward
  std::size_t maxParticles = 1000;
  bool playOnAwake = false;  // start emitting when enabled
  bool lit = true;           // lit by the scene's sky, sun and lamps; false: drawn in its own colour

  // Starts emitting, here and (withChildren) in every particle system on the
  // descendants of its object.
  void play(bool withChildren = true);
  // Stops emitting the same way; live particles finish their lifetime.
  void stop(bool withChildren = true);
  // Removes every live particle (not those of children).
  void clear();
  bool isEmitting() const { return emitting_; }
  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || count_ > 0; }
  // The live particles, placed or not.
  std::size_t particleCount() const { return count_; }
  // The i-th live particle, oldest first (i < particleCount()); one emitted
  // while nothing drew and not placed yet has no place, motion, size or
  // colour (their defaults).
  Particle particle(std::size_t i) const;
  // Calls fn(const Particle&) for every live particle that has a place,
  // oldest first: what a renderer draws.
  template <class Fn>
  void forEachPlaced(Fn&& fn) const;

  // Moves the effect on by `dt` seconds: ages, moves and retires particles,
  // then emits. onUpdate calls it with the frame's scaled duration.
  void simulate(float dt);

  void onEnable() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  template <class Fn>
  void forSelfAndChildren(bool withChildren, Fn&& fn);
  // Emits one particle; `drawn`: with its place, motion, size and colour.
  void emitOne(bool drawn);
  // Gives the particle in ring slot s a place and a velocity from the
  // emitter, its size and colour.
  void place(std::size_t s);
  // The ring slot of the i-th live particle.
  std::size_t slot(std::size_t i) const {
    const std::size_t s = head_ + i;
    return s < capacity_ ? s : s - capacity_;
  }
  // Room for at least `n` particles, the live ones kept in order (oldest in slot 0).
  void reserve(std::size_t n);
  // The renderer's arrays, as long as the ring.
  void ensureDrawnFields();
  // Retires the dead particles (`dead` of the count_ live ones), keeping
  // the order of the rest.
  void retire(std::size_t dead);

  bool emitting_ = false;
  // The last particles, emitted while nothing drew: no place, motion, size
  // or colour yet.
  std::size_t unplaced_ = 0;
  float emitDebt_ = 0;  // particles owed to the emission rate, carried between frames

  // The ring: count_ live particles from slot head_, wrapping at capacity_.
  std::size_t capacity_ = 0, head_ = 0, count_ = 0;
  std::vector<float> ages_, lifetimes_;  // seconds; every run
  // Only once something draws (empty before):
  std::vector<Vec3> positions_, velocities_;
  std::vector<float> sizes_;
  std::vector<glm::vec4> colors_;
};

template <class Fn>
void ParticleSystem::forEachPlaced(Fn&& fn) const {
  if (positions_.empty()) return;
  const std::size_t placed = count_ - unplaced_;
  Particle p;
  for (std::size_t i = 0; i < placed; ++i) {
    const std::size_t s = slot(i);
    p.position = positions_[s];
    p.velocity = velocities_[s];
    p.size = sizes_[s];
    p.color = colors_[s];
    p.age = ages_[s];
    p.lifetime = lifetimes_[s];
    fn(static_cast<const Particle&>(p));
  }
}

}  // namespace platform
