#include "platform/render/SceneView.h"

#include <cmath>

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/render/MeshRenderer.h"

namespace platform {

void SceneView::clear() {
  camera = nullptr;
  hasSun = false;
  meshes.clear();
  lights.clear();
  particles.clear();
}

namespace {

Mat4 localMatrix(const SceneObject& o) {
  return glm::translate(Mat4(1), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
         glm::scale(Mat4(1), o.localScale());
}

Vec3 unitColumn(const Mat4& m, int i) {
  const Vec3 v(m[i]);
  const float len = glm::length(v);
  return len > 0 ? v / len : Vec3(0);
}

struct Walk {
  SceneView& view;
  PoseInterpolator& poses;
  const Camera* bestCamera = nullptr;
  Mat4 cameraWorld{1};

  void visit(const SceneObject& o, const Mat4& parentWorld, const Mat4& parentDrawn) {
    if (!o.activeSelf()) return;
    const Mat4 local = localMatrix(o);
    const Mat4 world = parentWorld * local;
    Mat4 drawn = parentDrawn * local;
    // The interpolation mark goes first: the other components use its pose.
    for (const auto& c : o.components())
      if (auto* m = dynamic_cast<const InterpolatedMotion*>(c.get()); m && m->enabled()) {
        drawn = poses.drawn(o, world);
        break;
      }
    for (const auto& c : o.components()) {
      const Component* comp = c.get();
      if (auto* r = dynamic_cast<const MeshRenderer*>(comp)) {
        if (r->enabled()) view.meshes.push_back({r, drawn});
      } else if (auto* cam = dynamic_cast<const Camera*>(comp)) {
        // Ties go to the later camera, the one that would draw last.
        if (cam->enabled() && (!bestCamera || cam->depth >= bestCamera->depth)) {
          bestCamera = cam;
          cameraWorld = drawn;
        }
      } else if (auto* l = dynamic_cast<const Light*>(comp)) {
        if (!l->enabled() || !(l->intensity > 0)) continue;
        const Vec3 forward = unitColumn(drawn, 2);
        if (l->kind == Light::Kind::Directional) {
          if (!view.hasSun) {  // the first one is the sun
            view.hasSun = true;
            view.sunDirection = forward;
            view.sunColor = l->color * l->intensity;
          }
        } else {
          LightInstance li;
          li.spot = l->kind == Light::Kind::Spot;
          li.position = Vec3(drawn[3]);
          li.direction = forward;
          li.color = l->color * l->intensity;
          li.range = l->range;
          li.cosHalfAngle = std::cos(glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f));
          view.lights.push_back(li);
        }
      } else if (auto* p = dynamic_cast<const ParticleSystem*>(comp)) {
        // Live particles are drawn even after the effect stopped emitting.
        if (!p->particles().empty()) view.particles.push_back(p);
      }
    }
    for (const auto& child : o.children()) visit(*child, world, drawn);
  }
};

}  // namespace

void SceneCollector::collect(const Engine& engine, Vec2 screen, SceneView& view) {
  view.clear();
  poses_.beginFrame(engine.time());
  Walk walk{view, poses_};
  const Mat4 identity(1);
  if (const Scene* scene = engine.scene())
    for (const auto& root : scene->roots()) walk.visit(*root, identity, identity);
  for (const auto& root : engine.survivors().roots()) walk.visit(*root, identity, identity);
  poses_.endFrame();

  if (walk.bestCamera) {
    const Camera& cam = *walk.bestCamera;
    view.camera = &cam;
    // The camera's pose without its scale, as Camera::viewMatrix has it.
    Mat4 pose(1);
    pose[0] = glm::vec4(unitColumn(walk.cameraWorld, 0), 0);
    pose[1] = glm::vec4(unitColumn(walk.cameraWorld, 1), 0);
    pose[2] = glm::vec4(unitColumn(walk.cameraWorld, 2), 0);
    pose[3] = walk.cameraWorld[3];
    view.view = glm::inverse(pose);
    view.projection = cam.projectionMatrix(screen);
    view.cameraPosition = Vec3(pose[3]);
    view.cameraForward = Vec3(pose[2]);
  }
}

}  // namespace platform
