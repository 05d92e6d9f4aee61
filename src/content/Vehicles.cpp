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

Layout layoutOf(const VehicleTuning& t) {
  return {t.chassisSize.y * 0.5f,
          {0, t.chassisSize.y + t.cabinSize.y * 0.5f, t.cabinOffsetZ},
          t.chassisSize.z * 0.5f,
          t.chassisSize.y + t.cabinSize.y + 0.12f};
}

struct Paints {
  Material paint;
  Material trim;
};

// The rigid body: a chassis box and a cabin box make its compound shape.
void addBody(SceneObject& root, const VehicleTuning& t, const Layout& at) {
  auto& body = root.add<platform::RigidBody>(t.mass);
  body.setDamping(t.linearDrag, t.angularDrag);
  body.setContinuousCollision(true);
  root.add<platform::BoxCollider>(t.chassisSize).setCenter({0, at.chassisY, 0});
  SceneObject& cabinShape = root.createChild("CabinShape");
  cabinShape.setLocalPosition(at.cabinAt);
  cabinShape.add<platform::BoxCollider>(t.cabinSize);
  root.add<platform::InterpolatedMotion>();
}

// The drawn body: boxes with no collider of their own.
void addLooks(SceneObject& root, const VehicleTuning& t, const Layout& at, const Paints& paints) {
  const Material glass = Material::colored({0.25f, 0.35f, 0.45f, 1});
  const Vec3 cabin = at.cabinAt;
  SceneObject& looks = root.createChild("Body");
  addBox(looks, "Chassis", {0, at.chassisY, 0}, t.chassisSize, paints.paint);
  addBox(looks, "Cabin", cabin, t.cabinSize, paints.paint);
  addBox(looks, "Windscreen", cabin + Vec3(0, 0.05f, t.cabinSize.z * 0.5f + 0.01f),
         {t.cabinSize.x * 0.9f, t.cabinSize.y * 0.7f, 0.04f}, glass);
  addBox(looks, "RearWindow", cabin + Vec3(0, 0.05f, -t.cabinSize.z * 0.5f - 0.01f),
         {t.cabinSize.x * 0.9f, t.cabinSize.y * 0.6f, 0.04f}, glass);
  const Vec3 bumper{t.chassisSize.x * 1.02f, 0.22f, 0.16f};
  addBox(looks, "FrontBumper", {0, 0.12f, at.halfLength + 0.08f}, bumper, paints.trim);
  addBox(looks, "RearBumper", {0, 0.12f, -at.halfLength - 0.08f}, bumper, paints.trim);
  addBox(looks, "RoofRack", cabin + Vec3(0, t.cabinSize.y * 0.5f + 0.05f, 0),
         {t.cabinSize.x * 0.8f, 0.06f, t.cabinSize.z * 0.7f}, paints.trim);
}

// The four corners, in the controller's order: front left, front right,
// rear left, rear right.
struct Wheels {
  platform::WheelCollider* colliders[4] = {};
  SceneObject* meshes[4] = {};
  platform::ParticleSystem* dust[4] = {};
};

// Per corner: the wheel collider on its mount object, the mesh the controller
// poses from it, and the dust at the tyre's contact.
Wheels addWheels(SceneObject& root, const VehicleTuning& t) {
  struct Corner {
    const char* name;
    float x, z;
  };
  const Corner corners[4] = {{"frontLeft", -1, 1}, {"frontRight", 1, 1}, {"rearLeft", -1, -1}, {"rearRight", 1, -1}};
  Wheels wheels;
  const float groundY = -restingGroundOffset(t);
  for (int i = 0; i < 4; ++i) {
    const Vec3 mount{corners[i].x * t.track * 0.5f, t.mountHeight, corners[i].z * t.wheelbase * 0.5f};
    SceneObject& w = root.createChild(std::string(corners[i].name) + "Wheel");
    w.setLocalPosition(mount);
    wheels.colliders[i] = &w.add<platform::WheelCollider>(t.wheel);

    SceneObject& mesh = root.createChild(std::string(corners[i].name) + "WheelTransform");
    mesh.setLocalPosition({mount.x, groundY + t.wheel.radius, mount.z});
    mesh.add<MeshRenderer>().wheel(t.wheel.radius, t.wheelWidth).withMaterial(Material::colored({1, 1, 1, 1}));

    wheels.dust[i] =
        &addDust(root, std::string(corners[i].name) + "DustParticleSystem", {mount.x, groundY + 0.05f, mount.z});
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
  loop.pitch = 0.5f;
  loop.volume = 0.7f;
  auto& start = root.createChild("engineStartAudioSource").add<platform::AudioSource>();
  start.clip = sounds.engineStart;
  start.volume = 0.8f;
  return {&loop, &start};
}

// One lamp of a table: the list of the behaviour it joins (its name is the
// list's name and its index there), where it sits, its size and colour, and
// the range of its spot light (0: a glowing box only).
struct LampRow {
  std::vector<SceneObject*>* list;
  const char* listName;
  Vec3 position;
  Vec3 size;
  Vec3 color;
  float spotRange = 0;
};

void addLamps(SceneObject& parent, const std::vector<LampRow>& rows) {
  for (const LampRow& row : rows) {
    const std::string name = std::string(row.listName) + "[" + std::to_string(row.list->size()) + "]";
    row.list->push_back(&addLamp(parent, name, row.position, row.size, row.color, row.spotRange));
  }
}

// Head, signal, extra, reverse and brake lamps, switched by the light behaviour.
void addLights(SceneObject& root, const VehicleTuning& t, const Layout& at) {
  const float lampY = at.chassisY + 0.1f;
  const float front = at.halfLength + 0.02f;
  const float side = t.chassisSize.x * 0.5f - 0.25f;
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
  const Vec3 redSize{0.3f, 0.12f, 0.22f}, blueSize{0.28f, 0.12f, 0.22f};
  const Vec3 redColor{1, 0.1f, 0.08f}, blueColor{0.15f, 0.3f, 1};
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
  const float doorLength = std::min(1.1f, t.cabinSize.z * 0.6f);
  const float doorHeight = t.chassisSize.y + 0.4f;
  SceneObject& hinge = root.createChild("DriverDoor");
  hinge.setLocalPosition(
      {-t.chassisSize.x * 0.5f - 0.03f, at.chassisY + 0.35f, t.cabinOffsetZ + t.cabinSize.z * 0.45f});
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
    return;
  }
  hinge.add<platform::BoxCollider>(Vec3(0.1f, doorHeight, doorLength)).setCenter({0, 0, -doorLength * 0.5f});
  auto& animator = hinge.add<platform::Animator>();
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
  c.centerOfMassObject = &centerOfMass;
  const auto& all = wheels.colliders;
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
  blob.setActive(false);
  auto& shadow = vehicle.add<BlobShadow>();
  shadow.blob = &blob;
  const float halfLength = 0.5f * t.chassisSize.z;
  const float widthRatio = t.chassisSize.x / t.chassisSize.z;
  const float scales[] = {0.8f, 1.0f, 1.2f};
  const float alphas[] = {0.22f, 0.16f, 0.10f};
  for (int i = 0; i < 3; ++i) {
    SceneObject& disc = blob.createChild("Disc[" + std::to_string(i) + "]");
    disc.setLocalScale({widthRatio * 1.15f, 1, 1});
    Material dark = Material::colored({0.02f, 0.02f, 0.02f, alphas[i]});
    dark.lit = false;
    shadow.discs.push_back(&disc.add<MeshRenderer>().cylinder(halfLength * scales[i], 0.004f).withMaterial(dark));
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
  addLooks(root, t, at, paints);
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

}  // namespace content
