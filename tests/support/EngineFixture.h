#pragma once

// A log (captured), an in-memory settings store and an engine, with the frame
// runners the tests drive them by: as a member, a local, or a test fixture.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"
#include "support/Trace.h"

namespace testsupport {

// The frame length the runners use unless told otherwise.
constexpr float kFrameDt = 1.0f / 60;

// Runs `n` frames of `dt` unscaled seconds.
inline void runFrames(platform::Engine& engine, int n, float dt = kFrameDt) {
  for (int i = 0; i < n; ++i) engine.frame(dt);
}

// Runs whole frames of `dt` unscaled seconds until `seconds` have passed (the
// nearest whole number of frames); `each` runs after every frame.
inline void runSeconds(platform::Engine& engine, double seconds, float dt = kFrameDt,
                       const std::function<void()>& each = {}) {
  const long frames = std::lround(seconds / dt);
  for (long i = 0; i < frames; ++i) {
    engine.frame(dt);
    if (each) each();
  }
}

// A log, a settings store (in memory, or in `storeFile` when one is given)
// and an engine, fresh for each test.
struct EngineRig {
  explicit EngineRig(std::uint32_t seed = 0, std::filesystem::path storeFile = {})
      : settings(storeFile, log), engine(log, settings, seed) {}
  EngineRig(const EngineRig&) = delete;
  EngineRig& operator=(const EngineRig&) = delete;

  // One frame, `frames(n)` and `simulate(seconds)` all take frames of
  // `frameDt` unless given a length.
  void frame() { engine.frame(frameDt); }
  void frame(float dt) { engine.frame(dt); }
  void frames(int n) { runFrames(engine, n, frameDt); }
  void frames(int n, float dt) { runFrames(engine, n, dt); }
  void simulate(double seconds, const std::function<void()>& each = {}) { runSeconds(engine, seconds, frameDt, each); }
  void simulate(double seconds, float dt, const std::function<void()>& each = {}) {
    runSeconds(engine, seconds, dt, each);
  }

  // Registers `name` and loads it at once (start-up style, outside a frame).
  void loadNow(const std::string& name, platform::SceneBuilder builder) {
    engine.registerScene(name, std::move(builder));
    ASSERT_TRUE(engine.loadSceneNow(name));
  }
  Recorder& record(platform::SceneObject& object, const std::string& name) { return object.add<Recorder>(trace, name); }
  // The one object at `path` of the loaded scenes (a failure when there are
  // none or several).
  platform::SceneObject& object(const std::string& path) {
    auto found = engine.findObjects(path);
    EXPECT_EQ(found.size(), 1u) << path;
    return *found.at(0);
  }
  std::vector<std::string> errors() const { return log.texts(platform::LogLevel::Error); }

  // The trace outlives the engine: its destructor still delivers hooks.
  Trace trace;
  platform::Log log;
  platform::SettingsStore settings;
  platform::Engine engine;
  float frameDt = kFrameDt;
};

// The same as the base of a gtest fixture.
class EngineFixture : public ::testing::Test, public EngineRig {
 protected:
  explicit EngineFixture(std::uint32_t seed = 0, std::filesystem::path storeFile = {}) : EngineRig(seed, storeFile) {}
};

}  // namespace testsupport
