#pragma once

#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "platform/render/PoseInterpolator.h"

namespace platform {

class Engine;
class Camera;
class MeshRenderer;
class ParticleSystem;
class SceneObject;

// One mesh to draw, in its drawn world pose.
struct MeshInstance {
  const MeshRenderer* renderer = nullptr;
  Mat4 model{1};
};

// A point or spot light (the sun is apart).
struct LightInstance {
  bool spot = false;
  Vec3 position{0};
  Vec3 direction{0, 0, 1};  // spot: where it shines
  Vec3 color{1};            // times its intensity
  float range = 10;
  float cosHalfAngle = 0;  // spot: the cone's edge
};

// What the scene looks like this frame, gathered from the engine's lists of
// live components (no walk of the scene): the camera that renders, the
// meshes, the lights and the particle effects, each in its drawn pose (see
// PoseInterpolator), each kind in hierarchy order.
struct SceneView {
  const Camera* camera = nullptr;  // the enabled camera with the highest depth; null: no 3D
  Mat4 view{1}, projection{1};
  Vec3 cameraPosition{0};
  Vec3 cameraForward{0, 0, 1};

  bool hasSun = false;
  Vec3 sunDirection{0, -1, 0};  // the way the light travels
  Vec3 sunColor{0};             // times its intensity

  std::vector<MeshInstance> meshes;              // enabled renderers on active objects, hierarchy order
  std::vector<LightInstance> lights;             // shining point and spot lights
  std::vector<const ParticleSystem*> particles;  // enabled ones on active objects with live particles

  void clear();
};

// Gathers the SceneView from the engine. Keeps the interpolation state
// between frames.
class SceneCollector {
 public:
  void collect(const Engine& engine, Vec2 screen, SceneView& view);
  const PoseInterpolator& poses() const { return poses_; }

 private:
  // An object's world matrix and drawn one, worked out once a frame.
  struct Poses {
    Mat4 world{1}, drawn{1};
    bool motion = false;  // it carries an enabled InterpolatedMotion
    bool done = false;
  };
  const Poses& posesOf(const SceneObject& object);

  PoseInterpolator poses_;
  std::unordered_map<const SceneObject*, Poses> poseCache_;
};

}  // namespace platform
