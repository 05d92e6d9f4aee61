#include "bot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/WheelCollider.h"
#include "vehicle/JSCustomButton.h"
#include "vehicle/JSInputController.h"
#include "vehicle/JsVehicleController.h"

OFFROAD_HANDLERS(Autopilot, .add("Engage", &Autopilot::engage).add("Disengage", &Autopilot::disengage))

using platform::Vec3;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegrees = kPi / 180;

// Button slots, in the order the bot keeps them.
enum Slot { kAccelerate, kReverse, kLeft, kRight, kBrake, kSlots };

// Recovery and give-up thresholds.
constexpr float kSlowSpeed = 1;         // m/s: under this with the throttle on counts as held up ...
constexpr float kSlowTime = 2;          // ... for this long
constexpr float kCreep = 1;             // m gained along the path while slow: still moving on
constexpr float kProgressDistance = 2;  // m the station must gain ...
constexpr float kProgressTime = 4;      // ... within this time
constexpr float kWrongWay = 40 * kDegrees;
constexpr float kFacingAgain = 25 * kDegrees;
constexpr float kBrakeBeforeTurning = 5;  // m/s: faster than this facing the wrong way, brake first
constexpr float kTurnedAside = 20 * kDegrees;
constexpr float kReverseTime = 2;
constexpr float kReverseDistance = 4;
constexpr float kTurnTime = 5;
constexpr float kFailureWindow = 20;
constexpr int kFailuresToGiveUp = 3;
constexpr float kUprightDot = 0.3f;
constexpr float kFlippedTime = 2;
constexpr float kAvoidOffset = 3;    // m the line moves aside after a block ...
constexpr float kAvoidLength = 15;   // ... for this far along the path
constexpr float kEdgeMargin = 1.5f;  // m the line keeps inside the corridor's edge
constexpr float kFinishMargin = 0.5f;

Vec3 flatUnit(const Vec3& v, const Vec3& fallback) {
  const Vec3 f = horizontal(v);
  const float n = glm::length(f);
  return n > 1e-6f ? f / n : fallback;
}

Vec3 rightOf(const Vec3& forward) {
  return {forward.z, 0, -forward.x};
}

Vec3 direction(float heading) {
  return {std::sin(heading), 0, std::cos(heading)};
}

// Whether every point of the route from station `from` to `to` lies within
// its road's room (half its width less the edge margin) of the segment a–b,
// seen from above: a vehicle driving that chord stays on the road.
bool chordStaysOnRoad(const DrivePath& path, const Vec3& a, const Vec3& b, float from, float to) {
  const Vec3 p = horizontal(a), ab = horizontal(b - a);
  const float lengthSq = glm::dot(ab, ab);
  for (float s = from + 1; s < to; s += 1) {
    const Vec3 q = horizontal(path.positionAt(s)) - p;
    const float t = lengthSq > 0 ? std::clamp(glm::dot(q, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
    const float room = std::max(0.5f, 0.5f * path.widthAt(s) - kEdgeMargin);
    if (glm::length(q - ab * t) > room) return false;
  }
  return true;
}

// `value` with one decimal, for the log.
std::string oneDecimal(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The garage index in a vehicle root's name "Truck[i]", or -1.
int garageIndex(const std::string& name) {
  int index = -1;
  char close = 0;
  if (std::sscanf(name.c_str(), "Truck[%d%c", &index, &close) == 2 && close == ']') return index;
  return -1;
}

}  // namespace

AutopilotTuning autopilotTuning(int index) {
  // topSpeed, lateralAccel, brakeFriction, driveAccel; then the steepest climb.
  struct Row {
    float topSpeed, lateralAccel, brakeFriction, driveAccel, climb, understeer;
  };
  // From full throttle, braking from 12 m/s, 30 m circles at rising speed
  // (drifting under 1 m with the understeer given) and ramps in 5° steps
  // (tests/bot/AutopilotCalibrationTest.cpp), with margins: speeds well
  // under 85 % of the top, about 80 % of the lateral grip, of the braking
  // and of the drive from rest. Each row asks no less than the one before,
  // so the bot drives each vehicle of the ladder at least as fast.
  static constexpr Row kRows[] = {
      {24, 3.5f, 0.60f, 3.2f, 20, 0.0068f},  // Scout: top 31.6 m/s, 4.4 m/s², 7.3 m/s², 10 m/s in 2.88 s
      {25, 5.0f, 0.63f, 3.7f, 25, 0.0135f},  // Ranger: 36.2, 8.5, 7.7, 2.48 s
      {26, 5.0f, 0.64f, 4.0f, 30, 0.013f},   // Patrol: 43.2, 6.1, 7.9, 2.24 s
      {27, 5.5f, 0.68f, 4.4f, 30, 0.0123f},  // Hauler: 49.1, 9.6, 8.3, 2.04 s
      {32, 5.5f, 0.70f, 5.0f, 35, 0.0114f},  // Rally: 63.7, 7.1, 8.6, 1.78 s
  };
  AutopilotTuning t;
  if (index < 0 || index >= static_cast<int>(std::size(kRows))) {
    t.limits.topSpeed = 10;
    t.limits.lateralAccel = 3.5f;
    t.limits.brakeFriction = 0.4f;
    t.limits.driveAccel = 2;
    t.maxClimbDegrees = 10;
    return t;
  }
  const Row& r = kRows[index];
  t.limits.topSpeed = r.topSpeed;
  t.limits.lateralAccel = r.lateralAccel;
  t.limits.brakeFriction = r.brakeFriction;
  t.limits.driveAccel = r.driveAccel;
  t.maxClimbDegrees = r.climb;
  t.understeer = r.understeer;
  return t;
}

int Drivetrain::gearForSpeed(float speed) const {
  const int gears = static_cast<int>(gearRatios.size());
  if (gears == 0) return 1;
  const float rpm = std::abs(speed) / (2 * kPi * std::max(wheelRadius, 0.01f)) * 60;
  for (int g = 1; g < gears; ++g)
    if (rpm * gearRatios[static_cast<std::size_t>(g - 1)] <= shiftThreshold) return g;
  return gears;
}

float Drivetrain::pull(int gear) const {
  if (gearRatios.empty()) return 0;
  const auto i = static_cast<std::size_t>(std::clamp(gear - 1, 0, static_cast<int>(gearRatios.size()) - 1));
  return motorForce * gearRatios[i] * static_cast<float>(drivenWheels) / std::max(wheelRadius, 0.01f);
}

float Drivetrain::needed(float grade) const {
  constexpr float kRolling = 0.03f;  // of the weight lost to the tyres and the ground's roughness
  const float theta = std::atan(grade);
  return mass * kGravity * (std::sin(theta) + kRolling * std::cos(theta));
}

int SteerChooser::choose(float current, float wanted, float rate, float dt) {
  const float step = rate * dt;
  int best = 0;
  float bestScore = std::numeric_limits<float>::max(), bestError = 0;
  for (int side : {0, -1, 1}) {
    const float error = platform::moveTowards(current, static_cast<float>(side), step) - wanted;
    // Out of reach of one step: the nearest; within it: the balanced sum.
    const float score = std::abs(error) > step + 1e-6f ? 10 + std::abs(error) : std::abs(carry_ + error);
    if (score < bestScore - 1e-7f) {
      best = side;
      bestScore = score;
      bestError = error;
    }
  }
  carry_ = std::abs(bestError) <= step + 1e-6f ? std::clamp(carry_ + bestError, -step, step) : 0.0f;
  return best;
}

Pedals choosePedals(float speed, float wanted, unsigned frame) {
  Pedals p;
  const float over = speed - wanted;
  if (speed < wanted - 0.5f) {
    p.accelerate = true;
  } else if (over > 1) {
    const unsigned k = static_cast<unsigned>(std::min(5.0f, std::ceil(5 * over / 6)));
    p.brake = frame % 5 < k;
  }
  return p;
}

float pursuitSteer(const Vec3& rear, const Vec3& forward, const Vec3& target, float wheelbase) {
  const Vec3 d = horizontal(target - rear);
  const float x = glm::dot(d, rightOf(forward));
  const float z = glm::dot(d, forward);
  const float distance = std::sqrt(x * x + z * z);
  if (distance < 1e-3f) return 0;
  // A target behind: the tightest turn towards its side.
  if (z <= 0) return x < 0 ? -kPi / 2 : kPi / 2;
  return std::atan(2 * wheelbase * (x / distance) / distance);
}

PathFollower::State PathFollower::predict(const State& now, float seconds) const {
  const float yawRate = now.speed * std::tan(now.steer * maxSteer) / wheelbase;
  const float heading = headingOf(now.forward);
  State p = now;
  p.rear = now.rear + direction(heading + 0.5f * yawRate * seconds) * (now.speed * seconds);
  p.forward = direction(heading + yawRate * seconds);
  return p;
}

float PathFollower::wantedSteer(const DrivePath& path, const State& now, float station, float offset,
                                float offsetUntil) const {
  const float speed = std::abs(now.speed);
  const State ahead = predict(now, tuning.predictTime);
  const float from = path.nearest(ahead.rear, station, 5, 10 + speed).station;
  float lookahead =
      std::clamp(tuning.lookaheadBase + tuning.lookaheadTime * speed, tuning.lookaheadMin, tuning.lookaheadMax);
  auto targetAt = [&](float s) {
    Vec3 target = path.positionAt(s);
    if (s <= offsetUntil) {
      const float room = std::max(0.0f, 0.5f * path.widthAt(s) - kEdgeMargin);
      target += rightOf(path.tangentAt(s)) * std::clamp(offset, -room, room);
    }
    return target;
  };
  // The straight line to the target cuts the bends between: shorten it
  // until the route stays within reach of it everywhere on the way.
  Vec3 target = targetAt(from + lookahead);
  for (; lookahead > tuning.lookaheadMin; lookahead -= 1, target = targetAt(from + lookahead))
    if (chordStaysOnRoad(path, ahead.rear, target, from, from + lookahead)) break;
  // The tyres slip in a turn: steer a little more, in proportion to the
  // lateral acceleration the path asks for a moment ahead.
  const float bend = path.curvatureAt(station + wheelbase + 0.3f * speed);
  const float extra = tuning.understeer * speed * speed * bend;
  return std::clamp((pursuitSteer(ahead.rear, ahead.forward, target, wheelbase) + extra) / maxSteer, -1.0f, 1.0f);
}

float PathFollower::steer(const DrivePath& path, const State& now, float station, float dt, float offset,
                          float offsetUntil) {
  float lateral = path.nearest(now.rear, station, 5, 10).lateral;
  if (station <= offsetUntil) {
    const float room = std::max(0.0f, 0.5f * path.widthAt(station) - kEdgeMargin);
    lateral -= std::clamp(offset, -room, room);
  }
  // Only near the line: a transient (entering a bend) winds nothing up.
  if (std::abs(lateral) < 0.5f)
    integral_ = std::clamp(integral_ - tuning.integralGain * lateral * dt, -tuning.integralLimit, tuning.integralLimit);
  return std::clamp(wantedSteer(path, now, station, offset, offsetUntil) + integral_ / maxSteer, -1.0f, 1.0f);
}

void Autopilot::engage() {
  setEngaged(true);
}

void Autopilot::disengage() {
  setEngaged(false);
}

void Autopilot::setEngaged(bool on) {
  if (on == engaged_) return;
  engaged_ = on;
  pending_.clear();
  if (!on) {
    releaseAll();
    return;
  }
  if (mode_ == Mode::Stuck || mode_ == Mode::Flipped) mode_ = Mode::Drive;
  failures_.clear();
  slowFor_ = 0;
  upsideDownFor_ = 0;
  progressMark_ = station_;
  progressSince_ = clock_;
}

void Autopilot::resetProgress(float s) {
  station_ = std::clamp(s, 0.0f, path.length());
  profile_ = path.speedProfile(tuning.limits);
  follower_.tuning = tuning;
  follower_.resetIntegral();
  chooser_.reset();
  mode_ = station_ >= path.length() - kFinishMargin && !path.empty() ? Mode::Finished : Mode::Drive;
  failures_.clear();
  offsetUntil_ = -1;
  slowFor_ = 0;
  progressMark_ = station_;
  progressSince_ = clock_;
}

void Autopilot::onStart() {
  if (vehicle) {
    body_ = vehicle->get<platform::RigidBody>();
    controller_ = vehicle->get<JsVehicleController>();
    if (!useOwnTuning) tuning = autopilotTuning(garageIndex(vehicle->name()));
  }
  follower_.tuning = tuning;
  if (controller_) {
    follower_.maxSteer = controller_->maxSteerAngle * kDegrees;
    brakesOnWheels_ = !controller_->wheelCollidersBrake.empty() && controller_->brakeForce > 0;
    const platform::WheelCollider* front[] = {controller_->frontLeftWheel, controller_->frontRightWheel};
    const platform::WheelCollider* rear[] = {controller_->rearLeftWheel, controller_->rearRightWheel};
    auto axleZ = [this](const platform::WheelCollider* const(&pair)[2], float fallback) {
      float z = 0;
      int n = 0;
      for (const platform::WheelCollider* w : pair)
        if (w) {
          z += vehicle->inverseTransformPoint(w->object().position()).z;
          ++n;
        }
      return n ? z / n : fallback;
    };
    const auto& brakes = controller_->wheelCollidersBrake;
    frontLeftBrakes_ = controller_->frontLeftWheel && controller_->brakeForce > 0 &&
                       std::find(brakes.begin(), brakes.end(), controller_->frontLeftWheel) != brakes.end();
    drivetrain_.gearRatios = controller_->gearRatios;
    drivetrain_.shiftThreshold = controller_->shiftThreshold;
    drivetrain_.motorForce = controller_->motorForce;
    drivetrain_.drivenWheels = controller_->enable4x4 ? 4 : 2;
    if (controller_->frontLeftWheel) drivetrain_.wheelRadius = controller_->frontLeftWheel->radius();
    if (body_) drivetrain_.mass = body_->mass();
    const float frontZ = axleZ(front, 1.3f);
    rearAxle_ = axleZ(rear, -1.3f);
    follower_.wheelbase = std::max(0.5f, frontZ - rearAxle_);
  }
  // Where the vehicle stands now, looked for near the start of the path.
  if (ready()) station_ = path.nearest(currentPose().rear, 0, 0, 30).station;
  resetProgress(station_);
  if (engagedAtStart) setEngaged(true);
}

bool Autopilot::ready() const {
  return vehicle && input && path.size() >= 2;
}

Autopilot::Pose Autopilot::currentPose() const {
  Pose p;
  p.forward = flatUnit(vehicle->forward(), Vec3(0, 0, 1));
  p.rear = vehicle->transformPoint(Vec3(0, 0, rearAxle_));
  if (body_) p.speed = glm::dot(body_->linearVelocity(), p.forward);
  p.steer = input->GetHorizontalInput();
  return p;
}

void Autopilot::onUpdate() {
  if (!engaged_ || !ready()) return;
  const float dt = time().deltaTime;
  if (dt <= 0) return;
  clock_ += dt;
  ++frame_;
  if (mode_ == Mode::Stuck || mode_ == Mode::Flipped) return;

  // A path given or changed after the start gets its profile here.
  if (profile_.limit.size() != path.size()) profile_ = path.speedProfile(tuning.limits);
  const Pose pose = currentPose();
  const float speed = std::abs(pose.speed);
  station_ = path.nearest(pose.rear, station_, 5, 10 + speed).station;

  if (mode_ != Mode::Finished && station_ >= path.length() - kFinishMargin) {
    mode_ = Mode::Finished;
    log().info("autopilot: finished after " + oneDecimal(clock_) + " s");
  }
  if (glm::dot(vehicle->up(), platform::kUp) < kUprightDot) {
    upsideDownFor_ += dt;
    if (upsideDownFor_ >= kFlippedTime) return stop(Mode::Flipped, "flipped");
  } else {
    upsideDownFor_ = 0;
  }
  if (mode_ == Mode::Finished) return press({0, true, 0});

  const float headingError = angleDifference(headingOf(path.tangentAt(station_)), headingOf(pose.forward));
  Command c;
  if (mode_ == Mode::Drive) {
    // Held up, or facing the wrong way: back off and try again.
    if (accelerating_ && speed < kSlowSpeed) {
      // Creeping on along the path (pulling away in a low gear on a climb)
      // is not being held up.
      if (slowFor_ == 0 || station_ > slowFrom_ + kCreep) {
        slowFor_ = 0;
        slowFrom_ = station_;
      }
      slowFor_ += dt;
    } else {
      slowFor_ = 0;
    }
    if (station_ > progressMark_ + kProgressDistance) {
      progressMark_ = station_;
      progressSince_ = clock_;
    }
    if (std::abs(headingError) > kWrongWay && speed <= kBrakeBeforeTurning)
      beginRecovery(Trouble::WrongWay, pose, headingError);
    else if (slowFor_ >= kSlowTime || clock_ - progressSince_ >= kProgressTime)
      beginRecovery(Trouble::Blocked, pose, headingError);
    if (mode_ == Mode::Stuck) return;
  }
  if (mode_ == Mode::Drive) {
    c = drive(pose, headingError);
  } else {
    c = recover(pose, headingError);
  }
  // The buttons follow the decision a reaction time later.
  pending_.push_back(c);
  const auto late = static_cast<std::size_t>(std::lround(std::max(0.0f, reactionTime) / dt));
  while (pending_.size() > late + 1) pending_.pop_front();
  if (pending_.size() == late + 1) press(pending_.front());
}

Autopilot::Command Autopilot::drive(const Pose& pose, float headingError) {
  Command c;
  const float speed = std::abs(pose.speed);
  if (std::abs(headingError) > kWrongWay) {
    // Too fast to turn round: brake straight first.
    c.brake = true;
    return c;
  }
  c.steer = follower_.steer(path, pose, station_, time().deltaTime, offset_, offsetUntil_);

  // The lowest speed allowed from the rear axle to where the front wheels
  // will be a moment from now: no speeding up before the whole vehicle is
  // out of a bend.
  const auto& stations = path.stations();
  const auto index = [&](float s) {
    return static_cast<std::size_t>(std::lower_bound(stations.begin(), stations.end(), s) - stations.begin());
  };
  float allowed = tuning.limits.topSpeed;
  const std::size_t last = std::min(index(station_ + follower_.wheelbase + 0.3f * speed), profile_.limit.size() - 1);
  for (std::size_t i = std::min(index(station_), last); i <= last; ++i) allowed = std::min(allowed, profile_.limit[i]);
  wantedSpeed_ = allowed * speedScale;
  Pedals p = choosePedals(pose.speed, wantedSpeed_, frame_);
  if (pose.speed < -0.5f) p = {false, true};  // still rolling back from a recovery: stop first
  if (p.accelerate && kickDown(pose)) p = {false, true};
  if (p.accelerate && wheelSpinning(pose)) p.accelerate = false;
  c.throttle = p.accelerate ? 1 : 0;
  c.brake = p.brake;
  if (c.brake && !brakesOnWheels_) {
    // No braked wheels: the engine holds it back.
    c.brake = false;
    c.throttle = pose.speed > 0.5f ? -1 : pose.speed < -0.5f ? 1 : 0;
  }
  return c;
}

float Autopilot::climbAhead(float distance) const {
  constexpr float kRun = 4;  // m each rise is measured over: rough ground reads smooth
  float steepest = -1e9f;
  for (float s = station_; s <= station_ + distance; s += 1) {
    const float rise = path.positionAt(s + kRun).y - path.positionAt(s).y;
    steepest = std::max(steepest, rise / kRun);
  }
  return steepest;
}

bool Autopilot::wheelSpinning(const Pose& pose) const {
  // A driven wheel spinning well past the ground's speed gives less than a
  // gripping one, and it runs the gearbox (which reads the front-left wheel)
  // up into a gear that cannot pull: off the throttle for a frame and the
  // tyre grips again.
  constexpr float kSlip = 1.3f;     // wheel over ground speed that counts as spinning ...
  constexpr float kSlipMargin = 1;  // ... by more than this, m/s
  const platform::WheelCollider* wheel = controller_ ? controller_->frontLeftWheel : nullptr;
  if (!tuning.tractionHold || !wheel) return false;
  const float wheelSpeed = wheel->rpm() * 2 * kPi * wheel->radius() / 60;
  return wheelSpeed > std::max(0.0f, pose.speed) * kSlip + kSlipMargin;
}

bool Autopilot::kickDown(const Pose& pose) {
  // The gearbox shifts down only while the front-left wheel nearly stands,
  // so after a slowdown it stays in a gear too high to pull away briskly or
  // to climb. Held a moment, the brake locks that wheel and the gearbox
  // drops a gear a step; let go, it climbs back to the gear for the speed.
  constexpr int kMostFrames = 12;           // a wheel that does not lock (in the air) is not braked for long
  constexpr float kKickDownSteer = 0.15f;   // of full lock
  constexpr float kGearSpeedMargin = 1.1f;  // a gear is kept a little below its up-shift speed
  const int gear = controller_ ? controller_->gear() : 1;
  const float speed = std::max(0.0f, pose.speed);
  // The gearbox reads the wheel, which spins faster than the ground goes
  // while it slips under throttle: the gear for the faster of the two.
  const platform::WheelCollider* wheel = controller_ ? controller_->frontLeftWheel : nullptr;
  const float wheelSpeed = wheel ? wheel->rpm() * 2 * kPi * wheel->radius() / 60 : 0.0f;
  const int wanted = drivetrain_.gearForSpeed(std::max(speed, wheelSpeed) * kGearSpeedMargin);
  bool want = false;
  // Locked front wheels do not steer: never in a bend.
  const bool straight = std::abs(pose.steer) < kKickDownSteer;
  if (tuning.kickDown && frontLeftBrakes_ && straight && gear > wanted && kickDownFrames_ < kMostFrames) {
    const float climb = climbAhead(std::max(10.0f, tuning.climbLookTime * speed));
    // Worth the moment's braking only where the gear cannot take the climb.
    want = drivetrain_.pull(gear) < drivetrain_.needed(climb);
  }
  if (want)
    ++kickDownFrames_;
  else if (gear <= wanted)
    kickDownFrames_ = 0;
  return want;
}

void Autopilot::beginRecovery(Trouble trouble, const Pose& pose, float headingError) {
  ++recoveries_;
  failures_.push_back(clock_);
  while (!failures_.empty() && clock_ - failures_.front() > kFailureWindow) failures_.pop_front();
  if (static_cast<int>(failures_.size()) >= kFailuresToGiveUp) return stop(Mode::Stuck, "stuck");

  trouble_ = trouble;
  if (trouble == Trouble::WrongWay) {
    side_ = headingError >= 0 ? 1 : -1;
  } else {
    // Around the obstacle on the side the vehicle already leans to; the
    // next block in a row tries the other side.
    if (nextBlockedSide_ == 0) {
      const float lateral = path.nearest(pose.rear, station_, 5, 10).lateral;
      side_ = lateral >= 0 ? 1 : -1;
    } else {
      side_ = nextBlockedSide_;
    }
    nextBlockedSide_ = -side_;
  }
  mode_ = Mode::Reverse;
  phaseSince_ = clock_;
  phaseFrom_ = pose.rear;
  log().info(std::string("autopilot: ") + (trouble == Trouble::WrongWay ? "wrong way" : "held up") + " at " +
             oneDecimal(station_) + " m, backing off");
}

Autopilot::Command Autopilot::recover(const Pose& pose, float headingError) {
  Command c;
  const bool facing = std::abs(headingError) < kFacingAgain;
  auto backToDriving = [&] {
    mode_ = Mode::Drive;
    follower_.resetIntegral();
    slowFor_ = 0;
    progressMark_ = station_;
    progressSince_ = clock_;
  };
  if (mode_ == Mode::Reverse) {
    // Backing off an obstacle, the nose needs turning only so far aside:
    // further, and the route would be behind it.
    const bool turnedAside = trouble_ == Trouble::Blocked && std::abs(headingError) >= kTurnedAside;
    const bool done = clock_ - phaseSince_ >= kReverseTime ||
                      glm::length(horizontal(pose.rear - phaseFrom_)) >= kReverseDistance || turnedAside ||
                      (trouble_ == Trouble::WrongWay && facing);
    if (!done) {
      // Reversing turns the nose the other way from the wheels.
      c.throttle = -1;
      c.steer = static_cast<float>(-side_);
      return c;
    }
    if (trouble_ == Trouble::WrongWay) {
      mode_ = Mode::Turn;
      phaseSince_ = clock_;
    } else {
      offset_ = side_ * kAvoidOffset;
      offsetUntil_ = station_ + kAvoidLength;
      backToDriving();
      return drive(pose, headingError);
    }
  }
  if (facing || clock_ - phaseSince_ >= kTurnTime) {
    backToDriving();
    return drive(pose, headingError);
  }
  c.throttle = 1;
  c.steer = static_cast<float>(side_);
  return c;
}

void Autopilot::stop(Mode mode, const char* why) {
  mode_ = mode;
  releaseAll();
  log().info(std::string("autopilot: ") + why + " at " + oneDecimal(station_) + " m");
}

void Autopilot::press(const Command& c) {
  buttons_[kAccelerate] = input->accelerateButton;
  buttons_[kReverse] = input->revButton;
  buttons_[kLeft] = input->leftButton;
  buttons_[kRight] = input->rightButton;
  buttons_[kBrake] = input->brakeButton;
  // Never the throttle and the brake together.
  setButton(kAccelerate, c.throttle > 0 && !c.brake);
  setButton(kReverse, c.throttle < 0 && !c.brake);
  setButton(kBrake, c.brake);
  accelerating_ = c.throttle != 0 && !c.brake;
  const int side = chooser_.choose(input->GetHorizontalInput(), c.steer, input->steerSpeed, time().deltaTime);
  setButton(kLeft, side < 0);
  setButton(kRight, side > 0);
}

void Autopilot::setButton(int which, bool down) {
  if (JSCustomButton* b = buttons_[which]) b->isButtonPressed = down;
  held_[which] = down;
}

void Autopilot::releaseAll() {
  for (int i = 0; i < kSlots; ++i)
    if (held_[i]) setButton(i, false);
}
