#include "platform/render/SceneView.h"

#include <algorithm>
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

LightInstance pointOrSpot(const Light& l, const Mat4& drawn) {
  LightInstance li;
  li.spot = l.kind == Light::Kind::Spot;
  li.position = Vec3(drawn[3]);
  li.direction = unitColumn(drawn, 2);
  li.color = l.color * l.intensity;
  li.range = l.range;
  li.cosHalfAngle = std::cos(glm::radians(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f));
  return li;
}

}  // namespace

const SceneCollector::Poses& SceneCollector::posesOf(const SceneObject& o) {
  // References into an unordered_map outlive its growth.
  Poses& p = poseCache_[&o];
  if (p.done) return p;
  // As a walk down from the root would: the parent's matrices times this
  // object's local one, and under an interpolation mark its drawn pose.
  const Mat4 local = localMatrix(o);
  if (const SceneObject* parent = o.parent()) {
    const Poses& up = posesOf(*parent);
    p.world = up.world * local;
    p.drawn = up.drawn * local;
  } else {
    const Mat4 identity(1);
    p.world = identity * local;
    p.drawn = identity * local;
  }
  if (p.motion) p.drawn = poses_.drawn(o, p.world);
  p.done = true;
  return p;
}

void SceneCollector::collect(const Engine& engine, Vec2 screen, SceneView& view) {
  view.clear();
  poses_.beginFrame(engine.time());
  poseCache_.clear();
  // The interpolation marks first: the other components use their poses.
  // Each marked object is drawn (and so kept by the interpolator) whether
  // or not it carries anything to draw.
  engine.forEachLive<InterpolatedMotion>([&](const InterpolatedMotion& m) { poseCache_[&m.object()].motion = true; });
  engine.forEachLive<InterpolatedMotion>([&](const InterpolatedMotion& m) { posesOf(m.object()); });
  engine.forEachLive<MeshRenderer>([&](const MeshRenderer& r) {
    view.meshes.push_back({&r, posesOf(r.object()).drawn});
  });
  // Ties go to the later camera, the one that would draw last.
  const Camera* best = nullptr;
  engine.forEachLive<Camera>([&](const Camera& c) {
    if (!best || c.depth >= best->depth) best = &c;
  });
  engine.forEachLive<Light>([&](const Light& l) {
    if (!(l.intensity > 0)) return;
    const Mat4& drawn = posesOf(l.object()).drawn;
    if (l.kind != Light::Kind::Directional) {
      view.lights.push_back(pointOrSpot(l, drawn));
    } else if (!view.hasSun) {  // the first one is the sun
      view.hasSun = true;
      view.sunDirection = unitColumn(drawn, 2);
      view.sunColor = l.color * l.intensity;
    }
  });
  // Live particles are drawn even after the effect stopped emitting (a
  // disabled effect holds none: onDisable clears them).
  engine.forEachLive<ParticleSystem>([&](const ParticleSystem& p) {
    if (p.particleCount() > 0) view.particles.push_back(&p);
  });
  poses_.endFrame();

  if (best) {
    const Camera& cam = *best;
    const Mat4 cameraWorld = posesOf(cam.object()).drawn;
    view.camera = &cam;
    // The camera's pose without its scale, as Camera::viewMatrix has it.
    Mat4 pose(1);
    pose[0] = glm::vec4(unitColumn(cameraWorld, 0), 0);
    pose[1] = glm::vec4(unitColumn(cameraWorld, 1), 0);
    pose[2] = glm::vec4(unitColumn(cameraWorld, 2), 0);
    pose[3] = cameraWorld[3];
    view.view = glm::inverse(pose);
    view.projection = cam.projectionMatrix(screen);
    view.cameraPosition = Vec3(pose[3]);
    view.cameraForward = Vec3(pose[2]);
  }
}

}  // namespace platform
