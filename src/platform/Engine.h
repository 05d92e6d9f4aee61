#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/DelayedCalls.h"
#include "platform/Events.h"
#include "platform/Input.h"
#include "platform/LiveComponents.h"
#include "platform/MainThreadQueue.h"
#include "platform/RenderSettings.h"
#include "platform/Routine.h"
#include "platform/RoutineScheduler.h"
#include "platform/Scene.h"
#include "platform/Time.h"

namespace platform {

class Log;
class GraphicsBackend;
class SettingsStore;

// One physics step per fixed step, then the contact-begin callbacks.
class PhysicsStepper {
 public:
  virtual ~PhysicsStepper() = default;
  virtual void step(float dt) = 0;
  virtual void dispatchContacts() = 0;
};

// Draws the frame (null when headless).
class FrameRenderer {
 public:
  virtual ~FrameRenderer() = default;
  virtual void render() = 0;
  // Called once a loaded scene has started, before its first frame: the
  // renderer readies what that frame draws (meshes, glyphs, shader states),
  // so the cost falls in the load rather than in a frame the player watches.
  virtual void sceneStarted() {}
};

// Runs in the input phase, after the input state of the frame is set: the UI
// pointer event system.
class InputPhaseHandler {
 public:
  virtual ~InputPhaseHandler() = default;
  virtual void process() = 0;
};

// A service that keeps its own clock (an ad SDK, a download client): told at
// the start of each frame's service phase how far time has got, before the
// work it has posted to the main thread runs.
class FrameService {
 public:
  virtual ~FrameService() = default;
  virtual void beginFrame(const Time& time) = 0;
};

using SceneBuilder = std::function<void(Scene&)>;

// The engine context: scenes, the frame loop, time, input, delayed calls,
// routines and the services every behaviour reaches.
//
// One frame, in this order:
//   1. input: the posted events become this frame's state; UI pointer events
//   2. services: each frame service's beginFrame, then the work posted to the
//      main thread (SDK completions and events, finished downloads) runs
//   3. before-first-frame hooks (onStart) still pending
//   4. zero or more fixed steps of fixedDeltaTime game time, each: every
//      onFixedStep, one physics step, then the contact-begin callbacks
//   5. onUpdate of every active, enabled, started behaviour
//   6. delayed and repeating calls that are due
//   7. routines that are due (seconds, next frame, async operation)
//   8. rendering
//   9. routines waiting for the end of the frame
//  10. deferred destruction, then a requested scene load takes effect
class Engine {
 public:
  Engine(Log& log, SettingsStore& settings, std::uint32_t seed = 0);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Log& log() const { return log_; }
  SettingsStore& settings() const { return settings_; }
  Input& input() { return input_; }
  const Time& time() const { return time_; }
  void setTimeScale(float scale);
  float timeScale() const { return time_.timeScale; }
  // The fixed (physics) step of game time; 0.02 s unless a test or tool sets
  // another. Values that are not above 0 are ignored.
  void setFixedDeltaTime(float seconds) {
    if (seconds > 0) time_.fixedDeltaTime = seconds;
  }

  // Seeded, so a headless run is repeatable.
  std::mt19937& random() { return random_; }
  // The generator of what only a renderer shows (where particles fly),
  // seeded from the same seed. Drawn from only while frames are drawn, so
  // kept apart from random(): game rules draw the same numbers with and
  // without a renderer.
  std::mt19937& effectsRandom() { return effectsRandom_; }
  float randomValue();                         // [0, 1)
  float randomRange(float min, float max);     // [min, max]
  int randomRange(int min, int maxExclusive);  // [min, maxExclusive)

  Vec2 screenSize() const { return screen_; }
  void setScreenSize(Vec2 size) { screen_ = size; }
  // The screen's pixel density in dots per inch; 0 when unknown (a desktop
  // window), which lays the UI out on the reference canvas alone.
  float screenDpi() const { return dpi_; }
  void setScreenDpi(float dpi) { dpi_ = dpi > 0 ? dpi : 0; }

  // --- scenes
  void registerScene(std::string name, SceneBuilder builder);
  bool hasScene(std::string_view name) const;
  // The registered scene names, in text order.
  std::vector<std::string> sceneNames() const;
  // Takes effect at the end of the frame; the caller returns first.
  void loadScene(std::string_view name);
  // Loads at once; for start-up, outside a frame.
  bool loadSceneNow(std::string_view name);
  Scene* scene() const { return scene_.get(); }
  std::string sceneName() const;
  // Objects that outlive every scene load.
  Scene& survivors() const { return *survivors_; }
  // Moves a root object of the current scene to the survivors. With a key,
  // only one survivor per key exists: a second one is destroyed and false is
  // returned.
  bool keepAcrossLoads(SceneObject& root, const std::string& uniqueKey = {});
  bool hasSurvivor(const std::string& uniqueKey) const;

  // --- objects
  // Destroyed at the end of the frame (hooks: onDisable, onDestroy).
  void destroy(SceneObject& object);
  // Every object of the current scene then the survivors, depth first.
  void forEachObject(const std::function<void(SceneObject&)>& fn) const;
  // A path of names from a root ("LevelScr/CoinsTxt"), or else every object with that name.
  std::vector<SceneObject*> findObjects(std::string_view pathOrName) const;
  // Active objects with the tag, in hierarchy order.
  std::vector<SceneObject*> findActiveByTag(std::string_view tag) const;
  SceneObject* findActiveWithTag(std::string_view tag) const;
  // The first behaviour of type T whose object is active (enabled or not).
  template <class T>
  T* findFirst() const {
    T* found = nullptr;
    forEachBehaviourUntil([&](Behaviour& b) {
      if (auto* t = dynamic_cast<T*>(&b); t && b.object().activeInHierarchy()) found = t;
      return found != nullptr;
    });
    return found;
  }
  // The first behaviour whose class name matches (active objects unless includeInactive).
  Behaviour* findFirstByClass(std::string_view className, bool includeInactive = false) const;

  // --- live components by type
  // Calls fn(T&) for every live T (enabled, on an active object: onEnable
  // delivered), in hierarchy order, without walking the scene. The list of a
  // type is made the first time it is asked for and kept up to date from
  // then on. Safe when fn disables, deactivates or destroys components; one
  // that becomes live meanwhile is left to the next walk.
  template <class T, class Fn>
  void forEachLive(Fn&& fn) const {
    liveListOf<T>().walk(hierarchyOrder(), [&](Behaviour& b) { fn(static_cast<T&>(b)); });
  }
  // The first live T in hierarchy order, or null.
  template <class T>
  T* firstLive() const {
    T* found = nullptr;
    forEachLive<T>([&](T& t) {
      if (!found) found = &t;
    });
    return found;
  }
  template <class T>
  std::size_t liveCount() const {
    return liveListOf<T>().size();
  }

  // --- the frame
  void frame(float unscaledDt);
  std::uint64_t frameCount() const { return time_.frameCount; }

  // --- backends
  void setPhysics(PhysicsStepper* physics) { physics_ = physics; }
  // Hands the engine a physics backend to own and step; it outlives every scene.
  void adoptPhysics(std::unique_ptr<PhysicsStepper> physics) {
    ownedPhysics_ = std::move(physics);
    physics_ = ownedPhysics_.get();
  }
  PhysicsStepper* physics() const { return physics_; }
  void setRenderer(FrameRenderer* renderer) { renderer_ = renderer; }
  // Whether frames are drawn: what only a renderer reads (particle positions,
  // a blob shadow's place) need not be worked out when not.
  bool hasRenderer() const { return renderer_ != nullptr; }
  void setInputPhaseHandler(InputPhaseHandler* handler) { inputPhase_ = handler; }
  // The window backend's screen capture and display modes; null when headless.
  GraphicsBackend* graphics() const { return graphics_; }
  void setGraphics(GraphicsBackend* graphics) { graphics_ = graphics; }

  // --- rendering: the sky, fog (read by the renderer every frame)
  RenderSettings& renderSettings() { return renderSettings_; }
  const RenderSettings& renderSettings() const { return renderSettings_; }

  // --- services
  // Work handed to the main thread from any thread; run in the service phase.
  MainThreadQueue& mainThread() { return mainThread_; }
  // Told the time at the start of each service phase, in the order added.
  void addFrameService(FrameService& service);
  void removeFrameService(FrameService& service);
  // Services by interface (the ad SDK, the analytics sink, the deployment
  // settings): the app provides them, game code asks for them. Null when none
  // was provided; providing null withdraws one. The engine does not own them.
  template <class T>
  void provide(T* service) {
    if (service)
      services_[std::type_index(typeid(T))] = service;
    else
      services_.erase(std::type_index(typeid(T)));
  }
  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // --- global state that outlives scenes
  // The game's own pause of every sound (the "Sound" setting).
  bool audioPaused() const { return audioPaused_; }
  void setAudioPaused(bool paused) { audioPaused_ = paused; }
  // Whether sound is held: the game's pause, or the app in the background.
  bool audioHeld() const { return audioPaused_ || background_; }
  // The app goes to the background (true) or comes back (false): a change
  // logs "background" / "foreground" and calls onAppBackground on every live
  // behaviour; the same state again changes nothing. While in the background
  // every sound is held, and the app runs no frames.
  void setInBackground(bool background);
  bool inBackground() const { return background_; }
  void requestQuit();
  bool quitRequested() const { return quitRequested_; }
  const std::filesystem::path& persistentDataPath() const { return dataPath_; }
  void setPersistentDataPath(std::filesystem::path p) { dataPath_ = std::move(p); }

  // --- used by Behaviour and SceneObject
  void activate(Behaviour& b);    // created / enabled as its object is active
  void deactivate(Behaviour& b);  // disabled; with endRoutines its routines end
  void onObjectDeactivated(Behaviour& b);
  void teardown(Behaviour& b);  // before destruction: disable, onDestroy, cancel calls and routines
  void forget(Behaviour& b);    // no longer live: out of the live list and the lists by type, no hook
  // An object was added, removed or moved in a hierarchy: walks in hierarchy order sort again.
  void hierarchyChanged() { ++hierarchyVersion_; }
  void schedule(Behaviour& b, std::string_view handler, double delay, double interval);
  void cancel(const Behaviour& b, std::string_view handler);  // empty: every call of b
  bool isScheduled(const Behaviour& b, std::string_view handler) const;
  RoutineHandle startRoutine(Behaviour& owner, Routine routine);
  void stopRoutine(const Behaviour& owner, RoutineHandle handle);
  void stopAllRoutines(const Behaviour& owner);
  bool routineRunning(RoutineHandle handle) const;
  std::size_t routineCount() const;
  std::size_t delayedCallCount() const;
  // How many behaviours the frame calls onUpdate (onFixedStep) on: the live
  // ones whose class has that hook.
  std::size_t updatingCount() const;
  std::size_t fixedSteppingCount() const;
  // Calls a hook, logging (never passing on) anything it throws. A template,
  // so the hot per-frame calls need no type-erased wrapper.
  template <class Fn>
  void guarded(Behaviour& b, const char* what, Fn&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      logHookFailure(b, what, e.what());
    } catch (...) {
      logHookFailure(b, what, nullptr);
    }
  }

 private:
  void logHookFailure(const Behaviour& b, const char* what, const char* why);

  void forEachBehaviourUntil(const std::function<bool(Behaviour&)>& fn) const;
  template <class T>
  LiveList& liveListOf() const {
    if (LiveList* list = liveLists_.find(liveListId<T>())) return *list;
    return makeLiveList(liveListId<T>(), [](const Behaviour& b) { return dynamic_cast<const T*>(&b) != nullptr; });
  }
  // A new list, filled with the components of that type live now.
  LiveList& makeLiveList(std::size_t id, bool (*isMember)(const Behaviour&)) const;
  // Numbers the objects in hierarchy order if the hierarchy changed since; the version numbered.
  std::uint64_t hierarchyOrder() const;
  void runPendingStarts();
  void runFixedSteps();
  void runUpdates();
  void compactLists();
  void destroyNow(SceneObject& object);
  // Frees an object without hooks (a copy dropped before its scene started).
  void dropSilently(SceneObject& object);
  void removeFromHierarchy(SceneObject& object);
  void endScene(Scene& scene);
  void applySceneLoad(const std::string& name);
  void startScene(Scene& scene);

  Log& log_;
  SettingsStore& settings_;
  Input input_;
  Time time_;
  std::mt19937 random_;
  std::mt19937 effectsRandom_;
  Vec2 screen_{1280, 720};
  float dpi_ = 0;
  double fixedAccumulator_ = 0;
  std::unique_ptr<PhysicsStepper> ownedPhysics_;  // declared before the scenes: destroyed after them
  mutable LiveComponents liveLists_;              // the same
  std::uint64_t hierarchyVersion_ = 1;
  mutable std::uint64_t numberedVersion_ = 0;

  std::map<std::string, SceneBuilder, std::less<>> builders_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Scene> survivors_;
  std::map<std::string, Handle<SceneObject>> uniqueSurvivors_;
  std::vector<Handle<SceneObject>> survivorsToStart_;
  std::vector<Handle<SceneObject>> droppedAtStart_;
  std::string pendingScene_;
  bool hasPendingScene_ = false;
  std::vector<Handle<SceneObject>> pendingDestroy_;

  std::vector<Behaviour*> live_;  // in the order they became live; null holes until compacted
  bool liveHoles_ = false;
  // The live behaviours whose class has onUpdate (onFixedStep), in the same
  // order as live_; null holes until compacted with it.
  std::vector<Behaviour*> updating_;
  std::vector<Behaviour*> fixedStepping_;
  std::vector<Handle<Behaviour>> pendingStart_;

  DelayedCalls calls_;
  RoutineScheduler routines_{log_, time_};

  PhysicsStepper* physics_ = nullptr;
  FrameRenderer* renderer_ = nullptr;
  InputPhaseHandler* inputPhase_ = nullptr;
  GraphicsBackend* graphics_ = nullptr;
  RenderSettings renderSettings_;
  MainThreadQueue mainThread_;
  std::vector<FrameService*> frameServices_;
  std::map<std::type_index, void*> services_;
  bool audioPaused_ = false;
  bool background_ = false;
  bool quitRequested_ = false;
  std::filesystem::path dataPath_;
};

}  // namespace platform
