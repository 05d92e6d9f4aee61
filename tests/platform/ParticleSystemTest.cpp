// Particle systems: emission by rate and cap, motion under gravity, stopping
// that lets particles finish, child systems, shapes, repeatable runs, and
// counts and ages without a renderer.

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "platform/ParticleSystem.h"
#include "support/EngineFixture.h"

namespace enginetest::particlesystemtest {
using namespace testsupport;
namespace {

using platform::Particle;
using platform::ParticleSystem;
using platform::Scene;
using platform::SceneObject;
using platform::Vec3;

constexpr float kDt = 1.0f / 64;

// Every live particle, oldest first.
std::vector<Particle> live(const ParticleSystem& system) {
  std::vector<Particle> out;
  for (std::size_t i = 0; i < system.particleCount(); ++i) out.push_back(system.particle(i));
  return out;
}

// A renderer that only counts the frames: particles are placed and moved
// only while the engine has one.
struct CountingRenderer : platform::FrameRenderer {
  void render() override { ++frames; }
  int frames = 0;
};

class ParticleSystemTest : public EngineFixture {
 protected:
  ParticleSystemTest() {
    engine.setRenderer(&renderer);
    loadNow("Level", [&](Scene& s) {
      SceneObject& o = s.create("Dust");
      o.setLocalPosition({1, 2, 3});
      o.setLocalEulerAngles({0, 90, 0});  // forward is +x
      dust = &o.add<ParticleSystem>();
      dust->emissionRate = 16;
      dust->lifetime = 0.5f;
      dust->startSpeed = 4;
      dust->coneAngle = 0;
      dust->shapeRadius = 0;
      child = &o.createChild("Sparks").add<ParticleSystem>();
      child->emissionRate = 64;
      child->lifetime = 0.25f;
    });
  }
  CountingRenderer renderer;
  ParticleSystem* dust = nullptr;
  ParticleSystem* child = nullptr;
};

TEST_F(ParticleSystemTest, EmitsAtItsRateAndKeepsLiveParticlesUnderTheCap) {
  EXPECT_FALSE(dust->isPlaying());  // no play on awake by default
  dust->play(false);
  frames(16, kDt);  // 0.25 s at 16 a second
  EXPECT_EQ(dust->particleCount(), 4u);
  frames(48, kDt);  // a steady state of rate x lifetime
  EXPECT_EQ(dust->particleCount(), 8u);
  EXPECT_FALSE(child->isPlaying());  // not asked to play with children
  dust->maxParticles = 3;
  frames(64, kDt);
  EXPECT_EQ(dust->particleCount(), 3u);
}

TEST_F(ParticleSystemTest, ParticlesFlyFromTheObjectAlongForwardAndFall) {
  dust->play();
  frames(4, kDt);  // one particle, emitted at the end of the 4th frame
  ASSERT_EQ(dust->particleCount(), 1u);
  frames(8, kDt);
  const Particle p = dust->particle(0);
  EXPECT_FLOAT_EQ(p.age, 8 * kDt);
  EXPECT_LT(glm::length(p.position - (Vec3(1, 2, 3) + Vec3(4, 0, 0) * p.age)), 1e-4f);
  EXPECT_FLOAT_EQ(p.size, dust->startSize);

  // With gravity the velocity gains g per second of game time; half speed
  // time halves what a frame adds.
  dust->gravity = {0, -10, 0};
  engine.setTimeScale(0.5f);
  const Vec3 before = dust->particle(0).velocity;
  frames(8, kDt);
  EXPECT_LT(glm::length(dust->particle(0).velocity - (before + Vec3(0, -10 * 8 * kDt * 0.5f, 0))), 1e-4f);
}

TEST_F(ParticleSystemTest, StopEndsEmissionWithChildrenAndParticlesFinishTheirLives) {
  dust->play();
  EXPECT_TRUE(child->isEmitting());
  frames(20, kDt);
  ASSERT_GT(dust->particleCount(), 0u);
  ASSERT_GT(child->particleCount(), 0u);
  dust->stop();
  EXPECT_FALSE(child->isEmitting());
  EXPECT_TRUE(dust->isPlaying());  // particles still alive
  const std::size_t left = dust->particleCount();
  frames(1, kDt);
  EXPECT_LE(dust->particleCount(), left);  // no new ones
  frames(14, kDt);
  EXPECT_TRUE(child->isPlaying());
  frames(1, kDt);  // the children's last ones, emitted with the stop, are 0.25 s old
  EXPECT_FALSE(child->isPlaying());
  frames(15, kDt);
  EXPECT_TRUE(dust->isPlaying());
  frames(1, kDt);  // 0.5 s since the stop
  EXPECT_EQ(dust->particleCount(), 0u);
  EXPECT_FALSE(dust->isPlaying());
}

TEST_F(ParticleSystemTest, SwitchingTheObjectOffClearsItAndPlayOnAwakeRestartsIt) {
  dust->play();
  frames(20, kDt);
  dust->object().setActive(false);
  EXPECT_FALSE(dust->isPlaying());
  EXPECT_FALSE(child->isPlaying());
  dust->playOnAwake = true;
  dust->object().setActive(true);
  EXPECT_TRUE(dust->isEmitting());
  EXPECT_FALSE(child->isEmitting());
}

// The shapes keep their particles inside their bounds; the same seed gives
// the same particles.
TEST(ParticleShapeTest, ShapesStayInBoundsAndASeedRepeatsTheRun) {
  struct Run {
    std::vector<Particle> cone, sphere;
  };
  auto run = [](std::uint32_t seed) {
    EngineRig rig(seed);
    CountingRenderer renderer;
    platform::Engine& engine = rig.engine;
    engine.setRenderer(&renderer);
    ParticleSystem *cone = nullptr, *sphere = nullptr;
    engine.registerScene("Level", [&](Scene& s) {
      cone = &s.create("Cone").add<ParticleSystem>();
      cone->shapeRadius = 0.5f;
      cone->coneAngle = 30;
      cone->emissionRate = 640;
      sphere = &s.create("Sphere").add<ParticleSystem>();
      sphere->shape = ParticleSystem::Shape::Sphere;
      sphere->shapeRadius = 2;
      sphere->emissionRate = 640;
      sphere->startSpeed = 1;
      sphere->object().setLocalPosition({0, 10, 0});
    });
    engine.loadSceneNow("Level");
    cone->play();
    sphere->play();
    engine.frame(kDt);  // 10 each, all just emitted
    return Run{live(*cone), live(*sphere)};
  };
  const Run a = run(7);
  ASSERT_EQ(a.cone.size(), 10u);
  ASSERT_EQ(a.sphere.size(), 10u);
  for (const Particle& p : a.cone) {
    EXPECT_LE(glm::length(p.position), 0.5f + 1e-5f);
    EXPECT_NEAR(p.position.z, 0, 1e-6f);
    EXPECT_GE(p.velocity.z / glm::length(p.velocity), std::cos(glm::radians(30.0f)) - 1e-5f);
  }
  for (const Particle& p : a.sphere) {
    const Vec3 offset = p.position - Vec3(0, 10, 0);
    EXPECT_LE(glm::length(offset), 2 + 1e-5f);
    EXPECT_NEAR(glm::length(p.velocity), 1, 1e-5f);
    EXPECT_GT(glm::dot(offset, p.velocity), 0);  // outward
  }
  const Run b = run(7);
  const Run c = run(8);
  for (std::size_t i = 0; i < a.cone.size(); ++i) {
    EXPECT_EQ(a.cone[i].position, b.cone[i].position);
    EXPECT_EQ(a.sphere[i].velocity, b.sphere[i].velocity);
  }
  EXPECT_NE(a.cone[0].position, c.cone[0].position);
}

// Without a renderer a system keeps the counts and ages a drawn one has, so
// whether it plays reads the same; it places nothing and draws no random
// number, and neither kind of run touches the engine's generator of game rules.
TEST(ParticleHeadlessTest, CountsAndAgesMatchADrawnRunAndTheGameGeneratorIsUntouched) {
  struct Run {
    std::vector<std::size_t> counts;
    std::vector<float> ages;
    std::vector<Particle> last;
    float nextGameRandom = 0;
  };
  auto run = [](bool drawn) {
    EngineRig rig(11);
    CountingRenderer renderer;
    if (drawn) rig.engine.setRenderer(&renderer);
    ParticleSystem* dust = nullptr;
    rig.loadNow("Level", [&](Scene& s) {
      SceneObject& o = s.create("Dust");
      o.setLocalPosition({5, 0, 0});
      dust = &o.add<ParticleSystem>();
      dust->emissionRate = 40;
      dust->lifetime = 0.3f;
      dust->startSize = 0.5f;
      dust->gravity = {0, -10, 0};
      dust->playOnAwake = true;
    });
    Run r;
    for (int i = 0; i < 60; ++i) {
      if (i == 35) dust->stop();
      rig.frame(kDt);
      r.counts.push_back(dust->particleCount());
      for (const Particle& p : live(*dust)) r.ages.push_back(p.age);
    }
    dust->play();
    rig.frames(4, kDt);
    r.last = live(*dust);
    r.nextGameRandom = rig.engine.randomValue();
    return r;
  };
  const Run drawn = run(true), headless = run(false);
  EXPECT_EQ(headless.counts, drawn.counts);
  EXPECT_EQ(headless.ages, drawn.ages);
  EXPECT_EQ(headless.counts[34], 12u);  // 40 a second for 0.3 s
  EXPECT_EQ(headless.counts.back(), 0u) << "the stopped ones finished";
  ASSERT_EQ(drawn.last.size(), 2u);
  ASSERT_EQ(headless.last.size(), 2u);
  for (const Particle& p : drawn.last) {
    EXPECT_GT(glm::length(p.position - Vec3(5, 0, 0)), 0.01f) << "placed and moving";
    EXPECT_EQ(p.size, 0.5f);
  }
  for (const Particle& p : headless.last) EXPECT_EQ(p.position, Vec3(0)) << "never placed";
  std::mt19937 fresh(11);
  EXPECT_EQ(drawn.nextGameRandom, std::uniform_real_distribution<float>(0.0f, 1.0f)(fresh));
  EXPECT_EQ(headless.nextGameRandom, drawn.nextGameRandom);
}

// Particles emitted while nothing drew take their place at the emitter, with
// their ages, in the first drawn frame; those emitted after fly as usual.
TEST_F(ParticleSystemTest, ParticlesEmittedWhileNothingDrewArePlacedInTheFirstDrawnFrame) {
  engine.setRenderer(nullptr);
  dust->play(false);
  frames(6, kDt);  // one at the 4th frame
  ASSERT_EQ(dust->particleCount(), 1u);
  EXPECT_EQ(dust->particle(0).position, Vec3(0));
  engine.setRenderer(&renderer);
  frames(2, kDt);  // placed, moved one frame; the second one emitted at the end of the 8th
  ASSERT_EQ(dust->particleCount(), 2u);
  const Particle first = dust->particle(0);
  EXPECT_FLOAT_EQ(first.age, 4 * kDt);
  // Placed at the emitter in the 7th frame, then moved for two frames along +x at 4 m/s.
  EXPECT_LT(glm::length(first.position - (Vec3(1, 2, 3) + Vec3(4, 0, 0) * (2 * kDt))), 1e-4f);
  EXPECT_FLOAT_EQ(first.size, dust->startSize);
  EXPECT_EQ(first.color, dust->color);
  EXPECT_LT(glm::length(dust->particle(1).position - Vec3(1, 2, 3)), 1e-4f);
}

// The live particles keep their order, ages, lifetimes and places however
// the effect changes under them: lifetimes that differ (the newer ones dying
// first, then the older), a cap below the live count and then above it
// while the ring has wrapped, stopping, playing, clearing, and frames with
// nothing drawing. A plain list of particles, kept alongside, says what
// must be live after each frame.
TEST_F(ParticleSystemTest, TheLiveParticlesFollowAPlainListThroughEveryChange) {
  struct Expected {
    float age, lifetime;
    bool placed;
    float moved;  // seconds of drawn frames since it took its place: nothing moves while nothing draws
  };
  struct Change {
    int frame;
    const char* what;
    std::function<void(ParticleSystem&, CountingRenderer*&)> apply;
  };
  CountingRenderer* drawing = &renderer;
  const Change changes[] = {
      {40, "newer ones die first", [](ParticleSystem& p, auto&) { p.lifetime = 0.1f; }},
      {60, "newer ones outlive the older", [](ParticleSystem& p, auto&) { p.lifetime = 0.4f; }},
      {70, "nothing draws", [](ParticleSystem&, CountingRenderer*& r) { r = nullptr; }},
      {76, "shorter again, undrawn", [](ParticleSystem& p, auto&) { p.lifetime = 0.2f; }},
      {80, "a cap below the count", [](ParticleSystem& p, auto&) { p.maxParticles = 20; }},
      // By then every particle placed before frame 70 has died: all live ones are unplaced.
      {110, "drawn again", [this](ParticleSystem&, CountingRenderer*& r) { r = &renderer; }},
      {112, "a cap above the ring", [](ParticleSystem& p, auto&) { p.maxParticles = 300; }},
      {113, "longer lives", [](ParticleSystem& p, auto&) { p.lifetime = 0.9f; }},
      {150, "stopped", [](ParticleSystem& p, auto&) { p.stop(false); }},
      {160, "playing again", [](ParticleSystem& p, auto&) { p.play(false); }},
      {170, "cleared", [](ParticleSystem& p, auto&) { p.clear(); }},
  };
  dust->emissionRate = 256;  // four a frame
  dust->lifetime = 0.25f;
  dust->maxParticles = 100;
  dust->play(false);
  std::vector<Expected> list;
  float debt = 0;
  bool emitting = true;
  const Vec3 emitter(1, 2, 3), velocity(4, 0, 0);
  const Change* next = std::begin(changes);
  for (int frame = 0; frame < 200; ++frame) {
    const char* stage = "start";
    for (const Change* c = std::begin(changes); c != next; ++c) stage = c->what;
    SCOPED_TRACE(std::string("frame ") + std::to_string(frame) + ", " + stage);
    if (next != std::end(changes) && next->frame == frame) {
      next->apply(*dust, drawing);
      engine.setRenderer(drawing);
      if (dust->isEmitting() != emitting) debt = 0;
      emitting = dust->isEmitting();
      if (std::string(next->what) == "cleared") list.clear();
      ++next;
    }
    // The plain list's frame.
    const bool drawn = drawing != nullptr;
    for (Expected& e : list) {
      if (drawn) e.placed = true, e.moved += kDt;
      e.age += kDt;
    }
    std::erase_if(list, [](const Expected& e) { return e.age >= e.lifetime; });
    if (emitting) {
      debt += dust->emissionRate * kDt;
      while (debt >= 1.0f) {
        debt -= 1.0f;
        if (list.size() < dust->maxParticles) list.push_back({0, dust->lifetime, drawn, 0});
      }
    }
    frames(1, kDt);

    ASSERT_EQ(dust->particleCount(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      const Particle p = dust->particle(i);
      ASSERT_EQ(p.age, list[i].age) << "particle " << i;
      ASSERT_EQ(p.lifetime, list[i].lifetime) << "particle " << i;
      if (list[i].placed)
        ASSERT_LT(glm::length(p.position - (emitter + velocity * list[i].moved)), 1e-3f)
            << "particle " << i << " keeps its own place";
      else
        ASSERT_EQ(p.position, Vec3(0)) << "particle " << i << " has no place yet";
    }
    std::size_t placed = 0;
    dust->forEachPlaced([&](const Particle& p) {
      ASSERT_LT(placed, list.size());
      EXPECT_EQ(p.age, list[placed].age);
      EXPECT_TRUE(list[placed].placed);
      ++placed;
    });
    EXPECT_EQ(placed, static_cast<std::size_t>(
                          std::count_if(list.begin(), list.end(), [](const Expected& e) { return e.placed; })));
  }
  EXPECT_EQ(next, std::end(changes));
}

}  // namespace
}  // namespace enginetest::particlesystemtest
