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

constexpr float kGravity = 9.81f;

platform::WheelSettings wheelOf(float radius, float mass, float travel, float frequency, float damping, float grip) {
  platform::WheelSettings w;
  w.radius = radius;
  w.mass = mass;
  w.suspensionDistance = travel;
  w.springFrequency = frequency;
  w.dampingRatio = damping;
  w.forwardFriction.extremumValue *= grip;
  w.forwardFriction.asymptoteValue *= grip;
  w.sidewaysFriction.extremumValue *= grip;
  w.sidewaysFriction.asymptoteValue *= grip;
  return w;
}

// A coloured box mesh on a new child.
SceneObject& addBox(SceneObject& parent, std::string name, Vec3 position, Vec3 size, const Material& material) {
  SceneObject& o = parent.createChild(std::move(name));
  o.setLocalPosition(position);
  o.add<MeshRenderer>().box(size).withMaterial(material);
  return o;
}

// A lamp: a small glowing box, optionally with a light source, hidden until
// the light behaviours switch it on.
SceneObject& addLamp(SceneObject& parent, std::string name, Vec3 position, Vec3 size, Vec3 color, bool startsOn,
                     float spotRange = 0) {
  SceneObject& o = addBox(parent, std::move(name), position, size, Material::lamp(color, 1.5f));
  if (spotRange > 0) {
    auto& light = o.add<platform::Light>();
    light.kind = platform::Light::Kind::Spot;
    light.color = color;
    light.intensity = 2.0f;
    light.range = spotRange;
    light.spotAngle = 50;
  }
  o.setActive(startsOn);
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

std::array<VehicleTuning, kVehicleCount> vehicleTunings() {
  std::array<VehicleTuning, kVehicleCount> v;

  // 0: a light four-wheel-drive scout, low and forgiving.
  v[0].name = "Scout";
  v[0].paint = {0.93f, 0.55f, 0.12f, 1};
  v[0].mass = 1150;
  v[0].chassisSize = {1.8f, 0.55f, 3.8f};
  v[0].cabinSize = {1.55f, 0.65f, 1.7f};
  v[0].centerOfMass = {0, -0.25f, 0.05f};
  v[0].wheelbase = 2.5f;
  v[0].track = 1.7f;
  v[0].wheel = wheelOf(0.42f, 20, 0.3f, 1.6f, 0.6f, 1.1f);
  v[0].motorForce = 190;
  v[0].gearRatios = {3.0f, 2.1f, 1.55f, 1.2f};
  v[0].shiftThreshold = 950;
  v[0].brakeForce = 2000;
  v[0].maxSteerAngle = 30;
  v[0].enable4x4 = true;

  // 1: a pickup, front-wheel drive, softer springs, key-swung doors.
  v[1].name = "Ranger";
  v[1].paint = {0.20f, 0.45f, 0.78f, 1};
  v[1].mass = 1600;
  v[1].chassisSize = {1.9f, 0.6f, 4.6f};
  v[1].cabinSize = {1.7f, 0.75f, 1.6f};
  v[1].cabinOffsetZ = 0.4f;
  v[1].wheelbase = 3.0f;
  v[1].track = 1.7f;
  v[1].wheel = wheelOf(0.44f, 22, 0.32f, 1.4f, 0.5f, 1.0f);
  v[1].motorForce = 330;
  v[1].gearRatios = {3.2f, 2.2f, 1.6f, 1.25f, 1.0f};
  v[1].shiftThreshold = 900;
  v[1].brakeForce = 1800;
  v[1].maxSteerAngle = 28;
  v[1].doors = DoorKind::KeySwing;

  // 2: the police SUV with a siren.
  v[2].name = "Patrol";
  v[2].paint = {0.92f, 0.93f, 0.95f, 1};
  v[2].trim = {0.08f, 0.1f, 0.2f, 1};
  v[2].mass = 1800;
  v[2].chassisSize = {1.95f, 0.65f, 4.4f};
  v[2].cabinSize = {1.8f, 0.8f, 2.4f};
  v[2].wheelbase = 2.8f;
  v[2].track = 1.75f;
  v[2].wheel = wheelOf(0.45f, 24, 0.3f, 1.7f, 0.6f, 1.0f);
  v[2].motorForce = 250;
  v[2].gearRatios = {3.1f, 2.2f, 1.6f, 1.2f, 0.95f};
  v[2].shiftThreshold = 1000;
  v[2].brakeForce = 2200;
  v[2].maxSteerAngle = 30;
  v[2].enable4x4 = true;
  v[2].siren = true;

  // 3: a heavy hauler: slow, sure-footed, many low gears, rear brakes only.
  v[3].name = "Hauler";
  v[3].paint = {0.35f, 0.5f, 0.22f, 1};
  v[3].mass = 2500;
  v[3].chassisSize = {2.1f, 0.8f, 5.2f};
  v[3].cabinSize = {2.0f, 1.0f, 1.8f};
  v[3].cabinOffsetZ = 1.5f;
  v[3].centerOfMass = {0, -0.2f, 0.3f};
  v[3].mountHeight = -0.1f;
  v[3].wheelbase = 3.4f;
  v[3].track = 1.9f;
  v[3].wheelWidth = 0.42f;
  v[3].wheel = wheelOf(0.55f, 40, 0.35f, 1.3f, 0.65f, 1.15f);
  v[3].motorForce = 300;
  v[3].gearRatios = {4.0f, 3.0f, 2.2f, 1.7f, 1.3f, 1.0f};
  v[3].shiftThreshold = 850;
  v[3].brakeForce = 3200;
  v[3].brakeAllWheels = false;
  v[3].maxSteerAngle = 25;
  v[3].enable4x4 = true;
  v[3].doors = DoorKind::KeySwing;

  // 4: a light rally car: quick, front-driven, twitchy, doors open by tap.
  v[4].name = "Rally";
  v[4].paint = {0.78f, 0.12f, 0.16f, 1};
  v[4].mass = 1100;
  v[4].chassisSize = {1.8f, 0.5f, 4.1f};
  v[4].cabinSize = {1.5f, 0.55f, 1.9f};
  v[4].cabinOffsetZ = -0.3f;
  v[4].centerOfMass = {0, -0.2f, 0.15f};
  v[4].wheelbase = 2.6f;
  v[4].track = 1.6f;
  v[4].wheel = wheelOf(0.36f, 16, 0.25f, 2.0f, 0.55f, 0.95f);
  v[4].motorForce = 280;
  v[4].gearRatios = {3.4f, 2.4f, 1.8f, 1.4f, 1.1f, 0.9f};
  v[4].shiftThreshold = 1100;
  v[4].brakeForce = 1600;
  v[4].maxSteerAngle = 34;
  v[4].doors = DoorKind::Tap;
  return v;
}

float restingGroundOffset(const VehicleTuning& t) {
  const float omega = 6.2831853f * t.wheel.springFrequency;
  const float sag = omega > 0 ? kGravity / (omega * omega) : t.wheel.suspensionDistance;
  const float extension = t.wheel.suspensionDistance - std::min(sag, t.wheel.suspensionDistance);
  return -(t.mountHeight - extension - t.wheel.radius);
}

SceneObject& buildVehicle(platform::Scene& scene, int index, const VehicleTuning& t, const SoundBank& sounds) {
  SceneObject& root = scene.create("Truck[" + std::to_string(index) + "]");
  root.setActive(false);

  // Body: a chassis box and a cabin box make the body's compound shape.
  auto& body = root.add<platform::RigidBody>(t.mass);
  body.setDamping(t.linearDrag, t.angularDrag);
  body.setContinuousCollision(true);
  const float chassisY = t.chassisSize.y * 0.5f;
  root.add<platform::BoxCollider>(t.chassisSize).setCenter({0, chassisY, 0});
  SceneObject& cabinShape = root.createChild("CabinShape");
  cabinShape.setLocalPosition({0, t.chassisSize.y + t.cabinSize.y * 0.5f, t.cabinOffsetZ});
  cabinShape.add<platform::BoxCollider>(t.cabinSize);
  root.add<platform::InterpolatedMotion>();

  // Looks.
  const Material paint = Material::colored(t.paint);
  const Material trim = Material::colored(t.trim);
  const Material glass = Material::colored({0.25f, 0.35f, 0.45f, 1});
  SceneObject& looks = root.createChild("Body");
  addBox(looks, "Chassis", {0, chassisY, 0}, t.chassisSize, paint);
  const Vec3 cabinAt{0, t.chassisSize.y + t.cabinSize.y * 0.5f, t.cabinOffsetZ};
  addBox(looks, "Cabin", cabinAt, t.cabinSize, paint);
  addBox(looks, "Windscreen", cabinAt + Vec3(0, 0.05f, t.cabinSize.z * 0.5f + 0.01f),
         {t.cabinSize.x * 0.9f, t.cabinSize.y * 0.7f, 0.04f}, glass);
  addBox(looks, "RearWindow", cabinAt + Vec3(0, 0.05f, -t.cabinSize.z * 0.5f - 0.01f),
         {t.cabinSize.x * 0.9f, t.cabinSize.y * 0.6f, 0.04f}, glass);
  const float halfLength = t.chassisSize.z * 0.5f;
  addBox(looks, "FrontBumper", {0, 0.12f, halfLength + 0.08f}, {t.chassisSize.x * 1.02f, 0.22f, 0.16f}, trim);
  addBox(looks, "RearBumper", {0, 0.12f, -halfLength - 0.08f}, {t.chassisSize.x * 1.02f, 0.22f, 0.16f}, trim);
  addBox(looks, "RoofRack", cabinAt + Vec3(0, t.cabinSize.y * 0.5f + 0.05f, 0),
         {t.cabinSize.x * 0.8f, 0.06f, t.cabinSize.z * 0.7f}, trim);

  SceneObject& com = root.createChild("centerOfMassObject");
  com.setLocalPosition(t.centerOfMass);

  // Wheels: the collider objects are the mounts; the meshes are posed on them.
  struct Corner {
    const char* name;
    float x, z;
  };
  const Corner corners[4] = {{"frontLeft", -1, 1}, {"frontRight", 1, 1}, {"rearLeft", -1, -1}, {"rearRight", 1, -1}};
  platform::WheelCollider* colliders[4] = {};
  SceneObject* meshes[4] = {};
  platform::ParticleSystem* dust[4] = {};
  const float groundY = -restingGroundOffset(t);
  for (int i = 0; i < 4; ++i) {
    const Vec3 mount{corners[i].x * t.track * 0.5f, t.mountHeight, corners[i].z * t.wheelbase * 0.5f};
    SceneObject& w = root.createChild(std::string(corners[i].name) + "Wheel");
    w.setLocalPosition(mount);
    colliders[i] = &w.add<platform::WheelCollider>(t.wheel);

    SceneObject& mesh = root.createChild(std::string(corners[i].name) + "WheelTransform");
    mesh.setLocalPosition({mount.x, groundY + t.wheel.radius, mount.z});
    mesh.add<MeshRenderer>().wheel(t.wheel.radius, t.wheelWidth).withMaterial(Material::colored({1, 1, 1, 1}));

    dust[i] = &addDust(root, std::string(corners[i].name) + "DustParticleSystem", {mount.x, groundY + 0.05f, mount.z});
    meshes[i] = &mesh;
  }

  // Engine sounds.
  SceneObject& engineObject = root.createChild("engineAudioSource");
  auto& engine = engineObject.add<platform::AudioSource>();
  engine.clip = sounds.engineLoop;
  engine.loop = true;
  engine.pitch = 0.5f;
  engine.volume = 0.7f;
  SceneObject& startObject = root.createChild("engineStartAudioSource");
  auto& start = startObject.add<platform::AudioSource>();
  start.clip = sounds.engineStart;
  start.volume = 0.8f;

  // Lamps, switched by the light behaviours (front is +z).
  const float lampY = chassisY + 0.1f;
  const float front = halfLength + 0.02f;
  const float side = t.chassisSize.x * 0.5f - 0.25f;
  SceneObject& lamps = root.createChild("Lights");
  auto& lightControl = root.add<JSVehicleLightControl>();
  auto& head = lightControl.headlightElements;
  auto& signal = lightControl.signalElements;
  head.push_back(&addLamp(lamps, "headlightElements[0]", {-side, lampY, front}, {0.34f, 0.16f, 0.04f},
                          {1, 0.97f, 0.85f}, false, 30));
  head.push_back(&addLamp(lamps, "headlightElements[1]", {side, lampY, front}, {0.34f, 0.16f, 0.04f}, {1, 0.97f, 0.85f},
                          false, 30));
  const Vec3 amber{1.0f, 0.6f, 0.1f};
  signal.push_back(
      &addLamp(lamps, "signalElements[0]", {-side - 0.2f, lampY, front}, {0.1f, 0.1f, 0.04f}, amber, false));
  signal.push_back(
      &addLamp(lamps, "signalElements[1]", {side + 0.2f, lampY, front}, {0.1f, 0.1f, 0.04f}, amber, false));
  signal.push_back(
      &addLamp(lamps, "signalElements[2]", {-side - 0.2f, lampY, -front}, {0.1f, 0.1f, 0.04f}, amber, false));
  signal.push_back(
      &addLamp(lamps, "signalElements[3]", {side + 0.2f, lampY, -front}, {0.1f, 0.1f, 0.04f}, amber, false));
  const float roofY = t.chassisSize.y + t.cabinSize.y + 0.12f;
  const float roofZ = t.cabinOffsetZ + t.cabinSize.z * 0.5f - 0.15f;
  for (int i = 0; i < 4; ++i)
    lightControl.extraLightsElements.push_back(&addLamp(lamps, "extraLightsElements[" + std::to_string(i) + "]",
                                                        {(i - 1.5f) * 0.3f, roofY, roofZ}, {0.18f, 0.12f, 0.08f},
                                                        {1, 1, 0.9f}, false, i == 1 || i == 2 ? 40.0f : 0.0f));
  lightControl.reverseLightsElements.push_back(&addLamp(
      lamps, "reverseLightsElements[0]", {-side + 0.15f, lampY, -front}, {0.16f, 0.1f, 0.04f}, {1, 1, 1}, false));
  lightControl.reverseLightsElements.push_back(&addLamp(
      lamps, "reverseLightsElements[1]", {side - 0.15f, lampY, -front}, {0.16f, 0.1f, 0.04f}, {1, 1, 1}, false));
  lightControl.brakeLightsElements.push_back(&addLamp(lamps, "brakeLightsElements[0]",
                                                      {-side - 0.05f, lampY + 0.12f, -front}, {0.3f, 0.1f, 0.04f},
                                                      {1, 0.08f, 0.05f}, false));
  lightControl.brakeLightsElements.push_back(&addLamp(lamps, "brakeLightsElements[1]",
                                                      {side + 0.05f, lampY + 0.12f, -front}, {0.3f, 0.1f, 0.04f},
                                                      {1, 0.08f, 0.05f}, false));

  // A light bar and a siren.
  if (t.siren) {
    auto& siren = root.add<JSPoliceSiren>();
    SceneObject& bar = root.createChild("SirenBar");
    bar.setLocalPosition({0, roofY + 0.05f, t.cabinOffsetZ});
    addBox(bar, "Base", {0, 0, 0}, {1.3f, 0.08f, 0.3f}, trim);
    for (int i = 0; i < 2; ++i) {
      const float x = (i == 0 ? -1.0f : 1.0f);
      siren.redLights.push_back(&addLamp(bar, "redLights[" + std::to_string(i) + "]", {x * 0.45f, 0.09f, 0},
                                         {0.3f, 0.12f, 0.22f}, {1, 0.1f, 0.08f}, false));
      siren.blueLights.push_back(&addLamp(bar, "blueLights[" + std::to_string(i) + "]", {x * 0.15f, 0.09f, 0},
                                          {0.28f, 0.12f, 0.22f}, {0.15f, 0.3f, 1}, false));
    }
    auto& sound = bar.add<platform::AudioSource>();
    sound.clip = sounds.siren;
    sound.loop = true;
    sound.volume = 0.6f;
    siren.sirenSound = &sound;
  }

  // The driver's door, hinged at its front edge on the left (-x) side.
  if (t.doors != DoorKind::None) {
    const float doorLength = std::min(1.1f, t.cabinSize.z * 0.6f);
    SceneObject& hinge = root.createChild("DriverDoor");
    hinge.setLocalPosition({-t.chassisSize.x * 0.5f - 0.03f, chassisY + 0.35f, t.cabinOffsetZ + t.cabinSize.z * 0.45f});
    addBox(hinge, "Panel", {0, 0, -doorLength * 0.5f}, {0.06f, t.chassisSize.y + 0.4f, doorLength}, paint);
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
    } else {
      // Tapped: its own collider confirms the tap, an animator swings it.
      hinge.add<platform::BoxCollider>(Vec3(0.1f, t.chassisSize.y + 0.4f, doorLength))
          .setCenter({0, 0, -doorLength * 0.5f});
      auto& animator = hinge.add<platform::Animator>();
      animator.addRotation("IsOpen", platform::Quat(1, 0, 0, 0), platform::quatFromEuler({0, 70, 0}), 0.7f);
      auto& door = hinge.add<JSVehicleDoor>();
      door.doorAnimator = &animator;
      door.openSound = &openSound;
      door.closeSound = &closeSound;
    }
  }

  // The controller.
  auto& c = root.add<JsVehicleController>();
  c.motorForce = t.motorForce;
  c.maxSteerAngle = t.maxSteerAngle;
  c.frontLeftWheel = colliders[0];
  c.frontRightWheel = colliders[1];
  c.rearLeftWheel = colliders[2];
  c.rearRightWheel = colliders[3];
  c.frontLeftWheelTransform = meshes[0];
  c.frontRightWheelTransform = meshes[1];
  c.rearLeftWheelTransform = meshes[2];
  c.rearRightWheelTransform = meshes[3];
  c.centerOfMassObject = &com;
  c.wheelCollidersBrake = t.brakeAllWheels ? std::vector<platform::WheelCollider*>{colliders, colliders + 4}
                                           : std::vector<platform::WheelCollider*>{colliders[2], colliders[3]};
  c.brakeForce = t.brakeForce;
  c.gearRatios = t.gearRatios;
  c.shiftThreshold = t.shiftThreshold;
  c.enable4x4 = t.enable4x4;
  c.frontLeftDustParticleSystem = dust[0];
  c.frontRightDustParticleSystem = dust[1];
  c.rearLeftDustParticleSystem = dust[2];
  c.rearRightDustParticleSystem = dust[3];
  c.engineAudioSource = &engine;
  c.engineStartAudioSource = &start;
  return root;
}

}  // namespace content
