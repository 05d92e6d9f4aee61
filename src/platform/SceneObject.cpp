/*
 * Keeps the tree of scene nodes: who owns whom, which nodes are active, and where each one stands.
 * Only local position, rotation and scale are stored; world values are worked out on request by
 * walking up the parents, and world setters convert back through the parent. Transform setters end
 * in moved(), which stamps a new version on the node and its ancestors so that readers can detect
 * changes. Activation changes, reparenting and newly attached components run behaviour hooks once
 * the scene has started, and those hooks may change the tree again.
 */
#include "platform/SceneObject.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/Scene.h"

namespace platform {

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Children first, then components, each in reverse order of creation.
  while (!children_.empty()) children_.pop_back();
  while (!components_.empty()) components_.pop_back();
}

Engine& SceneObject::engine() const {
  return scene_->engine();
}

std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : name_;
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

// Under an inactive parent, or before the scene has started, only the flag is recorded. The flag
// is set before propagating because propagateActivation compares activeInHierarchy() with the
// state it delivers.
void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  const bool parentActive = !parent_ || parent_->activeInHierarchy();
  activeSelf_ = active;
  if (parentActive && scene_->started()) propagateActivation(active);
}

void SceneObject::propagateActivation(bool nowActive) {
  // A hook may change activation again; stop when this subtree no longer
  // has the state we are delivering.
  if (activeInHierarchy() != nowActive) return;
  // Goes by index because a hook may add components, and the growing vector would invalidate
  // iterators.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (Behaviour* b = components_[i]->asBehaviour()) {
      if (activeInHierarchy() != nowActive) return;
      if (nowActive)
        engine().activate(*b);
      else
        engine().onObjectDeactivated(*b);
    }
  }
  for (std::size_t i = 0; i < children_.size(); ++i) {
    SceneObject& c = *children_[i];
    // A child switched off by itself was inactive before and stays so, hence nothing below it
    // changes state.
    if (c.activeSelf_) c.propagateActivation(nowActive);
  }
}

SceneObject& SceneObject::createChild(std::string name) {
  auto owned = std::make_unique<SceneObject>(*scene_, std::move(name));
  SceneObject& ref = *owned;
  ref.parent_ = this;
  // Its version is the newest: every subtree above it holds it.
  for (SceneObject* o = this; o; o = o->parent_) o->subtreeVersion_ = ref.subtreeVersion_;
  children_.push_back(std::move(owned));
  engine().hierarchyChanged();
  return ref;
}

void SceneObject::setSceneRecursive(Scene& scene) {
  scene_ = &scene;
  for (auto& c : children_) c->setSceneRecursive(scene);
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (SceneObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // never under its own descendant
  // The old state and world pose must be read before unlinking, since they depend on the old
  // parent chain.
  const bool wasActive = activeInHierarchy();
  const Vec3 worldPos = position();
  const Quat worldRot = rotation();
  const Vec3 worldScale = parent_ ? parent_->localToWorldScale() * localScale_ : localScale_;

  std::unique_ptr<SceneObject> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& c) { return c.get() == this; });
    // Ownership is taken out of the slot first; erasing a slot that still held the pointer would
    // destroy this object.
    self = std::move(*it);
    siblings.erase(it);
  } else {
    self = scene_->detach(*this);
  }
  parent_ = newParent;
  if (newParent) {
    if (newParent->scene_ != scene_) setSceneRecursive(*newParent->scene_);
    newParent->children_.push_back(std::move(self));
  } else {
    scene_->adopt(std::move(self));
  }
  if (keepWorld) {
    // These setters convert through parent_, so they must run after it points to the new parent.
    // Scale is divided per axis: world scale 2 under a parent of scale 4 gives local scale 0.5.
    setPosition(worldPos);
    setRotation(worldRot);
    const Vec3 ps = parent_ ? parent_->localToWorldScale() : Vec3(1);
    localScale_ = worldScale / ps;
  }
  // Needed even when the local values stay the same, because a new parent can change the world
  // pose; it also covers the direct write to localScale_.
  moved();
  ++parentClock_;
  engine().hierarchyChanged();
  const bool nowActive = activeInHierarchy();
  // Hooks run last, when links, scene and pose are all final.
  if (wasActive != nowActive && scene_->started()) propagateActivation(nowActive);
}

Vec3 SceneObject::localToWorldScale() const {
  Vec3 s = localScale_;
  for (const SceneObject* p = parent_; p; p = p->parent_) s *= p->localScale_;
  return s;
}

// Takes one name per round: "Panel/OkBtn" looks for Panel among the children, then OkBtn among
// Panel's. The first of several equal names wins, a missing name gives null, and an empty path
// gives this object.
SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (const auto& c : cur->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

Vec3 SceneObject::localEulerAngles() const {
  return eulerFromQuat(localRotation_);
}
void SceneObject::setLocalEulerAngles(const Vec3& degrees) {
  localRotation_ = quatFromEuler(degrees);
  moved();
}

Mat4 SceneObject::localToWorld() const {
  // Applied right to left: scale, rotate, then translate. With no rotation, scale 2 and position
  // 3, local 1 becomes 5 in the parent's space.
  Mat4 local =
      glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1), localScale_);
  return parent_ ? parent_->localToWorld() * local : local;
}
Mat4 SceneObject::worldToLocal() const {
  return glm::inverse(localToWorld());
}

Vec3 SceneObject::position() const {
  // The object's own rotation and scale do not move its origin, so the parent's matrix is enough.
  return parent_ ? Vec3(parent_->localToWorld() * glm::vec4(localPosition_, 1)) : localPosition_;
}

Quat SceneObject::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * localRotation_) : localRotation_;
}

void SceneObject::setPosition(const Vec3& world) {
  localPosition_ = parent_ ? Vec3(parent_->worldToLocal() * glm::vec4(world, 1)) : world;
  moved();
}

void SceneObject::setRotation(const Quat& world) {
  // World rotation is parent times local, so the inverse parent rotation goes on the left.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  moved();
}

Vec3 SceneObject::eulerAngles() const {
  return eulerFromQuat(rotation());
}
void SceneObject::setEulerAngles(const Vec3& degrees) {
  setRotation(quatFromEuler(degrees));
}

Vec3 SceneObject::transformPoint(const Vec3& local) const {
  return Vec3(localToWorld() * glm::vec4(local, 1));
}
Vec3 SceneObject::inverseTransformPoint(const Vec3& world) const {
  return Vec3(worldToLocal() * glm::vec4(world, 1));
}
Vec3 SceneObject::transformDirection(const Vec3& local) const {
  return rotation() * local;
}
Vec3 SceneObject::inverseTransformDirection(const Vec3& world) const {
  return glm::inverse(rotation()) * world;
}

void SceneObject::rotate(const Vec3& axis, float degrees, bool selfSpace) {
  const float len = glm::length(axis);
  if (len < 1e-9f) return;
  const Quat turn = glm::angleAxis(glm::radians(degrees), axis / len);
  if (selfSpace) {
    // Multiplying on the right turns about the object's own axes; the world case below multiplies
    // on the left.
    localRotation_ = glm::normalize(localRotation_ * turn);
    moved();
  } else {
    setRotation(turn * rotation());
  }
}

void SceneObject::translate(const Vec3& delta, bool selfSpace) {
  // The delta is in world units whatever the scale: moving by 1 under a parent of scale 2 changes
  // the local position by 0.5.
  setPosition(position() + (selfSpace ? rotation() * delta : delta));
}

void SceneObject::lookAt(const Vec3& worldTarget, const Vec3& worldUp) {
  const Vec3 dir = worldTarget - position();
  const float len = glm::length(dir);
  if (len < 1e-6f) return;
  const Vec3 f = dir / len;
  // Looking along the up hint leaves the turn about the view axis open: the
  // object keeps its right axis, so a view straight down or up holds its
  // heading instead of snapping to a fixed one.
  if (glm::length(glm::cross(worldUp, f)) < 1e-6f) {
    const Vec3 lastRight = right();
    // Removes the part of the old right axis that lies along the view. If almost nothing remains,
    // it gives no usable heading and lookRotation decides.
    const Vec3 r = lastRight - glm::dot(lastRight, f) * f;
    if (glm::length(r) > 1e-3f) {
      const Vec3 side = glm::normalize(r);
      setRotation(glm::normalize(glm::quat_cast(glm::mat3(side, glm::cross(f, side), f))));
      return;
    }
  }
  setRotation(lookRotation(dir, worldUp));
}

void SceneObject::attach(std::unique_ptr<Component> c) {
  c->object_ = this;
  // The size before the push is the index the component is about to get. Owner and index are set
  // before any hook can run.
  c->index_ = components_.size();
  Component& ref = *c;
  components_.push_back(std::move(c));
  // Added to a running, active object: its hooks run at once.
  if (Behaviour* b = ref.asBehaviour(); b && scene_->started() && activeInHierarchy()) engine().activate(*b);
}

}  // namespace platform
