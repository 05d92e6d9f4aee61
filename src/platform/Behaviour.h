#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Handlers.h"
#include "platform/Routine.h"

namespace platform {

class Log;
class SettingsStore;
class Input;
struct Time;
struct PointerEvent;
struct ContactInfo;

// A component with an enabled flag and the lifecycle hooks. Game classes
// derive from it and override the hooks they need.
//
// Order on a scene start or an activation, per behaviour in hierarchy order:
// onCreate (once, when its object first becomes active, even if the behaviour
// is disabled), then onEnable if enabled. onStart runs once, before the first
// frame in which the behaviour is active and enabled; onUpdate then runs every
// frame and onFixedStep every fixed step while it is active and enabled.
class Behaviour : public Component {
 public:
  ~Behaviour() override;
  Behaviour* asBehaviour() final { return this; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled and its object active in the hierarchy.
  bool isActiveAndEnabled() const;

  // --- named handlers
  // Calls a handler of this behaviour by name; logs an error and returns false
  // when the class has no such handler.
  bool callHandler(std::string_view name, std::optional<int> arg = std::nullopt);
  bool hasHandler(std::string_view name) const;
  virtual const HandlerTable* handlerTable() const { return nullptr; }

  // --- delayed and repeating calls of this behaviour's handlers (scaled time)
  void invoke(std::string_view handler, double delay);
  void invokeRepeating(std::string_view handler, double first, double every);
  void cancelInvoke(std::string_view handler);
  void cancelInvoke();  // every pending call of this behaviour
  bool isInvoking(std::string_view handler) const;

  // --- resumable routines
  // Runs the routine's first step at once. On an inactive object the routine
  // does not start (error logged) and the handle is empty.
  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();

  // --- the engine context, for game code
  Log& log() const;
  SettingsStore& settings() const;
  Input& input() const;
  const Time& time() const;

  // --- hooks
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onStart() {}
  virtual void onUpdate() {}
  virtual void onFixedStep() {}
  virtual void onDestroy() {}
  virtual void onTriggerBegin(const ContactInfo&) {}
  virtual void onCollisionBegin(const ContactInfo&) {}
  virtual void onPointerDown(const PointerEvent&) {}
  virtual void onPointerUp(const PointerEvent&) {}
  virtual void onPointerClick(const PointerEvent&) {}
  // A pointer went down on this object's collider (3D picking): which pointer,
  // and where on the screen.
  virtual void onColliderPointerDown(const PointerEvent&) {}
  // The app went to the background (true: no frames run until it comes
  // back) or came back to the foreground (false). Between frames, on every
  // live behaviour, once per change.
  virtual void onAppBackground(bool /*entered*/) {}
  // Whether this behaviour takes UI pointer events (the event system looks
  // for the nearest such behaviour from the element hit up to its root).
  virtual bool handlesPointer() const { return false; }

  // Engine bookkeeping (not for game code).
  bool created_ = false;
  bool started_ = false;
  bool live_ = false;  // onEnable delivered, onDisable not yet
  bool destroying_ = false;
  std::size_t liveSlot_ = 0;  // index in the engine's live list while live_
  // Index in the engine's update and fixed-step lists while live_, for a
  // class that has that hook (kNoSlot otherwise).
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  std::size_t updateSlot_ = kNoSlot;
  std::size_t fixedStepSlot_ = kNoSlot;
  // (list id, index) in each of the engine's lists of live components it is in.
  std::vector<std::pair<std::size_t, std::size_t>> liveListSlots_;

 private:
  bool enabled_ = true;
};

// Declares a behaviour's class name and its handler table: in the class body
//   OFFROAD_BEHAVIOUR(LoadingScene)
// and in its source file
//   OFFROAD_HANDLERS(LoadingScene, .add("LoadScene", &LoadingScene::LoadScene))
#define OFFROAD_BEHAVIOUR(Name)                                  \
  OFFROAD_CLASS(Name)                                            \
 public:                                                         \
  const ::platform::HandlerTable* handlerTable() const override; \
                                                                 \
 private:

#define OFFROAD_HANDLERS(Name, ...)                                                       \
  const ::platform::HandlerTable* Name::handlerTable() const {                            \
    static const ::platform::HandlerTable table = ::platform::HandlerTable() __VA_ARGS__; \
    return &table;                                                                        \
  }

}  // namespace platform
