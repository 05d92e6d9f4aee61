#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Handle.h"

namespace platform {

class SceneObject;
class Engine;

// Declares a component's class name (used by the scenario runner and for
// finding behaviours by name): put OFFROAD_CLASS(Name) in the class body.
#define OFFROAD_CLASS(Name)                             \
 public:                                                \
  static constexpr std::string_view kClassName = #Name; \
  std::string_view className() const override {         \
    return kClassName;                                  \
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
  // Its place among its object's components (they are only ever appended).
  std::size_t componentIndex() const { return index_; }

 private:
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  std::size_t index_ = 0;
};

}  // namespace platform
