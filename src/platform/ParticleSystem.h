#pragma once

#include <cstddef>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace platform {

// One live particle, in world space.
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

  // Starts emitting, here and (withChildren) in every particle system on the
  // descendants of its object.
  void play(bool withChildren = true);
  // Stops emitting the same way; live particles finish their lifetime.
  void stop(bool withChildren = true);
  // Removes every live particle (not those of children).
  void clear();
  bool isEmitting() const { return emitting_; }
  // Emitting, or particles still alive.
  bool isPlaying() const { return emitting_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }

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
  // Gives p a place and a velocity from the emitter, its size and colour.
  void place(Particle& p);

  bool emitting_ = false;
  // The last particles, emitted while nothing drew: no place, motion, size
  // or colour yet.
  std::size_t unplaced_ = 0;
  float emitDebt_ = 0;  // particles owed to the emission rate, carried between frames
  std::vector<Particle> particles_;
};

}  // namespace platform
