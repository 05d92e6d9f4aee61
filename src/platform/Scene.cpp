/*
 * Owns a list of root objects, finds objects by path, walks the tree and hands roots over to and
 * from other owners. Creating, detaching and adopting each change the root list first and then
 * tell the engine that the hierarchy changed.
 */
#include "platform/Scene.h"

#include <algorithm>

#include "platform/Engine.h"

namespace platform {

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

// Popping one by one destroys the roots from last to first.
Scene::~Scene() {
  while (!roots_.empty()) roots_.pop_back();
}

SceneObject& Scene::create(std::string name) {
  roots_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
  engine_->hierarchyChanged();
  return *roots_.back();
}

SceneObject* Scene::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name() != rootName) continue;
    if (slash == std::string_view::npos) return r.get();
    // Root names may repeat, so a root that lacks the rest of the path does not end the search.
    if (SceneObject* found = r->find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

namespace {
void walk(SceneObject& o, const std::function<void(SceneObject&)>& fn) {
  fn(o);
  // By index: fn may add children.
  for (std::size_t i = 0; i < o.childCount(); ++i) walk(*o.child(i), fn);
}
}  // namespace

void Scene::forEach(const std::function<void(SceneObject&)>& fn) const {
  // By index with the size read afresh, so roots that fn creates are visited too.
  for (std::size_t i = 0; i < roots_.size(); ++i) walk(*roots_[i], fn);
}

// Ownership passes to the caller, or null comes back if the object is not a root here. Its scene
// and parent stay as they were until adopt sets them.
std::unique_ptr<SceneObject> Scene::detach(SceneObject& root) {
  auto it = std::find_if(roots_.begin(), roots_.end(), [&](const auto& r) { return r.get() == &root; });
  if (it == roots_.end()) return nullptr;
  auto owned = std::move(*it);
  roots_.erase(it);
  engine_->hierarchyChanged();
  return owned;
}

void Scene::adopt(std::unique_ptr<SceneObject> root, int index) {
  root->setSceneRecursive(*this);
  root->parent_ = nullptr;
  // With three roots, index 1 inserts before the second, while -1 or 3 appends.
  if (index < 0 || index >= static_cast<int>(roots_.size()))
    roots_.push_back(std::move(root));
  else
    roots_.insert(roots_.begin() + index, std::move(root));
  engine_->hierarchyChanged();
}

}  // namespace platform
