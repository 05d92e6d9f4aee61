#include "content/Vehicles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/Sounds.h"
#include "platform/Animator.h"
#include "platform/AudioSource.h"
#include "platform/Light.h"
#include "platform/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/SceneObject.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/MeshRenderer.h"
#include "vehicle/BlobShadow.h"
#include "vehicle/JSDoorMechanic.h"
#include "vehicle/JSPoliceSiren.h"
#include "vehicle/JSVehicleDoor.h"
#include "vehicle/JSVehicleLightControl.h"
#include "vehicle/JsVehicleController.h"

namespace content {

using platform::Material;
using platform::MeshRenderer;
using platform::SceneObject;
using platform::Vec3;

namespace {

// A coloured box mesh on a new child.
SceneObject& addBox(SceneObject& parent, std::string name, Vec3 position, Vec3 size, const Material& material) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setLocalPosition(position);
  o.add<MeshRenderer>().box(size).withMaterial(material);
  return o;
}

// A lamp: a small glowing box, optionally with a light source, hidden until
// the light behaviours switch it on.
SceneObject& addLamp(SceneObject& parent, std::string name, Vec3 position, Vec3 size, Vec3 color, float spotRange) {
  SceneObject& o = addBox(parent, std::move(name), position, size, Material::lamp(color, 1.5f));
  if (spotRange > 0) {
    auto& light = o.add<platform::Light>();
    light.kind = platform::Light::Kind::Spot;
    light.color = color;
    light.intensity = 2.0f;
    light.range = spotRange;
    light.spotAngle = 50;
  }
  // Hidden last, with the light source already attached, so switching the object on shows the
  // glowing box and its spot together.
  o.setActive(false);
  return o;
}

platform::ParticleSystem& addDust(SceneObject& parent, std::string name, Vec3 position) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setLocalPosition(position);
  // The cone opens upwards and backwards from the tyre's contact.
  o.setLocalEulerAngles({-60, 180, 0});
  auto& dust = o.add<platform::ParticleSystem>();
  dust.emissionRate = 40;
  dust.lifetime = 1.2f;
  dust.startSpeed = 1.8f;
  dust.startSize = 0.55f;
  dust.color = {0.72f, 0.62f, 0.46f, 0.55f};
  dust.gravity = {0, 0.4f, 0};  // warm dust drifts up a little
  dust.shape = platform::ParticleSystem::Shape::Cone;
  dust.shapeRadius = 0.25f;
  dust.coneAngle = 35;
  // A cap with room to spare: 40 particles a second living 1.2 s come to about 48 at once.
  dust.maxParticles = 200;
  return dust;
}

}  // namespace

namespace {

// Where the body, the cabin and the roof sit, in the vehicle's coordinates (front is +z).
struct Layout {
  float chassisY;    // centre of the chassis box
  Vec3 cabinAt;      // centre of the cabin box
  float halfLength;  // of the chassis
  float roofY;       // just above the cabin's roof
};

// Stacks the boxes upwards from y = 0. For the Scout the chassis centre is at 0.275, the cabin
// centre at 0.55 + 0.325 = 0.875, and roofY at 1.32, which is 0.12 above the roof.
Layout layoutOf(const VehicleTuning& t) {
  return {t.chassisSize.y * 0.5f,
          {0, t.chassisSize.y + t.cabinSize.y * 0.5f, t.cabinOffsetZ},
          t.chassisSize.z * 0.5f,
          t.chassisSize.y + t.cabinSize.y + 0.12f};
}

struct Paints {
  // Made once per vehicle and shared by body, door and siren bar, so that their colours match.
  Material paint;
  Material trim;
};

// The rigid body: a chassis box and a cabin box make its compound shape.
void addBody(SceneObject& root, const VehicleTuning& t, const Layout& at) {
  auto& body = root.add<platform::RigidBody>(t.mass);
  body.setDamping(t.linearDrag, t.angularDrag);
  // Sweeps the body along its path in each physics step, so that at speed it doesn't jump through
  // a thin obstacle between two steps.
  body.setContinuousCollision(true);
  root.add<platform::BoxCollider>(t.chassisSize).setCenter({0, at.chassisY, 0});
  // The cabin's box sits on a child whose position supplies the offset, while the chassis box
  // shifts its own centre. Neither depends on the drawn boxes, so a change of shape must go
  // through the tuning to keep both in step.
  SceneObject& cabinShape = root.createChild("CabinShape");
  cabinShape.setLocalPosition(at.cabinAt);
  cabinShape.add<platform::BoxCollider>(t.cabinSize);
  root.add<platform::InterpolatedMotion>();
}

// The drawn body: bevelled panels with no collider of their own, shaped per
// vehicle from its tuning's dimensions (the colliders are the two boxes of
// addBody; the panels stay close to them).
enum class Shape { Scout, Ranger, Patrol, Hauler, Rally };

Shape shapeOf(int index) {
  static constexpr Shape kShapes[] = {Shape::Scout, Shape::Ranger, Shape::Patrol, Shape::Hauler, Shape::Rally};
  return kShapes[std::clamp(index, 0, 4)];
}

// A bevelled panel on a new child.
SceneObject& addPanel(SceneObject& parent, std::string name, Vec3 position, Vec3 size, const Material& material) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setLocalPosition(position);
  o.add<MeshRenderer>().bevelBox(size).withMaterial(material);
  return o;
}

// A bevelled slab whose outer face runs from `top` to `bottom` (both at the
// slab's centre across x), `width` wide and `thickness` deep behind that
// face; `outward` says which side the outer face looks to (a raked
// windscreen: forward). Its back sinks into the panels behind it, so the
// two together read as one raked surface.
SceneObject& addSlab(SceneObject& parent, std::string name, Vec3 top, Vec3 bottom, float width, float thickness,
                     Vec3 outward, const Material& material) {
  const Vec3 along = bottom - top;
  const Vec3 d = glm::normalize(along);
  Vec3 n{0, -d.z, d.y};
  if (glm::dot(n, outward) < 0) n = -n;
  SceneObject& o = parent.createChild(std::move(name));
  o.setLocalPosition((top + bottom) * 0.5f - n * (thickness * 0.5f));
  o.setLocalRotation(platform::lookRotation(d, n));
  o.add<MeshRenderer>().bevelBox({width, thickness, glm::length(along)}).withMaterial(material);
  return o;
}

// What sets each vehicle's silhouette apart, beyond its tuned dimensions.
struct Style {
  float sillAboveAxle;   // the lower body's bottom edge, above the wheels' centres
  float windscreenRake;  // how far the windscreen's top sits behind its foot
  float rearRake;        // the same for the rear window (0: upright)
  float flareOut;        // how far the wheel arches reach beyond the tyres
  float flareDepth;      // their thickness
};

Style styleOf(Shape shape) {
  switch (shape) {
    case Shape::Scout:
      return {0.14f, 0.16f, 0.0f, 0.05f, 0.09f};
    case Shape::Ranger:
      return {0.08f, 0.32f, 0.0f, 0.03f, 0.07f};
    case Shape::Patrol:
      return {0.06f, 0.38f, 0.12f, 0.03f, 0.07f};
    case Shape::Hauler:
      return {0.02f, 0.12f, 0.0f, 0.04f, 0.1f};
    case Shape::Rally:
      return {-0.04f, 0.6f, 0.55f, 0.09f, 0.08f};
  }
  return {};
}

struct Palette {
  Material paint, trim, glass, dark, chrome, lens, redLens, accent, wood;
};

// The lower body with a well over each wheel, the arches around the wells,
// sills and bumpers.
void addLowerBody(SceneObject& looks, const VehicleTuning& t, const Layout& at, const Style& s, const Palette& p) {
  const float r = t.wheel.radius;
  const float wheelY = -restingGroundOffset(t) + r;
  const float gap = 0.06f;
  const float wellTop = std::min(wheelY + r + gap, t.chassisSize.y - 0.1f);
  const float low = std::min(wheelY + s.sillAboveAxle, wellTop - 0.08f);
  const float L = at.halfLength, W = t.chassisSize.x, H = t.chassisSize.y;
  const float front = t.wheelbase * 0.5f, rear = -t.wheelbase * 0.5f, well = r + gap;
  // Above the wells: the full length.
  addPanel(looks, "Chassis", {0, (wellTop + H) * 0.5f, 0}, {W, H - wellTop, 2 * L}, p.paint);
  // Between and beyond the wells: down to the sills.
  const struct {
    const char* name;
    float from, to;
  } spans[] = {{"Nose", front + well, L}, {"Sill", rear + well, front - well}, {"Tail", -L, rear - well}};
  for (const auto& span : spans) {
    if (span.to - span.from < 0.06f) continue;
    addPanel(looks, span.name, {0, (low + wellTop) * 0.5f + 0.02f, (span.from + span.to) * 0.5f},
             {W, wellTop - low + 0.04f, span.to - span.from}, p.paint);
  }
  // The arches: a crown over each tyre and a raked piece before and after it.
  const float outer = std::max(W * 0.5f + 0.03f, t.track * 0.5f + t.wheelWidth * 0.5f + s.flareOut);
  const float inner = W * 0.5f - 0.08f;
  const float flareX = (outer + inner) * 0.5f, flareW = outer - inner;
  const float crownY = wellTop + s.flareDepth * 0.5f - 0.02f;
  for (float axle : {front, rear}) {
    for (float side : {-1.0f, 1.0f}) {
      const std::string at_ = std::string(axle > 0 ? "Front" : "Rear") + (side < 0 ? "Left" : "Right");
      const float half = well * 0.62f;
      addPanel(looks, "Arch" + at_, {side * flareX, crownY, axle}, {flareW, s.flareDepth, 2 * half}, p.trim);
      for (float dir : {-1.0f, 1.0f}) {
        const Vec3 top{side * flareX, crownY, axle + dir * half};
        const Vec3 foot{side * flareX, std::max(low, wheelY - 0.02f), axle + dir * (well + 0.04f)};
        addSlab(looks, "Arch" + at_ + (dir > 0 ? "Fore" : "Aft"), top, foot, flareW, s.flareDepth, {0, 0, dir}, p.trim);
      }
    }
  }
  // Sills under the doors, in the trim colour.
  if (front - rear - 2 * well > 0.2f) {
    for (float side : {-1.0f, 1.0f})
      addPanel(looks, side < 0 ? "SillLeft" : "SillRight", {side * (W * 0.5f + 0.01f), low + 0.06f, 0},
               {0.08f, 0.12f, front - rear - 2 * well}, p.trim);
  }
  // Bumpers where the old ones were, wrapping round the corners.
  const Vec3 bumper{W * 1.02f, 0.22f, 0.16f};
  SceneObject& fb = addPanel(looks, "FrontBumper", {0, 0.12f, L + 0.08f}, bumper, p.trim);
  SceneObject& rb = addPanel(looks, "RearBumper", {0, 0.12f, -L - 0.08f}, bumper, p.trim);
  for (SceneObject* b : {&fb, &rb}) {
    const float dir = b == &fb ? -1.0f : 1.0f;
    for (float side : {-1.0f, 1.0f})
      addPanel(*b, side < 0 ? "CornerLeft" : "CornerRight", {side * (W * 0.5f - 0.02f), 0, dir * 0.12f},
               {0.12f, 0.2f, 0.3f}, p.trim);
  }
}

// The cabin: a roof box with a raked windscreen and rear window, glass on
// every side, pillars and mirrors.
void addCabin(SceneObject& looks, const VehicleTuning& t, const Layout& at, const Style& s, const Palette& p) {
  const Vec3 c = at.cabinAt;
  const float H = t.chassisSize.y, top = H + t.cabinSize.y, w = t.cabinSize.x;
  const float zf = c.z + t.cabinSize.z * 0.5f, zb = c.z - t.cabinSize.z * 0.5f;
  const float roofFront = zf - s.windscreenRake, roofBack = zb + s.rearRake;
  addPanel(looks, "Cabin", {0, c.y, (roofFront + roofBack) * 0.5f}, {w, t.cabinSize.y, roofFront - roofBack}, p.paint);
  const float slab = 0.45f;
  SceneObject* screenFace = nullptr;
  if (s.windscreenRake > 0.02f)
    screenFace = &addSlab(looks, "Screen", {0, top, roofFront}, {0, H, zf}, w, slab, {0, 0, 1}, p.paint);
  SceneObject* rearFace = nullptr;
  if (s.rearRake > 0.02f)
    rearFace = &addSlab(looks, "Hatch", {0, top, roofBack}, {0, H, zb}, w, slab, {0, 0, -1}, p.paint);
  // Glass: on the raked faces, or on the upright ones.
  const float glassH = t.cabinSize.y - 0.16f;
  if (screenFace) {
    const float len = glm::length(Vec3(0, t.cabinSize.y, s.windscreenRake));
    addPanel(*screenFace, "Windscreen", {0, slab * 0.5f + 0.005f, 0.02f}, {w * 0.86f, 0.02f, len * 0.78f}, p.glass);
  } else {
    addPanel(looks, "Windscreen", {0, c.y + 0.03f, zf + 0.01f}, {w * 0.86f, glassH, 0.03f}, p.glass);
  }
  if (rearFace) {
    const float len = glm::length(Vec3(0, t.cabinSize.y, s.rearRake));
    addPanel(*rearFace, "RearWindow", {0, slab * 0.5f + 0.005f, 0.02f}, {w * 0.8f, 0.02f, len * 0.7f}, p.glass);
  } else {
    addPanel(looks, "RearWindow", {0, c.y + 0.03f, zb - 0.01f}, {w * 0.8f, glassH * 0.85f, 0.03f}, p.glass);
  }
  // Side windows split by a pillar.
  const float sideFrom = zb + s.rearRake * 0.6f + 0.1f, sideTo = zf - s.windscreenRake * 0.6f - 0.1f;
  const float mid = (sideFrom + sideTo) * 0.5f, len = sideTo - sideFrom;
  for (float side : {-1.0f, 1.0f}) {
    const float x = side * (w * 0.5f + 0.006f);
    addPanel(looks, side < 0 ? "SideWindowLeft" : "SideWindowRight", {x, c.y + 0.04f, mid}, {0.02f, glassH * 0.8f, len},
             p.glass);
    addPanel(looks, side < 0 ? "PillarLeft" : "PillarRight", {x * 1.004f, c.y + 0.04f, mid + len * 0.1f},
             {0.025f, glassH * 0.82f, 0.08f}, p.paint);
    addPanel(looks, side < 0 ? "MirrorLeft" : "MirrorRight", {side * (w * 0.5f + 0.1f), H + 0.12f, zf - 0.05f},
             {0.16f, 0.12f, 0.08f}, p.trim);
  }
}

// The lamps' housings, seen by day; the lamps themselves (addLights) glow in
// front of them when switched on.
void addLampHousings(SceneObject& looks, const VehicleTuning& t, const Layout& at, const Palette& p) {
  const float lampY = at.chassisY + 0.1f;
  const float front = at.halfLength + 0.005f;
  const float side = t.chassisSize.x * 0.5f - 0.25f;
  for (float x : {-side, side}) {
    addPanel(looks, x < 0 ? "HeadlampLeft" : "HeadlampRight", {x, lampY, front}, {0.38f, 0.2f, 0.04f}, p.lens);
    addPanel(looks, x < 0 ? "TaillampLeft" : "TaillampRight", {x * 1.05f, lampY + 0.06f, -front}, {0.36f, 0.26f, 0.04f},
             p.redLens);
  }
  // The grille between the headlamps.
  const float grilleW = std::max(0.3f, 2 * side - 0.5f);
  addPanel(looks, "Grille", {0, lampY - 0.02f, front}, {grilleW, 0.24f, 0.03f}, p.dark);
  for (int i = 0; i < 3; ++i)
    addPanel(looks, "GrilleBar[" + std::to_string(i) + "]",
             {0, lampY - 0.1f + 0.08f * static_cast<float>(i), front + 0.012f}, {grilleW * 0.92f, 0.025f, 0.02f},
             p.chrome);
}

// The roof lamps' bar: the extra lamps (addLights) sit on it.
void addRoofLampBar(SceneObject& looks, const VehicleTuning& t, const Layout& at, const Style& s, const Palette& p) {
  const float roofZ = t.cabinOffsetZ + t.cabinSize.z * 0.5f - 0.15f;
  const float reach = 0.22f + std::max(0.0f, s.windscreenRake - 0.1f);
  SceneObject& bar =
      addPanel(looks, "RoofLampBar", {0, at.roofY - 0.08f, roofZ - reach * 0.5f + 0.08f}, {1.3f, 0.06f, reach}, p.trim);
  for (int i = 0; i < 4; ++i)
    addPanel(bar, "Housing[" + std::to_string(i) + "]",
             {(static_cast<float>(i) - 1.5f) * 0.3f, 0.08f, reach * 0.5f - 0.08f}, {0.2f, 0.14f, 0.1f}, p.lens);
}

// Each vehicle's own parts.
void addExtras(SceneObject& looks, Shape shape, const VehicleTuning& t, const Layout& at, const Palette& p) {
  const float L = at.halfLength, W = t.chassisSize.x, H = t.chassisSize.y;
  const float cabinBack = t.cabinOffsetZ - t.cabinSize.z * 0.5f;
  const float top = H + t.cabinSize.y;
  switch (shape) {
    case Shape::Scout: {
      // A roof rack with rails, a spare wheel on the tail and a bull bar.
      SceneObject& rack = addPanel(looks, "RoofRack", at.cabinAt + Vec3(0, t.cabinSize.y * 0.5f + 0.05f, -0.1f),
                                   {t.cabinSize.x * 0.85f, 0.05f, t.cabinSize.z * 0.6f}, p.trim);
      for (float side : {-1.0f, 1.0f})
        addPanel(rack, side < 0 ? "RailLeft" : "RailRight", {side * t.cabinSize.x * 0.42f, 0.07f, 0},
                 {0.05f, 0.1f, t.cabinSize.z * 0.6f}, p.dark);
      SceneObject& spare = looks.createChild("SpareWheel");
      spare.setLocalPosition({0, H * 0.55f, -L - 0.12f - t.wheelWidth * 0.5f});
      spare.setLocalEulerAngles({0, 90, 0});
      spare.add<MeshRenderer>()
          .wheel(t.wheel.radius * 0.85f, t.wheelWidth * 0.9f)
          .withMaterial(Material::colored({1, 1, 1, 1}));
      for (float side : {-1.0f, 1.0f})
        addPanel(looks, side < 0 ? "BullBarLeft" : "BullBarRight", {side * 0.35f, 0.4f, L + 0.2f}, {0.07f, 0.5f, 0.07f},
                 p.dark);
      addPanel(looks, "BullBarTop", {0, 0.62f, L + 0.2f}, {0.82f, 0.07f, 0.07f}, p.dark);
      break;
    }
    case Shape::Ranger: {
      // An open load bed behind the cab: floor, walls, tailgate, a roll bar.
      const float wallH = 0.36f, wall = 0.07f, from = -L, to = cabinBack - 0.06f;
      const float bedZ = (from + to) * 0.5f, bedL = to - from;
      addPanel(looks, "BedFloor", {0, H + 0.02f, bedZ}, {W - 2 * wall, 0.03f, bedL}, p.dark);
      for (float side : {-1.0f, 1.0f})
        addPanel(looks, side < 0 ? "BedSideLeft" : "BedSideRight",
                 {side * (W * 0.5f - wall * 0.5f), H + wallH * 0.5f, bedZ}, {wall, wallH, bedL}, p.paint);
      addPanel(looks, "Tailgate", {0, H + wallH * 0.5f, from + wall * 0.5f}, {W, wallH, wall}, p.paint);
      addPanel(looks, "Bulkhead", {0, H + wallH * 0.5f, to - wall * 0.5f}, {W, wallH, wall}, p.paint);
      const float barZ = to - 0.25f;
      for (float side : {-1.0f, 1.0f})
        addPanel(looks, side < 0 ? "RollBarLeft" : "RollBarRight", {side * (W * 0.5f - 0.1f), H + 0.45f, barZ},
                 {0.07f, 0.9f, 0.07f}, p.chrome);
      addPanel(looks, "RollBarTop", {0, H + 0.88f, barZ}, {W - 0.13f, 0.07f, 0.07f}, p.chrome);
      addPanel(looks, "Bonnet", {0, H + 0.02f, (t.cabinOffsetZ + t.cabinSize.z * 0.5f + L) * 0.5f},
               {W * 0.55f, 0.05f, L - t.cabinOffsetZ - t.cabinSize.z * 0.5f - 0.2f}, p.paint);
      break;
    }
    case Shape::Patrol: {
      // A stripe along each side, a push bar and the markings' dark doors.
      for (float side : {-1.0f, 1.0f}) {
        addPanel(looks, side < 0 ? "StripeLeft" : "StripeRight", {side * (W * 0.5f + 0.008f), H * 0.62f, 0},
                 {0.02f, 0.14f, 2 * L - 0.3f}, p.accent);
        addPanel(looks, side < 0 ? "DoorPanelLeft" : "DoorPanelRight",
                 {side * (W * 0.5f + 0.005f), H * 0.3f, t.cabinOffsetZ}, {0.02f, H * 0.32f, t.cabinSize.z * 0.85f},
                 p.trim);
      }
      addPanel(looks, "PushBar", {0, 0.42f, L + 0.22f}, {W * 0.62f, 0.5f, 0.08f}, p.dark);
      addPanel(looks, "Bonnet", {0, H + 0.01f, (t.cabinOffsetZ + t.cabinSize.z * 0.5f + L) * 0.5f},
               {W * 0.96f, 0.03f, L - t.cabinOffsetZ - t.cabinSize.z * 0.5f}, p.trim);
      break;
    }
    case Shape::Hauler: {
      // A flat load bed with stake sides and a cargo, a guard behind the
      // cab and an exhaust stack.
      const float from = -L + 0.05f, to = cabinBack - 0.12f;
      const float bedZ = (from + to) * 0.5f, bedL = to - from;
      addPanel(looks, "LoadBed", {0, H + 0.05f, bedZ}, {W + 0.08f, 0.1f, bedL}, p.wood);
      const float rail = H + 0.5f;
      for (float side : {-1.0f, 1.0f}) {
        const float x = side * (W * 0.5f);
        for (int i = 0; i < 4; ++i)
          addPanel(looks, std::string(side < 0 ? "StakeLeft[" : "StakeRight[") + std::to_string(i) + "]",
                   {x, H + 0.3f, from + 0.1f + (bedL - 0.2f) * static_cast<float>(i) / 3.0f}, {0.07f, 0.5f, 0.07f},
                   p.dark);
        addPanel(looks, side < 0 ? "RailLeft" : "RailRight", {x, rail, bedZ}, {0.06f, 0.08f, bedL}, p.dark);
      }
      addPanel(looks, "Headboard", {0, H + 0.55f, to + 0.03f}, {W, 1.0f, 0.08f}, p.dark);
      addPanel(looks, "Crate[0]", {-0.45f, H + 0.45f, bedZ + 0.5f}, {0.85f, 0.7f, 0.85f}, p.wood);
      addPanel(looks, "Crate[1]", {0.42f, H + 0.38f, bedZ - 0.35f}, {0.8f, 0.56f, 1.0f}, p.wood);
      addPanel(looks, "Tarp", {0.2f, H + 0.3f, bedZ + 0.75f}, {0.75f, 0.4f, 0.7f}, p.accent);
      SceneObject& stack = looks.createChild("ExhaustStack");
      stack.setLocalPosition({W * 0.5f - 0.12f, top - 0.05f, cabinBack - 0.08f});
      stack.add<MeshRenderer>().cylinder(0.07f, 1.3f).withMaterial(p.chrome);
      addPanel(looks, "Visor", {0, top - 0.02f, t.cabinOffsetZ + t.cabinSize.z * 0.5f - 0.02f},
               {t.cabinSize.x * 0.95f, 0.05f, 0.3f}, p.trim);
      break;
    }
    case Shape::Rally: {
      // A wing on the tail, a scoop on the roof, stripes over the length and
      // a number roundel on each door.
      const float wingZ = -L + 0.25f, wingY = H + 0.32f;
      for (float side : {-1.0f, 1.0f})
        addPanel(looks, side < 0 ? "WingPostLeft" : "WingPostRight", {side * 0.55f, H + 0.16f, wingZ},
                 {0.06f, 0.32f, 0.14f}, p.dark);
      addPanel(looks, "Wing", {0, wingY, wingZ - 0.05f}, {W * 0.98f, 0.05f, 0.38f}, p.dark);
      for (float side : {-1.0f, 1.0f})
        addPanel(looks, side < 0 ? "WingPlateLeft" : "WingPlateRight", {side * W * 0.49f, wingY, wingZ - 0.05f},
                 {0.03f, 0.2f, 0.42f}, p.dark);
      addPanel(looks, "RoofScoop", {0, top + 0.05f, t.cabinOffsetZ + 0.1f}, {0.4f, 0.1f, 0.5f}, p.dark);
      for (float x : {-0.18f, 0.18f}) {
        addPanel(looks, x < 0 ? "StripeLeft" : "StripeRight", {x, H + 0.012f, (L + t.cabinOffsetZ) * 0.5f + 0.4f},
                 {0.14f, 0.02f, L - t.cabinOffsetZ - 0.9f}, p.accent);
        addPanel(looks, x < 0 ? "RoofStripeLeft" : "RoofStripeRight", {x, top + 0.003f, t.cabinOffsetZ - 0.02f},
                 {0.14f, 0.02f, t.cabinSize.z - 1.15f}, p.accent);
      }
      for (float side : {-1.0f, 1.0f}) {
        SceneObject& roundel = looks.createChild(side < 0 ? "RoundelLeft" : "RoundelRight");
        roundel.setLocalPosition({side * (W * 0.5f + 0.01f), H * 0.55f, t.cabinOffsetZ});
        roundel.setLocalEulerAngles({0, 0, 90});
        roundel.add<MeshRenderer>().cylinder(0.2f, 0.02f).withMaterial(p.accent);
        addPanel(roundel, "Number", {0, side * 0.012f, 0}, {0.16f, 0.01f, 0.05f}, p.dark);
      }
      addPanel(looks, "Splitter", {0, 0.02f, L + 0.1f}, {W * 1.04f, 0.04f, 0.22f}, p.dark);
      break;
    }
  }
}

void addLooks(SceneObject& root, int index, const VehicleTuning& t, const Layout& at, const Paints& paints) {
  const Shape shape = shapeOf(index);
  const Style style = styleOf(shape);
  const bool darkTrim = t.trim.r + t.trim.g + t.trim.b < 0.6f;
  Palette p{paints.paint,
            paints.trim,
            Material::colored({0.16f, 0.22f, 0.3f, 1}),
            Material::colored({0.06f, 0.06f, 0.07f, 1}),
            Material::colored({0.78f, 0.8f, 0.82f, 1}),
            Material::colored({0.85f, 0.86f, 0.8f, 1}),
            Material::colored({0.55f, 0.06f, 0.05f, 1}),
            Material::colored(shape == Shape::Hauler   ? glm::vec4(0.55f, 0.42f, 0.25f, 1)
                              : shape == Shape::Patrol ? glm::vec4(0.1f, 0.25f, 0.75f, 1)
                                                       : glm::vec4(0.96f, 0.96f, 0.94f, 1)),
            Material::colored({0.58f, 0.4f, 0.22f, 1})};
  if (!darkTrim) p.trim = p.dark;
  SceneObject& looks = root.createChild("Body");
  addLowerBody(looks, t, at, style, p);
  addCabin(looks, t, at, style, p);
  addLampHousings(looks, t, at, p);
  addRoofLampBar(looks, t, at, style, p);
  addExtras(looks, shape, t, at, p);
}

// The four corners, in the controller's order: front left, front right,
// rear left, rear right.
struct Wheels {
  // The three arrays share one corner index and addController reads them by number, so reordering
  // the corner table would connect the wrong wheels. The pointers are borrowed from objects under
  // the vehicle's root.
  platform::WheelCollider* colliders[4] = {};
  SceneObject* meshes[4] = {};
  platform::ParticleSystem* dust[4] = {};
};

// The four corners, named and placed (x across, z along) in the controller's order.
struct Corner {
  const char* name;
  float x, z;
};
constexpr Corner kCorners[4] = {{"frontLeft", -1, 1}, {"frontRight", 1, 1}, {"rearLeft", -1, -1}, {"rearRight", 1, -1}};

// The wheel mesh of corner i, resting on the ground below its mount.
SceneObject& addWheelMesh(SceneObject& root, const VehicleTuning& t, int i) {
  const Corner& c = kCorners[i];
  SceneObject& mesh = root.createChild(kWheelMeshNames[i]);
  mesh.setLocalPosition({c.x * t.track * 0.5f, -restingGroundOffset(t) + t.wheel.radius, c.z * t.wheelbase * 0.5f});
  mesh.add<MeshRenderer>().wheel(t.wheel.radius, t.wheelWidth).withMaterial(Material::colored({1, 1, 1, 1}));
  return mesh;
}

// Per corner: the wheel collider on its mount object, the mesh the controller
// poses from it, and the dust at the tyre's contact.
Wheels addWheels(SceneObject& root, const VehicleTuning& t) {
  Wheels wheels;
  const float groundY = -restingGroundOffset(t);
  for (int i = 0; i < 4; ++i) {
    const Corner& c = kCorners[i];
    const Vec3 mount{c.x * t.track * 0.5f, t.mountHeight, c.z * t.wheelbase * 0.5f};
    SceneObject& w = root.createChild(std::string(c.name) + "Wheel");
    w.setLocalPosition(mount);
    wheels.colliders[i] = &w.add<platform::WheelCollider>(t.wheel);

    SceneObject& mesh = addWheelMesh(root, t, i);

    wheels.dust[i] = &addDust(root, std::string(c.name) + "DustParticleSystem", {mount.x, groundY + 0.05f, mount.z});
    wheels.meshes[i] = &mesh;
  }
  return wheels;
}

struct EngineSounds {
  platform::AudioSource* loop = nullptr;
  platform::AudioSource* start = nullptr;
};

EngineSounds addEngineSounds(SceneObject& root, const SoundBank& sounds) {
  auto& loop = root.createChild("engineAudioSource").add<platform::AudioSource>();
  loop.clip = sounds.engineLoop;
  loop.loop = true;
  // Half pitch turns the clip's 55 Hz note into 27.5 Hz until the controller changes it.
  loop.pitch = 0.5f;
  loop.volume = 0.7f;
  // A source of its own lets the starter sound overlap the loop, each with its own volume.
  auto& start = root.createChild("engineStartAudioSource").add<platform::AudioSource>();
  start.clip = sounds.engineStart;
  start.volume = 0.8f;
  return {&loop, &start};
}

// One lamp of a table: the list of the behaviour it joins (its name is the
// list's name and its index there), where it sits, its size and colour, and
// the range of its spot light (0: a glowing box only).
struct LampRow {
  // Points into the behaviour's own list, so addLamps fills the behaviour directly; the rows are
  // needed just for that call.
  std::vector<SceneObject*>* list;
  const char* listName;
  Vec3 position;
  Vec3 size;
  Vec3 color;
  float spotRange = 0;
};

void addLamps(SceneObject& parent, const std::vector<LampRow>& rows) {
  for (const LampRow& row : rows) {
    // The size before the push is the index the lamp is about to get, so the third signal row
    // becomes "signalElements[2]".
    const std::string name = std::string(row.listName) + "[" + std::to_string(row.list->size()) + "]";
    row.list->push_back(&addLamp(parent, name, row.position, row.size, row.color, row.spotRange));
  }
}

// Head, signal, extra, reverse and brake lamps, switched by the light behaviour.
void addLights(SceneObject& root, const VehicleTuning& t, const Layout& at) {
  const float lampY = at.chassisY + 0.1f;
  // Half the 4 cm depth of these lamps, so their backs touch the chassis face.
  const float front = at.halfLength + 0.02f;
  // The signals sit 0.2 further out and are 0.1 wide, so their outer edge falls exactly on the
  // chassis side: for the Scout 0.65 + 0.2 + 0.05 = 0.9.
  const float side = t.chassisSize.x * 0.5f - 0.25f;
  // Set back 0.15 m from the cabin's front edge, the extra lamps stand ahead of the roof rack. On
  // a 1.7 m cabin they are 0.70 m from its centre and the rack ends at 0.595 m.
  const float roofZ = t.cabinOffsetZ + t.cabinSize.z * 0.5f - 0.15f;
  SceneObject& lamps = root.createChild("Lights");
  auto& control = root.add<JSVehicleLightControl>();
  auto* head = &control.headlightElements;
  auto* signal = &control.signalElements;
  auto* extra = &control.extraLightsElements;
  auto* reverse = &control.reverseLightsElements;
  auto* brake = &control.brakeLightsElements;
  const Vec3 headSize{0.34f, 0.16f, 0.04f}, signalSize{0.1f, 0.1f, 0.04f}, extraSize{0.18f, 0.12f, 0.08f};
  const Vec3 reverseSize{0.16f, 0.1f, 0.04f}, brakeSize{0.3f, 0.1f, 0.04f};
  const Vec3 white{1, 0.97f, 0.85f}, amber{1.0f, 0.6f, 0.1f}, extraWhite{1, 1, 0.9f}, red{1, 0.08f, 0.05f};
  const char* const kHead = "headlightElements";
  const char* const kSignal = "signalElements";
  const char* const kExtra = "extraLightsElements";
  const char* const kReverse = "reverseLightsElements";
  const char* const kBrake = "brakeLightsElements";
  // Row order within a list fixes each lamp's index and name. Signals run front left, front right,
  // rear left, rear right, so even indices are on the left. Rows without a last number get range 0
  // and carry no light source.
  addLamps(lamps, {
                      {head, kHead, {-side, lampY, front}, headSize, white, 30},
                      {head, kHead, {side, lampY, front}, headSize, white, 30},
                      {signal, kSignal, {-side - 0.2f, lampY, front}, signalSize, amber},
                      {signal, kSignal, {side + 0.2f, lampY, front}, signalSize, amber},
                      {signal, kSignal, {-side - 0.2f, lampY, -front}, signalSize, amber},
                      {signal, kSignal, {side + 0.2f, lampY, -front}, signalSize, amber},
                      {extra, kExtra, {-1.5f * 0.3f, at.roofY, roofZ}, extraSize, extraWhite},
                      {extra, kExtra, {-0.5f * 0.3f, at.roofY, roofZ}, extraSize, extraWhite, 40},
                      {extra, kExtra, {0.5f * 0.3f, at.roofY, roofZ}, extraSize, extraWhite, 40},
                      {extra, kExtra, {1.5f * 0.3f, at.roofY, roofZ}, extraSize, extraWhite},
                      {reverse, kReverse, {-side + 0.15f, lampY, -front}, reverseSize, {1, 1, 1}},
                      {reverse, kReverse, {side - 0.15f, lampY, -front}, reverseSize, {1, 1, 1}},
                      {brake, kBrake, {-side - 0.05f, lampY + 0.12f, -front}, brakeSize, red},
                      {brake, kBrake, {side + 0.05f, lampY + 0.12f, -front}, brakeSize, red},
                  });
}

// A light bar on the roof with two red and two blue lamps, and the siren's sound.
void addSiren(SceneObject& root, const VehicleTuning& t, const Layout& at, const Paints& paints,
              const SoundBank& sounds) {
  auto& siren = root.add<JSPoliceSiren>();
  SceneObject& bar = root.createChild("SirenBar");
  bar.setLocalPosition({0, at.roofY + 0.05f, t.cabinOffsetZ});
  addBox(bar, "Base", {0, 0, 0}, {1.3f, 0.08f, 0.3f}, paints.trim);
  auto* red = &siren.redLights;
  auto* blue = &siren.blueLights;
  // Blue is 2 cm narrower to leave gaps: a blue lamp spans 0.01 to 0.29 from the middle and the
  // red beside it 0.30 to 0.60.
  const Vec3 redSize{0.3f, 0.12f, 0.22f}, blueSize{0.28f, 0.12f, 0.22f};
  const Vec3 redColor{1, 0.1f, 0.08f}, blueColor{0.15f, 0.3f, 1};
  // Rows of both colours can be mixed because each list counts for itself: index 0 is the left
  // lamp and index 1 the right one in both.
  addLamps(bar, {
                    {red, "redLights", {-0.45f, 0.09f, 0}, redSize, redColor},
                    {blue, "blueLights", {-0.15f, 0.09f, 0}, blueSize, blueColor},
                    {red, "redLights", {0.45f, 0.09f, 0}, redSize, redColor},
                    {blue, "blueLights", {0.15f, 0.09f, 0}, blueSize, blueColor},
                });
  auto& sound = bar.add<platform::AudioSource>();
  sound.clip = sounds.siren;
  sound.loop = true;
  sound.volume = 0.6f;
  siren.sirenSound = &sound;
}

// The driver's door, hinged at its front edge on the left (-x) side: swung by
// a key, or tapped (its own collider confirms the tap, an animator swings it).
void addDoor(SceneObject& root, const VehicleTuning& t, const Layout& at, const Paints& paints,
             const SoundBank& sounds) {
  // Follows the cabin but stops at 1.1 m: the Ranger's 1.6 m cabin gives 0.96 m, while the Rally's
  // 1.9 m would give 1.14 m and is cut.
  const float doorLength = std::min(1.1f, t.cabinSize.z * 0.6f);
  const float doorHeight = t.chassisSize.y + 0.4f;
  SceneObject& hinge = root.createChild("DriverDoor");
  hinge.setLocalPosition(
      {-t.chassisSize.x * 0.5f - 0.03f, at.chassisY + 0.35f, t.cabinOffsetZ + t.cabinSize.z * 0.45f});
  // The panel reaches backwards from the hinge object's origin, so turning that object swings the
  // door about its front edge. Centring the panel on the origin would spin it about its middle.
  addBox(hinge, "Panel", {0, 0, -doorLength * 0.5f}, {0.06f, doorHeight, doorLength}, paints.paint);
  auto& openSound = hinge.createChild("openSound").add<platform::AudioSource>();
  openSound.clip = sounds.doorOpen;
  auto& closeSound = hinge.createChild("closeSound").add<platform::AudioSource>();
  closeSound.clip = sounds.doorClose;
  if (t.doors == DoorKind::KeySwing) {
    auto& door = hinge.add<JSDoorMechanic>();
    door.angle = 70;  // the free edge swings out to the left
    door.speed = 1.5f;
    door.toggleKey = platform::Key::O;
    door.openSound = &openSound;
    door.closeSound = &closeSound;
    // A key-swung door ends here, without collider or animator; what follows is for the tapped
    // kind.
    return;
  }
  // Same centre, height and length as the panel but 0.1 thick instead of 0.06, so the tap target
  // encloses what is drawn.
  hinge.add<platform::BoxCollider>(Vec3(0.1f, doorHeight, doorLength)).setCenter({0, 0, -doorLength * 0.5f});
  auto& animator = hinge.add<platform::Animator>();
  // From the identity rotation, closed, to 70 degrees about the vertical axis. The free edge of a
  // 1.1 m door moves from z = -1.1 to about x = -1.03, z = -0.38, outwards on the left.
  animator.addRotation("IsOpen", platform::Quat(1, 0, 0, 0), platform::quatFromEuler({0, 70, 0}), 0.7f);
  auto& door = hinge.add<JSVehicleDoor>();
  door.doorAnimator = &animator;
  door.openSound = &openSound;
  door.closeSound = &closeSound;
}

// The controller: tuning, the wheels it drives and poses, the brakes, dust and sounds.
void addController(SceneObject& root, const VehicleTuning& t, const Wheels& wheels, SceneObject& centerOfMass,
                   const EngineSounds& engine) {
  auto& c = root.add<JsVehicleController>();
  c.motorForce = t.motorForce;
  c.maxSteerAngle = t.maxSteerAngle;
  c.frontLeftWheel = wheels.colliders[0];
  c.frontRightWheel = wheels.colliders[1];
  c.rearLeftWheel = wheels.colliders[2];
  c.rearRightWheel = wheels.colliders[3];
  c.frontLeftWheelTransform = wheels.meshes[0];
  c.frontRightWheelTransform = wheels.meshes[1];
  c.rearLeftWheelTransform = wheels.meshes[2];
  c.rearRightWheelTransform = wheels.meshes[3];
  // Passed as an object rather than a vector; being a child of the root, its local position is the
  // tuning's centre of mass in vehicle coordinates.
  c.centerOfMassObject = &centerOfMass;
  const auto& all = wheels.colliders;
  // The first pair of braces holds a range, not two elements: all and all + 4 point to pointers
  // and can't convert to a wheel, so the iterator constructor copies four wheels. The second lists
  // two elements, the rear wheels.
  c.wheelCollidersBrake = t.brakeAllWheels ? std::vector<platform::WheelCollider*>{all, all + 4}
                                           : std::vector<platform::WheelCollider*>{all[2], all[3]};
  c.brakeForce = t.brakeForce;
  c.gearRatios = t.gearRatios;
  c.shiftThreshold = t.shiftThreshold;
  c.enable4x4 = t.enable4x4;
  c.frontLeftDustParticleSystem = wheels.dust[0];
  c.frontRightDustParticleSystem = wheels.dust[1];
  c.rearLeftDustParticleSystem = wheels.dust[2];
  c.rearRightDustParticleSystem = wheels.dust[3];
  c.engineAudioSource = engine.loop;
  c.engineStartAudioSource = engine.start;
}

// The vehicle's blob shadow: three flat discs, each wider and fainter, so
// that together they fade out towards the edge. A root of its own, so that it
// lies on the ground rather than tilting with the body.
void addShadow(platform::Scene& scene, SceneObject& vehicle, int index, const VehicleTuning& t) {
  SceneObject& blob = scene.create("Shadow[" + std::to_string(index) + "]");
  // Hidden separately, because the blob isn't under the vehicle's root and the root's inactive
  // state doesn't cover it.
  blob.setActive(false);
  auto& shadow = vehicle.add<BlobShadow>();
  shadow.blob = &blob;
  const float halfLength = 0.5f * t.chassisSize.z;
  const float widthRatio = t.chassisSize.x / t.chassisSize.z;
  const float scales[] = {0.8f, 1.0f, 1.2f};
  // The discs overlap, so their darkness adds up towards the middle: with ordinary blending about
  // 0.41 where all three lie, 0.24 under the outer two and 0.10 at the rim.
  const float alphas[] = {0.22f, 0.16f, 0.10f};
  for (int i = 0; i < 3; ++i) {
    SceneObject& disc = blob.createChild("Disc[" + std::to_string(i) + "]");
    // The discs are round with a radius based on the half length; scaling x squeezes them to the
    // body's width plus 15 percent. The Scout's middle disc is 1.9 m long and 1.035 m wide from
    // the centre.
    disc.setLocalScale({widthRatio * 1.15f, 1, 1});
    Material dark = Material::colored({0.02f, 0.02f, 0.02f, alphas[i]});
    // Unlit, so that sun and lamps don't brighten the shadow.
    dark.lit = false;
    shadow.discs.push_back(&disc.add<MeshRenderer>().cylinder(halfLength * scales[i], 0.004f).withMaterial(dark));
    // Pushed together with the disc, so discs[i] and alphas[i] describe the same one.
    shadow.alphas.push_back(alphas[i]);
  }
}

}  // namespace

SceneObject& buildVehicle(platform::Scene& scene, int index, const VehicleTuning& t, const SoundBank& sounds) {
  SceneObject& root = scene.create("Truck[" + std::to_string(index) + "]");
  root.setActive(false);
  const Layout at = layoutOf(t);
  const Paints paints{Material::colored(t.paint), Material::colored(t.trim)};

  addBody(root, t, at);
  addLooks(root, index, t, at, paints);
  SceneObject& centerOfMass = root.createChild("centerOfMassObject");
  centerOfMass.setLocalPosition(t.centerOfMass);
  const Wheels wheels = addWheels(root, t);
  const EngineSounds engine = addEngineSounds(root, sounds);
  addLights(root, t, at);
  if (t.siren) addSiren(root, t, at, paints, sounds);
  if (t.doors != DoorKind::None) addDoor(root, t, at, paints, sounds);
  addController(root, t, wheels, centerOfMass, engine);
  addShadow(scene, root, index, t);
  return root;
}

namespace {

// Every mesh under `o` lets kGhostAlpha of its paint through and casts no glow.
void makeTranslucent(SceneObject& o) {
  if (auto* mesh = o.get<MeshRenderer>()) {
    mesh->material.color.a *= kGhostAlpha;
    mesh->material.emissive = false;
  }
  for (const auto& child : o.children()) makeTranslucent(*child);
}

}  // namespace

SceneObject& buildVehicleLook(platform::Scene& scene, const char* name, int index, const VehicleTuning& t) {
  SceneObject& root = scene.create(name);
  const Layout at = layoutOf(t);
  addLooks(root, index, t, at, Paints{Material::colored(t.paint), Material::colored(t.trim)});
  for (int i = 0; i < 4; ++i) addWheelMesh(root, t, i);
  makeTranslucent(root);
  return root;
}

}  // namespace content
