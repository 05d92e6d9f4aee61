#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SceneObject.h"

namespace platform {

class Engine;

// A set of root objects loaded together by name. A scene owns its objects.
class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Engine& engine() const { return *engine_; }

  // A new root object, appended last.
  SceneObject& create(std::string name);
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // An object by a path of names from a root ("LevelScr/CoinsTxt"), inactive ones included.
  SceneObject* find(std::string_view path) const;
  // Every object, depth first in hierarchy order, inactive ones included.
  void forEach(const std::function<void(SceneObject&)>& fn) const;

  // True once the engine has started the scene (its hooks run from then on).
  bool started() const { return started_; }

 private:
  friend class Engine;
  friend class SceneObject;
  std::unique_ptr<SceneObject> detach(SceneObject& root);
  void adopt(std::unique_ptr<SceneObject> root, int index = -1);

  Engine* engine_;
  std::string name_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  bool started_ = false;
};

}  // namespace platform
