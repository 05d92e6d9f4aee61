#pragma once

// Shared pieces of the engine-core tests: an engine with an in-memory
// settings store, a frame runner, and a behaviour that writes every hook it
// receives into a trace ("Name.onStart"), so a test can compare exact orders.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/Engine.h"
#include "platform/Events.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/SettingsStore.h"

namespace enginetest {

using Trace = std::vector<std::string>;

// Heading of a rotation about +y, degrees in (-180, 180].
inline float headingOf(const platform::Quat& q) {
  const platform::Vec3 f = q * platform::kForward;
  return glm::degrees(std::atan2(f.x, f.z));
}

// Runs `n` frames of `dt` unscaled seconds.
inline void runFrames(platform::Engine& engine, int n, float dt = 1.0f / 60) {
  for (int i = 0; i < n; ++i) engine.frame(dt);
}

// Runs whole frames of `dt` unscaled seconds until `seconds` have passed.
inline void runSeconds(platform::Engine& engine, double seconds, float dt = 1.0f / 60) {
  const long frames = std::lround(seconds / dt);
  for (long i = 0; i < frames; ++i) engine.frame(dt);
}

inline long countOf(const Trace& trace, const std::string& entry) {
  return std::count(trace.begin(), trace.end(), entry);
}

// `trace` without the entries that end with `suffix` (".onFixedStep": how many
// fixed steps a frame gets depends on the accumulated time).
inline Trace without(const Trace& trace, const std::string& suffix) {
  Trace out;
  for (const auto& e : trace)
    if (e.size() < suffix.size() || e.compare(e.size() - suffix.size(), suffix.size(), suffix) != 0) out.push_back(e);
  return out;
}

// The entries of `trace` that start with "name.", in order.
inline Trace hooksOf(const Trace& trace, const std::string& name) {
  Trace out;
  for (const auto& e : trace)
    if (e.rfind(name + ".", 0) == 0) out.push_back(e);
  return out;
}

// Records each hook as "Name.hook" and then runs the action set for it, if
// any. Handlers "Ping" and "Pong" only record; "Act" runs the action "Act".
class Recorder : public platform::Behaviour {
  OFFROAD_CLASS(Recorder)

 public:
  using Action = std::function<void(Recorder&)>;

  Recorder(Trace& trace, std::string name) : trace_(trace), name_(std::move(name)) {}

  const platform::HandlerTable* handlerTable() const override {
    static const platform::HandlerTable table =
        platform::HandlerTable().add("Ping", &Recorder::ping).add("Pong", &Recorder::pong).add("Act", &Recorder::act);
    return &table;
  }

  // Runs `action` each time `hook` is delivered, after it is recorded.
  Recorder& on(const std::string& hook, Action action) {
    actions_[hook] = std::move(action);
    return *this;
  }
  const std::string& name() const { return name_; }
  Trace& trace() { return trace_; }
  void note(const std::string& what) { trace_.push_back(name_ + "." + what); }

  void onCreate() override { hook("onCreate"); }
  void onEnable() override { hook("onEnable"); }
  void onDisable() override { hook("onDisable"); }
  void onStart() override { hook("onStart"); }
  void onUpdate() override { hook("onUpdate"); }
  void onFixedStep() override { hook("onFixedStep"); }
  void onDestroy() override { hook("onDestroy"); }
  void onTriggerBegin(const platform::ContactInfo&) override { hook("onTriggerBegin"); }

  void ping() { note("Ping"); }
  void pong() { note("Pong"); }
  void act() { hook("Act"); }

 private:
  void hook(const std::string& what) {
    note(what);
    auto it = actions_.find(what);
    if (it != actions_.end()) it->second(*this);
  }

  Trace& trace_;
  std::string name_;
  std::map<std::string, Action> actions_;
};

// A log, an in-memory settings store and an engine, fresh for each test.
class EngineFixture : public ::testing::Test {
 protected:
  // Registers `name` and loads it at once (start-up style, outside a frame).
  void loadNow(const std::string& name, platform::SceneBuilder builder) {
    engine.registerScene(name, std::move(builder));
    ASSERT_TRUE(engine.loadSceneNow(name));
  }
  Recorder& record(platform::SceneObject& object, const std::string& name) { return object.add<Recorder>(trace, name); }
  std::vector<std::string> errors() const { return log.texts(platform::LogLevel::Error); }

  // The trace outlives the engine: its destructor still delivers hooks.
  Trace trace;
  platform::Log log;
  platform::SettingsStore settings{"", log};
  platform::Engine engine{log, settings};
};

}  // namespace enginetest
