#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Math.h"

namespace platform {

class Scene;
class Behaviour;

// A node of the scene: name, tag, active flag, parent and children, a
// transform and its components. It owns its children and its components.
class SceneObject : public Trackable {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  // "Root/Child/Grandchild"
  std::string path() const;

  // --- activation
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Runs the enable / disable hooks of every behaviour whose active-in-
  // hierarchy state changes; deactivation also ends their routines.
  void setActive(bool active);

  // --- hierarchy
  SceneObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  SceneObject* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  // A new child object, appended last.
  SceneObject& createChild(std::string name);
  // Moves this object under `parent` (nullptr: a root of its scene). With
  // keepWorld the world pose is kept, otherwise the local one.
  void setParent(SceneObject* parent, bool keepWorld = true);
  // A descendant by a path of names ("Panel/OkBtn"), including inactive ones.
  SceneObject* find(std::string_view path) const;
  Scene& scene() const { return *scene_; }
  Engine& engine() const;

  // --- transform (local values relative to the parent)
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    moved();
  }
  void setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    moved();
  }
  void setLocalScale(const Vec3& s) {
    localScale_ = s;
    moved();
  }
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(const Vec3& degrees);

  Vec3 position() const;
  Quat rotation() const;
  void setPosition(const Vec3& world);
  void setRotation(const Quat& world);
  Vec3 eulerAngles() const;
  void setEulerAngles(const Vec3& degrees);
  Mat4 localToWorld() const;
  Mat4 worldToLocal() const;
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const;  // rotation only
  Vec3 inverseTransformDirection(const Vec3& world) const;
  Vec3 forward() const { return rotation() * kForward; }
  Vec3 right() const { return rotation() * kRight; }
  Vec3 up() const { return rotation() * kUp; }
  // Turns by `degrees` about `axis`, the axis in local (selfSpace) or world coordinates.
  void rotate(const Vec3& axis, float degrees, bool selfSpace = true);
  void translate(const Vec3& delta, bool selfSpace = true);
  void lookAt(const Vec3& worldTarget, const Vec3& worldUp = kUp);

  // --- transform versions
  // Every change of the local transform (position, rotation, scale, parent)
  // gives the object the next number of one counter, the transform clock of
  // the thread that runs its scene. A version later than the clock's value at
  // a reader's last look says the object changed since.
  std::uint64_t transformVersion() const { return transformVersion_; }
  // Whether this object or one of its parents changed after the clock read
  // `clock`: when not, its world pose is exactly what it was then.
  bool movedSince(std::uint64_t clock) const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (o->transformVersion_ > clock) return true;
    return false;
  }
  // Whether this object or one below it changed after the clock read
  // `clock` (an object's subtree version is the latest version in its
  // subtree): when not, no world pose under it changed since.
  bool subtreeMovedSince(std::uint64_t clock) const { return subtreeVersion_ > clock; }
  // The last version handed out on this thread.
  static std::uint64_t transformClock() { return transformClock_; }
  // Counts the changes of parent on this thread (an object moved in or out
  // of a subtree).
  static std::uint64_t parentClock() { return parentClock_; }

  // --- components
  template <class T, class... Args>
  T& add(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* get() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // The first T on this object or its descendants (depth first); inactive
  // ones too when includeInactive.
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = get<T>()) return t;
    for (const auto& c : children_)
      if (T* t = c->getInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  // The first T on this object or its ancestors.
  template <class T>
  T* getInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->get<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Engine bookkeeping.
  bool destroyPending_ = false;
  bool survivor_ = false;
  std::uint64_t hierarchyOrder_ = 0;  // rises in hierarchy order (set by the engine when walks need it)

 private:
  friend class Scene;
  friend class Engine;
  void attach(std::unique_ptr<Component> c);
  // Delivers enable/disable hooks after this subtree's active-in-hierarchy changed.
  void propagateActivation(bool nowActive);
  void setSceneRecursive(Scene& scene);
  Vec3 localToWorldScale() const;
  void moved() {
    transformVersion_ = ++transformClock_;
    for (SceneObject* o = this; o; o = o->parent_) o->subtreeVersion_ = transformVersion_;
  }

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  std::uint64_t transformVersion_ = ++transformClock_;
  std::uint64_t subtreeVersion_ = transformVersion_;

  static inline thread_local std::uint64_t transformClock_ = 0;
  static inline thread_local std::uint64_t parentClock_ = 0;
};

}  // namespace platform
