#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "platform/Handle.h"

namespace platform {

class SceneObject;
class Engine;
class Behaviour;

// Which of the per-frame and per-step hooks a class declares itself (or
// inherits from a class between it and Behaviour). The engine calls a hook
// only on behaviours whose class has it.
struct FrameHooks {
  bool update = true;     // onUpdate
  bool fixedStep = true;  // onFixedStep
};

// Read from the type alone: `&T::onUpdate` names Behaviour's own hook exactly
// when no class from Behaviour down to T declares one. A hook that cannot be
// named here (declared private or protected) counts as declared.
template <class T>
constexpr FrameHooks frameHooksOf() {
  FrameHooks h;
  if constexpr (requires { &T::onUpdate; }) h.update = !std::is_same_v<decltype(&T::onUpdate), void (Behaviour::*)()>;
  if constexpr (requires { &T::onFixedStep; })
    h.fixedStep = !std::is_same_v<decltype(&T::onFixedStep), void (Behaviour::*)()>;
  return h;
}

// Declares a component's class name (used by the scenario runner and for
// finding behaviours by name): put OFFROAD_CLASS(Name) in the class body.
// It also tells which frame hooks the class has; a class derived from it
// without a declaration of its own counts as having both.
#define OFFROAD_CLASS(Name)                             \
 public:                                                \
  static constexpr std::string_view kClassName = #Name; \
  std::string_view className() const override {         \
    return kClassName;                                  \
  }                                                     \
  ::platform::FrameHooks frameHooks() const override {  \
    if (typeid(*this) != typeid(Name)) return {};       \
    return ::platform::frameHooksOf<Name>();            \
  }                                                     \
                                                        \
 private:

// Something attached to a scene object. The object owns it.
class Component : public Trackable {
 public:
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Engine& engine() const;
  virtual std::string_view className() const = 0;
  // The frame hooks its class has (both unless OFFROAD_CLASS says otherwise).
  virtual FrameHooks frameHooks() const { return {}; }
  // This component as a behaviour, or null: what the scene object's
  // activation asks, without the behaviour's class.
  virtual Behaviour* asBehaviour() { return nullptr; }
  // Its place among its object's components (they are only ever appended).
  std::size_t componentIndex() const { return index_; }

 private:
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  std::size_t index_ = 0;
};

}  // namespace platform
